// TModelGltf: the glTF 2.0 reader (.gltf with external or embedded buffers and images, and
// binary .glb). LoadAnimMesh keeps the file's node tree; LoadMesh collapses it. Malformed files
// end the load with a TModelError naming the file.
#pragma once

#include <string>

class TEntity;
class TMesh;

class TModelGltf {
 public:
  // The root of the loaded tree, a mesh with the file's scene under it.
  static TMesh* LoadAnimGltf(const std::string& file, TEntity* parent);
};
