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

// Parses argv; on a bad option returns false with a message in error.
bool ParseGameOptions(int argc, const char* const* argv, GameOptions& options, std::string& error);
const char* GameUsage();
