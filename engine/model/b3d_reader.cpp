// The B3D reader: a chunked file of textures, brushes and a tree of nodes carrying meshes,
// bones and animation keys, read into a model description (model_desc.h): mesh nodes (a plain
// node becomes an empty mesh), bone nodes with their keys, surfaces with their weights. The
// reader walks the file chunk by chunk without using chunk lengths, except those of NODE
// chunks, which give the nesting of the node tree. It makes no entity; the model builder does.
//
// Where the format leaves a choice to the order of chunks, the description says what the file
// asked for: a node becomes an empty mesh when a NODE or ANIM chunk follows it, the MESH chunk
// it holds makes it a mesh, a BONE chunk a bone, and any other chunk no node at all (its KEYS
// go to the most recent bone). Triangles go to the last mesh read; consecutive TRIS chunks with
// the same brush share a surface, which takes the range of the vertex store its triangles use.
// A VRTS chunk without normals has the normals of every surface of its mesh so far computed.
// Bone weights go to every surface of the last mesh that was animated when they were read and
// whose range holds the vertex. Key flags of the same frame add up, as the format's flags do.
//
// Spaces: file positions, vertices and quaternions are in engine space (left-handed), as the
// description's node transforms are; vertices go to the description in surface layout (z
// negated, triangle corners reversed).
//
// Malformed files: a bad header raises "Invalid b3d file" / "Invalid b3d file version";
// nesting beyond 100 node levels or a model that needs more memory than its size allows raise a
// TModelError naming the file; a truncated chunk is a platform::StreamError. An id, a key frame,
// a texture slot or a vertex index out of range is ignored with one debug-log line per kind of
// fault, and the rest of the file loads.
//
// Memory and time: a few bytes of a file can ask for much memory (a triangle that spans 65 536
// stored vertices makes its surface copy all of them; an ANIM chunk gives every surface so far
// its weights). Every array made from the file's counts is charged to the load's budget before
// it is made, and the work of offering each bone weight to every animated surface is bounded
// by the file's size too (kWeightChecksPerFileByte).
#include "engine/model/b3d.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/mesh/brush.h"
#include "engine/model/model_desc.h"
#include "engine/model/named_file.h"
#include "platform/log.h"
#include "platform/stream.h"

namespace {

constexpr int kMaxDepth = 100;
// A surface addresses its vertices with 16-bit indices.
constexpr int kMaxSurfaceVerts = 65536;
constexpr float kDegreesPerRadian = 57.29577951308232f;
constexpr int kMaxFrames = 1 << 24;
// Bone weights times the surfaces each is offered to, at most, per byte of the file: real
// models offer a weight to a few surfaces, and a weight takes 8 bytes.
constexpr std::int64_t kWeightChecksPerFileByte = 64;
constexpr std::int64_t kWeightChecksSlack = std::int64_t{1} << 24;
// The most floats of a vertex read at once.
constexpr int kMaxWholeVertexFloats = 64;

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

// The next four bytes as a tag code without consuming them; kNoTag when fewer remain.
std::uint32_t PeekCode(platform::ReadStream& s) {
  return s.Size() - s.Pos() < 4 ? kNoTag : s.PeekU32();
}

// The known tag that follows, or kNoTag.
std::uint32_t NextTag(platform::ReadStream& s) {
  const std::uint32_t code = PeekCode(s);
  return b3d::IsKnownTag(code) ? code : kNoTag;
}

// Entries of a chunk run until a known tag or the end of the file.
bool MoreEntries(platform::ReadStream& s) { return !s.Eof() && NextTag(s) == kNoTag; }

// How many whole entries of `size` bytes follow in place, none of them starting with a known
// tag: those a chunk's entry loop would read one by one without reaching a tag or the end.
std::int64_t WholeEntries(const platform::ReadStream& s, std::int64_t size) {
  const std::uint8_t* data = s.Data();
  std::int64_t n = 0;
  for (std::int64_t at = s.Pos(); at + size <= s.Size(); at += size, ++n) {
    std::uint32_t code;
    std::memcpy(&code, data + at, 4);
    if (b3d::IsKnownTag(code)) break;
  }
  return n;
}

// Values are read in place where the machine is little-endian, as files are.
constexpr bool kInPlace = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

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
    for (std::vector<float>* a : {&coords, &norm, &col, &tex0, &tex1}) a->clear();
  }
};

