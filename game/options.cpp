/*
 * Turns the command line into a GameOptions record and supplies the strict number reader that
 * replay parsing shares. ParseGameOptions makes one pass from left to right and writes straight
 * into the caller's record, so after a failure the settings of earlier arguments remain. A
 * repeated option replaces its earlier value, except that screenshot frames accumulate.
 */
#include "game/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // reject a good number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // ERANGE: the text names a number beyond long long, which strtoll clamps.
  if (*end != '\0' || errno == ERANGE || value < low || value > high) return false;
  out = value;
  return true;
}

const char* GameUsage() {
  return "usage: stay_aboard [--frames N] [--unpaced] [--seed S] [--replay FILE] [--record FILE]\n"
         "                   [--screenshot-at F1,F2,...] [--screenshot-dir DIR]\n";
}

bool ParseGameOptions(int argc, const char* const* argv, GameOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advancing i here makes the loop skip the value, which is taken as it stands even when it
    // begins with a dash.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    long long number = 0;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--unpaced") {
      options.unpaced = true;
    } else if (arg == "--frames") {
      if (!value(text)) return false;
      if (!ParseWholeNumber(text, 1, INT_MAX, number)) {
        error = "--frames takes a whole number from 1 to " + std::to_string(INT_MAX);
        return false;
      }
      options.frames = static_cast<int>(number);
    } else if (arg == "--seed") {
      if (!value(text)) return false;
      if (!ParseWholeNumber(text, 0, 0xFFFFFFFFLL, number)) {
        error = "--seed takes a whole number from 0 to 4294967295";
        return false;
      }
      options.seeded = true;
      options.seed = static_cast<std::uint32_t>(number);
    } else if (arg == "--replay") {
      if (!value(options.replay)) return false;
    } else if (arg == "--record") {
      if (!value(options.record)) return false;
    } else if (arg == "--screenshot-dir") {
      if (!value(options.screenshot_dir)) return false;
    } else if (arg == "--screenshot-at") {
      if (!value(text)) return false;
      std::stringstream list(text);
      std::string item;
      // An empty item between commas fails the number check, so 10,,20 is refused, while a
      // trailing comma yields no further item.
      while (std::getline(list, item, ',')) {
        if (!ParseWholeNumber(item, 1, INT_MAX, number)) {
          error = "--screenshot-at takes frame numbers from 1 to " + std::to_string(INT_MAX) +
                  " separated by commas";
          return false;
        }
        options.screenshot_at.push_back(static_cast<int>(number));
      }
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}
