// The model builder (model_builder.h): a description's textures, brushes, nodes, surfaces,
// bones, keys and sequences made into engine objects, in the description's order.
#include "engine/model/model_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/bone.h"
#include "engine/model/model_error.h"
#include "platform/log.h"

namespace {

using Desc = TModelDesc;

// The inverse of an affine matrix in row-vector form (rows 0..2 the axes, row 3 the
// translation); the rigid inverse when the axes are not invertible.
TMatrix InverseAffine(const TMatrix& m) {
  const auto& g = m.grid;
  const double a = g[0][0], b = g[0][1], c = g[0][2];
  const double d = g[1][0], e = g[1][1], f = g[1][2];
  const double h = g[2][0], i = g[2][1], k = g[2][2];
  const double det = a * (e * k - f * i) - b * (d * k - f * h) + c * (d * i - e * h);
  if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) return m.Inverse();
  const double inv[3][3] = {{(e * k - f * i) / det, (c * i - b * k) / det, (b * f - c * e) / det},
                            {(f * h - d * k) / det, (a * k - c * h) / det, (c * d - a * f) / det},
                            {(d * i - e * h) / det, (b * h - a * i) / det, (a * e - b * d) / det}};
  TMatrix out = TMatrix::Create();
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) out.grid[r][col] = static_cast<float>(inv[r][col]);
  }
  // The translation row t goes to -t x inv.
  for (int col = 0; col < 3; ++col) {
    double sum = 0;
    for (int r = 0; r < 3; ++r) sum += g[3][r] * inv[r][col];
    out.grid[3][col] = static_cast<float>(-sum);
  }
  return out;
}

// Bytes charged per entity and per brush the builder makes.
constexpr std::int64_t kNodeBytes = sizeof(TMesh) + sizeof(TBrush);
constexpr std::int64_t kBrushBytes = sizeof(TBrush);

class Builder {
 public:
  Builder(Desc& desc, TEntity* parent) : d_(desc), parent_(parent) {}

  TMesh* Build();
  void FreeMade();

 private:
  void Check() const;
  void MakeTextures();
  void MakeBrushes();
  TEntity* MakeNode(std::size_t index);
  TMesh* MakeMesh(const Desc::Node& node);
  TBone* MakeBone(const Desc::Node& node, TEntity* parent);
  void MakeSurfaces(TMesh& mesh, int index);
  void Animate(TMesh& mesh, const Desc::Node& node);
  void Place(TEntity& e, const Desc::Node& node, TEntity* parent);

  Desc& d_;
  TEntity* parent_;
  std::vector<Ref<TTexture>> textures_;
  std::vector<Ref<TBrush>> brushes_;
  std::vector<TEntity*> entities_;   // by node
  std::vector<TEntity*> top_level_;  // made without a parent: freeing them frees everything
  std::vector<int> mesh_uses_;       // nodes still to make of each mesh
};

void Builder::Check() const {
  auto in = [](int index, std::size_t size) {
    return index >= -1 && index < static_cast<int>(size);
  };
  for (const Desc::Material& m : d_.materials) {
    for (int t : m.textures) {
      if (!in(t, d_.textures.size())) d_.Fail("a material names texture " + std::to_string(t));
    }
  }
  for (const Desc::Mesh& mesh : d_.meshes) {
    for (const Desc::Surface& s : mesh.surfaces) {
      if (!in(s.material, d_.materials.size())) {
        d_.Fail("a surface names material " + std::to_string(s.material));
      }
    }
    for (int b : mesh.bones) {
      if (!in(b, d_.nodes.size())) d_.Fail("a mesh names bone node " + std::to_string(b));
    }
  }
  for (std::size_t i = 0; i < d_.nodes.size(); ++i) {
    const Desc::Node& n = d_.nodes[i];
    if (n.parent < -1 || n.parent >= static_cast<int>(i) || !in(n.mesh, d_.meshes.size()) ||
        !in(n.material, d_.materials.size())) {
      d_.Fail("node " + std::to_string(i) + " names a parent, mesh or material it cannot have");
    }
  }
}

