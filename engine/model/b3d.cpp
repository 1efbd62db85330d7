// The B3D reader: a chunked file of textures, brushes and a tree of nodes carrying meshes,
// bones and animation keys, read into meshes (empty meshes stand in for plain nodes) and
// bones. The reader walks the file chunk by chunk without using chunk lengths, except those
// of NODE chunks, which give the nesting of the node tree.
//
// Spaces: file positions, vertices and quaternions are in engine space (left-handed). Vertex
// data, matrices and animation keys are stored in matrix space (z negated); an entity's own
// px, py, pz stay in engine space, so its cached matrix and the one rebuilt from its fields
// agree.
//
// Malformed files: a bad header raises "Invalid b3d file" / "Invalid b3d file version"; a
// truncated chunk, nesting beyond 100 node levels or a model that needs more memory than its
// size allows (below) raise a TModelError naming the file, after everything the load created
// has been freed. An id, a key frame, a texture slot or a vertex index out of range is ignored
// with one debug-log line per kind of fault, and the rest of the file loads.
//
// Memory: a few bytes of a file can ask for much memory (a triangle that spans 65 536 stored
// vertices makes its surface copy all of them; an ANIM chunk sizes keys for every frame of
// every bone that follows). Every array the load makes from the file's counts (the vertex
// store, surfaces, their animation partners, bone keys, entities and brushes) is charged to a
// budget of kBudgetPerFileByte times the file's size plus kBudgetSlack, and the load stops
// with an error before it would pass it.
#include "engine/model/b3d.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/bone.h"
#include "engine/model/named_file.h"
#include "platform/files.h"
#include "engine/core/load_budget.h"
#include "platform/log.h"
#include "platform/sizes.h"
#include "platform/stream.h"

namespace {

constexpr int kMaxDepth = 100;
// A surface addresses its vertices with 16-bit indices.
constexpr int kMaxSurfaceVerts = 65536;
constexpr std::size_t kMaxGivenVertexFloats = 64;
constexpr float kDegreesPerRadian = 57.29577951308232f;

// The load's memory budget. Real models need two to eight times their file size (a vertex of
// 12 to 48 bytes in the file is 56 bytes in a surface, plus its animation partner).
constexpr std::int64_t kBudgetPerFileByte = 16;
constexpr std::int64_t kBudgetSlack = std::int64_t{16} << 20;
// Bytes charged per element: a vertex of a surface or of the store (coordinates, normal,
// colour, two texture-coordinate pairs), a vertex of an animation partner (coordinates, four
// bone numbers, four weights), one key frame of a bone (flags and ten values), a triangle.
constexpr std::int64_t kVertexBytes = 14 * sizeof(float);
constexpr std::int64_t kAnimVertexBytes = 3 * sizeof(float) + 4 * sizeof(int) + 4 * sizeof(float);
constexpr std::int64_t kKeyBytes = sizeof(int) + 10 * sizeof(float);
constexpr std::int64_t kTriangleBytes = 3 * sizeof(std::uint16_t);

// Tags as little-endian 32-bit codes, so peeking compares integers.
constexpr std::uint32_t Code(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3])) << 24;
}

constexpr std::uint32_t kTEXS = Code("TEXS"), kBRUS = Code("BRUS"), kNODE = Code("NODE"),
                        kANIM = Code("ANIM"), kMESH = Code("MESH"), kVRTS = Code("VRTS"),
                        kTRIS = Code("TRIS"), kBONE = Code("BONE"), kKEYS = Code("KEYS");
constexpr std::uint32_t kNoTag = 0;  // unknown bytes, or the end of the file

bool IsKnown(std::uint32_t code) {
  for (std::uint32_t k : {kTEXS, kBRUS, kNODE, kANIM, kMESH, kVRTS, kTRIS, kBONE, kKEYS}) {
    if (code == k) return true;
  }
  return false;
}

// The next four bytes as a tag code without consuming them; kNoTag when fewer remain.
std::uint32_t PeekCode(platform::ReadStream& s) {
  return s.Size() - s.Pos() < 4 ? kNoTag : s.PeekU32();
}

// The known tag that follows, or kNoTag.
std::uint32_t NextTag(platform::ReadStream& s) {
  const std::uint32_t code = PeekCode(s);
  return IsKnown(code) ? code : kNoTag;
}

// Entries of a chunk run until a known tag or the end of the file.
bool MoreEntries(platform::ReadStream& s) { return !s.Eof() && NextTag(s) == kNoTag; }

// The vertices of the last VRTS chunk, in surface layout (z of positions and normals negated).
struct VertexStore {
  int count = 0;
  bool has_normals = false;
  std::vector<float> coords, norm, col, tex0, tex1;

  // Arrays for this many vertices (count is not changed).
  void Resize(std::size_t vertices) {
    coords.resize(3 * vertices);
    norm.resize(3 * vertices);
    col.resize(4 * vertices);
    tex0.resize(2 * vertices);
    tex1.resize(2 * vertices);
  }

  void Clear() {
    count = 0;
    coords.clear();
    norm.clear();
    col.clear();
    tex0.clear();
    tex1.clear();
  }
};

// Values of the last NODE chunk. pz and the quaternion are as read (engine space).
struct NodeValues {
  std::string name;
  float px = 0, py = 0, pz = 0;
  float sx = 0, sy = 0, sz = 0;
  float rx = 0, ry = 0, rz = 0;
  float qw = 0, qx = 0, qy = 0, qz = 0;
};

