// Keyboard, mouse and joystick state from SDL events, with scripted injection for replays and
// tests.
//
// Two tables of each are kept: the real ones, fed by SDL events, and the injected ones. While
// injection is on the queries read the injected tables and joystick; the real state keeps
// being tracked so a recording can read it. A hit is a key or button going from up to down;
// SDL's auto-repeat events are ignored, so holding a key counts once.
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

using internal::KeyTable;
using internal::kKeyCount;
using internal::kMouseButtons;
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

struct InputState {
  KeyTable real;
  KeyTable injected;
  MouseTable real_mouse;
  MouseTable injected_mouse;
  int record_dx = 0, record_dy = 0, record_wheel = 0;  // real movement not yet read by RealMouse
  bool injecting = false;
  float injected_x = 0, injected_y = 0;
  unsigned injected_buttons = 0;
  bool sdl_started = false;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID joystick_id = -1;
  bool logged_bad_key = false;
};

InputState& State() {
  static InputState state;
  return state;
}

KeyTable& ActiveKeys() {
  InputState& s = State();
  return s.injecting ? s.injected : s.real;
}

MouseTable& ActiveMouse() {
  InputState& s = State();
  return s.injecting ? s.injected_mouse : s.real_mouse;
}

bool ValidButton(int button) { return button >= 1 && button <= kMouseButtons; }

bool ValidKey(int vk, const char* caller) {
  if (vk >= 0 && vk < kKeyCount) return true;
  if (!State().logged_bad_key) {
    State().logged_bad_key = true;
    DebugLog(std::string(caller) + ": no key code " + std::to_string(vk));
  }
  return false;
}

void StartSdl() {
  InputState& s = State();
  if (s.sdl_started) return;
  s.sdl_started = true;  // tried once; input without SDL still works through injection
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    DebugLog(std::string("No joystick support: ") + SDL_GetError());
  }
}

// Port 0 is the first joystick that could be opened; when it goes, the next one present takes
// its place.
void OpenFirstJoystick() {
  InputState& s = State();
  for (int i = 0; i < SDL_NumJoysticks() && !s.joystick; ++i) {
    s.joystick = SDL_JoystickOpen(i);
    if (s.joystick) s.joystick_id = SDL_JoystickInstanceID(s.joystick);
  }
}

void HandleEvent(const SDL_Event& event) {
  InputState& s = State();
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
      s.real_mouse.Move(event.motion.xrel, event.motion.yrel, 0);
      s.record_dx += event.motion.xrel;
      s.record_dy += event.motion.yrel;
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
      s.real_mouse.Move(0, 0, notches);
      s.record_wheel += notches;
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
      if (!s.joystick) OpenFirstJoystick();
      break;
    case SDL_JOYDEVICEREMOVED:
      if (s.joystick && event.jdevice.which == s.joystick_id) {
        SDL_JoystickClose(s.joystick);
        s.joystick = nullptr;
        s.joystick_id = -1;
        OpenFirstJoystick();
      }
      break;
    default:
      break;
  }
}

float AxisValue(int axis) {
  SDL_Joystick* joystick = State().joystick;
  if (!joystick || axis >= SDL_JoystickNumAxes(joystick)) return 0;
  // SDL axes run -32768..32767; the negative end is clamped so both ends read 1.0.
  return std::clamp(SDL_JoystickGetAxis(joystick, axis) / 32767.0f, -1.0f, 1.0f);
}

unsigned ButtonBits() {
  SDL_Joystick* joystick = State().joystick;
  if (!joystick) return 0;
  unsigned bits = 0;
  const int count = std::min(SDL_JoystickNumButtons(joystick), 32);
  for (int i = 0; i < count; ++i) {
    if (SDL_JoystickGetButton(joystick, i)) bits |= 1u << i;
  }
  return bits;
}

}  // namespace

void PollEvents() {
  StartSdl();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

int KeyDown(int vk) {
  if (!ValidKey(vk, "KeyDown")) return 0;
  return ActiveKeys().down[vk] ? 1 : 0;
}

int KeyHit(int vk) {
  if (!ValidKey(vk, "KeyHit")) return 0;
  KeyTable& keys = ActiveKeys();
  const int hits = keys.hits[vk];
  keys.hits[vk] = 0;
  return hits;
}

void FlushKeys() {
  State().real.ClearHits();
  State().injected.ClearHits();
}

float JoyX(int port) {
  if (port != 0) return 0;
  return State().injecting ? State().injected_x : AxisValue(0);
}

float JoyY(int port) {
  if (port != 0) return 0;
  return State().injecting ? State().injected_y : AxisValue(1);
}

int JoyDown(int button, int port) {
  if (port != 0 || button < 0 || button >= 32) return 0;
  const unsigned bits = State().injecting ? State().injected_buttons : ButtonBits();
  return (bits >> button) & 1u ? 1 : 0;
}

int MouseX() { return ActiveMouse().x; }
int MouseY() { return ActiveMouse().y; }

int MouseXSpeed() { return std::exchange(ActiveMouse().speed_x, 0); }
int MouseYSpeed() { return std::exchange(ActiveMouse().speed_y, 0); }
int MouseZSpeed() { return std::exchange(ActiveMouse().speed_z, 0); }

int MouseDown(int button) {
  return ValidButton(button) && (ActiveMouse().buttons >> (button - 1) & 1u) ? 1 : 0;
}

int MouseHit(int button) {
  if (!ValidButton(button)) return 0;
  return std::exchange(ActiveMouse().hits[button], 0);
}

void FlushMouse() {
  State().real_mouse.Flush();
  State().injected_mouse.Flush();
}

void HideMouse() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

void ShowMouse() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void MoveMouse(int x, int y) {
  InputState& s = State();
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

void SetInjectedInput(bool on) {
  InputState& s = State();
  if (on && !s.injecting) {
    s.injected.ClearHits();
    s.injected_mouse.Flush();
  }
  s.injecting = on;
}

void InjectKey(int vk, bool down) {
  if (ValidKey(vk, "InjectKey")) State().injected.SetWithGeneric(vk, down);
}

void InjectJoystick(float x, float y, unsigned buttons) {
  InputState& s = State();
  s.injected_x = std::clamp(x, -1.0f, 1.0f);
  s.injected_y = std::clamp(y, -1.0f, 1.0f);
  s.injected_buttons = buttons;
}

void InjectMouse(int x, int y, unsigned buttons) {
  MouseTable& mouse = State().injected_mouse;
  mouse.x = x;
  mouse.y = y;
  mouse.SetButtons(buttons & ((1u << kMouseButtons) - 1));
}

void InjectMouseMotion(int dx, int dy, int wheel) { State().injected_mouse.Move(dx, dy, wheel); }

void RealMouse(int& x, int& y, unsigned& buttons, int& dx, int& dy, int& wheel) {
  InputState& s = State();
  x = s.real_mouse.x;
  y = s.real_mouse.y;
  buttons = s.real_mouse.buttons;
  dx = std::exchange(s.record_dx, 0);
  dy = std::exchange(s.record_dy, 0);
  wheel = std::exchange(s.record_wheel, 0);
}

bool RealKeyDown(int vk) { return ValidKey(vk, "RealKeyDown") && State().real.down[vk]; }

void RealJoystick(float& x, float& y, unsigned& buttons) {
  x = AxisValue(0);
  y = AxisValue(1);
  buttons = ButtonBits();
}

}  // namespace platform
