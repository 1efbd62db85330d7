/*
 * Multiplies sizes under a limit without forming a product that passes it; SizeBudget::Charge uses
 * this with what remains of its limit.
 */
#include "platform/sizes.h"

namespace platform {

std::int64_t CheckedProduct(std::initializer_list<std::int64_t> factors, std::int64_t limit) {
  std::int64_t product = 1;
  for (std::int64_t f : factors) {
    if (f < 0) return -1;
    // The loop goes on after a zero so that a later negative factor is still refused.
    if (f == 0) {
      product = 0;
      continue;
    }
    // product * f <= limit, asked without forming the product.
    if (product > limit / f) return -1;
    product *= f;
  }
  return product <= limit ? product : -1;
}

bool SizeBudget::Charge(std::int64_t count, std::int64_t bytes_each) {
  const std::int64_t bytes = CheckedProduct({count, bytes_each}, limit_ - used_);
  if (bytes < 0) return false;
  used_ += bytes;
  return true;
}

}  // namespace platform