// Vertices first .. first + count - 1 of an array of `per` floats per vertex, plus one spare
// zeroed vertex (a surface's arrays always hold more vertices than it uses).
void Slice(std::vector<float>& dst, const std::vector<float>& src, int first, int count,
           int per) {
  const auto begin = src.begin() + static_cast<std::ptrdiff_t>(first) * per;
  // One allocation of the final size (assigning first and growing after doubled it).
  dst.clear();
  dst.reserve(static_cast<std::size_t>(count + 1) * per);
  dst.insert(dst.end(), begin, begin + static_cast<std::ptrdiff_t>(count) * per);
  dst.resize(dst.size() + per, 0.0f);
}

// Bytes the given geometry would take as VRTS and TRIS chunks, so that a load with geometry
// beside its file has the budget the whole file would give.
std::int64_t FileBytes(const std::vector<TModel::MeshGeometry>* meshes) {
  if (meshes == nullptr) return 0;
  std::int64_t bytes = 0;
  for (const TModel::MeshGeometry& g : *meshes) {
    const b3d::VertexBlock& v = g.vertices;
    bytes += 20 + 4 * static_cast<std::int64_t>(v.positions.size() + v.normals.size() +
                                                 v.colors.size() + v.tex_coords.size());
    for (const auto& tris : g.triangles) {
      bytes += 12 + 4 * static_cast<std::int64_t>(tris.second.size());
    }
  }
  return bytes;
}

class B3DReader {
 public:
  B3DReader(platform::ReadStream& stream, const std::string& file, TEntity* parent,
            const TModel::TexturePixmaps* pixmaps,
            const std::vector<TModel::MeshGeometry>* meshes)
      : s_(stream),
        file_(file),
        parent_arg_(parent),
        pixmaps_(pixmaps),
        meshes_(meshes),
        budget_(kBudgetPerFileByte * (stream.Size() + FileBytes(meshes)) + kBudgetSlack) {}

  TEntity* Read();
  // Frees every entity this load created (after a failure).
  void FreeCreated();

 private:
  void ReadTexs();
  void ReadBrus();
  void ReadNode();
  void ReadMesh();
  void ReadVrts(int length);
  void ReadTris();
  // The vertex store and surfaces of a MESH chunk from the geometry the caller gave.
  void TakeGivenGeometry(const TModel::MeshGeometry& g);
  // The n vertices of v (two coordinates a set, or none) into the store, as StoreVertex would.
  void StoreGivenVertices(const b3d::VertexBlock& v, std::size_t n);
  // All of a TRIS chunk's corners at once where every triangle would be kept; else false.
  bool AddAllCorners(const std::vector<std::int32_t>& corners);
  // A VRTS chunk's vertices go into the store: BeginVertices, then StoreVertex with a reader
  // of each vertex's floats, then EndVertices.
  void BeginVertices(int flags, int tc_sets, int tc_size, std::int64_t expected);
  template <class ReadFloat>
  void StoreVertex(ReadFloat read);
  void EndVertices();
  // A TRIS chunk: StartTriangles (after_tris when the chunk before was one too), AddCorners
  // per triangle, EndTriangles (more_follow when a TRIS chunk comes next).
  void StartTriangles(int brush_id, bool after_tris);
  void AddCorners(int a, int b, int c);
  void EndTriangles(int brush_id, bool more_follow);
  void ReadAnim();
  void ReadBone();
  void ReadKeys();
  void EnterNode(int length);

  TMesh* CreateNodeMesh();
  // Charges count elements of `bytes` each to the budget; past it the load fails, naming what.
  void Charge(const char* what, std::int64_t count, std::int64_t bytes);
  // Name, position, scale, Euler angles and quaternion of the last node.
  void SetNodeFields(TEntity& e) const;
  // Places a new entity in the tree: the root takes the caller's parent, a nested one the
  // parent found for its node. Returns the parent it got.
  TEntity* Attach(TEntity* entity);
  void RegisterBone();
  // Ends the current triangle surface: copies the vertex range its triangles use out of the
  // vertex store and rebases the triangles on it.
  void FinishSurface();
  TBrush* BrushAt(int id);
  void WarnOnce(const std::string& kind, const std::string& detail);
  [[noreturn]] void Fail(const std::string& what) const;

  platform::ReadStream& s_;
  const std::string& file_;
  TEntity* parent_arg_;
  const TModel::TexturePixmaps* pixmaps_;
  const std::vector<TModel::MeshGeometry>* meshes_;
  std::size_t next_mesh_ = 0;

  std::vector<Ref<TTexture>> textures_;
  std::vector<Ref<TBrush>> brushes_;
  std::int64_t node_end_[kMaxDepth] = {};
  int depth_ = -1;
  std::uint32_t tag_ = kNoTag, prev_tag_ = kNoTag;
  NodeValues node_;

  TEntity* root_ = nullptr;
  TEntity* last_entity_ = nullptr;
  TEntity* parent_ent_ = nullptr;
  TMesh* mesh_ = nullptr;
  TBone* bone_ = nullptr;
  bool bone_registered_ = false;
  int bone_count_ = 0;
  int anim_frames_ = 0;
  // Entities created without a parent from this file (the root and any other top-level
  // node); freeing them frees everything the load made.
  std::vector<TEntity*> top_level_;

  VertexStore store_;
  // The layout of the vertices being stored, and room for how many.
  int vertex_flags_ = 0, tc_sets_ = 0, tc_size_ = 0;
  std::size_t room_ = 0;
  TSurface* surf_ = nullptr;
  int surf_brush_id_ = -1;
  int master_brush_id_ = -1;
  // Triangles of the open surface as vertex-store indices, and the range they use.
  std::vector<int> pending_;
  int pending_min_ = 0, pending_max_ = 0;

  // Vertex attributes persist from vertex to vertex for the whole load.
  float nx_ = 0, ny_ = 0, nz_ = 0;
  float red_ = 0, green_ = 0, blue_ = 0, alpha_ = 0;
  float u_ = 0, v_ = 0, w_ = 0;

