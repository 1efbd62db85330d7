// Whole-mesh geometry edits: merging into another mesh, flipping, painting, fitting into a
// box, and scaling, rotating, moving or transforming every vertex. The vertex loops work on
// the stored arrays (matrix space: z negated) except where public values are needed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/collision/coltree.h"
#include "engine/core/entity_walk.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "platform/log.h"

namespace {

// Whether the arrays of s hold all of its vertices and triangles, so they can be copied whole.
bool HoldsAll(const TSurface& s) {
  const auto nv = static_cast<std::size_t>(s.no_verts);
  return s.vert_coords.size() >= nv * 3 && s.vert_norm.size() >= nv * 3 &&
         s.vert_tex_coords0.size() >= nv * 2 && s.vert_tex_coords1.size() >= nv * 2 &&
         s.vert_col.size() >= nv * 4 &&
         s.tris.size() >= static_cast<std::size_t>(s.no_tris) * 3;
}

// Copies the first n entries of from onto to at entry `at`. The vectors may be the same one
// (the ranges do not overlap: at is at least n).
void CopyEntries(const std::vector<float>& from, std::vector<float>& to, std::size_t at,
                 std::size_t n) {
  std::copy_n(from.data(), n, to.data() + at);
}

// Appends every vertex and triangle of src to dst, triangle corners shifted by offset. Counts
// are taken first, so src may be dst itself.
void AppendGeometry(TSurface* src, TSurface* dst, int offset) {
  const int nv = src->no_verts, nt = src->no_tris;
  if (nv >= 0 && nt >= 0 && HoldsAll(*src)) {
    const auto v0 = static_cast<std::size_t>(dst->no_verts);
    const auto t0 = static_cast<std::size_t>(dst->no_tris);
    dst->Extend(nv, nt);
    const auto n = static_cast<std::size_t>(nv);
    CopyEntries(src->vert_coords, dst->vert_coords, v0 * 3, n * 3);
    CopyEntries(src->vert_norm, dst->vert_norm, v0 * 3, n * 3);
    CopyEntries(src->vert_tex_coords0, dst->vert_tex_coords0, v0 * 2, n * 2);
    CopyEntries(src->vert_tex_coords1, dst->vert_tex_coords1, v0 * 2, n * 2);
    // Red, green and blue go through the 0..255 form of VertexRed and VertexColor, so the
    // copy holds what the per-vertex commands would give.
    const float* col = src->vert_col.data();
    float* out = dst->vert_col.data() + v0 * 4;
    for (std::size_t i = 0; i < n * 4; ++i) {
      out[i] = i % 4 == 3 ? col[i] : col[i] * 255.0f / 255.0f;
    }
    // An index keeps its low 16 bits, as AddTriangle keeps it.
    const std::uint16_t* from = src->tris.data();
    std::uint16_t* to = dst->tris.data() + t0 * 3;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nt) * 3; ++i) {
      to[i] = static_cast<std::uint16_t>(offset + from[i]);
    }
  } else {
    // A surface with short arrays: the accessors read what is missing as 0.
    for (int i = 0; i < nv; ++i) {
      const int v = dst->AddVertex(src->VertexX(i), src->VertexY(i), src->VertexZ(i),
                                   src->VertexU(i, 0), src->VertexV(i, 0), src->VertexW(i, 0));
      dst->VertexColor(v, src->VertexRed(i), src->VertexGreen(i), src->VertexBlue(i),
                       src->VertexAlpha(i));
      dst->VertexNormal(v, src->VertexNX(i), src->VertexNY(i), src->VertexNZ(i));
      dst->VertexTexCoords(v, src->VertexU(i, 1), src->VertexV(i, 1), src->VertexW(i, 1), 1);
    }
    for (int t = 0; t < nt; ++t) {
      dst->AddTriangle(offset + src->TriangleVertex(t, 0), offset + src->TriangleVertex(t, 1),
                       offset + src->TriangleVertex(t, 2));
    }
  }
  dst->reset_vbo = -1;
}

// p' = p x M in row-vector form (row 3 the translation, applied when translate is set).
void TransformRow(const TMatrix& m, float* p, bool translate) {
  const auto& g = m.grid;
  const float x = p[0], y = p[1], z = p[2];
  for (int j = 0; j < 3; ++j) {
    p[j] = g[0][j] * x + g[1][j] * y + g[2][j] * z + (translate ? g[3][j] : 0.0f);
  }
}

constexpr std::int64_t kMaxSurfaceVertices = 65536;

