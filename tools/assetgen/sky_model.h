// The sky the game shows behind everything unless it runs --plain: a starfield of small quads on
// a unit sphere, facing its centre, each showing one of the four stars of kStarTexture (a 2 x 2
// atlas: bright white, blue, warm, faint). The game scales it far beyond the decorations.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/level_model.h"

namespace assetgen {

constexpr int kStars = 1200;

std::vector<ModelPart> BuildSkyParts();
bool WriteSkyModel(const std::vector<ModelPart>& parts, const std::string& path);

// The star atlas's colour at (u, v), for the texture writer.
struct StarColour {
  double r, g, b;
};
StarColour StarAtlas(double u, double v);

}  // namespace assetgen