  std::set<std::string> warned_;
  TLoadBudget budget_;  // the glTF reader's, when it hands this reader its converted file
};

void B3DReader::WarnOnce(const std::string& kind, const std::string& detail) {
  if (!warned_.insert(kind).second) return;
  platform::DebugLog(file_ + ": " + detail + " (ignored; not reported again)");
}

void B3DReader::Fail(const std::string& what) const { throw TModelError(file_ + ": " + what); }

void B3DReader::Charge(const char* what, std::int64_t count, std::int64_t bytes) {
  if (budget_.Charge(count, bytes)) return;
  Fail(std::string(what) + " need more memory than a model of " + std::to_string(s_.Size()) +
       " bytes may use (" + std::to_string(budget_.Limit() >> 20) + " MiB)");
}

TEntity* B3DReader::Read() {
  if (TModel::ReadTag(s_) != "BB3D") throw TModelError("Invalid b3d file");
  std::uint8_t header[8];
  s_.ReadBytes(header, 8);
  const int version = s_.ReadInt();
  if (version / 100 > 0) throw TModelError("Invalid b3d file version");

  int length = 0;  // of the last chunk read
  while (!s_.Eof()) {
    const std::uint32_t code = PeekCode(s_);
    if (IsKnown(code)) {
      prev_tag_ = tag_;
      tag_ = code;
      std::uint8_t tag_bytes[4];
      s_.ReadBytes(tag_bytes, 4);
      length = s_.ReadInt();
      if (tag_ == kNODE) EnterNode(length);
    } else {
      tag_ = kNoTag;
    }

    switch (tag_) {
      case kTEXS: ReadTexs(); break;
      case kBRUS: ReadBrus(); break;
      case kNODE: ReadNode(); break;
      case kMESH: ReadMesh(); break;
      case kVRTS: ReadVrts(length); break;
      case kTRIS: ReadTris(); break;
      case kANIM: ReadAnim(); break;
      case kBONE: ReadBone(); break;
      case kKEYS: ReadKeys(); break;
      default: s_.ReadByte(); break;  // look for a known tag one byte further on
    }
  }
  return root_;
}

void B3DReader::FreeCreated() {
  // Children go with their parents; a root attached to the caller's parent leaves it.
  for (auto it = top_level_.rbegin(); it != top_level_.rend(); ++it) (*it)->FreeEntity();
  top_level_.clear();
  root_ = nullptr;
}

void B3DReader::EnterNode(int length) {
  const std::int64_t pos = s_.Pos();
  depth_ += 1;
  bool shrank = false;
  // A node that starts after the enclosing node ended is not its child.
  while (depth_ > 0 && depth_ <= kMaxDepth && pos - node_end_[depth_ - 1] >= 8) {
    depth_ -= 1;
    shrank = true;
  }
  if (depth_ >= kMaxDepth) Fail("nodes nested more than 100 levels deep");
  node_end_[depth_] = pos + length;

  if (!shrank) {
    parent_ent_ = depth_ == 0 ? nullptr : last_entity_;
  } else {
    // The parent is found by walking from the root down the last children.
    TEntity* e = depth_ == 0 ? nullptr : root_;
    for (int i = 0; i < depth_ - 1 && e != nullptr; ++i) {
      e = e->child_list.empty() ? nullptr : e->child_list.back();
    }
    parent_ent_ = e;
  }
}

void B3DReader::ReadTexs() {
  while (MoreEntries(s_)) {
    const std::string name = TModel::b3dReadString(s_);
    int flags = s_.ReadInt();
    const int blend = s_.ReadInt();
    const float x_pos = s_.ReadFloat(), y_pos = s_.ReadFloat();
    const float x_scale = s_.ReadFloat(), y_scale = s_.ReadFloat();
    const float rotation = s_.ReadFloat();

    // The template carries the file's settings into the texture LoadTexture fills.
    Ref<TTexture> tmpl(new TTexture);
    tmpl->blend = blend;
    tmpl->coords = (flags & 0x10000) != 0 ? 1 : 0;
    flags &= ~0x10000;
    tmpl->u_pos = x_pos;
    tmpl->v_pos = y_pos;
    tmpl->u_scale = x_scale;
    tmpl->v_scale = y_scale;
    tmpl->angle = rotation * kDegreesPerRadian;
    // A name the caller handed a pixel map for is not looked up as a file.
    PixmapPtr given;
    if (pixmaps_ != nullptr) {
      const auto it = pixmaps_->find(name);
      if (it != pixmaps_->end()) given = it->second;
    }
    if (given) {
      textures_.push_back(TTexture::LoadTextureFromPixmap(given, flags, tmpl));
      continue;
    }
    // The current folder is the model's (LoadAnimB3DFromStream).
    const std::optional<std::string> path = ResolveNamedFile(file_, "", name);
    textures_.push_back(path ? TTexture::LoadTexture(*path, flags, tmpl) : nullptr);
  }
}

