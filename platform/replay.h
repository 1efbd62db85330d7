// Replays and recordings of a program's input, one frame at a time: what tests, demos and bug
// reports play back instead of a person at the keyboard.
//
// Format: plain text, one line per change of input state; '#' starts a comment.
//   <frame> [key ...] [joy <x> <y> <buttons>] [mouse <x> <y> <buttons>] [move <dx> <dy>]
//           [wheel <notches>]
// From frame <frame> (the first frame of the run is 1) until the next line, exactly the listed
// keys are held. Keys are names (up down left right space escape return z x c v) or virtual-key
// codes in decimal. "joy" sets the stick (axes -1..1, y down) and its buttons as a bit mask
// (bit 0 = button 0); a line without it centres the stick and releases its buttons. "mouse"
// puts the pointer at window pixel (x, y) with the buttons of the mask held (bit 0 left, bit 1
// right, bit 2 middle); a line without it leaves the pointer where it was, buttons up. "move"
// and "wheel" give mouse movement and wheel notches that arrive in every frame of the line (a
// recording writes a new line when they change). A key or button that goes from up to down
// counts as one press. Files without mouse tokens read as they always did.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct InputState {
  std::vector<int> keys;  // held virtual-key codes, ascending
  float joy_x = 0, joy_y = 0;
  unsigned joy_buttons = 0;
  int mouse_x = 0, mouse_y = 0;
  unsigned mouse_buttons = 0;
  int move_x = 0, move_y = 0, wheel = 0;  // per frame

  bool operator==(const InputState& o) const;
  bool operator!=(const InputState& o) const { return !(*this == o); }
};

class Replay {
 public:
  // Reads a replay file; false with a message on a file that cannot be read or is malformed.
  bool Load(const std::string& path, std::string& error);
  // Parses replay text; false with a message naming the line on malformed input.
  bool Parse(const std::string& text, std::string& error);
  // The state in force at frame (1-based); the idle state before the first line.
  const InputState& StateAt(int frame) const;
  // The last frame with a line of its own (0 for an empty replay).
  int LastFrame() const;

 private:
  std::map<int, InputState> changes_;
  InputState idle_;
};

// Drives the injected input from one frame's state: keys, stick, pointer and buttons that
// differ from the previous frame's, and the state's mouse movement (every frame).
void ApplyInputState(const InputState& previous, const InputState& next);

// Writes a replay line each time the recorded state changes.
class Recorder {
 public:
  bool Open(const std::string& path);
  void Frame(int frame, const InputState& state);
  ~Recorder();

 private:
  std::FILE* file_ = nullptr;
  InputState last_;
  bool first_ = true;
};

// The physical input now, as a state (for recording): held keys among the usual ones, the stick,
// the pointer, and the mouse movement since the last call.
InputState CurrentRealInput();
// The replay name of a key code ("up", "space" ...) or its number.
std::string KeyToken(int vk);

// Reads a whole decimal number that must lie in low..high (the whole text, no overflow); false
// otherwise. Every number of replays and run options is read through it.
bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& out);

}  // namespace platform
