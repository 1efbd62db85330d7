// Pictures of the level plan for design work: the unit sphere seen from six sides, walkways,
// pads, the route's centre line and the dead ends in their own colours over the core.
#pragma once

#include <string>

#include "tools/assetgen/level_layout.h"

namespace assetgen {

// Writes a PNG of six orthographic views (3 x 2, 256 pixels each). False on a write error.
bool WriteLevelPreview(const LevelLayout& layout, const std::string& path);

}  // namespace assetgen