void B3DReader::ReadBrus() {
  const int n_texs = s_.ReadInt();
  if (n_texs > TBrush::kSlots) {
    WarnOnce("brush slots", "texture ids beyond the " + std::to_string(TBrush::kSlots) +
                                " brush slots (" + std::to_string(n_texs) + " per brush)");
  }
  while (MoreEntries(s_)) {
    Charge("brushes", 1, sizeof(TBrush));
    Ref<TBrush> brush(TBrush::CreateBrush(255, 255, 255));
    brush->no_texs = std::clamp(n_texs, 0, TBrush::kSlots);
    brush->name = TModel::b3dReadString(s_);
    brush->red = s_.ReadFloat();
    brush->green = s_.ReadFloat();
    brush->blue = s_.ReadFloat();
    brush->alpha = s_.ReadFloat();
    brush->shine = s_.ReadFloat();
    brush->blend = s_.ReadInt();
    brush->fx = s_.ReadInt();
    for (int i = 0; i < n_texs; ++i) {
      const int id = s_.ReadInt();
      if (id < 0 || i >= TBrush::kSlots) continue;
      if (static_cast<std::size_t>(id) >= textures_.size()) {
        WarnOnce("texture id", "texture id " + std::to_string(id) + " out of range");
        continue;
      }
      brush->tex[i] = textures_[id];
    }
    brushes_.push_back(brush);
  }
}

void B3DReader::ReadNode() {
  node_.name = TModel::b3dReadString(s_);
  node_.px = s_.ReadFloat();
  node_.py = s_.ReadFloat();
  node_.pz = s_.ReadFloat();
  node_.sx = s_.ReadFloat();
  node_.sy = s_.ReadFloat();
  node_.sz = s_.ReadFloat();
  node_.qw = s_.ReadFloat();
  node_.qx = s_.ReadFloat();
  node_.qy = s_.ReadFloat();
  node_.qz = s_.ReadFloat();
  float pitch = 0, yaw = 0, roll = 0;
  TQuaternion::QuatToEuler(node_.qw, node_.qx, node_.qy, -node_.qz, pitch, yaw, roll);
  node_.rx = -pitch;
  node_.ry = yaw;
  node_.rz = roll;
  // A node with child nodes or an animation but no mesh or bone of its own is a pivot.
  const std::uint32_t next = NextTag(s_);
  if (next == kNODE || next == kANIM) CreateNodeMesh();
}

TEntity* B3DReader::Attach(TEntity* entity) {
  if (root_ == nullptr) {
    root_ = entity;
    entity->AddParent(parent_arg_);
    top_level_.push_back(entity);
  } else if (depth_ > 0 && parent_ent_ != nullptr) {
    entity->AddParent(parent_ent_);
  } else {
    top_level_.push_back(entity);
  }
  return entity->parent;
}

void B3DReader::SetNodeFields(TEntity& e) const {
  e.name = node_.name;
  e.px = node_.px;
  e.py = node_.py;
  e.pz = node_.pz;
  e.sx = node_.sx;
  e.sy = node_.sy;
  e.sz = node_.sz;
  e.rx = node_.rx;
  e.ry = node_.ry;
  e.rz = node_.rz;
  e.qw = node_.qw;
  e.qx = node_.qx;
  e.qy = node_.qy;
  e.qz = node_.qz;
}

TMesh* B3DReader::CreateNodeMesh() {
  Charge("nodes", 1, sizeof(TMesh) + sizeof(TBrush));
  auto* mesh = new TMesh;
  mesh->class_name = "Mesh";
  SetNodeFields(*mesh);
  TQuaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, mesh->rotmat);
  mesh->EntityListAdd(g_world.all_entities);
  last_entity_ = mesh;
  TEntity* parent = Attach(mesh);

  TMatrix m = mesh->rotmat;
  m.SetTranslate(node_.px, node_.py, -node_.pz);
  m.Scale(node_.sx, node_.sy, node_.sz);
  if (parent != nullptr) {
    TMatrix global = parent->mat;
    global.Multiply(m);
    m = global;
  }
  mesh->mat = m;
  return mesh;
}

void B3DReader::ReadMesh() {
  master_brush_id_ = s_.ReadInt();
  mesh_ = CreateNodeMesh();
  if (meshes_ == nullptr) return;
  if (next_mesh_ >= meshes_->size()) Fail("a mesh without the geometry given for it");
  TakeGivenGeometry((*meshes_)[next_mesh_++]);
}

void B3DReader::TakeGivenGeometry(const TModel::MeshGeometry& g) {
  const b3d::VertexBlock& v = g.vertices;
  const std::size_t n = static_cast<std::size_t>(v.Count());
  if (n == 0) return;
  const bool normals = (v.flags & 1) != 0, colors = (v.flags & 2) != 0;
  const std::size_t tc = v.tc_sets > 0 && v.tc_size > 0
                             ? static_cast<std::size_t>(v.tc_sets) * v.tc_size
                             : 0;
  if (3 + (normals ? 3 : 0) + (colors ? 4 : 0) + tc > kMaxGivenVertexFloats ||
      (normals && v.normals.size() < 3 * n) || (colors && v.colors.size() < 4 * n) ||
      v.tex_coords.size() < tc * n) {
    Fail("given vertices of the wrong layout");
  }
  BeginVertices(v.flags, v.tc_sets, v.tc_size, static_cast<std::int64_t>(n));
  if (tc == 0 || v.tc_size == 2) {
    StoreGivenVertices(v, n);
  } else {
    float whole[kMaxGivenVertexFloats];
    for (std::size_t i = 0; i < n; ++i) {
      // The floats of vertex i in the order a VRTS chunk holds them.
      float* at = std::copy_n(&v.positions[3 * i], 3, whole);
      if (normals) at = std::copy_n(&v.normals[3 * i], 3, at);
      if (colors) at = std::copy_n(&v.colors[4 * i], 4, at);
      if (tc > 0) std::copy_n(&v.tex_coords[tc * i], tc, at);
      int next = 0;
      StoreVertex([&] { return whole[next++]; });
    }
  }
  EndVertices();
  for (std::size_t k = 0; k < g.triangles.size(); ++k) {
    const auto& [brush_id, corners] = g.triangles[k];
    StartTriangles(brush_id, k > 0);
    if (!AddAllCorners(corners)) {
      for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        AddCorners(corners[t], corners[t + 1], corners[t + 2]);
      }
    }
    EndTriangles(brush_id, k + 1 < g.triangles.size());
  }
}