// Vertices first .. first + count - 1 of an array of `per` floats per vertex.
void Slice(std::vector<float>& dst, const std::vector<float>& src, int first, int count, int per) {
  const auto begin = src.begin() + static_cast<std::ptrdiff_t>(first) * per;
  dst.assign(begin, begin + static_cast<std::ptrdiff_t>(count) * per);
}

// One key of a KEYS chunk for a bone, kept until the bone's keys are complete.
struct RawKey {
  int frame;
  int flags;
  float p[3], s[3], q[4];
};

class Reader {
 public:
  Reader(platform::ReadStream& stream, TModelDesc& desc) : s_(stream), d_(desc) {}

  void Read();

 private:
  using Node = TModelDesc::Node;

  void ReadTexs();
  void ReadBrus();
  void ReadNode();
  void ReadMesh();
  void ReadVrts(int length);
  template <class ReadFloat>
  void StoreVertex(ReadFloat read);
  // The chunk's whole vertices at once, read in place, as StoreVertex would store them.
  void StoreWholeVertices(std::int64_t per_vertex);
  void ReadTris();
  void StartTriangles(int brush_id, bool after_tris);
  void AddCorners(int a, int b, int c);
  // The chunk's whole triangles read in place: all at once when each one would be kept.
  void AddWholeTriangles();
  void EndTriangles(int brush_id, bool more_follow);
  void FinishSurface();
  void ReadAnim();
  void ReadBone();
  void ReadKeys();
  void RegisterBone();
  void FinishKeys(int bone);
  void EnterNode(int length);

  // A new node for the last NODE chunk's values, placed in the tree: the first is the root,
  // a nested one takes the parent found for its node. Returns its index.
  int AddNode(Node::Kind kind);
  TModelDesc::Mesh& MeshOf(int node) { return d_.meshes[static_cast<std::size_t>(d_.nodes[node].mesh)]; }
  int MaterialAt(int id);
  void WarnOnce(const std::string& kind, const std::string& detail);

  platform::ReadStream& s_;
  TModelDesc& d_;

  std::int64_t node_end_[kMaxDepth] = {};
  int depth_ = -1;
  std::uint32_t tag_ = kNoTag, prev_tag_ = kNoTag;
  Node node_;  // the values of the last NODE chunk

  // Nodes by index: the last one made, the parent of the next, the current mesh and bone.
  int last_node_ = -1;
  int parent_node_ = -1;
  int mesh_ = -1;
  int bone_ = -1;
  bool bone_registered_ = false;
  int bone_count_ = 0;
  int anim_frames_ = 0;
  std::int64_t weight_checks_ = 0;  // bone weights times the animated surfaces offered them
  std::vector<int> last_child_;  // by node: its last child, -1 for none
  std::vector<int> animated_;    // by node: how many surfaces of its mesh are animated
  std::vector<std::vector<RawKey>> keys_;  // by node: the keys read for a bone

  VertexStore store_;
  int vertex_flags_ = 0, tc_sets_ = 0, tc_size_ = 0;
  std::size_t room_ = 0;
  int surf_ = -1;  // the open surface of mesh_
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
};

void Reader::WarnOnce(const std::string& kind, const std::string& detail) {
  if (!warned_.insert(kind).second) return;
  platform::DebugLog(d_.file + ": " + detail + " (ignored; not reported again)");
}

