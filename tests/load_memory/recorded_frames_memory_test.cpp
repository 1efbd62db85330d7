// Recorded frames cost the table of their indexes and the frames a program sets, nothing more,
// however far apart the indexes are and however the frames are moved.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/engine.h"
#include "tests/support/alloc_count/alloc_count.h"

namespace {

TEST(RecordedFramesMemory, MovingFarFramesMakesNoFramesInBetween) {
  TEntity* p = CreatePivot(nullptr);
  constexpr int kFar = 16000000;
  SetAnimationFrame(p, kFar, 7, 0, 0, 0, 0, 0, 1, 1, 1);
  // The table of kFar pointers may be copied once as it grows; a frame per index (what this
  // once made, 1.2 GB) would pass this many times over.
  const std::int64_t table = std::int64_t{8} * (kFar + 2);
  const std::int64_t peak = test_support::PeakDuring([&] {
    InsertFrame(p, 0);
    p->DeleteFrame(0);
    InsertFrame(p, 0);
  });
  EXPECT_LE(peak, 2 * table + (1 << 20)) << (peak >> 20) << " MiB";
  EXPECT_EQ(p->MaxFrames, kFar + 1);
  EXPECT_FLOAT_EQ(p->GetFrame(kFar + 1)->x, 7);
  EXPECT_FLOAT_EQ(p->GetFrame(kFar)->x, 0);
  FreeEntity(p);
}

TEST(RecordedFramesMemory, AnIndexPastTheCapIsRefused) {
  TEntity* p = CreatePivot(nullptr);
  const std::int64_t peak = test_support::PeakDuring(
      [&] { SetAnimationFrame(p, kMaxRecordedFrames, 1, 0, 0, 0, 0, 0, 1, 1, 1); });
  EXPECT_LT(peak, 1 << 20);
  EXPECT_EQ(p->MaxFrames, 0);
  FreeEntity(p);
}

}  // namespace