void B3DReader::StoreGivenVertices(const b3d::VertexBlock& v, std::size_t n) {
  // What StoreVertex does vertex by vertex, array by array: attributes the block lacks keep
  // the values the last vertex before it left, and those it has are left at its last vertex.
  const bool normals = (v.flags & 1) != 0, colors = (v.flags & 2) != 0;
  const std::size_t sets = v.tc_sets > 0 && v.tc_size > 0 ? static_cast<std::size_t>(v.tc_sets) : 0;
  const std::size_t last = n - 1;
  store_.count = static_cast<int>(n);
  for (std::size_t i = 0; i < 3 * n; i += 3) {
    store_.coords[i] = v.positions[i];
    store_.coords[i + 1] = v.positions[i + 1];
    store_.coords[i + 2] = -v.positions[i + 2];
  }
  if (normals) {
    nx_ = v.normals[3 * last];
    ny_ = v.normals[3 * last + 1];
    nz_ = v.normals[3 * last + 2];
  }
  for (std::size_t i = 0; i < 3 * n; i += 3) {
    store_.norm[i] = normals ? v.normals[i] : nx_;
    store_.norm[i + 1] = normals ? v.normals[i + 1] : ny_;
    store_.norm[i + 2] = -(normals ? v.normals[i + 2] : nz_);
  }
  if (colors) {
    for (std::size_t i = 0; i < 4 * n; ++i) {
      store_.col[i] = i % 4 == 3 ? v.colors[i] : v.colors[i] * 255.0f / 255.0f;
    }
    red_ = v.colors[4 * last] * 255.0f;
    green_ = v.colors[4 * last + 1] * 255.0f;
    blue_ = v.colors[4 * last + 2] * 255.0f;
    alpha_ = v.colors[4 * last + 3];
  } else {
    const float col[4] = {red_ / 255.0f, green_ / 255.0f, blue_ / 255.0f, alpha_};
    for (std::size_t i = 0; i < 4 * n; ++i) store_.col[i] = col[i % 4];
  }
  const std::size_t tc = 2 * sets;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      store_.tex0[2 * i + k] = sets > 0 ? v.tex_coords[tc * i + k] : 0.0f;
      store_.tex1[2 * i + k] = sets > 1 ? v.tex_coords[tc * i + 2 + k] : 0.0f;
    }
  }
  if (sets > 0) {
    u_ = v.tex_coords[tc * last + tc - 2];
    v_ = v.tex_coords[tc * last + tc - 1];
  }
}

bool B3DReader::AddAllCorners(const std::vector<std::int32_t>& corners) {
  if (surf_ == nullptr || corners.size() % 3 != 0 || corners.empty()) return false;
  const auto [lo_it, hi_it] = std::minmax_element(corners.begin(), corners.end());
  const int lo = pending_.empty() ? *lo_it : std::min(pending_min_, *lo_it);
  const int hi = pending_.empty() ? *hi_it : std::max(pending_max_, *hi_it);
  // Otherwise triangle by triangle, which drops those out of range or too wide.
  if (*lo_it < 0 || *hi_it >= store_.count || hi - lo + 1 > kMaxSurfaceVerts) return false;
  pending_min_ = lo;
  pending_max_ = hi;
  pending_.insert(pending_.end(), corners.begin(), corners.end());
  return true;
}

void B3DReader::ReadVrts(int length) {
  const int flags = s_.ReadInt();
  const int tc_sets = s_.ReadInt();
  const int tc_size = s_.ReadInt();
  // A vertex whose floats are all in the file is read at once; near the end of a truncated
  // file, and for layouts of unusual size, float by float, so that the read fails where it did.
  constexpr std::int64_t kMaxWholeVertex = 64;
  const std::int64_t tc_floats =
      tc_sets > 0 && tc_size > 0 ? std::int64_t{tc_sets} * tc_size : 0;
  const std::int64_t per_vertex = 3 + (flags & 1 ? 3 : 0) + (flags & 2 ? 4 : 0) + tc_floats;
  float whole[kMaxWholeVertex];
  // The chunk's length, where the file still holds that much, says how many vertices to expect.
  const std::int64_t expected =
      std::clamp<std::int64_t>(std::int64_t{length} - 12, 0, s_.Size() - s_.Pos()) /
      (4 * std::min(per_vertex, kMaxWholeVertex));
  BeginVertices(flags, tc_sets, tc_size, expected);
  while (MoreEntries(s_)) {
    const bool at_once =
        per_vertex <= kMaxWholeVertex && s_.Size() - s_.Pos() >= 4 * per_vertex;
    if (at_once) s_.ReadFloats(whole, per_vertex);
    int next = 0;
    StoreVertex([&] { return at_once ? whole[next++] : s_.ReadFloat(); });
  }
  EndVertices();
}

void B3DReader::BeginVertices(int flags, int tc_sets, int tc_size, std::int64_t expected) {
  store_.Clear();
  store_.has_normals = (flags & 1) != 0;
  vertex_flags_ = flags;
  tc_sets_ = tc_sets;
  tc_size_ = tc_size;
  if (tc_size > 3) {
    WarnOnce("tc_size", "texture-coordinate components beyond the third (" +
                            std::to_string(tc_size) + " per set)");
  }
  // The arrays are sized ahead and written in place (doubling when a file holds more).
  room_ = static_cast<std::size_t>(expected);
  store_.Resize(room_);
}

