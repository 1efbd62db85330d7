// The parts of the window module that do not depend on how the window is made, shared by the
// desktop (window.cpp) and web (web/window_web.cpp) builds: the clock, the close request,
// clearing, and turning read-back rows top-down for screenshots.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/device/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pixmap.h"
#include "platform/sdl_window.h"
#include "platform/window.h"

namespace platform {
namespace {

struct SharedState {
  bool close_requested = false;
  // The real time of the last Flip, the last frame's length, and the simulated clock of
  // SetFixedFrameTime.
  std::int64_t last_flip_us = -1;
  float frame_ms = 0;
  float fixed_frame_ms = 0;
  double simulated_ms = 0;
  float cls_rgb[3] = {0, 0, 0};
};

SharedState& Shared() {
  static SharedState* state = new SharedState;  // never destroyed: Fatal may run during exit
  return *state;
}

// The program's start, for Millisecs: set during static initialisation, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

std::int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now() - kProgramStart).count();
}

}  // namespace

namespace internal {

void NoteCloseRequest() { Shared().close_requested = true; }
void ForgetCloseRequest() { Shared().close_requested = false; }

void AdvanceFrameClock() {
  SharedState& s = Shared();
  const std::int64_t now_us = NowUs();
  if (s.last_flip_us >= 0) s.frame_ms = static_cast<float>(now_us - s.last_flip_us) / 1000.0f;
  s.last_flip_us = now_us;
  if (s.fixed_frame_ms > 0) s.simulated_ms += s.fixed_frame_ms;
}

void RowsTopDown(std::uint8_t* rgba, int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* top = rgba + row * y;
    std::uint8_t* bottom = rgba + row * (height - 1 - y);
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
}

}  // namespace internal

std::int64_t Millisecs() {
  const SharedState& s = Shared();
  if (s.fixed_frame_ms > 0) return static_cast<std::int64_t>(s.simulated_ms);
  return NowUs() / 1000;
}

float FrameMillisecs() {
  const SharedState& s = Shared();
  return s.fixed_frame_ms > 0 ? s.fixed_frame_ms : s.frame_ms;
}

void SetFixedFrameTime(float ms) {
  SharedState& s = Shared();
  const bool starting = ms > 0 && !(s.fixed_frame_ms > 0);
  s.fixed_frame_ms = ms > 0 ? ms : 0;
  if (starting) s.simulated_ms = 0;
}

int AppTerminate() {
  SharedState& s = Shared();
  const bool requested = s.close_requested;
  s.close_requested = false;
  return requested ? 1 : 0;
}

void SetClsColor(int r, int g, int b) {
  float* rgb = Shared().cls_rgb;
  rgb[0] = std::clamp(r, 0, 255) / 255.0f;
  rgb[1] = std::clamp(g, 0, 255) / 255.0f;
  rgb[2] = std::clamp(b, 0, 255) / 255.0f;
}

void Cls() {
  if (!WindowIsOpen()) return;
  const float* rgb = Shared().cls_rgb;
  // Called in whatever state the engine left: the whole buffer, whatever the scissor box.
  gfx::ClearWindow(rgb[0], rgb[1], rgb[2]);
}

bool SaveScreenshot(const std::string& png_path) {
  if (!WindowIsOpen()) {
    DebugLog("Cannot save screenshot " + png_path + ": no window is open");
    return false;
  }
  const int width = WindowWidth(), height = WindowHeight();
  auto pixmap = Pixmap::Create(width, height, PixelFormat::kRGBA8888);
  if (!pixmap || !ReadBackBuffer(pixmap->Pixels(), width, height)) return false;
  if (!SavePixmapPNG(*pixmap, png_path)) {
    const std::size_t slash = png_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : png_path.substr(0, slash + 1);
    DebugLog("Cannot save screenshot " + png_path +
             (FileType(folder) == kDirectory ? ": the file cannot be written"
                                             : ": no folder " + folder));
    return false;
  }
  return true;
}

}  // namespace platform
