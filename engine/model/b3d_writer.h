// The B3D writer. WriteModel writes a model description (model_desc.h) as a B3D file, the form
// the asset generator and tests write their models in. Below it, a chunk writer builds a file in
// memory as nested chunks (4-character tag, int length, content) whose lengths are patched when
// each chunk closes; ChunkWriter knows only tags, ints, floats and zero-terminated strings, and
// the Write*/Begin* helpers lay out the standard chunks. Tests and examples use those for
// hand-made files, so the helpers accept any vertex layout, brush ids and bone data, valid or
// not for a given reader.
//
// Coordinates are written as given: the engine reads them as its public left-handed space, where
// a triangle (a, b, c) is front-facing on the side (b - a) x (c - a) points to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/model_desc.h"

namespace b3d {

// The file for a description, which reads back as the same model except for what the format
// cannot hold: a texture given as an image is written by its (empty) name; a mesh's surfaces
// share one vertex chunk, so a surface keeps only the vertex range its triangles use, a mesh's
// normals are written only when no surface of it has them computed (otherwise the reader
// computes them for all), and two surfaces in a row with the same material read back as one;
// every surface of an animated mesh is animated; a node's bones are written before its other
// children, and a bone weights the last mesh written before it; sequences beyond sequence 0
// are not written; key frames are rounded to whole frames. Throws
// std::invalid_argument for a mesh of more than 65 536 vertices or a node whose parent comes
// after it.
std::vector<std::uint8_t> WriteModel(const TModelDesc& model);

class ChunkWriter {
 public:
  // Opens a chunk: writes the tag (exactly four characters) and a length placeholder.
  void Begin(const std::string& tag);
  // Closes the innermost open chunk and patches its length (bytes of content after the length).
  void End();
  int Depth() const { return static_cast<int>(open_.size()); }
  std::size_t Size() const { return bytes_.size(); }

  void Int(std::int32_t value);
  void Float(float value);
  void Ints(const std::int32_t* values, std::size_t count);
  void Floats(const float* values, std::size_t count);
  void String(const std::string& text);  // the bytes, then a zero byte
  void Raw(const void* data, std::size_t size);
  // size new bytes at the end, to be filled in place (valid until the next write).
  std::uint8_t* Append(std::size_t size);
  // Puts bytes in at an earlier offset, inside every open chunk (throws std::logic_error when a
  // chunk opened after that offset is still open).
  void Insert(std::size_t at, const std::vector<std::uint8_t>& bytes);

  // Room for size more bytes, so that a long run of small writes does not reallocate. Grows
  // at least twofold, so that many calls stay linear in the file's size.
  void Reserve(std::size_t size) {
    if (bytes_.capacity() - bytes_.size() < size) {
      bytes_.reserve(std::max(bytes_.size() + size, 2 * bytes_.capacity()));
    }
  }

  // The file so far. Every chunk must be closed (throws std::logic_error otherwise).
  const std::vector<std::uint8_t>& Bytes() const;
  // The file, moved out of the writer, which is left empty. Throws as Bytes() does.
  std::vector<std::uint8_t> Take();
  // Writes Bytes() to path; false when the file cannot be written.
  bool Save(const std::string& path) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;  // offsets of the length fields of the open chunks
};

struct Quat {
  float w = 1, x = 0, y = 0, z = 0;
};

struct TextureEntry {
  std::string file;
  std::int32_t flags = 1;  // 0x10000 selects texture coordinate set 1
  std::int32_t blend = 2;
  float x_pos = 0, y_pos = 0;
  float x_scale = 1, y_scale = 1;
  float rotation = 0;  // radians
};

struct BrushEntry {
  std::string name;
  float red = 1, green = 1, blue = 1, alpha = 1;
  float shininess = 0;
  std::int32_t blend = 1;
  std::int32_t fx = 0;
  std::vector<std::int32_t> texture_ids;  // padded with -1 (or cut) to the chunk's n_texs
};

struct NodeEntry {
  std::string name;
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 3> scale{1, 1, 1};
  Quat rotation;
};

enum VertexFlags : std::int32_t { kVertexNormals = 1, kVertexColors = 2 };

// Vertex arrays for one VRTS chunk. positions holds 3 floats per vertex; normals 3 per vertex when
// flags has kVertexNormals; colors 4 per vertex (r, g, b, a in 0..1) when flags has kVertexColors;
// tex_coords tc_sets x tc_size floats per vertex, set by set.
struct VertexBlock {
  std::int32_t flags = 0;
  std::int32_t tc_sets = 0;
  std::int32_t tc_size = 2;
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> colors;
  std::vector<float> tex_coords;

  int Count() const { return static_cast<int>(positions.size() / 3); }
};

struct BoneWeight {
  std::int32_t vertex_id = 0;
  float weight = 0;
};

enum KeyFlags : std::int32_t { kKeyPosition = 1, kKeyScale = 2, kKeyRotation = 4 };

struct AnimKey {
  std::int32_t frame = 0;
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 3> scale{1, 1, 1};
  Quat rotation;
};

// "BB3D" header chunk with its version; close it with End() after the last chunk.
void BeginFile(ChunkWriter& out, std::int32_t version = 1);
void WriteTexs(ChunkWriter& out, const std::vector<TextureEntry>& textures);
void WriteBrus(ChunkWriter& out, std::int32_t n_texs, const std::vector<BrushEntry>& brushes);
// NODE chunk, left open: its MESH / BONE / KEYS / ANIM / child NODE chunks follow, then End().
void BeginNode(ChunkWriter& out, const NodeEntry& node);
// MESH chunk with its master brush id (-1 for none), left open for VRTS and TRIS, then End().
void BeginMesh(ChunkWriter& out, std::int32_t brush_id);
// Throws std::invalid_argument when an array's size does not match flags, tc_sets and tc_size.
void WriteVrts(ChunkWriter& out, const VertexBlock& vertices);
// indices: three vertex indices per triangle.
void WriteTris(ChunkWriter& out, std::int32_t brush_id, const std::vector<std::int32_t>& indices);
void WriteAnim(ChunkWriter& out, std::int32_t flags, std::int32_t frames, float fps);
void WriteBone(ChunkWriter& out, const std::vector<BoneWeight>& weights);
// Writes per key the frame and the parts that flags select, in the order position, scale, rotation.
void WriteKeys(ChunkWriter& out, std::int32_t flags, const std::vector<AnimKey>& keys);

}  // namespace b3d