void Reader::Read() {
  if (TModel::ReadTag(s_) != "BB3D") throw TModelError("Invalid b3d file");
  std::uint8_t header[8];
  s_.ReadBytes(header, 8);
  const int version = s_.ReadInt();
  if (version / 100 > 0) throw TModelError("Invalid b3d file version");

  int length = 0;  // of the last chunk read
  while (!s_.Eof()) {
    const std::uint32_t code = PeekCode(s_);
    if (b3d::IsKnownTag(code)) {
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
  for (std::size_t b = 0; b < keys_.size(); ++b) FinishKeys(static_cast<int>(b));
}

void Reader::EnterNode(int length) {
  const std::int64_t pos = s_.Pos();
  depth_ += 1;
  bool shrank = false;
  // A node that starts after the enclosing node ended is not its child.
  while (depth_ > 0 && depth_ <= kMaxDepth && pos - node_end_[depth_ - 1] >= 8) {
    depth_ -= 1;
    shrank = true;
  }
  if (depth_ >= kMaxDepth) d_.Fail("nodes nested more than 100 levels deep");
  node_end_[depth_] = pos + length;

  if (!shrank) {
    parent_node_ = depth_ == 0 ? -1 : last_node_;
  } else {
    // The parent is found by walking from the root down the last children.
    int n = depth_ == 0 || d_.nodes.empty() ? -1 : 0;
    for (int i = 0; i < depth_ - 1 && n >= 0; ++i) n = last_child_[static_cast<std::size_t>(n)];
    parent_node_ = n;
  }
}

void Reader::ReadTexs() {
  while (MoreEntries(s_)) {
    TModelDesc::Texture t;
    // Looked up in the model's folder, the current one while it loads; a name refused leaves
    // the entry without a texture.
    t.file = ResolveNamedFile(d_.file, "", TModel::b3dReadString(s_)).value_or(std::string());
    t.flags = s_.ReadInt();
    t.blend = s_.ReadInt();
    t.u_pos = s_.ReadFloat();
    t.v_pos = s_.ReadFloat();
    t.u_scale = s_.ReadFloat();
    t.v_scale = s_.ReadFloat();
    t.angle = s_.ReadFloat() * kDegreesPerRadian;
    t.coords = (t.flags & 0x10000) != 0 ? 1 : 0;
    t.flags &= ~0x10000;
    d_.textures.push_back(std::move(t));
  }
}

void Reader::ReadBrus() {
  const int n_texs = s_.ReadInt();
  if (n_texs > TBrush::kSlots) {
    WarnOnce("brush slots", "texture ids beyond the " + std::to_string(TBrush::kSlots) +
                                " brush slots (" + std::to_string(n_texs) + " per brush)");
  }
  while (MoreEntries(s_)) {
    TModelDesc::Material m;
    m.no_texs = std::clamp(n_texs, 0, TBrush::kSlots);
    m.name = TModel::b3dReadString(s_);
    m.red = s_.ReadFloat();
    m.green = s_.ReadFloat();
    m.blue = s_.ReadFloat();
    m.alpha = s_.ReadFloat();
    m.shine = s_.ReadFloat();
    m.blend = s_.ReadInt();
    m.fx = s_.ReadInt();
    for (int i = 0; i < n_texs; ++i) {
      const int id = s_.ReadInt();
      if (id < 0 || i >= TBrush::kSlots) continue;
      if (static_cast<std::size_t>(id) >= d_.textures.size()) {
        WarnOnce("texture id", "texture id " + std::to_string(id) + " out of range");
        continue;
      }
      m.textures[static_cast<std::size_t>(i)] = id;
    }
    d_.materials.push_back(std::move(m));
  }
}

void Reader::ReadNode() {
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
  // A node with child nodes or an animation but no mesh or bone of its own is a pivot.
  const std::uint32_t next = NextTag(s_);
  if (next == kNODE || next == kANIM) last_node_ = AddNode(Node::kMesh);
}

int Reader::AddNode(Node::Kind kind) {
  const int index = static_cast<int>(d_.nodes.size());
  Node n = node_;
  n.kind = kind;
  n.parent = -1;
  // The first node is the root (it takes the caller's parent); a nested one its node's parent.
  if (index > 0 && depth_ > 0 && parent_node_ >= 0) n.parent = parent_node_;
  d_.nodes.push_back(std::move(n));
  last_child_.push_back(-1);
  animated_.push_back(0);
  if (d_.nodes.back().parent >= 0) last_child_[static_cast<std::size_t>(parent_node_)] = index;
  return index;
}

void Reader::ReadMesh() {
  master_brush_id_ = s_.ReadInt();
  last_node_ = mesh_ = AddNode(Node::kMesh);
  d_.nodes[static_cast<std::size_t>(mesh_)].mesh = static_cast<int>(d_.meshes.size());
  d_.meshes.emplace_back();
}

void Reader::ReadVrts(int length) {
  const int flags = s_.ReadInt();
  const int tc_sets = s_.ReadInt();
  const int tc_size = s_.ReadInt();
  store_.Clear();
  store_.has_normals = (flags & 1) != 0;
  vertex_flags_ = flags;
  tc_sets_ = tc_sets;
  tc_size_ = tc_size;
  if (tc_size > 3) {
    WarnOnce("tc_size", "texture-coordinate components beyond the third (" +
                            std::to_string(tc_size) + " per set)");
  }
  // A vertex whose floats are all in the file is read at once; near the end of a truncated
  // file, and for layouts of unusual size, float by float, so that the read fails where it did.
  constexpr std::int64_t kMaxWholeVertex = kMaxWholeVertexFloats;
  const std::int64_t tc_floats =
      tc_sets > 0 && tc_size > 0 ? std::int64_t{tc_sets} * tc_size : 0;
  const std::int64_t per_vertex = 3 + (flags & 1 ? 3 : 0) + (flags & 2 ? 4 : 0) + tc_floats;
  float whole[kMaxWholeVertex];
  // The chunk's length, where the file still holds that much, says how many vertices to expect;
  // the arrays are sized ahead and written in place (doubling when a file holds more).
  room_ = static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::int64_t{length} - 12, 0, s_.Size() - s_.Pos()) /
      (4 * std::min(per_vertex, kMaxWholeVertex)));
  store_.Resize(room_);
  if (kInPlace && per_vertex <= kMaxWholeVertex) StoreWholeVertices(per_vertex);
  while (MoreEntries(s_)) {
    const bool at_once = per_vertex <= kMaxWholeVertex && s_.Size() - s_.Pos() >= 4 * per_vertex;
    if (at_once) s_.ReadFloats(whole, per_vertex);
    int next = 0;
    StoreVertex([&] { return at_once ? whole[next++] : s_.ReadFloat(); });
  }
  store_.Resize(static_cast<std::size_t>(store_.count));
  // Read vertex by vertex, the store is bounded by the file itself; it still counts towards
  // the load's total (its arrays may hold up to twice their size).
  d_.Charge("vertices", 2 * std::int64_t{store_.count}, kDescVertexBytes);
}

