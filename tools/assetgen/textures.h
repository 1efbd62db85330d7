// Procedural textures for the level and the cheese, all tileable, made from fixed seeds.
#pragma once

#include <string>

namespace assetgen {

// Writes every texture the models name into folder (PNG or JPEG by file name). False on error.
bool WriteTextures(const std::string& folder);

}  // namespace assetgen
