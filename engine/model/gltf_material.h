// glTF materials as the description's materials and textures, for the glTF reader. Internal.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "engine/model/gltf_accessor.h"
#include "engine/model/model_desc.h"

namespace gltf {

// The text up to its first zero byte, where a name in the engine ends.
std::string CutAtZero(const std::string& text);

// Where image files are read from and how the reader reports what it leaves out.
struct LoadContext {
  std::string file;     // the model, as messages name it
  std::string folder;   // the model's folder ("" for the current one)
  bool external_files;  // false: no file beside the model is read
  // Logs a message once per kind for this load.
  std::function<void(const std::string& kind, const std::string& message)> warn_once;
};

// Materials are made on demand, one per glTF material and vertex-colour use. The base colour
// texture becomes the material's texture 0; images are decoded only when a window can take
// textures.
class Materials {
 public:
  Materials(const tinygltf::Model& model, const Accessors& accessors, const LoadContext& context,
            TModelDesc& desc);

  // The description's material for a primitive's material (-1: the default material).
  int Material(int material, bool vertex_colors);
  // The base colour factor (r, g, b, a), which vertex colours are multiplied by.
  std::array<float, 4> BaseColor(int material) const;
  // Gives every material a texture slot when the model has any texture (the slot stays empty
  // for a material without one). Done once, after the last material.
  void Finish();

 private:
  const tinygltf::Material* Get(int material) const;
  int Texture(const tinygltf::Material& material, const std::string& mode);
  std::shared_ptr<platform::Pixmap> Image(int index);

  const tinygltf::Model& model_;
  const Accessors& accessors_;
  const LoadContext& context_;
  TModelDesc& desc_;
  std::map<std::pair<int, bool>, int> material_ids_;
  std::map<std::tuple<std::string, int, int>, int> texture_ids_;
  std::map<std::string, std::shared_ptr<platform::Pixmap>> images_;  // by source
  std::map<std::string, std::shared_ptr<platform::Pixmap>> keyed_;   // by name
};

}  // namespace gltf
