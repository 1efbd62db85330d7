// The island of the terrain example (examples/island): a height map of 1 025 x 1 025 points (a
// 16-bit greyscale PNG), a colour map and a tiling detail texture, all from fixed seeds. The example scales the map to
// 2 048 x 200 units with the sea at height kIslandSeaLevel (0..1 of the map).
//
// The island has a ragged coast with beaches, rolling grassland, a mountain whose slopes can be
// climbed, and a mesa whose sides are too steep to stand on.
#pragma once

#include <string>

namespace assetgen {

constexpr double kIslandSeaLevel = 0.12;

// Writes kIslandHeightMap, kIslandColourMap and kIslandDetail into folder; false on error.
bool WriteIslandMaps(const std::string& folder);

}  // namespace assetgen
