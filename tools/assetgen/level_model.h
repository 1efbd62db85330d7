// Builds the level model from its layout: the walkways' tops and walls, the core, and the raised
// start and cheese pads, and writes it as a B3D file.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/level_layout.h"
#include "tools/assetgen/mesh_builder.h"

namespace assetgen {

struct ModelPart {
  std::string name;               // node name
  std::vector<Surface> surfaces;  // one brush each
};

// Surfaces of the level, grouped by node: "core", "walkways" (tops, walls) and "pads" (start,
// cheese). Brush ids index the brushes written by WriteLevelModel.
std::vector<ModelPart> BuildLevelParts(const LevelLayout& layout);

// Writes the level model (a root node "level" holding one node per part). False on a write error.
// Its texture coordinate set 1 holds the baked light (level_light.h).
bool WriteLevelModel(const std::vector<ModelPart>& parts, const std::string& path);

// What the game draws over the level with its additions: "kerbs" along every walkway edge and
// the "core glow", a shell just outside the core that adds an orange glow to it. Brush ids index
// the brushes written by WriteEdgesModel.
std::vector<ModelPart> BuildEdgeParts(const LevelLayout& layout);
bool WriteEdgesModel(const std::vector<ModelPart>& parts, const std::string& path);

}  // namespace assetgen
