// Measures the level layout as a player would walk it.
#pragma once

#include "tools/assetgen/level_layout.h"

namespace assetgen {

// Length (template units, on the walkway radius) of the shortest walk from the start pad's centre
// to the cheese pad's centre that keeps the player's centre on a walkway, measured over a fine
// lattice; 0 when the cheese cannot be reached.
double ShortestWalk(const LevelLayout& layout);

}  // namespace assetgen