template <class ReadFloat>
void B3DReader::StoreVertex(ReadFloat read) {
  const int flags = vertex_flags_;
  const float x = read(), y = read(), z = read();
  if (flags & 1) {
    nx_ = read();
    ny_ = read();
    nz_ = read();
  }
  if (flags & 2) {
    red_ = read() * 255.0f;
    green_ = read() * 255.0f;
    blue_ = read() * 255.0f;
    alpha_ = read();
  }
  float set_uv[2][2] = {{0, 0}, {0, 0}};
  for (int set = 0; set < tc_sets_ && tc_size_ > 0; ++set) {
    for (int k = 1; k <= tc_size_; ++k) {
      const float f = read();
      if (k == 1) u_ = f;
      if (k == 2) v_ = f;
      if (k == 3) w_ = f;
    }
    if (set < 2) {
      set_uv[set][0] = u_;
      set_uv[set][1] = v_;
    }
  }
  const auto v = static_cast<std::size_t>(store_.count);
  if (v == room_) {
    room_ = std::max<std::size_t>(2 * room_, 64);
    store_.Resize(room_);
  }
  store_.count += 1;
  float* coords = &store_.coords[3 * v];
  coords[0] = x;
  coords[1] = y;
  coords[2] = -z;
  float* norm = &store_.norm[3 * v];
  norm[0] = nx_;
  norm[1] = ny_;
  norm[2] = -nz_;
  // Colours go through the 0..255 form VertexColor takes, as the surface stores them.
  float* col = &store_.col[4 * v];
  col[0] = red_ / 255.0f;
  col[1] = green_ / 255.0f;
  col[2] = blue_ / 255.0f;
  col[3] = alpha_;
  for (int k = 0; k < 2; ++k) {
    store_.tex0[2 * v + k] = set_uv[0][k];
    store_.tex1[2 * v + k] = set_uv[1][k];
  }
}

void B3DReader::EndVertices() {
  store_.Resize(static_cast<std::size_t>(store_.count));
  // Read vertex by vertex, the store is bounded by the file itself; it still counts towards
  // the load's total (its arrays may hold up to twice their size).
  Charge("vertices", 2 * std::int64_t{store_.count}, kVertexBytes);
}

TBrush* B3DReader::BrushAt(int id) {
  if (id == -1) return nullptr;
  if (id < 0 || static_cast<std::size_t>(id) >= brushes_.size()) {
    WarnOnce("brush id", "brush id " + std::to_string(id) + " out of range");
    return nullptr;
  }
  return brushes_[id];
}

void B3DReader::FinishSurface() {
  if (surf_ == nullptr) return;
  TSurface& s = *surf_;
  surf_ = nullptr;
  // A surface without triangles keeps the whole vertex store, as its untrimmed copy would.
  int first = 0, count = store_.count;
  if (!pending_.empty()) {
    first = pending_min_;
    count = pending_max_ - pending_min_ + 1;
    s.vmin = pending_min_;
    s.vmax = pending_max_;
  }
  Charge("surfaces", std::int64_t{count} + 1, kVertexBytes);
  Charge("triangles", static_cast<std::int64_t>(pending_.size() / 3) + 1, kTriangleBytes);
  s.no_verts = count;
  s.vert_array_size = count + 1;
  Slice(s.vert_coords, store_.coords, first, count, 3);
  Slice(s.vert_norm, store_.norm, first, count, 3);
  Slice(s.vert_col, store_.col, first, count, 4);
  Slice(s.vert_tex_coords0, store_.tex0, first, count, 2);
  Slice(s.vert_tex_coords1, store_.tex1, first, count, 2);

  const int no_tris = static_cast<int>(pending_.size() / 3);
  s.no_tris = no_tris;
  s.tri_array_size = no_tris + 1;
  s.tris.assign(static_cast<std::size_t>(s.tri_array_size) * 3, 0);
  // Corners stored reversed, as AddTriangle stores them.
  for (int t = 0; t < no_tris; ++t) {
    for (int k = 0; k < 3; ++k) {
      s.tris[t * 3 + k] = static_cast<std::uint16_t>(pending_[t * 3 + 2 - k] - first);
    }
  }
  s.reset_vbo = -1;
  pending_.clear();
}

void B3DReader::ReadTris() {
  const int brush_id = s_.ReadInt();
  StartTriangles(brush_id, prev_tag_ == kTRIS);
  while (MoreEntries(s_)) {
    const int a = s_.ReadInt(), b = s_.ReadInt(), c = s_.ReadInt();
    AddCorners(a, b, c);
  }
  EndTriangles(brush_id, NextTag(s_) == kTRIS);
}

void B3DReader::StartTriangles(int brush_id, bool after_tris) {
  if (mesh_ == nullptr) {
    WarnOnce("tris outside mesh", "triangles outside a mesh");
  } else if (!after_tris || brush_id != surf_brush_id_ || surf_ == nullptr) {
    if (after_tris) FinishSurface();
    surf_ = mesh_->CreateSurface(nullptr);
    surf_brush_id_ = brush_id;
    pending_.clear();
  }
}

void B3DReader::AddCorners(int a, int b, int c) {
  if (surf_ == nullptr) return;
  const int lo = std::min({a, b, c}), hi = std::max({a, b, c});
  if (lo < 0 || hi >= store_.count) {
    WarnOnce("vertex index", "triangle with vertex index " + std::to_string(lo < 0 ? lo : hi) +
                                 " out of range");
    return;
  }
  const int new_min = pending_.empty() ? lo : std::min(pending_min_, lo);
  const int new_max = pending_.empty() ? hi : std::max(pending_max_, hi);
  if (new_max - new_min + 1 > kMaxSurfaceVerts) {
    WarnOnce("surface span", "triangle spanning more than 65536 vertices of one surface");
    return;
  }
  pending_min_ = new_min;
  pending_max_ = new_max;
  pending_.push_back(a);
  pending_.push_back(b);
  pending_.push_back(c);
}

