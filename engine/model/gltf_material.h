// glTF materials as B3D brushes and texture entries, for the glTF reader. Internal.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/model/gltf_accessor.h"
#include "engine/model/b3d_writer.h"

namespace platform {
class Pixmap;
}

namespace gltf {

// Decoded images by the texture names of the B3D file's TEXS entries.
using TexturePixmaps = std::map<std::string, std::shared_ptr<platform::Pixmap>>;

// The text up to its first zero byte, where a B3D string ends.
std::string CutAtZero(const std::string& text);

// Where image files are read from and how the reader reports what it leaves out.
struct LoadContext {
  std::string file;     // the model, as messages name it
  std::string folder;   // the model's folder ("" for the current one)
  bool external_files;  // false: no file beside the model is read
  // Logs a message once per kind for this load.
  std::function<void(const std::string& kind, const std::string& message)> warn_once;
};

// Brushes are made on demand, one per material, vertex-colour use and twin (two surfaces in a
// row with the same brush would merge into one). The base colour texture becomes the brush's
// texture 0; images are decoded only when a window can take textures.
class Materials {
 public:
  Materials(const tinygltf::Model& model, const Accessors& accessors, const LoadContext& context);

  // The B3D brush id for a primitive's material (-1: the default material).
  int Brush(int material, bool vertex_colors, bool twin);
  // The base colour factor (r, g, b, a), which vertex colours are multiplied by.
  std::array<float, 4> BaseColor(int material) const;
  // The TEXS and BRUS chunks of the brushes made so far.
  void Write(b3d::ChunkWriter& out) const;
  // The decoded images, by the texture names Write used.
  TexturePixmaps TakePixmaps() { return std::move(pixmaps_); }

 private:
  const tinygltf::Material* Get(int material) const;
  int Texture(const tinygltf::Material& material, const std::string& mode);
  std::shared_ptr<platform::Pixmap> Image(int index);

  const tinygltf::Model& model_;
  const Accessors& accessors_;
  const LoadContext& context_;
  std::map<std::tuple<int, bool, bool>, int> brush_ids_;
  std::vector<b3d::BrushEntry> brushes_;
  std::map<std::tuple<std::string, int, int>, int> texture_ids_;
  std::vector<b3d::TextureEntry> textures_;
  std::map<std::string, std::shared_ptr<platform::Pixmap>> images_;  // by source
  TexturePixmaps pixmaps_;
};

}  // namespace gltf