template <class ReadFloat>
void Reader::StoreVertex(ReadFloat read) {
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

void Reader::StoreWholeVertices(std::int64_t per_vertex) {
  const std::int64_t stride = 4 * per_vertex;
  const std::int64_t n = WholeEntries(s_, stride);
  if (n == 0) return;
  const int flags = vertex_flags_;
  // Where each value lies in a vertex (in floats), or -1 where the chunk has none and the
  // value read last before it holds.
  const int normal = (flags & 1) ? 3 : -1;
  const int color = (flags & 2) ? 3 + (normal >= 0 ? 3 : 0) : -1;
  const int uv = 3 + (normal >= 0 ? 3 : 0) + (color >= 0 ? 4 : 0);
  const int sets = tc_size_ > 0 ? std::max(tc_sets_, 0) : 0;
  auto component = [&](int set, int k) { return set < sets && k < tc_size_ ? uv + set * tc_size_ + k : -1; };
  const int u0 = component(0, 0), v0 = component(0, 1), u1 = component(1, 0), v1 = component(1, 1);
  const auto count = static_cast<std::size_t>(n);
  const auto first = static_cast<std::size_t>(store_.count);
  if (first + count > room_) {
    room_ = first + count;
    store_.Resize(room_);
  }
  const std::uint8_t* data = s_.Data() + s_.Pos();
  float* coords = &store_.coords[3 * first];
  float* norm = &store_.norm[3 * first];
  float* col = &store_.col[4 * first];
  float* tex0 = &store_.tex0[2 * first];
  float* tex1 = &store_.tex1[2 * first];
  // A coordinate set's v where the chunk gives one component: the v read last.
  const float set0_v = sets > 0 ? v_ : 0, set1_v = sets > 1 ? v_ : 0;
  for (std::size_t i = 0; i < count; ++i, data += stride) {
    float f[kMaxWholeVertexFloats];
    std::memcpy(f, data, static_cast<std::size_t>(stride));
    coords[3 * i] = f[0];
    coords[3 * i + 1] = f[1];
    coords[3 * i + 2] = -f[2];
    if (normal >= 0) {
      norm[3 * i] = f[normal];
      norm[3 * i + 1] = f[normal + 1];
      norm[3 * i + 2] = -f[normal + 2];
    } else {
      norm[3 * i] = nx_;
      norm[3 * i + 1] = ny_;
      norm[3 * i + 2] = -nz_;
    }
    // Colours go through the 0..255 form VertexColor takes, as the surface stores them.
    if (color >= 0) {
      for (int c = 0; c < 3; ++c) col[4 * i + c] = f[color + c] * 255.0f / 255.0f;
      col[4 * i + 3] = f[color + 3];
    } else {
      col[4 * i] = red_ / 255.0f;
      col[4 * i + 1] = green_ / 255.0f;
      col[4 * i + 2] = blue_ / 255.0f;
      col[4 * i + 3] = alpha_;
    }
    tex0[2 * i] = u0 >= 0 ? f[u0] : 0;
    tex0[2 * i + 1] = v0 >= 0 ? f[v0] : set0_v;
    tex1[2 * i] = u1 >= 0 ? f[u1] : 0;
    tex1[2 * i + 1] = v1 >= 0 ? f[v1] : set1_v;
  }
  // What the last vertex leaves for the vertices of later chunks.
  float last[kMaxWholeVertexFloats];
  std::memcpy(last, data - stride, static_cast<std::size_t>(stride));
  if (normal >= 0) {
    nx_ = last[normal];
    ny_ = last[normal + 1];
    nz_ = last[normal + 2];
  }
  if (color >= 0) {
    red_ = last[color] * 255.0f;
    green_ = last[color + 1] * 255.0f;
    blue_ = last[color + 2] * 255.0f;
    alpha_ = last[color + 3];
  }
  if (sets > 0) {
    // The values of the last set read, sets beyond the second included.
    const int at = uv + (sets - 1) * tc_size_;
    u_ = last[at];
    if (tc_size_ > 1) v_ = last[at + 1];
    if (tc_size_ > 2) w_ = last[at + 2];
  }
  store_.count += static_cast<int>(count);
  s_.Seek(s_.Pos() + n * stride);
}

int Reader::MaterialAt(int id) {
  if (id == -1) return -1;
  if (id < 0 || static_cast<std::size_t>(id) >= d_.materials.size()) {
    WarnOnce("brush id", "brush id " + std::to_string(id) + " out of range");
    return -1;
  }
  return id;
}

void Reader::FinishSurface() {
  if (surf_ < 0) return;
  TModelDesc::Surface& s = MeshOf(mesh_).surfaces[static_cast<std::size_t>(surf_)];
  surf_ = -1;
  // A surface without triangles keeps the whole vertex store, as its untrimmed copy would.
  int first = 0, count = store_.count;
  if (!pending_.empty()) {
    first = pending_min_;
    count = pending_max_ - pending_min_ + 1;
    s.vmin = pending_min_;
    s.vmax = pending_max_;
  }
  d_.Charge("surfaces", std::int64_t{count} + 1, kDescVertexBytes);
  d_.Charge("triangles", static_cast<std::int64_t>(pending_.size() / 3) + 1, kDescTriangleBytes);
  Slice(s.coords, store_.coords, first, count, 3);
  Slice(s.normals, store_.norm, first, count, 3);
  Slice(s.colors, store_.col, first, count, 4);
  Slice(s.tex0, store_.tex0, first, count, 2);
  Slice(s.tex1, store_.tex1, first, count, 2);
  // Corners stored reversed, as AddTriangle stores them.
  const std::size_t n = pending_.size() / 3 * 3;
  s.tris.resize(n);
  for (std::size_t t = 0; t < n; t += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      s.tris[t + k] = static_cast<std::uint16_t>(pending_[t + 2 - k] - first);
    }
  }
  pending_.clear();
}