void B3DReader::EndTriangles(int brush_id, bool more_follow) {
  if (mesh_ == nullptr) return;
  if (TBrush* master = BrushAt(master_brush_id_)) mesh_->PaintEntity(master);
  if (TBrush* brush = BrushAt(brush_id)) surf_->PaintSurface(brush);
  if (!more_follow) {
    FinishSurface();
    if (!store_.has_normals) mesh_->UpdateNormals();
  }
}

void B3DReader::ReadAnim() {
  s_.ReadInt();  // flags
  const int frames = s_.ReadInt();
  s_.ReadFloat();  // fps
  // The keys of one bone must fit what is left of the budget.
  if (frames < 0 ||
      platform::CheckedProduct({std::int64_t{frames} + 1, kKeyBytes},
                               budget_.Limit() - budget_.Used()) < 0) {
    Fail("animation frame count " + std::to_string(frames) + " out of range");
  }
  anim_frames_ = frames;
  if (mesh_ == nullptr) return;
  mesh_->anim = 1;
  mesh_->anim_seqs_first[0] = 0;
  mesh_->anim_seqs_last[0] = frames;
  // Each surface gets one animation partner, at the same position in the list; surfaces that
  // have one from an earlier ANIM chunk keep it.
  const SurfaceList& surfaces = *mesh_->surf_list;
  for (std::size_t k = mesh_->anim_surf_list.size(); k < surfaces.size(); ++k) {
    const Ref<TSurface>& surf = surfaces[k];
    Charge("animated surfaces", std::int64_t{std::max(surf->no_verts, 0)} + 1, kAnimVertexBytes);
    auto* a = new TSurface;
    a->no_verts = surf->no_verts;
    a->vert_coords = surf->vert_coords;
    a->vert_array_size = surf->vert_array_size;
    a->tri_array_size = surf->tri_array_size;
    a->vmin = surf->vmin;
    a->vmax = surf->vmax;
    const std::size_t n = static_cast<std::size_t>(std::max(surf->no_verts, 0)) + 1;
    for (std::vector<int>* bones : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no,
                                    &a->vert_bone4_no}) {
      bones->assign(n, 0);
    }
    for (std::vector<float>* weights : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3,
                                        &a->vert_weight4}) {
      weights->assign(n, 0.0f);
    }
    mesh_->anim_surf_list.push_back(a);
  }
}

// Keeps the four largest weights of a vertex in descending order; ties go to the later slot.
void AddWeight(TSurface& a, std::size_t i, int bone_no, float weight) {
  std::vector<int>* no[4] = {&a.vert_bone1_no, &a.vert_bone2_no, &a.vert_bone3_no,
                             &a.vert_bone4_no};
  std::vector<float>* w[4] = {&a.vert_weight1, &a.vert_weight2, &a.vert_weight3,
                              &a.vert_weight4};
  for (int slot = 0; slot < 4; ++slot) {
    if (i >= no[slot]->size() || i >= w[slot]->size()) return;
  }
  for (int slot = 0; slot < 4; ++slot) {
    if (weight > (*w[slot])[i]) {
      for (int k = 3; k > slot; --k) {
        (*no[k])[i] = (*no[k - 1])[i];
        (*w[k])[i] = (*w[k - 1])[i];
      }
      (*no[slot])[i] = bone_no;
      (*w[slot])[i] = weight;
      return;
    }
  }
}

void B3DReader::ReadBone() {
  bone_count_ += 1;
  while (MoreEntries(s_)) {
    const int vertex_id = s_.ReadInt();
    const float weight = s_.ReadFloat();
    if (mesh_ == nullptr) continue;
    for (const Ref<TSurface>& a : mesh_->anim_surf_list) {
      if (vertex_id >= a->vmin && vertex_id <= a->vmax) {
        AddWeight(*a, static_cast<std::size_t>(vertex_id - a->vmin), bone_count_, weight);
      }
    }
  }
  Charge("animation keys", std::int64_t{anim_frames_} + 1, kKeyBytes);
  Charge("bones", 1, sizeof(TBone) + sizeof(TBrush));
  auto* bone = new TBone;
  bone->class_name = "Bone";
  SetNodeFields(*bone);
  // The rest pose is kept in the form of the keys (matrix space), so a bone without keys of
  // a kind rests in its bind pose.
  bone->n_px = node_.px;
  bone->n_py = node_.py;
  bone->n_pz = -node_.pz;
  bone->n_sx = node_.sx;
  bone->n_sy = node_.sy;
  bone->n_sz = node_.sz;
  bone->n_rx = node_.rx;
  bone->n_ry = node_.ry;
  bone->n_rz = node_.rz;
  bone->n_qw = -node_.qw;
  bone->n_qx = node_.qx;
  bone->n_qy = node_.qy;
  bone->n_qz = -node_.qz;
  bone->keys = std::make_unique<TAnimationKeys>();
  bone->keys->Resize(anim_frames_);
  TQuaternion::QuatToMat(bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz, bone->rotmat);

  bone_ = bone;
  bone_registered_ = false;
  TEntity* parent = Attach(bone);
  // The bind pose lives in the space of the bone tree's root: only bone parents compose.
  TMatrix m = bone->rotmat;
  m.SetTranslate(bone->n_px, bone->n_py, bone->n_pz);
  if (parent != nullptr && parent->AsBone() != nullptr) {
    TMatrix global = parent->mat;
    global.Multiply(m);
    m = global;
  }
  bone->mat = m;
  bone->inv_mat = m.Inverse();
  if (NextTag(s_) != kKEYS) RegisterBone();
}

