// Keyboard, mouse and joystick state on the web: GLFW's callbacks on the page's canvas feed the
// tables, the joystick is the browser's first gamepad (through GLFW), with the same scripted
// injection for replays and tests as on the desktop (input.cpp, whose tables this file shares
// in shape and behaviour).
//
// Two tables of each are kept: the real ones, fed by the callbacks, and the injected ones. While
// injection is on the queries read the injected tables and joystick; the real state keeps
// being tracked so a recording can read it. A hit is a key or button going from up to down;
// Auto-repeat events are ignored, so holding a key counts once.
#include "platform/input.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/input_tables.h"
#include "platform/log.h"
#include "platform/sdl_window.h"
#include "platform/web/web_internal.h"

namespace platform {
namespace {

using internal::KeyTable;
using internal::kKeyCount;
using internal::kMouseButtons;
using internal::MouseTable;

// GLFW's button numbers (left 0, right 1, middle 2) to ours (left 1, right 2, middle 3).
int MouseButtonForGlfw(int glfw_button) {
  switch (glfw_button) {
    case GLFW_MOUSE_BUTTON_LEFT: return kMouseLeft;
    case GLFW_MOUSE_BUTTON_RIGHT: return kMouseRight;
    case GLFW_MOUSE_BUTTON_MIDDLE: return kMouseMiddle;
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
  bool have_pointer = false;  // a first pointer position was seen (movement counts from it)
  double pointer_x = 0, pointer_y = 0;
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

// GLFW key codes to virtual keys: letters, digits and space are the same; the rest is listed.
int VirtualKeyForGlfw(int key) {
  if ((key >= GLFW_KEY_A && key <= GLFW_KEY_Z) || (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) ||
      key == GLFW_KEY_SPACE) {
    return key;
  }
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) return 112 + (key - GLFW_KEY_F1);
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return 96 + (key - GLFW_KEY_KP_0);
  static constexpr int kListed[][2] = {
      {GLFW_KEY_BACKSPACE, 8},     {GLFW_KEY_TAB, 9},          {GLFW_KEY_ENTER, 13},
      {GLFW_KEY_KP_ENTER, 13},     {GLFW_KEY_PAUSE, 19},       {GLFW_KEY_CAPS_LOCK, 20},
      {GLFW_KEY_ESCAPE, 27},       {GLFW_KEY_PAGE_UP, 33},     {GLFW_KEY_PAGE_DOWN, 34},
      {GLFW_KEY_END, 35},          {GLFW_KEY_HOME, 36},        {GLFW_KEY_LEFT, 37},
      {GLFW_KEY_UP, 38},           {GLFW_KEY_RIGHT, 39},       {GLFW_KEY_DOWN, 40},
      {GLFW_KEY_PRINT_SCREEN, 44}, {GLFW_KEY_INSERT, 45},      {GLFW_KEY_DELETE, 46},
      {GLFW_KEY_LEFT_SUPER, 91},   {GLFW_KEY_RIGHT_SUPER, 92}, {GLFW_KEY_MENU, 93},
      {GLFW_KEY_KP_MULTIPLY, 106}, {GLFW_KEY_KP_ADD, 107},     {GLFW_KEY_KP_SUBTRACT, 109},
      {GLFW_KEY_KP_DECIMAL, 110},  {GLFW_KEY_KP_DIVIDE, 111},  {GLFW_KEY_NUM_LOCK, 144},
      {GLFW_KEY_SCROLL_LOCK, 145}, {GLFW_KEY_LEFT_SHIFT, 160}, {GLFW_KEY_RIGHT_SHIFT, 161},
      {GLFW_KEY_LEFT_CONTROL, 162}, {GLFW_KEY_RIGHT_CONTROL, 163}, {GLFW_KEY_LEFT_ALT, 164},
      {GLFW_KEY_RIGHT_ALT, 165},   {GLFW_KEY_SEMICOLON, 186},  {GLFW_KEY_EQUAL, 187},
      {GLFW_KEY_COMMA, 188},       {GLFW_KEY_MINUS, 189},      {GLFW_KEY_PERIOD, 190},
      {GLFW_KEY_SLASH, 191},       {GLFW_KEY_GRAVE_ACCENT, 192}, {GLFW_KEY_LEFT_BRACKET, 219},
      {GLFW_KEY_BACKSLASH, 220},   {GLFW_KEY_RIGHT_BRACKET, 221}, {GLFW_KEY_APOSTROPHE, 222},
  };
  for (const auto& pair : kListed) {
    if (pair[0] == key) return pair[1];
  }
  return 0;
}

void OnKey(GLFWwindow*, int key, int, int action, int) {
  if (action == GLFW_REPEAT) return;
  const int vk = VirtualKeyForGlfw(key);
  if (vk > 0) State().real.SetWithGeneric(vk, action == GLFW_PRESS);
}

void OnCursor(GLFWwindow*, double x, double y) {
  InputState& s = State();
  if (s.have_pointer) {
    const int dx = static_cast<int>(x) - static_cast<int>(s.pointer_x);
    const int dy = static_cast<int>(y) - static_cast<int>(s.pointer_y);
    s.real_mouse.Move(dx, dy, 0);
    s.record_dx += dx;
    s.record_dy += dy;
  }
  s.have_pointer = true;
  s.pointer_x = x;
  s.pointer_y = y;
  s.real_mouse.x = static_cast<int>(x);
  s.real_mouse.y = static_cast<int>(y);
}

void OnMouseButton(GLFWwindow*, int button, int action, int) {
  InputState& s = State();
  if (const int b = MouseButtonForGlfw(button)) {
    const unsigned bit = 1u << (b - 1);
    const bool down = action == GLFW_PRESS;
    s.real_mouse.SetButtons(down ? s.real_mouse.buttons | bit : s.real_mouse.buttons & ~bit);
  }
}

void OnScroll(GLFWwindow*, double, double y) {
  // One notch per event, away from the user positive, whatever unit the browser scrolls in.
  const int notches = y > 0 ? 1 : (y < 0 ? -1 : 0);
  State().real_mouse.Move(0, 0, notches);
  State().record_wheel += notches;
}

void OnClose(GLFWwindow*) { internal::NoteCloseRequest(); }

// The first gamepad the browser reports is port 0.
float AxisValue(int axis) {
  if (!glfwJoystickPresent(GLFW_JOYSTICK_1)) return 0;
  int count = 0;
  const float* axes = glfwGetJoystickAxes(GLFW_JOYSTICK_1, &count);
  if (!axes || axis >= count) return 0;
  return std::clamp(axes[axis], -1.0f, 1.0f);
}

unsigned ButtonBits() {
  if (!glfwJoystickPresent(GLFW_JOYSTICK_1)) return 0;
  int count = 0;
  const unsigned char* buttons = glfwGetJoystickButtons(GLFW_JOYSTICK_1, &count);
  if (!buttons) return 0;
  unsigned bits = 0;
  for (int i = 0; i < std::min(count, 32); ++i) {
    if (buttons[i] == GLFW_PRESS) bits |= 1u << i;
  }
  return bits;
}

}  // namespace

namespace internal {

void InstallInputCallbacks(GLFWwindow* window) {
  glfwSetKeyCallback(window, OnKey);
  glfwSetCursorPosCallback(window, OnCursor);
  glfwSetMouseButtonCallback(window, OnMouseButton);
  glfwSetScrollCallback(window, OnScroll);
  glfwSetWindowCloseCallback(window, OnClose);
}

}  // namespace internal

// The browser delivers events while the program is suspended in Flip; GLFW only needs a poll
// for the gamepads.
void PollEvents() {
  if (internal::CurrentGlfwWindow()) glfwPollEvents();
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
  if (GLFWwindow* window = internal::CurrentGlfwWindow()) {
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
  }
}

void ShowMouse() {
  if (GLFWwindow* window = internal::CurrentGlfwWindow()) {
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
  }
}

// A page cannot move the pointer: the position the program reads jumps, the pointer stays.
void MoveMouse(int x, int y) {
  MouseTable& mouse = ActiveMouse();
  mouse.x = x;
  mouse.y = y;
}

// Pointer lock: the browser grants it only after a click on the page.
void SetMouseRelative(bool on) {
  if (GLFWwindow* window = internal::CurrentGlfwWindow()) {
    glfwSetInputMode(window, GLFW_CURSOR, on ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL);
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
