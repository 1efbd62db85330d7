// The cheese: a wedge cut from a round cheese, with holes dimpled into its cut faces, about
// -1..1 across (the game scales it by 0.07). Two meshes under one root: "wedge" and "rind".
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/level_model.h"

namespace assetgen {

std::vector<ModelPart> BuildCheeseParts();
bool WriteCheeseModel(const std::vector<ModelPart>& parts, const std::string& path);

}  // namespace assetgen
