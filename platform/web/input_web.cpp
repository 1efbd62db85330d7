// Keyboard, mouse and joystick input on the web: GLFW's callbacks on the page's canvas feed the
// tables the shared input commands read (input_shared.cpp), the joystick is the browser's first
// gamepad (through GLFW), and the pointer commands. A hit is a key or button going from up to
// down; auto-repeat events are ignored, so holding a key counts once.
#include "platform/input.h"

#define GLFW_INCLUDE_NONE  // the window makes the context; the render device draws
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/input_tables.h"
#include "platform/log.h"
#include "platform/sdl_window.h"
#include "platform/web/web_internal.h"

// Pointer lock on the page's canvas (SetMouseRelative below). The browser module of the toolchain
// follows the lock's changes, so movement is read as relative while it holds.
EM_JS(int, stay_aboard_pointer_lock, (int on), {
  var canvas = Module['canvas'];
  if (!canvas || !canvas.requestPointerLock) return 0;
  var state = Module['stayAboardPointerLock'];
  var lock = function() {
    if (document.pointerLockElement === canvas) return;
    try {
      var asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(function() {});  // refused: the next click asks again
    } catch (e) {
    }
  };
  if (!state) {
    state = Module['stayAboardPointerLock'] = {wanted: false};
    canvas.addEventListener('click', function() { if (state.wanted) lock(); }, true);
  }
  state.wanted = !!on;
  if (!on) {
    if (document.pointerLockElement === canvas) document.exitPointerLock();
    return 1;
  }
  var active = !navigator.userActivation || navigator.userActivation.isActive;
  if (active) lock();
  return active ? 1 : 0;
});

namespace platform {
namespace {

using internal::ActiveMouse;
using internal::Input;
using internal::InputState;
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

// Where the pointer was last seen (movement counts from the first position).
struct Pointer {
  bool seen = false;
  double x = 0, y = 0;
};

Pointer& LastPointer() {
  static Pointer pointer;
  return pointer;
}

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
  if (vk > 0) Input().real.SetWithGeneric(vk, action == GLFW_PRESS);
}

void OnCursor(GLFWwindow*, double x, double y) {
  InputState& s = Input();
  Pointer& last = LastPointer();
  if (last.seen) {
    const int dx = static_cast<int>(x) - static_cast<int>(last.x);
    const int dy = static_cast<int>(y) - static_cast<int>(last.y);
    s.RealMove(dx, dy, 0);
  }
  last = {true, x, y};
  s.real_mouse.x = static_cast<int>(x);
  s.real_mouse.y = static_cast<int>(y);
}

void OnMouseButton(GLFWwindow*, int button, int action, int) {
  InputState& s = Input();
  if (const int b = MouseButtonForGlfw(button)) {
    const unsigned bit = 1u << (b - 1);
    const bool down = action == GLFW_PRESS;
    s.real_mouse.SetButtons(down ? s.real_mouse.buttons | bit : s.real_mouse.buttons & ~bit);
  }
}

void OnScroll(GLFWwindow*, double, double y) {
  // One notch per event, away from the user positive, whatever unit the browser scrolls in.
  const int notches = y > 0 ? 1 : (y < 0 ? -1 : 0);
  Input().RealMove(0, 0, notches);
}

void OnClose(GLFWwindow*) { internal::NoteCloseRequest(); }

}  // namespace

namespace internal {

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

// Pointer lock. A browser grants it only in answer to the user (a click, a key), and refuses a
// request made at any other time with an error on the console: a program's own first
// SetMouseRelative(true), or one a replay brings about. So it is asked for at once only while
// the page has the user's activation, and otherwise at the next click on the canvas; a refusal
// is taken quietly. Returns whether it was asked for now.
void SetMouseRelative(bool on) {
  if (!stay_aboard_pointer_lock(on ? 1 : 0) && on) {
    DebugLogOnce("SetMouseRelative: the browser locks the pointer at the next click on the page");
  }
}

}  // namespace platform
