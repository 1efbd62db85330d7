// Sizes that come from outside input (file headers, chunk and vertex counts) or from command
// arguments (texture sizes, frame numbers). Every such size that decides an allocation is worked
// out here, so a product that overflows or a total far beyond any real asset is refused in one
// place, instead of wrapping into a small or negative number in each loader that computes it.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace platform {

// The largest single allocation an outside size may ask for (1 GiB).
constexpr std::int64_t kMaxAllocationBytes = std::int64_t{1} << 30;

// The product of the factors, or -1 when a factor is negative or the product passes limit
// (which also keeps it far from overflowing).
std::int64_t CheckedProduct(std::initializer_list<std::int64_t> factors,
                            std::int64_t limit = kMaxAllocationBytes);

// What one load may allocate in all: a loader charges each array it makes from the file's
// counts, and stops when Charge answers false.
class SizeBudget {
 public:
  explicit SizeBudget(std::int64_t limit) : limit_(limit) {}
  // Adds count elements of bytes_each bytes; false (and nothing added) when the total would
  // pass the limit or a factor is negative.
  bool Charge(std::int64_t count, std::int64_t bytes_each);
  // Raises the limit by bytes (a load that reads one more file).
  void Raise(std::int64_t bytes) { limit_ += bytes > 0 ? bytes : 0; }
  std::int64_t Used() const { return used_; }
  std::int64_t Limit() const { return limit_; }

 private:
  std::int64_t limit_;
  std::int64_t used_ = 0;
};

}  // namespace platform