TMesh* Builder::Build() {
  if (d_.nodes.empty()) return nullptr;
  Check();
  MakeTextures();
  MakeBrushes();
  mesh_uses_.assign(d_.meshes.size(), 0);
  for (const Desc::Node& n : d_.nodes) {
    if (n.kind == Desc::Node::kMesh && n.mesh >= 0) ++mesh_uses_[static_cast<std::size_t>(n.mesh)];
  }
  entities_.reserve(d_.nodes.size());
  for (std::size_t i = 0; i < d_.nodes.size(); ++i) entities_.push_back(MakeNode(i));
  // The bones of each mesh, by bone number.
  for (std::size_t i = 0; i < d_.nodes.size(); ++i) {
    const Desc::Node& n = d_.nodes[i];
    if (n.kind != Desc::Node::kMesh || n.mesh < 0) continue;
    const std::vector<int>& bones = d_.meshes[static_cast<std::size_t>(n.mesh)].bones;
    if (bones.empty()) continue;
    TMesh* mesh = entities_[i]->AsMesh();
    mesh->bones.resize(bones.size(), nullptr);
    for (std::size_t b = 0; b < bones.size(); ++b) {
      TEntity* e = bones[b] >= 0 ? entities_[static_cast<std::size_t>(bones[b])] : nullptr;
      mesh->bones[b] = e != nullptr ? e->AsBone() : nullptr;
    }
    mesh->no_bones = static_cast<int>(mesh->bones.size());
  }
  TMesh* root = entities_[0]->AsMesh();
  if (root == nullptr) {
    platform::DebugLog(d_.file + ": the root node is a bone; the model is not loaded");
    FreeMade();
  }
  return root;
}

void Builder::FreeMade() {
  // Children go with their parents; a root attached to the caller's parent leaves it.
  for (auto it = top_level_.rbegin(); it != top_level_.rend(); ++it) (*it)->FreeEntity();
  top_level_.clear();
}

void Builder::MakeTextures() {
  textures_.reserve(d_.textures.size());
  for (const Desc::Texture& t : d_.textures) {
    // The template carries the settings into the texture LoadTexture fills.
    Ref<TTexture> tmpl(new TTexture);
    tmpl->blend = t.blend;
    tmpl->coords = t.coords;
    tmpl->u_pos = t.u_pos;
    tmpl->v_pos = t.v_pos;
    tmpl->u_scale = t.u_scale;
    tmpl->v_scale = t.v_scale;
    tmpl->angle = t.angle;
    if (t.pixmap) {
      textures_.push_back(TTexture::LoadTextureFromPixmap(t.pixmap, t.flags, tmpl));
    } else if (!t.file.empty()) {
      textures_.push_back(TTexture::LoadTexture(t.file, t.flags, tmpl));
    } else {
      textures_.emplace_back();  // a name the reader refused
    }
  }
}

void Builder::MakeBrushes() {
  d_.Charge("brushes", static_cast<std::int64_t>(d_.materials.size()), kBrushBytes);
  brushes_.reserve(d_.materials.size());
  for (const Desc::Material& m : d_.materials) {
    Ref<TBrush> b(TBrush::CreateBrush(255, 255, 255));
    b->name = m.name;
    b->red = m.red;
    b->green = m.green;
    b->blue = m.blue;
    b->alpha = m.alpha;
    b->shine = m.shine;
    b->blend = m.blend;
    b->fx = m.fx;
    b->no_texs = std::clamp(m.no_texs, 0, TBrush::kSlots);
    for (int slot = 0; slot < TBrush::kSlots; ++slot) {
      const int t = m.textures[static_cast<std::size_t>(slot)];
      if (t < 0 || !textures_[static_cast<std::size_t>(t)]) continue;
      b->tex[slot] = textures_[static_cast<std::size_t>(t)];
      // As BrushTexture counts the slots it fills.
      b->no_texs = std::max(b->no_texs, slot + 1);
    }
    brushes_.push_back(b);
  }
}

void Builder::Place(TEntity& e, const Desc::Node& node, TEntity* parent) {
  e.name = node.name;
  e.px = node.px;
  e.py = node.py;
  e.pz = node.pz;
  e.sx = node.sx;
  e.sy = node.sy;
  e.sz = node.sz;
  e.qw = node.qw;
  e.qx = node.qx;
  e.qy = node.qy;
  e.qz = node.qz;
  float pitch = 0, yaw = 0, roll = 0;
  TQuaternion::QuatToEuler(node.qw, node.qx, node.qy, -node.qz, pitch, yaw, roll);
  e.rx = -pitch;
  e.ry = yaw;
  e.rz = roll;
  if (parent != nullptr) {
    e.AddParent(parent);
  } else {
    top_level_.push_back(&e);
  }
}

