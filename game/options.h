// Run options of the game. With no options the game behaves exactly as a player expects; the
// options exist for tests, demos and recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameOptions {
  int frames = -1;             // --frames N: stop after N frames
  bool unpaced = false;        // --unpaced: no 60 Hz wait
  bool seeded = false;         // --seed S
  std::uint32_t seed = 0;
  std::string replay;          // --replay FILE: scripted input
  std::string record;          // --record FILE: write the input as a replay
  std::vector<int> screenshot_at;  // --screenshot-at F1,F2,...
  std::string screenshot_dir = ".";  // --screenshot-dir DIR
  bool help = false;
};

// Reads a whole decimal number that must lie in low..high (the whole text, no sign of overflow);
// false otherwise. Used for every number of the command line and of replay files.
bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& out);

// Parses argv; on a bad option returns false with a message in error.
bool ParseGameOptions(int argc, const char* const* argv, GameOptions& options, std::string& error);
const char* GameUsage();
