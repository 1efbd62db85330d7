// Binary glTF files of plain meshes for the load benchmarks (bench/model_load.cpp and the peer
// benchmark's load task): a root node holding one node per mesh, each mesh one primitive of
// positions, normals, one coordinate set and 32-bit indices.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_glb {

struct Mesh {
  std::string name;
  std::vector<float> positions, normals, tex_coords;
  std::vector<std::int32_t> tris;
  float z = 0;  // the node's translation along z
};

// Writes the file at path; false when it cannot be written.
inline bool WriteGlb(const std::vector<Mesh>& meshes, const std::string& path) {
  std::vector<std::uint8_t> bin;
  std::string views, accessors, gltf_meshes, nodes, children;
  int view = 0;
  auto add = [&](const void* data, std::size_t bytes, int component, const char* type,
                 std::size_t count) {
    const std::size_t offset = bin.size();
    const auto* p = static_cast<const std::uint8_t*>(data);
    bin.insert(bin.end(), p, p + bytes);
    views += std::string(view > 0 ? "," : "") + "{\"buffer\":0,\"byteOffset\":" +
             std::to_string(offset) + ",\"byteLength\":" + std::to_string(bytes) + "}";
    accessors += std::string(view > 0 ? "," : "") + "{\"bufferView\":" + std::to_string(view) +
                 ",\"componentType\":" + std::to_string(component) + ",\"count\":" +
                 std::to_string(count) + ",\"type\":\"" + type + "\"}";
    return view++;
  };
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    const Mesh& g = meshes[m];
    const std::size_t n = g.positions.size() / 3;
    const int pos = add(g.positions.data(), 4 * g.positions.size(), 5126, "VEC3", n);
    const int nrm = add(g.normals.data(), 4 * g.normals.size(), 5126, "VEC3", n);
    const int uv = add(g.tex_coords.data(), 4 * g.tex_coords.size(), 5126, "VEC2", n);
    const int idx = add(g.tris.data(), 4 * g.tris.size(), 5125, "SCALAR", g.tris.size());
    const std::string sep = m > 0 ? "," : "";
    gltf_meshes += sep + "{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                   ",\"NORMAL\":" + std::to_string(nrm) + ",\"TEXCOORD_0\":" +
                   std::to_string(uv) + "},\"indices\":" + std::to_string(idx) + "}]}";
    nodes += ",{\"name\":\"" + g.name + "\",\"mesh\":" + std::to_string(m) +
             ",\"translation\":[0,0," + std::to_string(g.z) + "]}";
    children += sep + std::to_string(m + 1);
  }
  std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                     "\"nodes\":[{\"name\":\"root\",\"children\":[" + children + "]}" + nodes +
                     "],\"meshes\":[" + gltf_meshes + "],\"buffers\":[{\"byteLength\":" +
                     std::to_string(bin.size()) + "}],\"bufferViews\":[" + views +
                     "],\"accessors\":[" + accessors + "]}";
  while (json.size() % 4 != 0) json += ' ';
  while (bin.size() % 4 != 0) bin.push_back(0);
  std::vector<std::uint8_t> glb;
  auto put = [&glb](std::size_t v) {
    for (int i = 0; i < 4; ++i) glb.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  glb.insert(glb.end(), {'g', 'l', 'T', 'F'});
  put(2);
  put(12 + 8 + json.size() + 8 + bin.size());
  put(json.size());
  put(0x4E4F534A);  // "JSON"
  glb.insert(glb.end(), json.begin(), json.end());
  put(bin.size());
  put(0x004E4942);  // "BIN"
  glb.insert(glb.end(), bin.begin(), bin.end());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(glb.data(), 1, glb.size(), f) == glb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace bench_glb