// A merge of meshes into a target mesh, planned before any vertex is copied so that each
// target surface is sized once for all it receives. Add chooses, mesh by mesh, the target
// surface each surface joins (making new ones as it goes); AppendNext then copies the meshes'
// surfaces, one mesh a call, in the order they were added.
class MergePlan {
 public:
  explicit MergePlan(TMesh* target) : target_(target) {
    for (const Ref<TSurface>& t : *target->surf_list) {
      if (t) planned_[t.get()] = {t->no_verts, t->no_tris};
    }
  }

  // A surface joins the first target surface, of those there were before this mesh, with an
  // equal brush and room for it: a surface indexes its vertices with 16 bits, so one that
  // would pass 65536 is left. Otherwise a fresh surface with a copy of the brush takes it.
  void Add(TMesh* mesh) {
    const SurfaceList sources = *mesh->surf_list;  // target may be mesh itself
    const std::size_t candidates = target_->surf_list->size();
    for (const Ref<TSurface>& s : sources) {
      if (!s) continue;
      TBrush* match = s->brush ? s->brush.get() : mesh->brush.get();
      TSurface* dst = nullptr;
      for (std::size_t i = 0; i < candidates && dst == nullptr; ++i) {
        TSurface* t = (*target_->surf_list)[i];
        if (t && TBrush::CompareBrushes(match, t->brush) == 1 &&
            planned_[t].first + s->no_verts <= kMaxSurfaceVertices) {
          dst = t;
        }
      }
      if (dst == nullptr) {
        dst = target_->CreateSurface(nullptr);
        if (match != nullptr) dst->brush = match->Copy();
      }
      planned_[dst].first += s->no_verts;
      planned_[dst].second += s->no_tris;
      steps_.push_back({s, dst});
    }
    ends_.push_back(steps_.size());
  }

  // Sizes every target surface for what it will hold.
  void Reserve() {
    for (const auto& [surface, counts] : planned_) {
      surface->Reserve(static_cast<int>(std::min<std::int64_t>(counts.first, INT32_MAX)),
                       static_cast<int>(std::min<std::int64_t>(counts.second, INT32_MAX)));
    }
  }

  // Copies the surfaces of the next mesh given to Add into their target surfaces.
  void AppendNext() {
    if (next_mesh_ >= ends_.size()) return;
    for (; next_step_ < ends_[next_mesh_]; ++next_step_) {
      const Step& step = steps_[next_step_];
      AppendGeometry(step.src, step.dst, step.dst->no_verts);
    }
    ++next_mesh_;
  }

 private:
  struct Step {
    Ref<TSurface> src;
    TSurface* dst;
  };
  TMesh* target_;
  std::map<TSurface*, std::pair<std::int64_t, std::int64_t>> planned_;  // vertices, triangles
  std::vector<Step> steps_;
  std::vector<std::size_t> ends_;  // by mesh added: the end of its steps
  std::size_t next_mesh_ = 0, next_step_ = 0;
};

// Every mesh of the tree under entity, parents before children, into out.
void CollectMeshes(TEntity* entity, std::vector<TMesh*>& out) {
  VisitDescendants(entity, [&](TEntity* e) {
    if (TMesh* mesh = e->AsMesh()) out.push_back(mesh);
    return true;
  });
}

}  // namespace

int TMesh::AddMesh(TMesh* target) {
  if (target == nullptr) return 0;
  if (target->AsTerrain() != nullptr) {
    platform::DebugLogOnce("AddMesh: a terrain takes no surfaces; nothing added");
    return 0;
  }
  MergePlan plan(target);
  plan.Add(this);
  plan.Reserve();
  plan.AppendNext();
  target->MarkGeometryChanged();
  return 0;
}

TMesh* TMesh::CollapseAnimMesh(TMesh* target) {
  // A bare mesh: in no world list and without a parent; the caller decides its fate.
  if (target == nullptr) target = new TMesh;
  std::vector<TMesh*> meshes{this};
  CollectMeshes(this, meshes);
  MergePlan plan(target);
  for (TMesh* mesh : meshes) plan.Add(mesh);
  plan.Reserve();
  // Each mesh is baked into its place (its global matrix) and appended.
  for (TMesh* mesh : meshes) {
    mesh->TransformMesh(mesh->mat);
    plan.AppendNext();
  }
  target->MarkGeometryChanged();
  return target;
}

int TMesh::FlipMesh() {
  for (const Ref<TSurface>& s : *surf_list) {
    if (!s) continue;
    const int nt = TSurface::Held(s->tris.size(), 3, s->no_tris);
    for (int t = 0; t < nt; ++t) std::swap(s->tris[t * 3], s->tris[t * 3 + 2]);
    const int nv = TSurface::Held(s->vert_norm.size(), 3, s->no_verts);
    for (int i = 0; i < nv * 3; ++i) s->vert_norm[i] = -s->vert_norm[i];
    s->reset_vbo |= kVboNormals | kVboTris;
  }
  if (col_tree) col_tree->reset_col_tree = 1;
  return 0;
}

