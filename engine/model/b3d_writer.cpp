#include "engine/model/b3d_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace b3d {

namespace {

// Shifts rather than copies memory, so the host's byte order plays no part: 258 becomes 02 01 00
// 00.
void PutLE32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// count floats as little-endian bytes at `at`; returns the byte after them.
std::uint8_t* PutFloats(std::uint8_t* at, const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, at += 4) {
    std::uint32_t bits;
    // Copies the bit pattern, since a cast would convert the value: 1.0f gives 0x3F800000, written
    // as 00 00 80 3F.
    std::memcpy(&bits, &values[i], 4);
    PutLE32(at, bits);
  }
  return at;
}

// The scalar part w goes first, then x, y, z.
void WriteQuat(ChunkWriter& out, const Quat& q) {
  out.Float(q.w);
  out.Float(q.x);
  out.Float(q.y);
  out.Float(q.z);
}

void WriteFloats(ChunkWriter& out, const float* values, int count) {
  out.Floats(values, static_cast<std::size_t>(count));
}

// An array whose flag is off is checked against 0, so leftover data in it is rejected rather than
// silently dropped.
void CheckSize(const std::vector<float>& values, std::size_t expected, const char* what) {
  if (values.size() != expected) {
    throw std::invalid_argument(std::string("VRTS: ") + what + " has " +
                                std::to_string(values.size()) + " floats, expected " +
                                std::to_string(expected));
  }
}

}  // namespace

void ChunkWriter::Begin(const std::string& tag) {
  if (tag.size() != 4) throw std::invalid_argument("chunk tag must have four characters: " + tag);
  Raw(tag.data(), 4);
  // Keeps an offset, not a pointer, because later writes may reallocate the buffer.
  open_.push_back(bytes_.size());
  Int(0);
}

void ChunkWriter::End() {
  if (open_.empty()) throw std::logic_error("ChunkWriter::End without an open chunk");
  const std::size_t at = open_.back();
  open_.pop_back();
  // The 4 bytes of the length field itself don't count: with the field at offset 4 and 12 bytes in
  // the buffer, the length is 12 - 4 - 4 = 4.
  PutLE32(bytes_.data() + at, static_cast<std::uint32_t>(bytes_.size() - at - 4));
}

void ChunkWriter::Int(std::int32_t value) { Ints(&value, 1); }

void ChunkWriter::Float(float value) { Floats(&value, 1); }

// Whole arrays at once: models hold hundreds of thousands of values, and a library call per
// value would cost more than the rest of the writing.
void ChunkWriter::Ints(const std::int32_t* values, std::size_t count) {
  std::uint8_t* at = Append(4 * count);
  for (std::size_t i = 0; i < count; ++i) PutLE32(at + 4 * i, static_cast<std::uint32_t>(values[i]));
}

void ChunkWriter::Floats(const float* values, std::size_t count) {
  PutFloats(Append(4 * count), values, count);
}

std::uint8_t* ChunkWriter::Append(std::size_t size) {
  Reserve(size);
  const std::size_t at = bytes_.size();
  bytes_.resize(at + size);
  return bytes_.data() + at;
}

// An empty string still takes one byte, its terminator.
void ChunkWriter::String(const std::string& text) { Raw(text.c_str(), text.size() + 1); }

