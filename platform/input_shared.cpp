// The input commands that only read and write the key, mouse and joystick tables, shared by the
// desktop (input.cpp, SDL events) and web (web/input_web.cpp, GLFW callbacks) input modules,
// which fill the tables and read the joystick.
//
// Two tables of each are kept: the real ones, fed by the window system's events, and the
// injected ones. While injection is on the queries read the injected tables and joystick; the
// real state keeps being tracked so a recording can read it.
#include <algorithm>
#include <string>
#include <utility>

#include "platform/input.h"
#include "platform/input_tables.h"
#include "platform/log.h"

namespace platform {
namespace internal {

InputState& Input() {
  static InputState state;
  return state;
}

KeyTable& ActiveKeys() {
  InputState& s = Input();
  return s.injecting ? s.injected : s.real;
}

MouseTable& ActiveMouse() {
  InputState& s = Input();
  return s.injecting ? s.injected_mouse : s.real_mouse;
}

bool ValidKey(int vk, const char* caller) {
  if (vk >= 0 && vk < kKeyCount) return true;
  if (!Input().logged_bad_key) {
    Input().logged_bad_key = true;
    DebugLog(std::string(caller) + ": no key code " + std::to_string(vk));
  }
  return false;
}

}  // namespace internal

namespace {

using internal::ActiveKeys;
using internal::ActiveMouse;
using internal::AxisValue;
using internal::ButtonBits;
using internal::Input;
using internal::InputState;
using internal::KeyTable;
using internal::kMouseButtons;
using internal::MouseTable;
using internal::ValidKey;

bool ValidButton(int button) { return button >= 1 && button <= kMouseButtons; }

}  // namespace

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
  Input().real.ClearHits();
  Input().injected.ClearHits();
}

float JoyX(int port) {
  if (port != 0) return 0;
  return Input().injecting ? Input().injected_x : AxisValue(0);
}

float JoyY(int port) {
  if (port != 0) return 0;
  return Input().injecting ? Input().injected_y : AxisValue(1);
}

int JoyDown(int button, int port) {
  if (port != 0 || button < 0 || button >= 32) return 0;
  const unsigned bits = Input().injecting ? Input().injected_buttons : ButtonBits();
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
  Input().real_mouse.Flush();
  Input().injected_mouse.Flush();
}

void SetInjectedInput(bool on) {
  InputState& s = Input();
  if (on && !s.injecting) {
    s.injected.ClearHits();
    s.injected_mouse.Flush();
  }
  s.injecting = on;
}

void InjectKey(int vk, bool down) {
  if (ValidKey(vk, "InjectKey")) Input().injected.SetWithGeneric(vk, down);
}

void InjectJoystick(float x, float y, unsigned buttons) {
  InputState& s = Input();
  s.injected_x = std::clamp(x, -1.0f, 1.0f);
  s.injected_y = std::clamp(y, -1.0f, 1.0f);
  s.injected_buttons = buttons;
}

void InjectMouse(int x, int y, unsigned buttons) {
  MouseTable& mouse = Input().injected_mouse;
  mouse.x = x;
  mouse.y = y;
  mouse.SetButtons(buttons & ((1u << kMouseButtons) - 1));
}

void InjectMouseMotion(int dx, int dy, int wheel) { Input().injected_mouse.Move(dx, dy, wheel); }

void RealMouse(int& x, int& y, unsigned& buttons, int& dx, int& dy, int& wheel) {
  InputState& s = Input();
  x = s.real_mouse.x;
  y = s.real_mouse.y;
  buttons = s.real_mouse.buttons;
  dx = std::exchange(s.record_dx, 0);
  dy = std::exchange(s.record_dy, 0);
  wheel = std::exchange(s.record_wheel, 0);
}

bool RealKeyDown(int vk) { return ValidKey(vk, "RealKeyDown") && Input().real.down[vk]; }

void RealJoystick(float& x, float& y, unsigned& buttons) {
  x = AxisValue(0);
  y = AxisValue(1);
  buttons = ButtonBits();
}

}  // namespace platform
