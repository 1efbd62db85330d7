// The 60 Hz frame timer's schedule, tested on the computation itself (no sleeping).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window.h"

namespace {

using platform::FrameSchedule;

TEST(FrameSchedule, SixtyFramesTakeExactlyOneSecondWithFortyLongFrames) {
  FrameSchedule schedule(60);
  for (int second = 0; second < 3; ++second) {
    int total = 0, long_frames = 0;
    for (int n = 0; n < 60; ++n) {
      const int period = schedule.PeriodMs(second * 60 + n);
      ASSERT_TRUE(period == 16 || period == 17) << "frame " << n << ": " << period;
      total += period;
      long_frames += period == 17;
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(long_frames, 40);
  }
}

TEST(FrameSchedule, LongFramesAreSpreadEvenly) {
  // The 17 ms periods never bunch up: any three consecutive frames take exactly 50 ms.
  FrameSchedule schedule(60);
  for (int n = 0; n < 120; ++n) {
    EXPECT_EQ(schedule.PeriodMs(n) + schedule.PeriodMs(n + 1) + schedule.PeriodMs(n + 2), 50)
        << "from frame " << n;
  }
}

TEST(FrameSchedule, OnTimeFramesFollowTheScheduleFromTheFirstCall) {
  FrameSchedule schedule(60);
  const std::int64_t start = 5000;
  EXPECT_EQ(schedule.NextDue(start), start);  // the first frame is shown at once
  std::int64_t due = start;
  for (int n = 0; n < 60; ++n) {
    const std::int64_t next = schedule.NextDue(due - 3);  // called a little before each due time
    EXPECT_EQ(next - due, schedule.PeriodMs(n));
    due = next;
  }
  EXPECT_EQ(due, start + 1000);
}

TEST(FrameSchedule, ALateFrameRestartsTheScheduleFromNow) {
  FrameSchedule schedule(60);
  schedule.NextDue(0);
  EXPECT_EQ(schedule.NextDue(10), 16);
  // The frame due at 33 is only ready at 100: it is shown at once, with no catching up...
  EXPECT_EQ(schedule.NextDue(100), 100);
  // ...and the following frames are paced from there.
  const std::int64_t after = schedule.NextDue(101);
  EXPECT_GE(after, 116);
  EXPECT_LE(after, 117);
}

TEST(FrameSchedule, OtherRatesSpreadOneSecondTheSameWay) {
  const struct {
    int rate;
    int expected_total_ms;
  } cases[] = {{50, 1000}, {75, 1000}, {30, 1000}, {0, 1000}};  // rate 0 falls back to 60
  for (const auto& c : cases) {
    FrameSchedule schedule(c.rate);
    const int frames = c.rate > 0 ? c.rate : 60;
    int total = 0, shortest = 1000, longest = 0;
    for (int n = 0; n < frames; ++n) {
      total += schedule.PeriodMs(n);
      shortest = std::min(shortest, schedule.PeriodMs(n));
      longest = std::max(longest, schedule.PeriodMs(n));
    }
    EXPECT_EQ(total, c.expected_total_ms) << "rate " << c.rate;
    EXPECT_LE(longest - shortest, 1) << "rate " << c.rate;
  }
}

}  // namespace
