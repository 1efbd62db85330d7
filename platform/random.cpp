// The program's one random generator: a Mersenne Twister with a fixed default seed, so a run
// is reproducible unless the program seeds it.
#include "platform/random.h"

#include <cmath>
#include <random>
#include <utility>

namespace platform {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator(5489u);
  return generator;
}

}  // namespace

void SeedRnd(std::uint32_t seed) { Generator().seed(seed); }

float Rnd(float low, float high) {
  if (!(high > low)) return low;
  // generate_canonical may round up to exactly 1.0 in float, so clamp to keep [low, high).
  const double unit = std::generate_canonical<double, 32>(Generator());
  const float value = static_cast<float>(low + unit * (static_cast<double>(high) - low));
  return value < high ? value : std::nextafter(high, low);
}

int Rand(int low, int high) {
  if (high < low) std::swap(low, high);
  std::uniform_int_distribution<int> distribution(low, high);
  return distribution(Generator());
}

}  // namespace platform
