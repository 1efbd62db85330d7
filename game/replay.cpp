/*
 * Converts between replay text and input states, and passes state changes on to the platform.
 * Parse stores complete states under their starting frames, StateAt finds the one in force, and
 * ApplyInputState turns the difference between two states into key events. In the other direction
 * CurrentRealInput samples the devices and Recorder writes a line when the state differs from the
 * last one written. Key lists must stay sorted, because both the equality test and the binary
 * searches depend on it.
 */
#include "game/replay.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/options.h"
#include "platform/files.h"
#include "platform/input.h"

namespace {

struct NamedKey {
  const char* name;
  int vk;
};
const NamedKey kKeyNames[] = {{"up", 0x26},    {"down", 0x28}, {"left", 0x25},   {"right", 0x27},
                              {"space", 32},   {"escape", 27}, {"z", 0x5A},      {"x", 0x58},
                              {"c", 0x43},     {"v", 0x56},    {"return", 13}};

// Every key a replay may hold: the game's keys and the usual letters, digits and arrows.
std::vector<int> RecordableKeys() {
  std::vector<int> keys{8, 9, 13, 27, 32, 0x25, 0x26, 0x27, 0x28};
  for (int k = '0'; k <= '9'; ++k) keys.push_back(k);
  for (int k = 'A'; k <= 'Z'; ++k) keys.push_back(k);
  return keys;
}

bool ParseKey(const std::string& token, int& vk) {
  for (const NamedKey& key : kKeyNames) {
    if (token == key.name) {
      vk = key.vk;
      return true;
    }
  }
  long long code = 0;
  // A bare number is a key code, not the character on the key: 5 means code 5, while the digit key
  // 5 is 53.
  if (!ParseWholeNumber(token, 1, 255, code)) return false;
  vk = static_cast<int>(code);
  return true;
}

// A joystick axis: a finite decimal number in -1..1, the whole token.
bool ParseAxis(const std::string& token, float& axis) {
  char* end = nullptr;
  const float value = std::strtof(token.c_str(), &end);
  // The range test is negated so that NaN, which strtof accepts and which fails both comparisons,
  // is refused too.
  if (token.empty() || *end != '\0' || !(value >= -1 && value <= 1)) return false;
  axis = value;
  return true;
}

}  // namespace

std::string KeyToken(int vk) {
  for (const NamedKey& key : kKeyNames) {
    if (key.vk == vk) return key.name;
  }
  return std::to_string(vk);
}

bool Replay::Load(const std::string& path, std::string& error) {
  // A folder opens as a stream on some systems and reads as empty: it must not pass for an
  // empty replay.
  std::ifstream in;
  if (platform::FileType(path) == platform::kRegularFile) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot read replay " + path + ": not a readable file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read replay " + path;
    return false;
  }
  return Parse(text.str(), error);
}

bool Replay::Parse(const std::string& text, std::string& error) {
  changes_.clear();
  std::istringstream lines(text);
  std::string line;
  int line_no = 0;
  while (std::getline(lines, line)) {
    ++line_no;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    const auto fail = [&](const std::string& why) {
      error = "replay line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    long long frame = 0;
    if (!ParseWholeNumber(word, 1, INT_MAX, frame)) {
      return fail("expected a frame number from 1 to " + std::to_string(INT_MAX));
    }
    // Each line starts from an idle state, so a key held on the previous line is released unless
    // it is listed again.
    InputState state;
    while (words >> word) {
      if (word == "joy") {
        std::string x, y, buttons;
        long long mask = 0;
        if (!(words >> x >> y >> buttons) || !ParseWholeNumber(buttons, 0, 0xFFFFFFFFLL, mask)) {
          return fail("joy takes x, y and a button mask");
        }
        if (!ParseAxis(x, state.joy_x) || !ParseAxis(y, state.joy_y)) {
          return fail("joystick axes lie in -1..1");
        }
        state.joy_buttons = static_cast<unsigned>(mask);
        continue;
      }
      int vk = 0;
      if (!ParseKey(word, vk)) return fail("unknown key '" + word + "'");
      state.keys.push_back(vk);
    }
    // Sorted and without repeats, "up left up" becomes 0x25, 0x26, the form that ApplyInputState
    // searches.
    std::sort(state.keys.begin(), state.keys.end());
    state.keys.erase(std::unique(state.keys.begin(), state.keys.end()), state.keys.end());
    // The map orders the frames, so lines may come in any order; a second line for the same frame
    // replaces the first.
    changes_[static_cast<int>(frame)] = state;
  }
  return true;
}

const InputState& Replay::StateAt(int frame) const {
  // upper_bound gives the first change after frame, so the one before it is in force. With changes
  // at 10 and 20, frame 15 yields the state of 10, and frame 9 yields the idle state.
  auto it = changes_.upper_bound(frame);
  if (it == changes_.begin()) return idle_;
  return std::prev(it)->second;
}

int Replay::LastFrame() const { return changes_.empty() ? 0 : changes_.rbegin()->first; }

void ApplyInputState(const InputState& previous, const InputState& next) {
  // Releases go out before presses, and a key held in both states gets no call, so holding it
  // injects no new press.
  for (int vk : previous.keys) {
    if (!std::binary_search(next.keys.begin(), next.keys.end(), vk)) platform::InjectKey(vk, false);
  }
  for (int vk : next.keys) {
    if (!std::binary_search(previous.keys.begin(), previous.keys.end(), vk)) platform::InjectKey(vk, true);
  }
  platform::InjectJoystick(next.joy_x, next.joy_y, next.joy_buttons);
}

bool Recorder::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  std::fputs("# Stay Aboard! input recording: <frame> [keys...] [joy x y buttons]\n", file_);
  return true;
}

void Recorder::Frame(int frame, const InputState& state) {
  // first_ forces the opening state out even when it is idle and therefore equal to the default
  // last_.
  if (!file_ || (!first_ && state == last_)) return;
  first_ = false;
  last_ = state;
  std::fprintf(file_, "%d", frame);
  for (int vk : state.keys) std::fprintf(file_, " %s", KeyToken(vk).c_str());
  // An idle joystick is left out, since Parse reads a line without joy as centred with no buttons.
  if (state.joy_x != 0 || state.joy_y != 0 || state.joy_buttons != 0) {
    std::fprintf(file_, " joy %g %g %u", state.joy_x, state.joy_y, state.joy_buttons);
  }
  std::fputc('\n', file_);
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

InputState CurrentRealInput() {
  InputState state;
  for (int vk : RecordableKeys()) {
    // Only keys in the recordable list are sampled; others, such as the function keys, never reach
    // a recording.
    if (platform::RealKeyDown(vk)) state.keys.push_back(vk);
  }
  std::sort(state.keys.begin(), state.keys.end());
  platform::RealJoystick(state.joy_x, state.joy_y, state.joy_buttons);
  return state;
}
