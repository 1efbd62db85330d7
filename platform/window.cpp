// The SDL2 window and its OpenGL compatibility context, presenting on the frame timer, and
// back-buffer read-back. The clock, clearing and the close request are in window_shared.cpp.
//
// The context asks for no profile, so SDL gives the driver's compatibility (fixed-function)
// context. Buffers: double, 24-bit depth and, when asked, a 16-bit-per-channel accumulation
// buffer; if no visual offers accumulation the window opens without it.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/device/device.h"
#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl_window.h"

namespace platform {
namespace {

struct WindowState {
  std::string title;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  int width = 0;
  int height = 0;
  bool windowed = true;
  int rate = 0;
  bool accum = false;
  bool double_buffered = true;
  bool pacing = true;
  bool hidden = false;
  bool resizable = false;
  int windowed_width = 0, windowed_height = 0;  // to return to from full screen
  FrameSchedule schedule;
};

WindowState& State() {
  static WindowState* state = new WindowState;  // never destroyed: Fatal may run during exit
  return *state;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The drawing area's size, read back from SDL after anything that may have changed it.
void ReadSize(WindowState& s) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(s.window, &w, &h);
  if (w > 0 && h > 0) {
    s.width = w;
    s.height = h;
    gfx::internal::SetWindowSize(w, h);
  }
}

void SetBufferAttributes(int depth, bool double_buffer, bool depth_buffer, bool accum) {
  SDL_GL_ResetAttributes();
  const int channel_bits = depth == 16 ? 5 : 8;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, depth == 16 ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel_bits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, double_buffer ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_buffer ? 24 : 0);
  const int accum_bits = accum ? 16 : 0;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accum_bits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accum_bits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accum_bits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accum_bits);
}

// The OpenGL context asked for: a version (0: the driver's default, a compatibility context)
// and whether it is a core profile.
struct ContextRequest {
  int major = 0, minor = 0;
  bool core = false;
};

// The contexts to try, best first: the fixed-function backend needs a compatibility context;
// the shader backend takes a 3.3 core context, or a 2.1 one, or the one it was told to.
std::vector<ContextRequest> ContextRequests() {
  if (gfx::SelectedBackend() != gfx::Backend::kShader) return {ContextRequest{}};
  const ContextRequest core33{3, 3, true}, gl21{2, 1, false};
  switch (gfx::SelectedContextVersion()) {
    case 21: return {gl21};
    case 33: return {core33};
    default: return {core33, gl21};
  }
}

void SetContextAttributes(const ContextRequest& request) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major > 0 ? request.major : 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.major > 0 ? request.minor : 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.core ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
}

// Creates the window and context with the current attributes; both or neither.
bool CreateWindowAndContext(WindowState& s, Uint32 window_flags) {
  s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              s.width, s.height, window_flags);
  if (!s.window) return false;
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  return true;
}

// Full screen at the closest display mode to width x height, depth and rate.
void EnterFullScreen(WindowState& s, int depth) {
  SDL_DisplayMode wanted = {depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888,
                            s.width, s.height, s.rate, nullptr};
  SDL_DisplayMode closest;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(s.window));
  if (SDL_GetClosestDisplayMode(display, &wanted, &closest)) {
    SDL_SetWindowDisplayMode(s.window, &closest);
  }
  if (SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN) != 0) {
    DebugLog(std::string("Full screen unavailable, staying windowed: ") + SDL_GetError());
    return;
  }
  s.windowed = false;
}

}  // namespace

namespace internal {

SDL_Window* CurrentSdlWindow() { return State().window; }
void NoteWindowResized() {
  if (State().window) ReadSize(State());
}
void* GlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }
void ShowErrorBox(const std::string& message) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, AppTitle().c_str(), message.c_str(),
                           State().window);
}

}  // namespace internal

void SetAppTitle(const std::string& title) {
  State().title = title;
  if (State().window) SDL_SetWindowTitle(State().window, title.c_str());
}

const std::string& AppTitle() { return State().title; }

void SetHiddenWindow(bool hidden) { State().hidden = hidden; }

