// Helpers of the glTF reader's tests: the files of tests/data/gltf, binary glTF files built in
// memory, and counts over a loaded tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/model/gltf.h"
#include "tests/model/model_files.h"

namespace gltf_test {

using model_test::Bytes;

inline std::string Data(const std::string& name) {
  return std::string(STAY_ABOARD_TESTDATA_DIR) + "/gltf/" + name;
}

// Little-endian values appended to a binary buffer.
template <typename T>
void Put(Bytes& bin, std::initializer_list<T> values) {
  for (T v : values) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bin.insert(bin.end(), b, b + sizeof(T));
  }
}

// A binary glTF file: the header, the JSON chunk padded with spaces and, when bin is not
// empty, the BIN chunk padded with zeros.
inline Bytes Glb(std::string json, Bytes bin = {}) {
  while (json.size() % 4 != 0) json += ' ';
  while (bin.size() % 4 != 0) bin.push_back(0);
  Bytes out = {'g', 'l', 'T', 'F'};
  const auto u32 = [&out](std::size_t v) {
    Put<std::uint32_t>(out, {static_cast<std::uint32_t>(v)});
  };
  u32(2);
  u32(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size()));
  u32(json.size());
  u32(0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  if (!bin.empty()) {
    u32(bin.size());
    u32(0x004E4942);  // "BIN\0"
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

constexpr int kUnsignedByte = 5121, kUnsignedShort = 5123, kFloat = 5126;

// A binary glTF under construction: buffer views and accessors over one BIN chunk; the other
// top-level members are given as JSON text when it is built.
class GlbBuilder {
 public:
  // A buffer view over new bytes of the BIN chunk; returns its index.
  int View(const Bytes& bytes) {
    const std::size_t offset = bin_.size();
    bin_.insert(bin_.end(), bytes.begin(), bytes.end());
    while (bin_.size() % 4 != 0) bin_.push_back(0);
    views_ += std::string(views_.empty() ? "" : ",") +
              "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
              ",\"byteLength\":" + std::to_string(bytes.size()) + "}";
    return views_count_++;
  }

  // A tightly packed accessor of count elements of `type` over new bytes; returns its index.
  // extra is added to the accessor's JSON (",\"normalized\":true").
  template <typename T>
  int Accessor(const std::vector<T>& values, int component_type, const std::string& type,
               std::size_t count, const std::string& extra = "") {
    Bytes bytes;
    for (T v : values) Put<T>(bytes, {v});
    const int view = View(bytes);
    return Accessor("{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" +
                    std::to_string(component_type) + ",\"count\":" + std::to_string(count) +
                    ",\"type\":\"" + type + "\"" + extra + "}");
  }

  // An accessor given as JSON text; returns its index.
  int Accessor(const std::string& json) {
    accessors_ += std::string(accessors_.empty() ? "" : ",") + json;
    return accessors_count_++;
  }

  // The file, with members (JSON text, no braces) after the buffers, views and accessors.
  Bytes Build(const std::string& members) const {
    const std::string json = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
                             std::to_string(bin_.size()) + "}],\"bufferViews\":[" + views_ +
                             "],\"accessors\":[" + accessors_ + "]" +
                             (members.empty() ? "" : "," + members) + "}";
    return Glb(json, bin_);
  }

 private:
  Bytes bin_;
  std::string views_, accessors_;
  int views_count_ = 0, accessors_count_ = 0;
};

// Loads bytes the way the fuzz target does: from memory, reading no file.
inline TMesh* LoadBytes(const Bytes& bytes, const std::string& name = "memory.glb") {
  return TModelGltf::LoadAnimGltfFromMemory(bytes, name, nullptr, false);
}

inline Bytes Text(const std::string& json) { return Bytes(json.begin(), json.end()); }

// The surfaces, triangles and vertices of every mesh in a tree, and its bones.
struct Counts {
  int surfaces = 0, triangles = 0, vertices = 0, bones = 0;
};

inline void Count(TEntity* e, Counts& c) {
  if (TMesh* m = e->AsMesh()) {
    c.surfaces += m->CountSurfaces();
    c.triangles += m->CountTriangles();
    c.vertices += m->CountVertices();
  }
  if (e->AsBone() != nullptr) ++c.bones;
  for (TEntity* child : e->child_list) Count(child, c);
}

inline Counts CountTree(TEntity* root) {
  Counts c;
  Count(root, c);
  return c;
}

}  // namespace gltf_test
