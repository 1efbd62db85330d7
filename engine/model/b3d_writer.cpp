/*
 * Serialises model data into one growing byte buffer as nested chunks, all numbers little-endian
 * whatever the host's byte order. Opening a chunk pushes the offset of its length field on a
 * stack, and closing it pops that offset and fills in the length, so chunks close in reverse order
 * of opening. The free functions hold no state of their own: the Write ones open and close their
 * chunk themselves, while the Begin ones leave theirs open for children and rely on the caller to
 * close it. The result can be read, moved out or saved only once the stack is empty.
 */
#include "engine/model/b3d_writer.h"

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
  // Comes before the file is opened, so an unclosed chunk throws before an existing file is
  // truncated.
  const std::vector<std::uint8_t>& bytes = Bytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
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
