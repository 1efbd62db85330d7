// The program's one random generator: a Mersenne Twister with a fixed default seed, so a run
// is reproducible unless the program seeds it.
#include "platform/random.h"

#include <cmath>
#include <cstdint>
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

// Written out rather than taken from std::uniform_int_distribution, whose algorithm differs
// between C++ libraries: the desktop's (GNU) and the web build's (LLVM) then draw the same
// numbers from the same seed. This is the GNU library's method, so desktop runs are unchanged:
// the 32-bit draw times the range size, whose high word is the result, redrawn while the low
// word falls in the small biased band (multiply-and-shift with rejection).
int Rand(int low, int high) {
  if (high < low) std::swap(low, high);
  std::mt19937& generator = Generator();
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low);
  if (span == UINT32_MAX) {
    return static_cast<int>(static_cast<std::int64_t>(low) + generator());  // the whole range
  }
  const std::uint32_t size = span + 1;
  std::uint64_t product = std::uint64_t{generator()} * size;
  if (static_cast<std::uint32_t>(product) < size) {
    const std::uint32_t threshold = (0u - size) % size;
    while (static_cast<std::uint32_t>(product) < threshold) {
      product = std::uint64_t{generator()} * size;
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(product >> 32));
}

}  // namespace platform
