// A 16-bit greyscale PNG, the form terrain tools give height maps in. The platform's writer
// takes 8-bit pixel maps only, so this one drives libpng itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// samples: width * height values, top row first. False (and a line on standard error) on error.
bool SaveGreyPng16(const std::string& path, int width, int height,
                   const std::vector<std::uint16_t>& samples);

}  // namespace assetgen
