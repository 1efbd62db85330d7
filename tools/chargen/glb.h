// Writes a Character (character.h) as binary glTF 2.0: one skinned mesh of one primitive per
// colour, its skin over the bones (a node each, under a root node named "character"), one
// material per colour, and one animation per clip, sampled linearly.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/chargen/character.h"

namespace chargen {

std::vector<std::uint8_t> WriteGlb(const Character& character);

}  // namespace chargen
