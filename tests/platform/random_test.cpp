// The seedable random generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/random.h"

namespace {

// Checks the generator by its results: equal seeds give equal sequences, floats stay below the
// upper bound and integers reach both bounds. SeedRnd governs Rnd and Rand alike, and each test
// calls it before drawing, so results do not depend on test order.
TEST(Random, AFixedSeedRepeatsTheSequence) {
  auto sequence = [] {
    std::vector<float> values;
    for (int i = 0; i < 50; ++i) {
      values.push_back(platform::Rnd(5, 10));
      values.push_back(static_cast<float>(platform::Rand(0, 359)));
    }
    return values;
  };
  platform::SeedRnd(1234);
  const auto first = sequence();
  platform::SeedRnd(1234);
  EXPECT_EQ(sequence(), first);
  platform::SeedRnd(1235);
  EXPECT_NE(sequence(), first);
}

TEST(Random, RndStaysInTheHalfOpenRange) {
  platform::SeedRnd(7);
  float lowest = 100, highest = -100;
  // The lowest 0.01 of a range 5 wide should get about 20000 x 0.01 / 5 = 40 draws, enough to test
  // both ends.
  for (int i = 0; i < 20000; ++i) {
    const float value = platform::Rnd(5, 10);
    ASSERT_GE(value, 5.0f);
    ASSERT_LT(value, 10.0f);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_LT(lowest, 5.01f);  // the whole range is used
  EXPECT_GT(highest, 9.99f);
  // An empty range gives back its bound.
  EXPECT_EQ(platform::Rnd(2, 2), 2.0f);
  // The upper end is never reached even where float rounding would land on it.
  for (int i = 0; i < 20000; ++i) ASSERT_LT(platform::Rnd(1e7f, 1e7f + 1), 1e7f + 1);
}

TEST(Random, RandCoversTheInclusiveRange) {
  platform::SeedRnd(99);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = platform::Rand(0, 3);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 3);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(platform::Rand(5, 5), 5);
  // Bounds in the wrong order cover the same range.
  const int swapped = platform::Rand(10, 8);
  EXPECT_GE(swapped, 8);
  EXPECT_LE(swapped, 10);
}

}  // namespace