void Reader::ReadTris() {
  const int brush_id = s_.ReadInt();
  StartTriangles(brush_id, prev_tag_ == kTRIS);
  if (kInPlace) AddWholeTriangles();
  while (MoreEntries(s_)) {
    const int a = s_.ReadInt(), b = s_.ReadInt(), c = s_.ReadInt();
    AddCorners(a, b, c);
  }
  EndTriangles(brush_id, NextTag(s_) == kTRIS);
}

void Reader::StartTriangles(int brush_id, bool after_tris) {
  if (mesh_ < 0) {
    WarnOnce("tris outside mesh", "triangles outside a mesh");
  } else if (!after_tris || brush_id != surf_brush_id_ || surf_ < 0) {
    if (after_tris) FinishSurface();
    std::vector<TModelDesc::Surface>& surfaces = MeshOf(mesh_).surfaces;
    surf_ = static_cast<int>(surfaces.size());
    surfaces.emplace_back();
    surf_brush_id_ = brush_id;
    pending_.clear();
  }
}

void Reader::AddCorners(int a, int b, int c) {
  if (surf_ < 0) return;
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
  pending_.insert(pending_.end(), {a, b, c});
}

void Reader::AddWholeTriangles() {
  const std::int64_t n = WholeEntries(s_, 12);
  if (n == 0) return;
  const auto corners = static_cast<std::size_t>(3 * n);
  const std::uint8_t* data = s_.Data() + s_.Pos();
  s_.Seek(s_.Pos() + 12 * n);
  if (surf_ < 0) return;  // read and dropped
  const std::size_t at = pending_.size();
  pending_.resize(at + corners);
  std::memcpy(&pending_[at], data, 4 * corners);
  const auto [lo_it, hi_it] = std::minmax_element(pending_.begin() + static_cast<std::ptrdiff_t>(at),
                                                  pending_.end());
  const int lo = at == 0 ? *lo_it : std::min(pending_min_, *lo_it);
  const int hi = at == 0 ? *hi_it : std::max(pending_max_, *hi_it);
  if (*lo_it >= 0 && *hi_it < store_.count && hi - lo + 1 <= kMaxSurfaceVerts) {
    pending_min_ = lo;
    pending_max_ = hi;
    return;
  }
  // Some triangle is dropped: triangle by triangle, as the file reads.
  const std::vector<int> chunk(pending_.begin() + static_cast<std::ptrdiff_t>(at), pending_.end());
  pending_.resize(at);
  for (std::size_t t = 0; t < corners; t += 3) AddCorners(chunk[t], chunk[t + 1], chunk[t + 2]);
}

