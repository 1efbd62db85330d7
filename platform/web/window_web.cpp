// The window on the web: the page's canvas with a WebGL context made through the toolchain's
// GLFW, which is how its OpenGL 1.x emulation expects the context to be made. Flip hands
// control back to the browser (the program's own loop is suspended and resumed by asyncify):
// paced, until the next animation frame; unpaced, for the shortest time the browser allows.
// The clock, clearing and read-back work as on the desktop.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/pixmap.h"
#include "platform/sdl_window.h"
#include "platform/web/web_internal.h"
#include "platform/window.h"

// Suspends the program until the browser's next animation frame.
// Both are called twice per Flip, suspending and then resuming (asyncify); the page's onFlip
// hears only the first.
EM_JS(void, stay_aboard_wait_frame, (), {
  if (Module.onFlip && Asyncify.state === Asyncify.State.Normal) Module.onFlip();
  Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
});

// Suspends the program for one turn of the browser's event loop (a message, not a timer, so
// browsers do not stretch it to 4 ms).
EM_JS(void, stay_aboard_yield, (), {
  if (Module.onFlip && Asyncify.state === Asyncify.State.Normal) Module.onFlip();
  Asyncify.handleSleep(function(wakeUp) {
    if (!Module.yieldChannel) {
      Module.yieldChannel = new MessageChannel();
      Module.yieldChannel.port1.onmessage = function() {
        var wake = Module.yieldWake;
        Module.yieldWake = null;
        if (wake) wake();
      };
    }
    Module.yieldWake = wakeUp;
    Module.yieldChannel.port2.postMessage(0);
  });
});

EM_JS(void, stay_aboard_alert, (const char* title, const char* message), {
  if (typeof alert == 'function') alert(UTF8ToString(title) + '\n\n' + UTF8ToString(message));
});

namespace platform {
namespace {

struct WindowState {
  std::string title;
  GLFWwindow* window = nullptr;
  bool glfw_started = false;
  int width = 0;
  int height = 0;
  int rate = 0;
  bool double_buffered = true;
  bool pacing = true;
  bool close_requested = false;
  std::int64_t last_flip_us = -1;
  float frame_ms = 0;
  float fixed_frame_ms = 0;
  double simulated_ms = 0;
  float cls_rgb[3] = {0, 0, 0};
};

WindowState& State() {
  static WindowState* state = new WindowState;
  return *state;
}

const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

std::int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now() - kProgramStart).count();
}

void OnGlfwError(int code, const char* message) {
  DebugLog("GLFW error " + std::to_string(code) + ": " + (message ? message : ""));
}

void OnCanvasResized(GLFWwindow*, int width, int height) {
  if (width > 0 && height > 0) {
    State().width = width;
    State().height = height;
  }
}

}  // namespace

namespace internal {

SDL_Window* CurrentSdlWindow() { return nullptr; }
GLFWwindow* CurrentGlfwWindow() { return State().window; }
void NoteCloseRequest() { State().close_requested = true; }
void NoteWindowResized() {}
void* GlProcAddress(const char* name) {
  return reinterpret_cast<void*>(glfwGetProcAddress(name));
}
void ShowErrorBox(const std::string& message) {
  stay_aboard_alert(AppTitle().c_str(), message.c_str());
}

}  // namespace internal

void SetAppTitle(const std::string& title) {
  State().title = title;
  if (State().window) glfwSetWindowTitle(State().window, title.c_str());
}

const std::string& AppTitle() { return State().title; }

void SetHiddenWindow(bool) {}  // the canvas is part of the page

bool OpenWindow(int width, int height, int depth, int rate, unsigned flags) {
  WindowState& s = State();
  if (s.window) CloseWindow();
  if (width <= 0 || height <= 0) {
    DebugLog("Cannot open a window of " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  if (!s.glfw_started) {
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
      DebugLog("Cannot start GLFW on the page");
      return false;
    }
    s.glfw_started = true;
  }
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_DEPTH_BITS, (flags & kDepthBuffer) ? 24 : 0);
  glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & kBackBuffer) ? 1 : 0);
  s.window = glfwCreateWindow(width, height, s.title.c_str(), nullptr, nullptr);
  if (!s.window) {
    DebugLog("Cannot open the window: no WebGL context on the page");
    return false;
  }
  glfwMakeContextCurrent(s.window);
  glfwSetFramebufferSizeCallback(s.window, OnCanvasResized);
  internal::InstallInputCallbacks(s.window);
  s.width = width;
  s.height = height;
  s.rate = rate;
  s.double_buffered = (flags & kBackBuffer) != 0;
  // WebGL has no accumulation buffer; antialiasing falls back as on a desktop without one.
  if (flags & kAccumBuffer) DebugLog("No accumulation buffer available: antialiasing is off");
  if (depth != 0) DebugLog("Full screen is left to the page: the canvas stays in it");
  s.close_requested = false;
  glViewport(0, 0, width, height);
  Cls();
  return true;
}

