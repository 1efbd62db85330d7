// Keyboard, mouse and joystick input from SDL events into the tables the shared input commands
// read (input_shared.cpp), and the pointer commands. A hit is a key or button going from up to
// down; SDL's auto-repeat events are ignored, so holding a key counts once.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/input_keymap.h"
#include "platform/input_tables.h"
#include "platform/log.h"
#include "platform/sdl_window.h"

namespace platform {
namespace {

using internal::ActiveMouse;
using internal::Input;
using internal::InputState;
using internal::KeyTable;
using internal::MouseTable;

// SDL's button numbers (left 1, middle 2, right 3) to ours (left 1, right 2, middle 3).
int MouseButtonForSdl(int sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return 0;
  }
}

// SDL's side: whether its joystick subsystem was started, and the joystick read as port 0.
struct SdlInput {
  bool sdl_started = false;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID joystick_id = -1;
};

SdlInput& Sdl() {
  static SdlInput state;
  return state;
}

void StartSdl() {
  SdlInput& s = Sdl();
  if (s.sdl_started) return;
  s.sdl_started = true;  // tried once; input without SDL still works through injection
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    DebugLog(std::string("No joystick support: ") + SDL_GetError());
  }
}

// Port 0 is the first joystick that could be opened; when it goes, the next one present takes
// its place.
void OpenFirstJoystick() {
  SdlInput& s = Sdl();
  for (int i = 0; i < SDL_NumJoysticks() && !s.joystick; ++i) {
    s.joystick = SDL_JoystickOpen(i);
    if (s.joystick) s.joystick_id = SDL_JoystickInstanceID(s.joystick);
  }
}

void HandleEvent(const SDL_Event& event) {
  InputState& s = Input();
  switch (event.type) {
    case SDL_QUIT:
      internal::NoteCloseRequest();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) internal::NoteCloseRequest();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) internal::NoteWindowResized();
      break;
    case SDL_MOUSEMOTION:
      s.real_mouse.x = event.motion.x;
      s.real_mouse.y = event.motion.y;
      s.RealMove(event.motion.xrel, event.motion.yrel, 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const int b = MouseButtonForSdl(event.button.button)) {
        const unsigned bit = 1u << (b - 1);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        s.real_mouse.SetButtons(down ? s.real_mouse.buttons | bit : s.real_mouse.buttons & ~bit);
      }
      break;
    case SDL_MOUSEWHEEL: {
      const int notches =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      s.RealMove(0, 0, notches);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) break;
      const int vk = internal::VirtualKeyForScancode(event.key.keysym.scancode);
      if (vk > 0) s.real.SetWithGeneric(vk, event.type == SDL_KEYDOWN);
      break;
    }
    case SDL_JOYDEVICEADDED:
      if (!Sdl().joystick) OpenFirstJoystick();
      break;
    case SDL_JOYDEVICEREMOVED:
      if (SdlInput& sdl = Sdl(); sdl.joystick && event.jdevice.which == sdl.joystick_id) {
        SDL_JoystickClose(sdl.joystick);
        sdl.joystick = nullptr;
        sdl.joystick_id = -1;
        OpenFirstJoystick();
      }
      break;
    default:
      break;
  }
}

}  // namespace

namespace internal {

float AxisValue(int axis) {
  SDL_Joystick* joystick = Sdl().joystick;
  if (!joystick || axis >= SDL_JoystickNumAxes(joystick)) return 0;
  // SDL axes run -32768..32767; the negative end is clamped so both ends read 1.0.
  return std::clamp(SDL_JoystickGetAxis(joystick, axis) / 32767.0f, -1.0f, 1.0f);
}

unsigned ButtonBits() {
  SDL_Joystick* joystick = Sdl().joystick;
  if (!joystick) return 0;
  unsigned bits = 0;
  const int count = std::min(SDL_JoystickNumButtons(joystick), 32);
  for (int i = 0; i < count; ++i) {
    if (SDL_JoystickGetButton(joystick, i)) bits |= 1u << i;
  }
  return bits;
}

}  // namespace internal

void PollEvents() {
  StartSdl();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void HideMouse() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

void ShowMouse() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void MoveMouse(int x, int y) {
  InputState& s = Input();
  MouseTable& mouse = ActiveMouse();
  mouse.x = x;
  mouse.y = y;
  if (s.injecting) return;
  if (SDL_Window* window = internal::CurrentSdlWindow()) {
    // The window system reports the jump as a motion event: drain it here, so that it counts
    // neither as speed nor in a recording.
    SDL_WarpMouseInWindow(window, x, y);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
  }
}

void SetMouseRelative(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
    DebugLog(std::string("SetMouseRelative: ") + SDL_GetError());
  }
}

}  // namespace platform