void Reader::EndTriangles(int brush_id, bool more_follow) {
  if (mesh_ < 0) return;
  const int master = MaterialAt(master_brush_id_);
  if (master >= 0) d_.nodes[static_cast<std::size_t>(mesh_)].material = master;
  const int material = MaterialAt(brush_id);
  std::vector<TModelDesc::Surface>& surfaces = MeshOf(mesh_).surfaces;
  if (material >= 0) surfaces[static_cast<std::size_t>(surf_)].material = material;
  if (!more_follow) {
    FinishSurface();
    if (!store_.has_normals) {
      for (TModelDesc::Surface& s : surfaces) s.smooth_normals = true;
    }
  }
}

void Reader::ReadAnim() {
  s_.ReadInt();  // flags
  const int frames = s_.ReadInt();
  s_.ReadFloat();  // fps
  // Key frames are kept as floats, exact up to 2^24 (77 hours at 60 frames a second).
  if (frames < 0 || frames > kMaxFrames) {
    d_.Fail("animation frame count " + std::to_string(frames) + " out of range");
  }
  anim_frames_ = frames;
  if (mesh_ < 0) return;
  d_.nodes[static_cast<std::size_t>(mesh_)].anim_frames = frames;
  // Surfaces so far are animated from now on; those animated by an earlier ANIM chunk stay so.
  std::vector<TModelDesc::Surface>& surfaces = MeshOf(mesh_).surfaces;
  int& animated = animated_[static_cast<std::size_t>(mesh_)];
  for (std::size_t k = static_cast<std::size_t>(animated); k < surfaces.size(); ++k) {
    TModelDesc::Surface& s = surfaces[k];
    const std::size_t n = static_cast<std::size_t>(s.Vertices()) + 1;
    d_.Charge("animated surfaces", static_cast<std::int64_t>(n), kDescWeightBytes);
    s.animated = true;
    for (int slot = 0; slot < 4; ++slot) {
      s.bone_no[static_cast<std::size_t>(slot)].assign(n, 0);
      s.weight[static_cast<std::size_t>(slot)].assign(n, 0.0f);
    }
  }
  animated = static_cast<int>(surfaces.size());
}