void CloseWindow() {
  WindowState& s = State();
  if (!s.window) return;
  internal::ReleaseDrawResources();
  glfwDestroyWindow(s.window);
  s.window = nullptr;
}

bool WindowIsOpen() { return State().window != nullptr; }
bool HasAccumBuffer() { return false; }
int WindowWidth() { return State().window ? State().width : 0; }
int WindowHeight() { return State().window ? State().height : 0; }

void ResizeWindow(int width, int height) {
  WindowState& s = State();
  if (!s.window || width <= 0 || height <= 0) return;
  glfwSetWindowSize(s.window, width, height);
  s.width = width;
  s.height = height;
}

bool SetFullScreen(bool on) {
  if (on) DebugLog("SetFullScreen: full screen is left to the page");
  return false;
}

bool IsFullScreen() { return false; }

std::int64_t Millisecs() {
  const WindowState& s = State();
  if (s.fixed_frame_ms > 0) return static_cast<std::int64_t>(s.simulated_ms);
  return NowUs() / 1000;
}

float FrameMillisecs() {
  const WindowState& s = State();
  return s.fixed_frame_ms > 0 ? s.fixed_frame_ms : s.frame_ms;
}

void SetFixedFrameTime(float ms) {
  WindowState& s = State();
  const bool starting = ms > 0 && !(s.fixed_frame_ms > 0);
  s.fixed_frame_ms = ms > 0 ? ms : 0;
  if (starting) s.simulated_ms = 0;
}

void SetPacing(bool on) { State().pacing = on; }

void Flip() {
  WindowState& s = State();
  const std::int64_t now_us = NowUs();
  if (s.last_flip_us >= 0) s.frame_ms = static_cast<float>(now_us - s.last_flip_us) / 1000.0f;
  s.last_flip_us = now_us;
  if (s.fixed_frame_ms > 0) s.simulated_ms += s.fixed_frame_ms;
  internal::PumpAudio();
  // The browser shows the canvas when the program gives control back.
  if (s.window && s.pacing && s.rate > 0) {
    stay_aboard_wait_frame();
  } else {
    stay_aboard_yield();
  }
  PollEvents();
}

void SetClsColor(int r, int g, int b) {
  float* rgb = State().cls_rgb;
  rgb[0] = std::clamp(r, 0, 255) / 255.0f;
  rgb[1] = std::clamp(g, 0, 255) / 255.0f;
  rgb[2] = std::clamp(b, 0, 255) / 255.0f;
}

void Cls() {
  WindowState& s = State();
  if (!s.window) return;
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(s.cls_rgb[0], s.cls_rgb[1], s.cls_rgb[2], 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPopAttrib();
}

int AppTerminate() {
  WindowState& s = State();
  const bool requested = s.close_requested;
  s.close_requested = false;
  return requested ? 1 : 0;
}

bool ReadBackBuffer(std::uint8_t* rgba, int width, int height) {
  WindowState& s = State();
  if (!s.window || !rgba || width <= 0 || height <= 0 || width > s.width || height > s.height) {
    return false;
  }
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, s.height - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> swap(row);
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* top = rgba + row * y;
    std::uint8_t* bottom = rgba + row * (height - 1 - y);
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  return true;
}

bool SaveScreenshot(const std::string& png_path) {
  WindowState& s = State();
  if (!s.window) {
    DebugLog("Cannot save screenshot " + png_path + ": no window is open");
    return false;
  }
  auto pixmap = Pixmap::Create(s.width, s.height, PixelFormat::kRGBA8888);
  if (!pixmap || !ReadBackBuffer(pixmap->Pixels(), s.width, s.height)) return false;
  if (!SavePixmapPNG(*pixmap, png_path)) {
    DebugLog("Cannot save screenshot " + png_path);
    return false;
  }
  return true;
}

}  // namespace platform
