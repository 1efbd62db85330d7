// TModelGltf: the glTF 2.0 reader (.gltf with external or embedded buffers and images, and
// binary .glb). LoadAnimMesh keeps the file's node tree; LoadMesh collapses it. Malformed files
// end the load with a TModelError naming the file.
//
// The document's scene is read into a model description (gltf_scene.cpp says how), which the
// model builder makes into entities, as it does for every format. An animated model gets one
// animation sequence per glTF animation, in file order and named after it (sequence 0 is the
// whole timeline).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TEntity;
class TMesh;

class TModelGltf {
 public:
  // The root of the loaded tree, a mesh with the file's scene under it.
  static TMesh* LoadAnimGltf(const std::string& file, TEntity* parent);
  // The same for a file's bytes in memory (the fuzz target's entry). `file` names the model in
  // errors and its folder is where external buffers and images are read; with external_files
  // false none is read. Binary glTF is told from JSON by its header, whatever the extension.
  static TMesh* LoadAnimGltfFromMemory(const std::vector<std::uint8_t>& bytes,
                                       const std::string& file, TEntity* parent,
                                       bool external_files);
  static TMesh* LoadAnimGltfFromMemory(const std::uint8_t* bytes, std::size_t size,
                                       const std::string& file, TEntity* parent,
                                       bool external_files);
};