// Keeps the four largest weights of a vertex in descending order; ties go to the later slot.
void AddWeight(TModelDesc::Surface& s, std::size_t i, int bone_no, float weight) {
  for (int slot = 0; slot < 4; ++slot) {
    if (i >= s.bone_no[static_cast<std::size_t>(slot)].size() ||
        i >= s.weight[static_cast<std::size_t>(slot)].size()) {
      return;
    }
  }
  for (std::size_t slot = 0; slot < 4; ++slot) {
    if (weight > s.weight[slot][i]) {
      for (std::size_t k = 3; k > slot; --k) {
        s.bone_no[k][i] = s.bone_no[k - 1][i];
        s.weight[k][i] = s.weight[k - 1][i];
      }
      s.bone_no[slot][i] = bone_no;
      s.weight[slot][i] = weight;
      return;
    }
  }
}

void Reader::ReadBone() {
  bone_count_ += 1;
  while (MoreEntries(s_)) {
    const int vertex_id = s_.ReadInt();
    const float weight = s_.ReadFloat();
    if (mesh_ < 0) continue;
    std::vector<TModelDesc::Surface>& surfaces = MeshOf(mesh_).surfaces;
    const int animated = animated_[static_cast<std::size_t>(mesh_)];
    // Each weight is offered to every animated surface of the mesh: a file of many surfaces and
    // many weights could keep the reader at it for minutes.
    weight_checks_ += animated;
    if (weight_checks_ > kWeightChecksPerFileByte * d_.file_bytes + kWeightChecksSlack) {
      d_.Fail("bone weights for more surfaces than a model of " + std::to_string(d_.file_bytes) +
              " bytes may weight");
    }
    for (int k = 0; k < animated; ++k) {
      TModelDesc::Surface& s = surfaces[static_cast<std::size_t>(k)];
      if (vertex_id >= s.vmin && vertex_id <= s.vmax) {
        AddWeight(s, static_cast<std::size_t>(vertex_id - s.vmin), bone_count_, weight);
      }
    }
  }
  bone_ = AddNode(Node::kBone);
  d_.nodes[static_cast<std::size_t>(bone_)].key_frames = anim_frames_;
  keys_.resize(d_.nodes.size());
  bone_registered_ = false;
  if (NextTag(s_) != kKEYS) RegisterBone();
}

