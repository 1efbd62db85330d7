// libFuzzer target: the two text parsers of scripted runs. The first byte chooses which: even
// (the corpus uses 'r'), the rest is a replay for Replay::Parse; odd ('c'), it is a command line
// for ParseRunOptions. What a parser accepts must hold to what it promises; a refusal must say why.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "platform/run_script.h"
#include "tests/fuzz/harness.h"

namespace {

using platform::InputState;
using platform::Replay;

// Held keys are distinct key codes, ascending; the stick's axes lie in -1..1.
void CheckState(const InputState& state) {
  for (std::size_t i = 0; i < state.keys.size(); ++i) {
    FUZZ_CHECK(state.keys[i] >= 1 && state.keys[i] <= 255);
    FUZZ_CHECK(i == 0 || state.keys[i - 1] < state.keys[i]);
  }
  FUZZ_CHECK(state.joy_x >= -1 && state.joy_x <= 1);
  FUZZ_CHECK(state.joy_y >= -1 && state.joy_y <= 1);
  FUZZ_CHECK(state.mouse_buttons <= 7);
}

void FuzzReplay(const std::string& text) {
  Replay replay;
  std::string error;
  if (!replay.Parse(text, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  // The frame numbers as written (each line's first word, comments cut off) must be frames the
  // game can reach, and the replay must answer for each.
  std::vector<long long> frames;
  std::istringstream lines(text);
  std::string line, word;
  while (std::getline(lines, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    if (words >> word) frames.push_back(std::strtoll(word.c_str(), nullptr, 10));
  }
  const InputState idle;
  FUZZ_CHECK(replay.StateAt(INT_MIN) == idle);
  if (frames.empty()) {
    FUZZ_CHECK(replay.LastFrame() == 0 && replay.StateAt(INT_MAX) == idle);
    return;
  }
  for (long long frame : frames) {
    FUZZ_CHECK(frame >= 1 && frame <= INT_MAX);
    CheckState(replay.StateAt(static_cast<int>(frame)));
  }
  const long long last = *std::max_element(frames.begin(), frames.end());
  FUZZ_CHECK(replay.LastFrame() == last);
  FUZZ_CHECK(replay.StateAt(INT_MAX) == replay.StateAt(replay.LastFrame()));
  const long long first = *std::min_element(frames.begin(), frames.end());
  FUZZ_CHECK(replay.StateAt(static_cast<int>(first - 1)) == idle);
}

// Whitespace ends an argument that has begun; a NUL ends one in any case, so "\0\0" holds an
// empty argument.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args{"stay_aboard"};
  std::string arg;
  for (char c : text) {
    if (c == '\0' || (std::isspace(static_cast<unsigned char>(c)) && !arg.empty())) {
      args.push_back(arg);
      arg.clear();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      arg += c;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}

void FuzzCommandLine(const std::string& text) {
  const std::vector<std::string> args = SplitArguments(text);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  platform::RunOptions options;
  std::string error;
  if (!platform::ParseRunOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(options.frames == -1 || options.frames >= 1);
  for (int frame : options.screenshot_at) FUZZ_CHECK(frame >= 1);
  FUZZ_CHECK(options.seeded || options.seed == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    FuzzReplay(text);
  } else {
    FuzzCommandLine(text);
  }
  return 0;
}
