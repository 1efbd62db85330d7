// Test helper: an independent reader for the B3D files the tools write. It follows the chunk
// lengths (unlike the engine's loader, which scans for tags), so a wrong length shows up here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace b3d_file {

// One chunk of the tree ParseChunks builds. Head bytes are copied, so the tree doesn't depend on
// the buffer it was parsed from. A tag HeadSize doesn't single out keeps all its content in head
// and has no children.
struct Chunk {
  std::string tag;
  std::vector<std::uint8_t> head;  // content before any child chunks (all of it for leaves)
  std::vector<Chunk> children;
};

// Bounds-checked reader over borrowed bytes, which must outlive it. Each read calls Need before
// touching data, so running short throws std::runtime_error.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  std::size_t Pos() const { return pos_; }
  std::int32_t Int() {
    Need(4);
    std::uint32_t v = 0;
    // Assembles the low byte first whatever the host's byte order: 01 00 00 00 gives 1. Widening
    // to unsigned before the shift keeps a high top byte from overflowing a signed int.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(v);
  }
  float Float() {
    const std::int32_t bits = Int();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  std::string String() {
    std::string s;
    for (;;) {
      // Checked per byte, so a string without a terminator throws at the chunk's end.
      Need(1);
      const char c = static_cast<char>(data_[pos_++]);
      if (c == 0) return s;
      s += c;
    }
  }
  void Skip(std::size_t n) {
    Need(n);
    pos_ += n;
  }
  std::string Tag() {
    Need(4);
    std::string t(reinterpret_cast<const char*>(data_ + pos_), 4);
    pos_ += 4;
    return t;
  }

 private:
  void Need(std::size_t n) const {
    if (pos_ + n > size_) throw std::runtime_error("B3D read past the end of a chunk");
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Bytes of a chunk's own fields before its children: BB3D (version), NODE (name and transform),
// MESH (brush id). Other chunks have no children.
inline std::size_t HeadSize(const std::string& tag, const std::uint8_t* content, std::size_t size) {
  if (tag == "BB3D" || tag == "MESH") return 4;
  // The 40 bytes are the ten transform floats after the zero-terminated name: "child" gives 5 + 1
  // + 40 = 46.
  if (tag == "NODE") return std::strlen(reinterpret_cast<const char*>(content)) + 1 + 40;
  return size;
}

// Reads sibling chunks laid back to back until size is used up, recursing into whatever follows
// each head. A leaf's head takes its whole length, so the recursion gets size 0, returns an empty
// list and stops.
inline std::vector<Chunk> ParseChunks(const std::uint8_t* data, std::size_t size) {
  std::vector<Chunk> chunks;
  Cursor c(data, size);
  while (!c.AtEnd()) {
    Chunk chunk;
    chunk.tag = c.Tag();
    const std::int32_t length = c.Int();
    // The length counts from just after its own field, where the cursor now stands. The negative
    // test must come first, because the conversion to size_t would turn -1 into a huge value.
    if (length < 0 || c.Pos() + std::size_t(length) > size) throw std::runtime_error("bad length in " + chunk.tag);
    const std::uint8_t* content = data + c.Pos();
    const std::size_t head = HeadSize(chunk.tag, content, length);
    if (head > std::size_t(length)) throw std::runtime_error("short " + chunk.tag);
    chunk.head.assign(content, content + head);
    chunk.children = ParseChunks(content + head, length - head);
    // Advances by the declared length, so the next sibling is looked for exactly where this chunk
    // says it ends.
    c.Skip(length);
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

struct Vertex {
  std::array<float, 3> position{}, normal{};
  std::array<float, 2> uv{};
  std::array<float, 2> uv1{};  // texture coordinate set 1, when the block has one
};

// One TRIS chunk, that is, one surface. Indices come in threes and refer to the vertices of the
// MeshNode that holds it.
struct Triangles {
  std::int32_t brush = -1;
  std::vector<std::int32_t> indices;
};

struct MeshNode {
  std::string name;
  std::vector<float> transform;  // px py pz sx sy sz qw qx qy qz
  std::int32_t flags = 0, tc_sets = 0, tc_size = 0;
  std::vector<Vertex> vertices;
  std::vector<Triangles> surfaces;
};

struct Brush {
  std::string name;
  std::vector<std::int32_t> textures;
};

// The file flattened. node_transforms also has entries for nodes without a mesh, so its indices
// don't line up with meshes.
struct Model {
  std::int32_t version = 0;
  std::vector<std::string> textures;
  std::vector<Brush> brushes;
  std::string root_name;
  std::vector<std::string> child_names;  // of the root node
  std::vector<MeshNode> meshes;          // every node with a MESH, in file order
  std::vector<std::vector<float>> node_transforms;  // every node
};

void ReadNode(const Chunk& node, Model& model);

inline void ReadMesh(const Chunk& mesh, MeshNode& out) {
  for (const Chunk& part : mesh.children) {
    Cursor c(part.head.data(), part.head.size());
    if (part.tag == "VRTS") {
      out.flags = c.Int();
      out.tc_sets = c.Int();
      out.tc_size = c.Int();
      while (!c.AtEnd()) {
        Vertex v;
        for (float& f : v.position) f = c.Float();
        if (out.flags & 1) for (float& f : v.normal) f = c.Float();
        if (out.flags & 2) for (int i = 0; i < 4; ++i) c.Float();
        for (int k = 0; k < out.tc_sets * out.tc_size; ++k) {
          const float f = c.Float();
          if (k < 2) v.uv[k] = f;
          if (k >= out.tc_size && k < out.tc_size + 2) v.uv1[k - out.tc_size] = f;
        }
        out.vertices.push_back(v);
      }
    } else if (part.tag == "TRIS") {
      Triangles t;
      t.brush = c.Int();
      while (!c.AtEnd()) t.indices.push_back(c.Int());
      out.surfaces.push_back(std::move(t));
    }
  }
}

// Records the node before its children, so transforms are in parent-first order. They stay local:
// nothing is multiplied down the tree.
inline void ReadNode(const Chunk& node, Model& model) {
  Cursor c(node.head.data(), node.head.size());
  MeshNode mesh;
  mesh.name = c.String();
  for (int i = 0; i < 10; ++i) mesh.transform.push_back(c.Float());
  model.node_transforms.push_back(mesh.transform);
  for (const Chunk& child : node.children) {
    if (child.tag == "MESH") {
      ReadMesh(child, mesh);
      model.meshes.push_back(mesh);
    } else if (child.tag == "NODE") {
      ReadNode(child, model);
    }
  }
}

inline Model ReadModel(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::vector<Chunk> top = ParseChunks(bytes.data(), bytes.size());
  // A file that can't be opened yields no bytes and so no chunks, and is reported here too.
  if (top.size() != 1 || top[0].tag != "BB3D") throw std::runtime_error(path + ": not one BB3D chunk");
  Model model;
  // Four bytes are certain to be there: HeadSize gives BB3D a head of 4, and ParseChunks throws on
  // anything shorter.
  Cursor version(top[0].head.data(), 4);
  model.version = version.Int();
  for (const Chunk& chunk : top[0].children) {
    Cursor c(chunk.head.data(), chunk.head.size());
    if (chunk.tag == "TEXS") {
      while (!c.AtEnd()) {
        model.textures.push_back(c.String());
        // Only the width matters here: seven four-byte fields are passed over to reach the next
        // name.
        for (int i = 0; i < 7; ++i) c.Int();
      }
    } else if (chunk.tag == "BRUS") {
      // Stored once for the whole chunk; every brush record then carries exactly this many texture
      // ids.
      const std::int32_t n_texs = c.Int();
      while (!c.AtEnd()) {
        Brush b;
        b.name = c.String();
        for (int i = 0; i < 7; ++i) c.Int();
        for (int i = 0; i < n_texs; ++i) b.textures.push_back(c.Int());
        model.brushes.push_back(b);
      }
    } else if (chunk.tag == "NODE") {
      Cursor name(chunk.head.data(), chunk.head.size());
      model.root_name = name.String();
      for (const Chunk& child : chunk.children) {
        // A NODE head starts with its zero-terminated name, so it can be read as a C string.
        if (child.tag == "NODE") model.child_names.push_back(reinterpret_cast<const char*>(child.head.data()));
      }
      ReadNode(chunk, model);
    }
  }
  return model;
}

}  // namespace b3d_file
