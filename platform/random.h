// The one random generator of the program. Deterministic for a given seed.
#pragma once

#include <cstdint>

namespace platform {

void SeedRnd(std::uint32_t seed);  // starts the sequence again from seed
float Rnd(float low, float high);  // uniform in [low, high)
int Rand(int low, int high);       // uniform in low .. high inclusive

}  // namespace platform
