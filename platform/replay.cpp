#include "platform/replay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/input.h"

namespace platform {
namespace {

struct NamedKey {
  const char* name;
  int vk;
};
// Read in both directions: ParseKey goes from name to code and KeyToken from code to name, so a
// recorded name reads back as the same key.
const NamedKey kKeyNames[] = {{"up", kKeyUp},       {"down", kKeyDown},     {"left", kKeyLeft},
                              {"right", kKeyRight}, {"space", kKeySpace},   {"escape", kKeyEscape},
                              {"z", kKeyZ},         {"x", kKeyX},           {"c", kKeyC},
                              {"v", kKeyV},         {"return", kKeyReturn}};

// Every key a recording holds: the usual game keys, letters, digits and arrows.
std::vector<int> RecordableKeys() {
  std::vector<int> keys{kKeyBackspace, kKeyTab,  kKeyReturn, kKeyEscape, kKeySpace,
                        kKeyLeft,      kKeyUp,   kKeyRight,  kKeyDown,   kKeyShift,
                        kKeyControl,   kKeyAlt};
  for (int k = kKey0; k <= kKey9; ++k) keys.push_back(k);
  for (int k = kKeyA; k <= kKeyZ; ++k) keys.push_back(k);
  // The list above is not in code order, and CurrentRealInput passes this order on to
  // InputState::keys, which must ascend.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Names are tried first, then a decimal code from 1 to 255; vk is left alone on failure.
bool ParseKey(const std::string& token, int& vk) {
  for (const NamedKey& key : kKeyNames) {
    if (token == key.name) {
      vk = key.vk;
      return true;
    }
  }
  long long code = 0;
  if (!ParseWholeNumber(token, 1, 255, code)) return false;
  vk = static_cast<int>(code);
  return true;
}

// A joystick axis: a finite decimal number in -1..1, the whole token.
bool ParseAxis(const std::string& token, float& axis) {
  char* end = nullptr;
  const float value = std::strtof(token.c_str(), &end);
  // The range test is negated as a whole so that NaN, which strtof accepts as text, fails it too.
  if (token.empty() || *end != '\0' || !(value >= -1 && value <= 1)) return false;
  axis = value;
  return true;
}

// The next count whole numbers of words, each in low..high.
bool ReadNumbers(std::istringstream& words, long long low, long long high, long long* out,
                 int count) {
  std::string word;
  for (int i = 0; i < count; ++i) {
    // A failure can leave the first entries of out already written, so callers use them only after
    // true.
    if (!(words >> word) || !ParseWholeNumber(word, low, high, out[i])) return false;
  }
  return true;
}

// Pointer coordinates and movement: generous, but far from overflowing an int when summed.
constexpr long long kMaxPixels = 1 << 20;

}  // namespace

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& out) {
  // strtoll would turn an empty text into 0 and leave end at the terminator, which looks like
  // success.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on an error, so an ERANGE left by an earlier call would be mistaken
  // for its own.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // ERANGE: the text names a number beyond long long, which strtoll clamps.
  if (*end != '\0' || errno == ERANGE || value < low || value > high) return false;
  out = value;
  return true;
}

bool InputState::operator==(const InputState& o) const {
  return keys == o.keys && joy_x == o.joy_x && joy_y == o.joy_y &&
         joy_buttons == o.joy_buttons && mouse_x == o.mouse_x && mouse_y == o.mouse_y &&
         mouse_buttons == o.mouse_buttons && move_x == o.move_x && move_y == o.move_y &&
         wheel == o.wheel;
}

// A key without a name becomes its decimal code, which ParseKey reads back.
std::string KeyToken(int vk) {
  for (const NamedKey& key : kKeyNames) {
    if (key.vk == vk) return key.name;
  }
  return std::to_string(vk);
}

bool Replay::Load(const std::string& path, std::string& error) {
  // A folder, a device or a pipe must not pass for an empty replay, nor be read without end.
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileBytes(path, kMaxReplayFileBytes, &why);
  if (!bytes) {
    error = "cannot read replay " + path + ": not a readable file (" + why + ")";
    return false;
  }
  return Parse(std::string(bytes->begin(), bytes->end()), error);
}

// Frames may come in any order, and a second line for a frame replaces the first. After a failure
// the lines before the bad one remain in changes_.
bool Replay::Parse(const std::string& text, std::string& error) {
  changes_.clear();
  std::istringstream lines(text);
  std::string line;
  int line_no = 0;
  // The carry follows the order of the text: after "10 mouse 40 30 1", the line "20 space" has the
  // pointer at 40, 30 with no button held.
  int pointer_x = 0, pointer_y = 0;  // carried from line to line
  while (std::getline(lines, line)) {
    ++line_no;
    // Without a '#' find returns npos and the whole line stays. Blank and comment lines are
    // skipped below but still counted, so messages give the line number of the text.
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
    // Apart from the pointer position nothing carries over: keys, stick, buttons, movement and
    // wheel start from idle on each line.
    InputState state;
    state.mouse_x = pointer_x;
    state.mouse_y = pointer_y;
    while (words >> word) {
      long long n[3];
      if (word == "joy") {
        std::string x, y;
        // The axes are taken as text first, so "joy 2 0 0" is reported as out of range and "joy 0
        // 0" as incomplete.
        if (!(words >> x >> y) || !ReadNumbers(words, 0, 0xFFFFFFFFLL, n, 1)) {
          return fail("joy takes x, y and a button mask");
        }
        if (!ParseAxis(x, state.joy_x) || !ParseAxis(y, state.joy_y)) {
          return fail("joystick axes lie in -1..1");
        }
        state.joy_buttons = static_cast<unsigned>(n[0]);
      } else if (word == "mouse") {
        if (!ReadNumbers(words, -kMaxPixels, kMaxPixels, n, 2) || !ReadNumbers(words, 0, 7, n + 2, 1)) {
          return fail("mouse takes x and y in pixels and a button mask from 0 to 7");
        }
        state.mouse_x = pointer_x = static_cast<int>(n[0]);
        state.mouse_y = pointer_y = static_cast<int>(n[1]);
        state.mouse_buttons = static_cast<unsigned>(n[2]);
      } else if (word == "move") {
        if (!ReadNumbers(words, -kMaxPixels, kMaxPixels, n, 2)) {
          return fail("move takes the movement in x and y in pixels");
        }
        state.move_x = static_cast<int>(n[0]);
        state.move_y = static_cast<int>(n[1]);
      } else if (word == "wheel") {
        if (!ReadNumbers(words, -kMaxPixels, kMaxPixels, n, 1)) {
          return fail("wheel takes a number of notches");
        }
        state.wheel = static_cast<int>(n[0]);
      } else {
        // Any other word is a key, including a number left over after a keyword's values: "wheel 1
        // 32" also holds key 32.
        int vk = 0;
        if (!ParseKey(word, vk)) return fail("unknown key '" + word + "'");
        state.keys.push_back(vk);
      }
    }
    // unique drops only neighbouring duplicates, so the sort comes first; "5 up up" then holds one
    // key.
    std::sort(state.keys.begin(), state.keys.end());
    state.keys.erase(std::unique(state.keys.begin(), state.keys.end()), state.keys.end());
    changes_[static_cast<int>(frame)] = state;
  }
  return true;
}

const InputState& Replay::StateAt(int frame) const {
  auto it = changes_.upper_bound(frame);
  if (it == changes_.begin()) return idle_;
  return std::prev(it)->second;
}

int Replay::LastFrame() const { return changes_.empty() ? 0 : changes_.rbegin()->first; }

// A key in both states gets no call, so holding it is not a second press: from {32, 38} to {38,
// 40}, 32 is released and 40 pressed. Stick, pointer and movement are passed on at every call,
// changed or not.
void ApplyInputState(const InputState& previous, const InputState& next) {
  for (int vk : previous.keys) {
    if (!std::binary_search(next.keys.begin(), next.keys.end(), vk)) InjectKey(vk, false);
  }
  for (int vk : next.keys) {
    if (!std::binary_search(previous.keys.begin(), previous.keys.end(), vk)) InjectKey(vk, true);
  }
  InjectJoystick(next.joy_x, next.joy_y, next.joy_buttons);
  InjectMouse(next.mouse_x, next.mouse_y, next.mouse_buttons);
  InjectMouseMotion(next.move_x, next.move_y, next.wheel);
}

bool Recorder::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  // The leading '#' makes this line a comment to Parse.
  std::fputs("# input recording: <frame> [keys...] [joy x y buttons] [mouse x y buttons] "
             "[move dx dy] [wheel notches]\n",
             file_);
  return true;
}