bool OpenWindow(int width, int height, int depth, int rate, unsigned flags) {
  WindowState& s = State();
  if (s.window) CloseWindow();
  if (width <= 0 || height <= 0) {
    DebugLog("Cannot open a window of " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  // SDL video (and with it the OpenGL driver) stays loaded once started: unloading the driver
  // would orphan memory it still holds, and a window reopened later starts faster.
  SDL_SetMainReady();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    DebugLog(std::string("Cannot start SDL video: ") + SDL_GetError());
    return false;
  }
  s.width = width;
  s.height = height;
  s.rate = rate;
  s.windowed = true;
  s.windowed_width = width;
  s.windowed_height = height;
  s.double_buffered = (flags & kBackBuffer) != 0;
  // A desktop window can be resized by the user; a full-screen one keeps its display mode.
  s.resizable = depth == 0;
  Uint32 window_flags = SDL_WINDOW_OPENGL | (s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                        (s.resizable ? SDL_WINDOW_RESIZABLE : 0);

  // The shader backend accumulates in a target of its own: no accumulation buffer for it.
  const bool shaders = gfx::SelectedBackend() == gfx::Backend::kShader;
  const bool want_accum = (flags & kAccumBuffer) != 0 && !shaders;
  for (const ContextRequest& request : ContextRequests()) {
    for (bool accum : {want_accum, false}) {
      SetBufferAttributes(depth, (flags & kBackBuffer) != 0, (flags & kDepthBuffer) != 0, accum);
      SetContextAttributes(request);
      if (CreateWindowAndContext(s, window_flags) || !accum) break;
    }
    if (s.window) break;
  }
  if (!s.window) {
    DebugLog(std::string("Cannot open the window: ") + SDL_GetError());
    return false;
  }

  SDL_GL_MakeCurrent(s.window, s.context);
  SDL_GL_SetSwapInterval(0);
  int accum_bits = 0;
  if (SDL_GL_GetAttribute(SDL_GL_ACCUM_RED_SIZE, &accum_bits) != 0) accum_bits = 0;
  s.accum = want_accum && accum_bits > 0;
  if (want_accum && !s.accum) DebugLog("No accumulation buffer available: antialiasing is off");
  if (depth != 0) EnterFullScreen(s, depth);

  if (!gfx::internal::Open(&internal::GlProcAddress, s.accum)) {
    CloseWindow();
    return false;
  }
  gfx::internal::SetWindowSize(s.width, s.height);
  s.schedule = FrameSchedule(rate > 0 ? rate : 60);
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
  SDL_GL_MakeCurrent(s.window, nullptr);
  SDL_GL_DeleteContext(s.context);
  SDL_DestroyWindow(s.window);
  s.context = nullptr;
  s.window = nullptr;
  s.accum = false;
}

bool WindowIsOpen() { return State().window != nullptr; }
bool HasAccumBuffer() { return State().accum; }
int WindowWidth() { return State().window ? State().width : 0; }
int WindowHeight() { return State().window ? State().height : 0; }

void ResizeWindow(int width, int height) {
  WindowState& s = State();
  if (!s.window || width <= 0 || height <= 0) return;
  if (!s.windowed) {
    DebugLog("ResizeWindow: the window is full screen; its windowed size will be " +
             std::to_string(width) + " x " + std::to_string(height));
  } else {
    SDL_SetWindowSize(s.window, width, height);
    // The window system may take a moment to confirm: the asked size counts from now on.
    s.width = width;
    s.height = height;
    gfx::internal::SetWindowSize(width, height);
  }
  s.windowed_width = width;
  s.windowed_height = height;
}

bool SetFullScreen(bool on) {
  WindowState& s = State();
  if (!s.window || on == !s.windowed) return !s.windowed;
  if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    DebugLog(std::string("SetFullScreen: ") + SDL_GetError());
    return !s.windowed;
  }
  s.windowed = !on;
  if (!on) SDL_SetWindowSize(s.window, s.windowed_width, s.windowed_height);
  ReadSize(s);
  if (!on && (s.width != s.windowed_width || s.height != s.windowed_height)) {
    s.width = s.windowed_width;  // confirmed by the window system's next size event
    s.height = s.windowed_height;
    gfx::internal::SetWindowSize(s.width, s.height);
  }
  return on;
}

bool IsFullScreen() { return State().window != nullptr && !State().windowed; }

void SetPacing(bool on) { State().pacing = on; }

void Flip() {
  WindowState& s = State();
  internal::AdvanceFrameClock();
  PollEvents();
  if (!s.window) return;
  if (s.pacing && s.windowed && s.rate > 0) {
    const std::int64_t due = s.schedule.NextDue(NowMs());
    for (std::int64_t now = NowMs(); now < due; now = NowMs()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(due - now));
    }
  }
  gfx::EndFrame();
  SDL_GL_SwapWindow(s.window);
}

bool ReadBackBuffer(std::uint8_t* rgba, int width, int height) {
  WindowState& s = State();
  if (!s.window || !rgba || width <= 0 || height <= 0 || width > s.width || height > s.height) {
    return false;
  }
  // The top-left width x height region: rows count up from the bottom of the window.
  if (!gfx::ReadPixels(0, s.height - height, width, height, rgba)) return false;
  internal::RowsTopDown(rgba, width, height);
  return true;
}

}  // namespace platform