void ChunkWriter::Raw(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void ChunkWriter::Insert(std::size_t at, const std::vector<std::uint8_t>& bytes) {
  // Checking the innermost chunk is enough, as the offsets in open_ ascend. Every open length
  // field then lies before the insertion point, so its stored offset stays right and End() counts
  // the new bytes. Lengths of chunks already closed are not touched.
  if (at > bytes_.size() || (!open_.empty() && open_.back() + 4 > at)) {
    throw std::logic_error("ChunkWriter::Insert inside a chunk opened after the offset");
  }
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

const std::vector<std::uint8_t>& ChunkWriter::Bytes() const {
  if (!open_.empty()) throw std::logic_error("ChunkWriter: a chunk is still open");
  return bytes_;
}

std::vector<std::uint8_t> ChunkWriter::Take() {
  // Called only for its check that no chunk is open.
  Bytes();
  return std::move(bytes_);
}

bool ChunkWriter::Save(const std::string& path) const {
  const std::vector<std::uint8_t>& bytes = Bytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();  // a small file reaches the disk only here, and this write can fail too
  return !file.fail();
}

void BeginFile(ChunkWriter& out, std::int32_t version) {
  out.Begin("BB3D");
  out.Int(version);
}

void WriteTexs(ChunkWriter& out, const std::vector<TextureEntry>& textures) {
  out.Begin("TEXS");
  for (const TextureEntry& t : textures) {
    out.String(t.file);
    out.Int(t.flags);
    out.Int(t.blend);
    out.Float(t.x_pos);
    out.Float(t.y_pos);
    out.Float(t.x_scale);
    out.Float(t.y_scale);
    out.Float(t.rotation);
  }
  out.End();
}

void WriteBrus(ChunkWriter& out, std::int32_t n_texs, const std::vector<BrushEntry>& brushes) {
  out.Begin("BRUS");
  out.Int(n_texs);
  for (const BrushEntry& b : brushes) {
    out.String(b.name);
    out.Float(b.red);
    out.Float(b.green);
    out.Float(b.blue);
    out.Float(b.alpha);
    out.Float(b.shininess);
    out.Int(b.blend);
    out.Int(b.fx);
    for (std::int32_t i = 0; i < n_texs; ++i) {
      // The chunk states n_texs once for all brushes, so each must supply exactly that many ids:
      // with n_texs 2, the list {5} is written as 5, -1.
      out.Int(i < static_cast<std::int32_t>(b.texture_ids.size()) ? b.texture_ids[i] : -1);
    }
  }
  out.End();
}

void BeginNode(ChunkWriter& out, const NodeEntry& node) {
  out.Begin("NODE");
  out.String(node.name);
  WriteFloats(out, node.position.data(), 3);
  WriteFloats(out, node.scale.data(), 3);
  WriteQuat(out, node.rotation);
}

void BeginMesh(ChunkWriter& out, std::int32_t brush_id) {
  out.Begin("MESH");
  out.Int(brush_id);
}

void WriteVrts(ChunkWriter& out, const VertexBlock& v) {
  if (v.positions.size() % 3 != 0) throw std::invalid_argument("VRTS: positions not in threes");
  const std::size_t n = v.positions.size() / 3;
  const bool normals = (v.flags & kVertexNormals) != 0;
  const bool colors = (v.flags & kVertexColors) != 0;
  const std::size_t per_vertex_tc = static_cast<std::size_t>(v.tc_sets) * v.tc_size;
  // All three checks run before the chunk is opened, so a mismatch leaves the writer unchanged,
  // and the unchecked indexing in the loop below stays in range.
  CheckSize(v.normals, normals ? 3 * n : 0, "normals");
  CheckSize(v.colors, colors ? 4 * n : 0, "colors");
  CheckSize(v.tex_coords, per_vertex_tc * n, "tex_coords");

  out.Begin("VRTS");
  out.Int(v.flags);
  out.Int(v.tc_sets);
  out.Int(v.tc_size);
  // Interleaved in place, with one growth of the file for the whole block.
  std::uint8_t* at =
      out.Append(n * 4 * (3 + (normals ? 3 : 0) + (colors ? 4 : 0) + per_vertex_tc));
  // One vertex's parts lie together: with normals, no colors and one set of 2 coordinates, each
  // takes 4 * (3 + 3 + 2) = 32 bytes.
  for (std::size_t i = 0; i < n; ++i) {
    at = PutFloats(at, &v.positions[3 * i], 3);
    if (normals) at = PutFloats(at, &v.normals[3 * i], 3);
    if (colors) at = PutFloats(at, &v.colors[4 * i], 4);
    if (per_vertex_tc > 0) at = PutFloats(at, &v.tex_coords[per_vertex_tc * i], per_vertex_tc);
  }
  out.End();
}

// No triangle count is stored; it follows from the chunk length. Two triangles give 4 + 24 = 28
// bytes of content.
void WriteTris(ChunkWriter& out, std::int32_t brush_id, const std::vector<std::int32_t>& indices) {
  if (indices.size() % 3 != 0) throw std::invalid_argument("TRIS: indices not in threes");
  out.Begin("TRIS");
  out.Int(brush_id);
  out.Ints(indices.data(), indices.size());
  out.End();
}

void WriteAnim(ChunkWriter& out, std::int32_t flags, std::int32_t frames, float fps) {
  out.Begin("ANIM");
  out.Int(flags);
  out.Int(frames);
  out.Float(fps);
  out.End();
}

void WriteBone(ChunkWriter& out, const std::vector<BoneWeight>& weights) {
  out.Begin("BONE");
  for (const BoneWeight& w : weights) {
    out.Int(w.vertex_id);
    out.Float(w.weight);
  }
  out.End();
}

// The flags are written once and fix the size of every key: position plus rotation (1 + 4 = 5)
// makes 4 + 12 + 16 = 32 bytes per key. Parts not selected are left out, even if the key holds
// values for them.
void WriteKeys(ChunkWriter& out, std::int32_t flags, const std::vector<AnimKey>& keys) {
  out.Begin("KEYS");
  out.Int(flags);
  for (const AnimKey& k : keys) {
    out.Int(k.frame);
    if (flags & kKeyPosition) WriteFloats(out, k.position.data(), 3);
    if (flags & kKeyScale) WriteFloats(out, k.scale.data(), 3);
    if (flags & kKeyRotation) WriteQuat(out, k.rotation);
  }
  out.End();
}

}  // namespace b3d

// ---- a description as a file ----

namespace b3d {

namespace {

constexpr float kRadiansPerDegree = 0.017453292519943295f;

using Desc = TModelDesc;

// The vertex chunk of a mesh: every surface's vertices one after another, back in engine space.
VertexBlock MeshVertices(const Desc::Mesh& mesh, std::vector<std::int32_t>& first) {
  VertexBlock v;
  bool normals = !mesh.surfaces.empty(), colors = false, tex0 = false, tex1 = false;
  std::size_t count = 0;
  for (const Desc::Surface& s : mesh.surfaces) {
    const auto n = static_cast<std::size_t>(s.Vertices());
    normals = normals && s.normals.size() == 3 * n && !s.smooth_normals;
    colors = colors || s.colors.size() == 4 * n;
    tex0 = tex0 || s.tex0.size() == 2 * n;
    tex1 = tex1 || s.tex1.size() == 2 * n;
    count += n;
  }
  if (count > 65536) throw std::invalid_argument("a mesh of more than 65536 vertices");
  // Normals are written when every surface has its own; otherwise the reader computes them all.
  v.flags = (normals ? kVertexNormals : 0) | (colors ? kVertexColors : 0);
  v.tc_sets = tex1 ? 2 : tex0 ? 1 : 0;
  v.tc_size = 2;
  for (const Desc::Surface& s : mesh.surfaces) {
    first.push_back(static_cast<std::int32_t>(v.Count()));
    const auto n = static_cast<std::size_t>(s.Vertices());
    for (std::size_t i = 0; i < n; ++i) {
      v.positions.insert(v.positions.end(), {s.coords[3 * i], s.coords[3 * i + 1], -s.coords[3 * i + 2]});
      if (normals) {
        v.normals.insert(v.normals.end(), {s.normals[3 * i], s.normals[3 * i + 1], -s.normals[3 * i + 2]});
      }
      if (colors) {
        for (int c = 0; c < 4; ++c) {
          v.colors.push_back(s.colors.size() == 4 * n ? s.colors[4 * i + c] : 1.0f);
        }
      }
      for (int set = 0; set < v.tc_sets; ++set) {
        const std::vector<float>& uv = set == 0 ? s.tex0 : s.tex1;
        for (int c = 0; c < 2; ++c) v.tex_coords.push_back(uv.size() == 2 * n ? uv[2 * i + c] : 0.0f);
      }
    }
  }
  return v;
}

// The weights of bone number `bone` (from 1) over a mesh's animated surfaces, as vertex
// numbers of its vertex chunk.
std::vector<BoneWeight> Weights(const Desc::Mesh& mesh, const std::vector<std::int32_t>& first,
                                int bone) {
  std::vector<BoneWeight> out;
  for (std::size_t k = 0; k < mesh.surfaces.size(); ++k) {
    const Desc::Surface& s = mesh.surfaces[k];
    if (!s.animated) continue;
    for (std::size_t slot = 0; slot < 4; ++slot) {
      const std::vector<int>& no = s.bone_no[slot];
      const std::vector<float>& w = s.weight[slot];
      for (std::size_t i = 0; i < no.size() && i < w.size() && i < static_cast<std::size_t>(s.Vertices());
           ++i) {
        if (no[i] == bone) out.push_back({first[k] + static_cast<std::int32_t>(i), w[i]});
      }
    }
  }
  return out;
}

void WriteKeyTrack(ChunkWriter& out, const Desc::Keys& keys, std::int32_t flag) {
  const int per = flag == kKeyRotation ? 4 : 3;
  const auto n = std::min(keys.frames.size(), keys.values.size() / static_cast<std::size_t>(per));
  if (n == 0) return;
  std::vector<AnimKey> written(n);
  for (std::size_t i = 0; i < n; ++i) {
    AnimKey& k = written[i];
    k.frame = static_cast<std::int32_t>(std::lround(keys.frames[i]));
    const float* v = &keys.values[i * static_cast<std::size_t>(per)];
    if (flag == kKeyPosition) k.position = {v[0], v[1], v[2]};
    if (flag == kKeyScale) k.scale = {v[0], v[1], v[2]};
    if (flag == kKeyRotation) k.rotation = {v[0], v[1], v[2], v[3]};
  }
  WriteKeys(out, flag, written);
}

class ModelWriter {
 public:
  explicit ModelWriter(const Desc& model) : m_(model), children_(model.nodes.size()) {}

  std::vector<std::uint8_t> Write();

 private:
  // Opens a node's chunk and writes what it holds but its children.
  void BeginNode(std::size_t index);

  const Desc& m_;
  std::vector<std::vector<std::size_t>> children_;
  // The vertex numbers each surface starts at, by mesh, and the mesh a bone number belongs to.
  std::vector<std::vector<std::int32_t>> first_;
  ChunkWriter out_;
};

std::vector<std::uint8_t> ModelWriter::Write() {
  std::vector<std::size_t> tops;
  for (std::size_t i = 0; i < m_.nodes.size(); ++i) {
    const int parent = m_.nodes[i].parent;
    if (parent >= static_cast<int>(i)) throw std::invalid_argument("a node before its parent");
    if (parent < 0) {
      tops.push_back(i);
    } else {
      children_[static_cast<std::size_t>(parent)].push_back(i);
    }
  }
  // Bones before other children: the reader weights a bone to the last mesh it read.
  for (std::vector<std::size_t>& c : children_) {
    std::stable_partition(c.begin(), c.end(),
                          [this](std::size_t i) { return m_.nodes[i].kind == Desc::Node::kBone; });
  }
  first_.resize(m_.meshes.size());
  BeginFile(out_);
  if (!m_.textures.empty()) {
    std::vector<TextureEntry> textures;
    for (const Desc::Texture& t : m_.textures) {
      TextureEntry e;
      e.file = t.file;
      e.flags = t.flags | (t.coords == 1 ? 0x10000 : 0);
      e.blend = t.blend;
      e.x_pos = t.u_pos;
      e.y_pos = t.v_pos;
      e.x_scale = t.u_scale;
      e.y_scale = t.v_scale;
      e.rotation = t.angle * kRadiansPerDegree;
      textures.push_back(e);
    }
    WriteTexs(out_, textures);
  }
  if (!m_.materials.empty()) {
    std::int32_t slots = 0;
    std::vector<BrushEntry> brushes;
    for (const Desc::Material& mat : m_.materials) {
      BrushEntry b{mat.name, mat.red, mat.green, mat.blue, mat.alpha, mat.shine, mat.blend, mat.fx, {}};
      int used = mat.no_texs;
      for (int slot = 0; slot < 8; ++slot) {
        if (mat.textures[static_cast<std::size_t>(slot)] >= 0) used = std::max(used, slot + 1);
      }
      b.texture_ids.assign(mat.textures.begin(), mat.textures.begin() + used);
      slots = std::max(slots, static_cast<std::int32_t>(used));
      brushes.push_back(b);
    }
    WriteBrus(out_, slots, brushes);
  }
  // Depth first, each node's chunk holding its children's: a stack of nodes and how many of
  // their children are written.
  for (std::size_t top : tops) {
    std::vector<std::pair<std::size_t, std::size_t>> open{{top, 0}};
    BeginNode(top);
    while (!open.empty()) {
      auto& [node, next] = open.back();
      if (next == children_[node].size()) {
        out_.End();
        open.pop_back();
        continue;
      }
      const std::size_t child = children_[node][next++];
      BeginNode(child);
      open.emplace_back(child, 0);
    }
  }
  out_.End();
  return out_.Take();
}

void ModelWriter::BeginNode(std::size_t index) {
  const Desc::Node& n = m_.nodes[index];
  NodeEntry entry;
  entry.name = n.name;
  entry.position = {n.px, n.py, n.pz};
  entry.scale = {n.sx, n.sy, n.sz};
  entry.rotation = {n.qw, n.qx, n.qy, n.qz};
  b3d::BeginNode(out_, entry);
  if (n.kind == Desc::Node::kBone) {
    // Weights of the bone in every mesh that names it; the reader numbers bones as they come.
    std::vector<BoneWeight> weights;
    for (std::size_t m = 0; m < m_.meshes.size(); ++m) {
      const std::vector<int>& bones = m_.meshes[m].bones;
      for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b] != static_cast<int>(index) || first_[m].empty()) continue;
        const std::vector<BoneWeight> w = Weights(m_.meshes[m], first_[m], static_cast<int>(b) + 1);
        weights.insert(weights.end(), w.begin(), w.end());
      }
    }
    WriteBone(out_, weights);
    WriteKeyTrack(out_, n.position, kKeyPosition);
    WriteKeyTrack(out_, n.scale, kKeyScale);
    WriteKeyTrack(out_, n.rotation, kKeyRotation);
  } else if (n.mesh >= 0 || n.anim_frames >= 0 || children_[index].empty()) {
    // A mesh chunk makes the node a mesh (a node with child nodes is an empty one without it).
    BeginMesh(out_, n.material);
    if (n.mesh >= 0) {
      const Desc::Mesh& mesh = m_.meshes[static_cast<std::size_t>(n.mesh)];
      std::vector<std::int32_t>& first = first_[static_cast<std::size_t>(n.mesh)];
      first.clear();
      const VertexBlock vertices = MeshVertices(mesh, first);
      if (vertices.Count() > 0) WriteVrts(out_, vertices);
      for (std::size_t k = 0; k < mesh.surfaces.size(); ++k) {
        const Desc::Surface& s = mesh.surfaces[k];
        std::vector<std::int32_t> corners(s.tris.size());
        // Back to the file's order: the surface holds each triangle's corners reversed.
        for (std::size_t t = 0; t + 2 < s.tris.size(); t += 3) {
          for (std::size_t c = 0; c < 3; ++c) corners[t + c] = first[k] + s.tris[t + 2 - c];
        }
        WriteTris(out_, s.material, corners);
      }
    }
    out_.End();
    if (n.anim_frames >= 0) WriteAnim(out_, 0, n.anim_frames, 60);
  }
}

}  // namespace

std::vector<std::uint8_t> WriteModel(const TModelDesc& model) { return ModelWriter(model).Write(); }

}  // namespace b3d
