// A glTF document turned into a B3D file in memory, its geometry handed over beside it, which
// the B3D reader then loads, so that glTF models get the engine's node entities, surfaces,
// brushes, bones, keys and sequences the way B3D models do. Internal to the glTF reader.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/gltf_document.h"
#include "engine/model/gltf_material.h"

namespace gltf {

struct Conversion {
  std::vector<std::uint8_t> b3d;
  TexturePixmaps pixmaps;  // the B3D file's textures, by name
  // First and last frame of each glTF animation, in file order.
  std::vector<std::pair<int, int>> sequences;
};

// root_name names the root when the scene has no name. Throws gltf::Error.
Conversion Convert(const Document& doc, const std::string& root_name, const LoadContext& context);

}  // namespace gltf
