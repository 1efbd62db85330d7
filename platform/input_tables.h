// Internal to the platform library: the key and mouse tables the input modules fill from their
// events (SDL on the desktop, GLFW on the web) and the input commands read (input_shared.cpp).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace platform {
namespace internal {

constexpr int kKeyCount = 256;

// Running totals of input (movement, wheel notches, presses) stop at the ends of int instead
// of wrapping, however long a program leaves them unread.
inline void AddSaturating(int& total, int delta) {
  const std::int64_t sum = std::int64_t{total} + delta;
  total = static_cast<int>(sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : sum));
}
// Generic modifier codes, down while either side is down.
constexpr int kShift = 16, kControl = 17, kAlt = 18;

struct KeyTable {
  std::array<bool, kKeyCount> down{};
  std::array<int, kKeyCount> hits{};

  void Set(int vk, bool is_down) {
    if (is_down && !down[vk]) AddSaturating(hits[vk], 1);
    down[vk] = is_down;
  }
  // Left/right modifier pairs (160..165) also drive the generic code.
  void SetWithGeneric(int vk, bool is_down) {
    Set(vk, is_down);
    if (vk >= 160 && vk <= 165) {
      const int left = vk & ~1;
      const int generic = vk <= 161 ? kShift : (vk <= 163 ? kControl : kAlt);
      Set(generic, down[left] || down[left + 1]);
    }
  }
  void ClearHits() { hits.fill(0); }
};

constexpr int kMouseButtons = 3;

struct MouseTable {
  int x = 0, y = 0;
  unsigned buttons = 0;  // bit b - 1 for button b
  std::array<int, kMouseButtons + 1> hits{};
  int speed_x = 0, speed_y = 0, speed_z = 0;  // consumed by Mouse*Speed

  void SetButtons(unsigned now) {
    for (int b = 1; b <= kMouseButtons; ++b) {
      const unsigned bit = 1u << (b - 1);
      if ((now & bit) && !(buttons & bit)) AddSaturating(hits[b], 1);
    }
    buttons = now;
  }
  void Move(int dx, int dy, int wheel) {
    AddSaturating(speed_x, dx);
    AddSaturating(speed_y, dy);
    AddSaturating(speed_z, wheel);
  }
  void Flush() {
    hits.fill(0);
    speed_x = speed_y = speed_z = 0;
  }
};

// The input state: real and injected tables, the real movement a recording has not read yet,
// and the injected joystick. One per program (input_shared.cpp).
struct InputState {
  KeyTable real;
  KeyTable injected;
  MouseTable real_mouse;
  MouseTable injected_mouse;
  int record_dx = 0, record_dy = 0, record_wheel = 0;  // real movement not yet read by RealMouse
  // Real movement: into the real table and the recording's totals.
  void RealMove(int dx, int dy, int wheel) {
    real_mouse.Move(dx, dy, wheel);
    AddSaturating(record_dx, dx);
    AddSaturating(record_dy, dy);
    AddSaturating(record_wheel, wheel);
  }
  bool injecting = false;
  float injected_x = 0, injected_y = 0;
  unsigned injected_buttons = 0;
  bool logged_bad_key = false;
};

InputState& Input();
KeyTable& ActiveKeys();     // the injected table while injecting, else the real one
MouseTable& ActiveMouse();  // the same for the mouse
// Whether vk is a key code; logs the first bad one, naming caller.
bool ValidKey(int vk, const char* caller);

// From the desktop or web input module: the first joystick's axis, -1..1 (0 without one), and
// its buttons (bit i for button i).
float AxisValue(int axis);
unsigned ButtonBits();

}  // namespace internal
}  // namespace platform
