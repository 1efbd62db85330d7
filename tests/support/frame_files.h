// Whole frames kept by the render tests for the backend comparison (tests/backends): when
// STAY_ABOARD_FRAMES_DIR names a folder, the first pixel read after something was drawn saves
// the window as <folder>/<Suite>.<Test>.<n>.frame (n counts from 0 within the test), the same
// frames whichever backend draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows bottom-up, as read back
};

// Saves the window's frame if frames are kept and something was drawn since the last one.
void KeepFrame();
// A frame file: two 32-bit sizes, then the RGBA rows.
bool WriteFrame(const std::string& path, const Frame& frame);
bool ReadFrame(const std::string& path, Frame* frame);