void B3DReader::ReadKeys() {
  const int flags = s_.ReadInt();
  while (MoreEntries(s_)) {
    const int frame = s_.ReadInt();
    float p[3] = {0, 0, 0}, sc[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
    if (flags & 1) {
      for (float& f : p) f = s_.ReadFloat();
    }
    if (flags & 2) {
      for (float& f : sc) f = s_.ReadFloat();
    }
    if (flags & 4) {
      for (float& f : q) f = s_.ReadFloat();
    }
    if (bone_ == nullptr) continue;
    TAnimationKeys& k = *bone_->keys;
    if (frame < 0 || frame > k.frames) {
      WarnOnce("key frame", "key frame " + std::to_string(frame) + " outside 0.." +
                                std::to_string(k.frames));
      continue;
    }
    // Added as the format's flags are; wrapping, so that any value in a file is defined.
    k.flags[frame] = static_cast<int>(static_cast<unsigned>(k.flags[frame]) +
                                      static_cast<unsigned>(flags));
    if (flags & 1) {
      k.px[frame] = p[0];
      k.py[frame] = p[1];
      k.pz[frame] = -p[2];
    }
    if (flags & 2) {
      k.sx[frame] = sc[0];
      k.sy[frame] = sc[1];
      k.sz[frame] = sc[2];
    }
    if (flags & 4) {
      k.qw[frame] = -q[0];
      k.qx[frame] = q[1];
      k.qy[frame] = q[2];
      k.qz[frame] = -q[3];
    }
  }
  if (NextTag(s_) != kKEYS && bone_ != nullptr) RegisterBone();
}

void B3DReader::RegisterBone() {
  // Keys of a later node without an entity of its own go to the most recent bone; that bone
  // is registered only the first time.
  if (bone_registered_) return;
  bone_registered_ = true;
  bone_->EntityListAdd(g_world.all_entities);
  if (mesh_ != nullptr) {
    if (mesh_->bones.size() < static_cast<std::size_t>(bone_count_)) {
      mesh_->bones.resize(bone_count_, nullptr);
    }
    mesh_->bones[bone_count_ - 1] = bone_;
    mesh_->no_bones = static_cast<int>(mesh_->bones.size());
  }
  last_entity_ = bone_;
}

}  // namespace

TMesh* TModel::LoadAnimB3D(const std::string& file, TEntity* parent) {
  platform::ReadStream stream;
  std::string why;
  if (!stream.Open(file, &why)) {
    platform::DebugLog("Cannot read model: " + why);
    return nullptr;
  }
  return LoadAnimB3DFromStream(stream, file, parent);
}

TMesh* TModel::LoadAnimB3DFromStream(platform::ReadStream& stream, const std::string& file,
                                     TEntity* parent, const TexturePixmaps* pixmaps,
                                     const std::vector<MeshGeometry>* meshes) {
  platform::DirGuard restore_dir;
  // Texture names resolve against the model's folder.
  const std::size_t sep = file.find_last_of("\\/");
  if (sep != std::string::npos && sep > 0) platform::ChangeDir(file.substr(0, sep));

  B3DReader reader(stream, file, parent, pixmaps, meshes);
  TEntity* root = nullptr;
  try {
    root = reader.Read();
  } catch (const platform::StreamError& e) {
    reader.FreeCreated();
    stream.Close();
    throw TModelError(std::string("Truncated b3d file: ") + e.what());
  } catch (...) {
    reader.FreeCreated();
    stream.Close();
    throw;
  }
  stream.Close();
  if (root != nullptr && root->AsMesh() == nullptr) {
    // The caller gets no handle on a tree rooted at a bone, so none of it is kept.
    platform::DebugLog(file + ": the root node is a bone; the model is not loaded");
    reader.FreeCreated();
    return nullptr;
  }
  return root != nullptr ? root->AsMesh() : nullptr;
}

int TModel::TrimVerts(TSurface* surf) {
  if (surf == nullptr || surf->no_tris == 0) return 0;
  const int lo = surf->vmin, hi = surf->vmax;
  if (lo < 0 || lo > hi || hi >= surf->no_verts) return 0;
  const int count = hi - lo + 1;
  auto keep = [&](std::vector<float>& a, int per) {
    if (a.size() < static_cast<std::size_t>(hi + 1) * per) return;
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(lo) * per);
    a.resize(static_cast<std::size_t>(count + 1) * per, 0.0f);
  };
  keep(surf->vert_coords, 3);
  keep(surf->vert_norm, 3);
  keep(surf->vert_col, 4);
  keep(surf->vert_tex_coords0, 2);
  keep(surf->vert_tex_coords1, 2);
  const std::size_t n = std::min(surf->tris.size(), static_cast<std::size_t>(surf->no_tris) * 3);
  for (std::size_t i = 0; i < n; ++i) {
    surf->tris[i] = static_cast<std::uint16_t>(surf->tris[i] - lo);
  }
  surf->no_verts = count;
  surf->vert_array_size = count + 1;
  surf->reset_vbo = -1;
  return 0;
}

std::string TModel::b3dReadString(platform::ReadStream& stream) {
  return stream.ReadCString();
}

std::string TModel::ReadTag(platform::ReadStream& stream) {
  const std::int64_t pos = stream.Pos();
  const std::int64_t n = std::min<std::int64_t>(4, stream.Size() - pos);
  std::string tag(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), '\0');
  if (n > 0) stream.ReadBytes(tag.data(), n);
  stream.Seek(pos);
  return tag;
}

int TModel::NewTag(const std::string& tag) {
  if (tag.size() != 4) return 0;
  char t[5] = {};
  std::memcpy(t, tag.data(), 4);
  return IsKnown(Code(t)) ? 1 : 0;
}
