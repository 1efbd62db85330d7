// The window on the web: the page's canvas with a WebGL context (WebGL 2 where the browser has
// it, else WebGL 1) made through the toolchain's GLFW; the render device's shader backend draws
// on it. Flip hands
// control back to the browser (the program's own loop is suspended and resumed by asyncify):
// paced, until the next animation frame; unpaced, for the shortest time the browser allows.
// The clock, clearing and screenshots are shared with the desktop (window_shared.cpp).
#define GLFW_INCLUDE_NONE  // the window makes the context; the render device draws
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include "platform/device/device.h"
#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/log.h"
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

// Sets the canvas's drawing size. The toolchain's glfwSetWindowSize would ask the browser for
// full screen when the size equals the screen's, which a page may not do without a click. GLFW
// learns the size first, so that it does not resize the canvas again.
EM_JS(void, stay_aboard_set_canvas_size, (int width, int height), {
  if (GLFW.active) {
    GLFW.active.width = width;
    GLFW.active.height = height;
  }
  Browser.setCanvasSize(width, height);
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
};

WindowState& State() {
  static WindowState* state = new WindowState;
  return *state;
}

void OnGlfwError(int code, const char* message) {
  DebugLog("GLFW error " + std::to_string(code) + ": " + (message ? message : ""));
}

}  // namespace

namespace internal {

SDL_Window* CurrentSdlWindow() { return nullptr; }
GLFWwindow* CurrentGlfwWindow() { return State().window; }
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
  internal::InstallInputCallbacks(s.window);
  s.width = width;
  s.height = height;
  s.rate = rate;
  s.double_buffered = (flags & kBackBuffer) != 0;
  // WebGL has no accumulation buffer; antialiasing falls back as on a desktop without one.
  if (flags & kAccumBuffer) DebugLog("No accumulation buffer available: antialiasing is off");
  if (depth != 0) DebugLog("Full screen is left to the page: the canvas stays in it");
  if (!gfx::internal::Open(&internal::GlProcAddress, false)) {
    CloseWindow();
    return false;
  }
  gfx::internal::SetWindowSize(width, height);
  internal::ForgetCloseRequest();
  gfx::SetViewport(0, 0, width, height);
  Cls();
  return true;
}

void CloseWindow() {
  WindowState& s = State();
  if (!s.window) return;
  internal::ReleaseDrawResources();
  gfx::internal::Close();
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
  stay_aboard_set_canvas_size(width, height);
  s.width = width;
  s.height = height;
  gfx::internal::SetWindowSize(width, height);
}

bool SetFullScreen(bool on) {
  if (on) DebugLog("SetFullScreen: full screen is left to the page");
  return false;
}

bool IsFullScreen() { return false; }

void SetPacing(bool on) { State().pacing = on; }

void Flip() {
  WindowState& s = State();
  internal::AdvanceFrameClock();
  internal::PumpAudio();
  gfx::EndFrame();
  // The browser shows the canvas when the program gives control back.
  if (s.window && s.pacing && s.rate > 0) {
    stay_aboard_wait_frame();
  } else {
    stay_aboard_yield();
  }
  PollEvents();
}

bool ReadBackBuffer(std::uint8_t* rgba, int width, int height) {
  WindowState& s = State();
  if (!s.window || !rgba || width <= 0 || height <= 0 || width > s.width || height > s.height) {
    return false;
  }
  if (!gfx::ReadPixels(0, s.height - height, width, height, rgba)) return false;
  internal::RowsTopDown(rgba, width, height);
  return true;
}

}  // namespace platform
