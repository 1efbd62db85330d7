// The frame timer's schedule. Frame n's period is the step of floor(1000 * n / rate), the
// Bresenham spread of 1000 ms over rate frames: at 60 Hz the periods run 16, 17, 17, 16, 17,
// 17, ... so 20 of every 60 are 16 ms, 40 are 17 ms, and every 60 frames take exactly 1000 ms.
#include "platform/window.h"

namespace platform {

FrameSchedule::FrameSchedule(int rate) : rate_(rate > 0 ? rate : 60) {}

int FrameSchedule::PeriodMs(std::int64_t n) const {
  const std::int64_t k = ((n % rate_) + rate_) % rate_;
  return static_cast<int>((1000 * (k + 1)) / rate_ - (1000 * k) / rate_);
}

std::int64_t FrameSchedule::NextDue(std::int64_t now_ms) {
  if (due_ < 0) {
    due_ = now_ms;
    frame_ = 0;
    return due_;
  }
  due_ += PeriodMs(frame_++);
  // A late frame is shown at once and the schedule goes on from there: no catching up.
  if (due_ < now_ms) due_ = now_ms;
  return due_;
}

}  // namespace platform