// The first call writes a line even for an idle state. Parts left out are those Parse fills in by
// itself, so a bare frame number means that everything was released.
void Recorder::Frame(int frame, const InputState& state) {
  if (!file_ || (!first_ && state == last_)) return;
  // A line leaves out the pointer when it has not moved and no button is held.
  const bool pointer = first_ ? (state.mouse_x != 0 || state.mouse_y != 0)
                              : (state.mouse_x != last_.mouse_x || state.mouse_y != last_.mouse_y);
  // Only now may last_ change, since the pointer test above compares against the previous state.
  first_ = false;
  last_ = state;
  std::fprintf(file_, "%d", frame);
  for (int vk : state.keys) std::fprintf(file_, " %s", KeyToken(vk).c_str());
  if (state.joy_x != 0 || state.joy_y != 0 || state.joy_buttons != 0) {
    std::fprintf(file_, " joy %g %g %u", state.joy_x, state.joy_y, state.joy_buttons);
  }
  if (pointer || state.mouse_buttons != 0) {
    std::fprintf(file_, " mouse %d %d %u", state.mouse_x, state.mouse_y, state.mouse_buttons);
  }
  if (state.move_x != 0 || state.move_y != 0) {
    std::fprintf(file_, " move %d %d", state.move_x, state.move_y);
  }
  if (state.wheel != 0) std::fprintf(file_, " wheel %d", state.wheel);
  std::fputc('\n', file_);
}

Recorder::~Recorder() {
  // Closing also writes out the lines still buffered; file_ is null when Open failed or was not
  // called.
  if (file_) std::fclose(file_);
}

InputState CurrentRealInput() {
  InputState state;
  for (int vk : RecordableKeys()) {
    if (RealKeyDown(vk)) state.keys.push_back(vk);
  }
  RealJoystick(state.joy_x, state.joy_y, state.joy_buttons);
  RealMouse(state.mouse_x, state.mouse_y, state.mouse_buttons, state.move_x, state.move_y,
            state.wheel);
  return state;
}

}  // namespace platform