TEntity* Builder::MakeNode(std::size_t index) {
  const Desc::Node& node = d_.nodes[index];
  TEntity* parent = node.parent >= 0 ? entities_[static_cast<std::size_t>(node.parent)]
                    : index == 0    ? parent_
                                    : nullptr;
  d_.Charge("nodes", 1, kNodeBytes);
  TEntity* made = nullptr;
  if (node.kind == Desc::Node::kBone) {
    made = MakeBone(node, parent);
  } else {
    TMesh* mesh = MakeMesh(node);
    Place(*mesh, node, parent);
    made = mesh;
  }
  // The root goes with everything under it when a later step fails.
  if (index == 0 && parent != nullptr) top_level_.push_back(made);
  TMesh* mesh = made->AsMesh();
  if (mesh == nullptr) return made;
  TMatrix m = mesh->rotmat;
  m.SetTranslate(node.px, node.py, -node.pz);
  m.Scale(node.sx, node.sy, node.sz);
  if (parent != nullptr) {
    TMatrix global = parent->mat;
    global.Multiply(m);
    m = global;
  }
  mesh->mat = m;
  if (node.mesh >= 0) MakeSurfaces(*mesh, node.mesh);
  if (node.material >= 0) mesh->PaintEntity(brushes_[static_cast<std::size_t>(node.material)]);
  if (node.anim_frames >= 0) Animate(*mesh, node);
  return mesh;
}

TMesh* Builder::MakeMesh(const Desc::Node& node) {
  auto* mesh = new TMesh;
  mesh->class_name = "Mesh";
  TQuaternion::QuatToMat(-node.qw, node.qx, node.qy, -node.qz, mesh->rotmat);
  mesh->EntityListAdd(g_world.all_entities);
  return mesh;
}

// Moves (or, for a mesh that later nodes use too, copies) an array into a surface's, or fills
// it with `fill` when the description has none.
template <typename T>
void TakeArray(std::vector<T>& to, std::vector<T>& from, bool copy, std::size_t size, T fill) {
  if (from.size() != size) {
    to.assign(size, fill);
  } else if (copy) {
    to = from;
  } else {
    to = std::move(from);
  }
}

void Builder::MakeSurfaces(TMesh& mesh, int index) {
  Desc::Mesh& m = d_.meshes[static_cast<std::size_t>(index)];
  const bool copy = --mesh_uses_[static_cast<std::size_t>(index)] > 0;
  if (copy) {
    for (const Desc::Surface& s : m.surfaces) {
      d_.Charge("vertices", s.Vertices(), kDescVertexBytes);
      d_.Charge("triangles", s.Triangles(), kDescTriangleBytes);
    }
  }
  for (Desc::Surface& s : m.surfaces) {
    TSurface& surf = *mesh.CreateSurface(nullptr);
    const int nv = s.Vertices(), nt = s.Triangles();
    const auto n = static_cast<std::size_t>(nv);
    TakeArray(surf.vert_coords, s.coords, copy, 3 * n, 0.0f);
    TakeArray(surf.vert_norm, s.normals, copy, 3 * n, 0.0f);
    TakeArray(surf.vert_col, s.colors, copy, 4 * n, 1.0f);
    TakeArray(surf.vert_tex_coords0, s.tex0, copy, 2 * n, 0.0f);
    TakeArray(surf.vert_tex_coords1, s.tex1, copy, 2 * n, 0.0f);
    TakeArray(surf.tris, s.tris, copy, 3 * static_cast<std::size_t>(nt), std::uint16_t{0});
    surf.no_verts = nv;
    surf.no_tris = nt;
    surf.vert_array_size = nv;
    surf.tri_array_size = nt;
    surf.vmin = s.vmin;
    surf.vmax = s.vmax;
    surf.reset_vbo = -1;
    if (s.smooth_normals) SmoothSurfaceNormals(surf);
    if (s.material >= 0) surf.PaintSurface(brushes_[static_cast<std::size_t>(s.material)]);
  }
}