int TMesh::PaintMesh(TBrush* paint) {
  for (const Ref<TSurface>& s : *surf_list) {
    if (s) s->PaintSurface(paint);
  }
  return 0;
}

int TMesh::FitMesh(float x, float y, float z, float width, float height, float depth,
                   int uniform) {
  const float mw = MeshWidth(), mh = MeshHeight(), md = MeshDepth();
  if (uniform == 1) {
    // Keep the proportions: the axis that needs the largest shrink decides the factor, and
    // the box is centred on the other two.
    const float wr = mw / width, hr = mh / height, dr = md / depth;
    if (wr >= hr && wr >= dr) {
      y += (height - mh / wr) / 2;
      z += (depth - md / wr) / 2;
      height = mh / wr;
      depth = md / wr;
    } else if (hr > dr) {
      x += (width - mw / hr) / 2;
      z += (depth - md / hr) / 2;
      width = mw / hr;
      depth = md / hr;
    } else {
      x += (width - mw / dr) / 2;
      y += (height - mh / dr) / 2;
      width = mw / dr;
      height = mh / dr;
    }
  }
  const float fx = mw / width, fy = mh / height, fz = md / depth;

  float lo[3] = {1410065408.0f, 1410065408.0f, 1410065408.0f};
  float hi[3] = {-1410065408.0f, -1410065408.0f, -1410065408.0f};
  for (const Ref<TSurface>& s : *surf_list) {
    if (!s) continue;
    for (int v = 0; v < s->no_verts; ++v) {
      const float p[3] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  }
  const float origin[3] = {x, y, z}, size[3] = {width, height, depth};
  for (const Ref<TSurface>& s : *surf_list) {
    if (!s) continue;
    for (int v = 0; v < s->no_verts; ++v) {
      const float p[3] = {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
      float out[3];
      for (int k = 0; k < 3; ++k) {
        const float extent = hi[k] - lo[k];
        // A flat axis puts every vertex at the box's near side instead of dividing by zero.
        const float fraction = extent > -0.0001f && extent < 0.0001f ? 0.0f
                                                                     : (p[k] - lo[k]) / extent;
        out[k] = origin[k] + fraction * size[k];
      }
      s->VertexCoords(v, out[0], out[1], out[2]);
      s->VertexNormal(v, s->VertexNX(v) * fx, s->VertexNY(v) * fy, s->VertexNZ(v) * fz);
    }
    s->reset_vbo |= kVboCoords | kVboNormals;
  }
  MarkGeometryChanged();
  return 0;
}

namespace {

// Applies edit to every stored position (x, y, -z) of every surface and marks the
// coordinates changed.
template <class Edit>
void EditPositions(SurfaceList& surfaces, Edit edit) {
  for (const Ref<TSurface>& s : surfaces) {
    if (!s) continue;
    const int nv = TSurface::Held(s->vert_coords.size(), 3, s->no_verts);
    for (int i = 0; i < nv; ++i) edit(&s->vert_coords[i * 3]);
    s->reset_vbo |= kVboCoords;
  }
}

}  // namespace

int TMesh::ScaleMesh(float scale_x, float scale_y, float scale_z) {
  EditPositions(*surf_list, [&](float* p) {
    p[0] *= scale_x;
    p[1] *= scale_y;
    p[2] *= scale_z;
  });
  MarkGeometryChanged();
  return 0;
}

int TMesh::PositionMesh(float move_x, float move_y, float move_z) {
  EditPositions(*surf_list, [&](float* p) {
    p[0] += move_x;
    p[1] += move_y;
    p[2] -= move_z;
  });
  MarkGeometryChanged();
  return 0;
}

int TMesh::RotateMesh(float pitch, float yaw, float roll) {
  TMatrix m = TMatrix::Create();
  m.Rotate(-pitch, yaw, roll);
  TransformMesh(m);
  for (const Ref<TSurface>& s : *surf_list) {
    if (s) s->reset_vbo |= kVboCoords | kVboNormals;
  }
  MarkGeometryChanged();
  return 0;
}

int TMesh::TransformMesh(const TMatrix& matrix) {
  for (const Ref<TSurface>& s : *surf_list) {
    if (!s) continue;
    const int nc = TSurface::Held(s->vert_coords.size(), 3, s->no_verts);
    for (int i = 0; i < nc; ++i) TransformRow(matrix, &s->vert_coords[i * 3], true);
    const int nn = TSurface::Held(s->vert_norm.size(), 3, s->no_verts);
    for (int i = 0; i < nn; ++i) TransformRow(matrix, &s->vert_norm[i * 3], false);
  }
  return 0;
}
