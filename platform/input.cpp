// Keyboard and joystick state from SDL events, with scripted injection for replays and tests.
//
// Two key tables are kept: the real one, fed by SDL events, and the injected one. While
// injection is on the queries read the injected table and joystick; the real state keeps
// being tracked so a recording can read it. A hit is a key going from up to down; SDL's
// auto-repeat events are ignored, so holding a key counts once.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/input_keymap.h"
#include "platform/log.h"
#include "platform/sdl_window.h"

namespace platform {
namespace {

constexpr int kKeyCount = 256;
// Generic modifier codes, down while either side is down.
constexpr int kShift = 16, kControl = 17, kAlt = 18;

struct KeyTable {
  std::array<bool, kKeyCount> down{};
  std::array<int, kKeyCount> hits{};

  void Set(int vk, bool is_down) {
    if (is_down && !down[vk]) ++hits[vk];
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

struct InputState {
  KeyTable real;
  KeyTable injected;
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
      break;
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

void SetInjectedInput(bool on) {
  InputState& s = State();
  if (on && !s.injecting) s.injected.ClearHits();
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

bool RealKeyDown(int vk) { return ValidKey(vk, "RealKeyDown") && State().real.down[vk]; }

void RealJoystick(float& x, float& y, unsigned& buttons) {
  x = AxisValue(0);
  y = AxisValue(1);
  buttons = ButtonBits();
}

}  // namespace platform
