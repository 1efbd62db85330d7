// Small deterministic noise source (xorshift), -1..1: the same seed gives the same sequence on
// every machine, so the generated sounds repeat byte for byte.
#pragma once

#include <cstdint>

namespace assetgen {

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

}  // namespace assetgen