void Builder::Animate(TMesh& mesh, const Desc::Node& node) {
  mesh.anim = 1;
  mesh.anim_seqs_first[0] = 0;
  mesh.anim_seqs_last[0] = node.anim_frames;
  for (const Desc::Sequence& seq : node.sequences) {
    mesh.anim_seqs_first.push_back(seq.first);
    mesh.anim_seqs_last.push_back(seq.last);
    mesh.anim_seqs_name.push_back(seq.name);
    mesh.no_seqs += 1;
  }
  if (node.mesh < 0) return;
  // Each animated surface gets a partner at the same position in the list; the partner holds
  // the deformed positions and the bone weights.
  Desc::Mesh& m = d_.meshes[static_cast<std::size_t>(node.mesh)];
  const SurfaceList& surfaces = *mesh.surf_list;
  for (std::size_t k = 0; k < m.surfaces.size() && k < surfaces.size(); ++k) {
    Desc::Surface& s = m.surfaces[k];
    if (!s.animated) continue;
    const TSurface& surf = *surfaces[k];
    const auto n = static_cast<std::size_t>(std::max(surf.no_verts, 0));
    d_.Charge("animated surfaces", static_cast<std::int64_t>(n) + 1, 3 * sizeof(float));
    auto* a = new TSurface;
    a->no_verts = surf.no_verts;
    a->vert_coords = surf.vert_coords;
    a->vert_array_size = surf.vert_array_size;
    a->tri_array_size = surf.tri_array_size;
    a->vmin = surf.vmin;
    a->vmax = surf.vmax;
    std::vector<int>* numbers[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no,
                                    &a->vert_bone4_no};
    std::vector<float>* weights[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3,
                                      &a->vert_weight4};
    for (int slot = 0; slot < 4; ++slot) {
      std::vector<int>& no = s.bone_no[static_cast<std::size_t>(slot)];
      std::vector<float>& w = s.weight[static_cast<std::size_t>(slot)];
      if (no.size() < n || w.size() < n) {
        d_.Charge("bone weights", static_cast<std::int64_t>(n) + 1, sizeof(int) + sizeof(float));
        no.assign(n + 1, 0);
        w.assign(n + 1, 0.0f);
      }
      *numbers[slot] = std::move(no);
      *weights[slot] = std::move(w);
    }
    mesh.anim_surf_list.push_back(a);
  }
}

// Keys of the description (engine space) as the bone holds them (matrix space).
void TakeKeys(TAnimationKeys::Track& to, const Desc::Keys& from, int per, const float sign[4]) {
  const auto n = std::min(from.frames.size(), from.values.size() / static_cast<std::size_t>(per));
  to.frames.assign(from.frames.begin(), from.frames.begin() + static_cast<std::ptrdiff_t>(n));
  to.values.resize(n * static_cast<std::size_t>(per));
  for (std::size_t i = 0; i < to.values.size(); ++i) to.values[i] = sign[i % per] * from.values[i];
}

TBone* Builder::MakeBone(const Desc::Node& node, TEntity* parent) {
  d_.Charge("animation keys",
            node.position.Count() + node.rotation.Count() + node.scale.Count(), kDescKeyBytes);
  auto* bone = new TBone;
  bone->class_name = "Bone";
  Place(*bone, node, parent);
  // The rest pose is kept in the form of the keys (matrix space), so a bone without keys of
  // a kind rests in its bind pose.
  bone->n_px = node.px;
  bone->n_py = node.py;
  bone->n_pz = -node.pz;
  bone->n_sx = node.sx;
  bone->n_sy = node.sy;
  bone->n_sz = node.sz;
  bone->n_rx = bone->rx;
  bone->n_ry = bone->ry;
  bone->n_rz = bone->rz;
  bone->n_qw = -node.qw;
  bone->n_qx = node.qx;
  bone->n_qy = node.qy;
  bone->n_qz = -node.qz;
  bone->scale_poses = d_.bones_scale;
  bone->keys = std::make_unique<TAnimationKeys>();
  bone->keys->frames = node.key_frames;
  static const float kPosition[4] = {1, 1, -1, 1}, kScale[4] = {1, 1, 1, 1},
                     kRotation[4] = {-1, 1, 1, -1};
  TakeKeys(bone->keys->position, node.position, 3, kPosition);
  TakeKeys(bone->keys->scale, node.scale, 3, kScale);
  TakeKeys(bone->keys->rotation, node.rotation, 4, kRotation);
  TQuaternion::QuatToMat(bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz, bone->rotmat);

  // The bind pose lives in the space of the bone tree's root: only bone parents compose.
  TMatrix m = bone->rotmat;
  if (bone->scale_poses) m.Scale(bone->n_sx, bone->n_sy, bone->n_sz);
  m.SetTranslate(bone->n_px, bone->n_py, bone->n_pz);
  if (parent != nullptr && parent->AsBone() != nullptr) {
    TMatrix global = parent->mat;
    global.Multiply(m);
    m = global;
  }
  bone->mat = m;
  bone->inv_mat = bone->scale_poses ? InverseAffine(m) : m.Inverse();
  bone->EntityListAdd(g_world.all_entities);
  return bone;
}

}  // namespace

TMesh* TModelBuilder::Build(TModelDesc& desc, TEntity* parent) {
  Builder builder(desc, parent);
  try {
    return builder.Build();
  } catch (...) {
    builder.FreeMade();
    throw;
  }
}

TModelFolder::TModelFolder(const std::string& file) {
  const std::size_t sep = file.find_last_of("\\/");
  if (sep != std::string::npos && sep > 0) platform::ChangeDir(file.substr(0, sep));
}