void Reader::ReadKeys() {
  const int flags = s_.ReadInt();
  while (MoreEntries(s_)) {
    RawKey k{s_.ReadInt(), flags, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}};
    if (flags & 1) {
      for (float& f : k.p) f = s_.ReadFloat();
    }
    if (flags & 2) {
      for (float& f : k.s) f = s_.ReadFloat();
    }
    if (flags & 4) {
      for (float& f : k.q) f = s_.ReadFloat();
    }
    if (bone_ < 0) continue;
    const int frames = d_.nodes[static_cast<std::size_t>(bone_)].key_frames;
    if (k.frame < 0 || k.frame > frames) {
      WarnOnce("key frame", "key frame " + std::to_string(k.frame) + " outside 0.." +
                                std::to_string(frames));
      continue;
    }
    if (flags == 0) continue;  // a key of no kind changes nothing
    d_.Charge("animation keys", 1, sizeof(RawKey));
    keys_[static_cast<std::size_t>(bone_)].push_back(k);
  }
  if (NextTag(s_) != kKEYS && bone_ >= 0) RegisterBone();
}

void Reader::RegisterBone() {
  // Keys of a later node without an entity of its own go to the most recent bone; that bone
  // is registered only the first time.
  if (bone_registered_) return;
  bone_registered_ = true;
  if (mesh_ >= 0) {
    std::vector<int>& bones = MeshOf(mesh_).bones;
    if (bones.size() < static_cast<std::size_t>(bone_count_)) bones.resize(bone_count_, -1);
    bones[static_cast<std::size_t>(bone_count_ - 1)] = bone_;
  }
  last_node_ = bone_;
}

// A bone's keys as the format defines them: per frame, the flags of its keys added up (a
// position, scale or rotation key where the sum has bit 1, 2 or 4), with the values of the
// frame's last key that carried each kind (zero when none did).
void Reader::FinishKeys(int bone) {
  std::vector<RawKey>& raw = keys_[static_cast<std::size_t>(bone)];
  if (raw.empty()) return;
  std::stable_sort(raw.begin(), raw.end(),
                   [](const RawKey& a, const RawKey& b) { return a.frame < b.frame; });
  Node& node = d_.nodes[static_cast<std::size_t>(bone)];
  for (std::size_t i = 0; i < raw.size();) {
    RawKey sum{raw[i].frame, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}};
    unsigned flags = 0;
    for (; i < raw.size() && raw[i].frame == sum.frame; ++i) {
      const RawKey& k = raw[i];
      // Added as the format's flags are; wrapping, so that any value in a file is defined.
      flags += static_cast<unsigned>(k.flags);
      if (k.flags & 1) std::copy(k.p, k.p + 3, sum.p);
      if (k.flags & 2) std::copy(k.s, k.s + 3, sum.s);
      if (k.flags & 4) std::copy(k.q, k.q + 4, sum.q);
    }
    const auto frame = static_cast<float>(sum.frame);
    if (flags & 1) {
      node.position.frames.push_back(frame);
      node.position.values.insert(node.position.values.end(), sum.p, sum.p + 3);
    }
    if (flags & 2) {
      node.scale.frames.push_back(frame);
      node.scale.values.insert(node.scale.values.end(), sum.s, sum.s + 3);
    }
    if (flags & 4) {
      node.rotation.frames.push_back(frame);
      node.rotation.values.insert(node.rotation.values.end(), sum.q, sum.q + 4);
    }
  }
  std::vector<RawKey>().swap(raw);
}

}  // namespace

bool b3d::IsKnownTag(std::uint32_t code) {
  for (std::uint32_t k : {kTEXS, kBRUS, kNODE, kANIM, kMESH, kVRTS, kTRIS, kBONE, kKEYS}) {
    if (code == k) return true;
  }
  return false;
}

TModelDesc b3d::ReadModel(platform::ReadStream& stream, const std::string& file) {
  TModelDesc desc;
  desc.file = file;
  desc.file_bytes = stream.Size();
  Reader(stream, desc).Read();
  return desc;
}
