#include "tests/support/frame_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/device/device.h"
#include "platform/window.h"

namespace {

struct Kept {
  std::uint64_t serial = 0;
  std::string test;
  int count = 0;
};

Kept& Last() {
  static Kept kept;
  return kept;
}

}  // namespace

void KeepFrame() {
  const char* dir = std::getenv("STAY_ABOARD_FRAMES_DIR");
  if (dir == nullptr || *dir == '\0' || !gfx::IsOpen()) return;
  Kept& last = Last();
  const std::uint64_t serial = gfx::FrameStats().serial;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  if (test != last.test) {
    last.test = test;
    last.count = 0;
  } else if (serial == last.serial) {
    return;
  }
  last.serial = serial;
  Frame frame;
  frame.width = platform::WindowWidth();
  frame.height = platform::WindowHeight();
  frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
  if (!gfx::ReadPixels(0, 0, frame.width, frame.height, frame.rgba.data())) return;
  WriteFrame(std::string(dir) + "/" + test + "." + std::to_string(last.count++) + ".frame", frame);
}

bool WriteFrame(const std::string& path, const Frame& frame) {
  std::ofstream out(path, std::ios::binary);
  const std::int32_t size[2] = {frame.width, frame.height};
  out.write(reinterpret_cast<const char*>(size), sizeof size);
  out.write(reinterpret_cast<const char*>(frame.rgba.data()), static_cast<std::streamsize>(frame.rgba.size()));
  return static_cast<bool>(out);
}

bool ReadFrame(const std::string& path, Frame* frame) {
  std::ifstream in(path, std::ios::binary);
  std::int32_t size[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(size), sizeof size)) return false;
  if (size[0] <= 0 || size[1] <= 0 || size[0] > 16384 || size[1] > 16384) return false;
  frame->width = size[0];
  frame->height = size[1];
  frame->rgba.resize(static_cast<std::size_t>(size[0]) * size[1] * 4);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(frame->rgba.data()),
                                   static_cast<std::streamsize>(frame->rgba.size())));
}
