// Replays and recordings of the game's input, one frame at a time.
//
// Format: plain text, one line per change of input state; '#' starts a comment.
//   <frame> [key ...] [joy <x> <y> <buttons>]
// From frame <frame> (the first frame of the run is 1) until the next line, exactly the listed
// keys are held and the joystick reads x, y (-1..1, y down) with the button bit mask (bit 0 =
// button 0); a line without "joy" centres the stick and releases its buttons. Keys are names
// (up down left right space escape z x c v) or virtual-key codes in decimal. A key that goes
// from up to down counts as one press.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct InputState {
  std::vector<int> keys;  // held virtual-key codes, ascending
  float joy_x = 0, joy_y = 0;
  unsigned joy_buttons = 0;
  bool operator==(const InputState& o) const {
    return keys == o.keys && joy_x == o.joy_x && joy_y == o.joy_y && joy_buttons == o.joy_buttons;
  }
  bool operator!=(const InputState& o) const { return !(*this == o); }
};

class Replay {
 public:
  // Parses a replay; false with a message naming the line on malformed input.
  bool Load(const std::string& path, std::string& error);
  bool Parse(const std::string& text, std::string& error);
  // The state in force at frame (1-based).
  const InputState& StateAt(int frame) const;
  // The last frame with a line of its own.
  int LastFrame() const;

 private:
  std::map<int, InputState> changes_;
  InputState idle_;
};

// Drives the platform's injected input from a replay, frame by frame.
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

// The physical input now, as a state (for --record).
InputState CurrentRealInput();
std::string KeyToken(int vk);
