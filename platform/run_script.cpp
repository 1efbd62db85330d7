#include "platform/run_script.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/device/device.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/window.h"

namespace platform {

bool ParseRunOptions(int argc, const char* const* argv, RunOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
    } else if (arg == "--report") {
      options.report = true;
    } else if (arg == "--overlay") {
      options.overlay = true;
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
    } else if (arg == "--backend") {
      if (!value(options.backend)) return false;
      gfx::Backend backend = gfx::Backend::kFixed;
      int version = 0;
      if (!gfx::ParseBackend(options.backend, &backend, &version)) {
        error = "--backend takes fixed, shader, shader:2.1 or shader:3.3";
        return false;
      }
      // Chosen now, so that the program's Graphics3D opens the window for it.
      gfx::SelectBackend(backend, version);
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

std::string RunUsage(const std::string& program) {
  const std::string pad(program.size(), ' ');
  return "usage: " + program + " [--frames N] [--unpaced] [--seed S] [--replay FILE] [--record FILE]\n" +
         "       " + pad + " [--screenshot-at F1,F2,...] [--screenshot-dir DIR] [--backend NAME]\n" +
         "       " + pad + " [--report] [--overlay]\n";
}

bool UseDataBesideProgram(const std::string& marker, RunOptions& options) {
  if (FileType(marker) == kRegularFile) return true;
  const std::string dir = ProgramDir();
  if (dir.empty() || FileType(dir + "/" + marker) != kRegularFile) return false;
  for (std::string* path : {&options.replay, &options.record, &options.screenshot_dir}) {
    std::error_code error;
    if (!path->empty()) *path = std::filesystem::absolute(*path, error).generic_u8string();
  }
  return ChangeDir(dir);
}

RunScript::RunScript() = default;
RunScript::~RunScript() = default;

bool RunScript::Start(const RunOptions& options, std::string& error) {
  // A replay or a frame limit plays without anyone at the window (a test under a virtual
  // screen, say): a fatal error's message box, which waits for a click, would hold it forever.
  if (!options.replay.empty() || options.frames > 0) SetFatalMessageBox(false);
  // Found out now, not at the first screenshot hundreds of frames later.
  if (!options.screenshot_at.empty() && FileType(options.screenshot_dir) != kDirectory) {
    error = "--screenshot-dir " + options.screenshot_dir +
            (FileExists(options.screenshot_dir) ? ": not a folder" : ": no such folder");
    return false;
  }
  options_ = options;
  frame_ = 0;
  SetPacing(!options.unpaced);
  SeedRnd(options.seeded ? options.seed : static_cast<std::uint32_t>(std::time(nullptr)));
  if (!options.replay.empty()) {
    if (!replay_.Load(options.replay, error)) return false;
    replaying_ = true;
    SetInjectedInput(true);
    SetFixedFrameTime(1000.0f / 60.0f);
  }
  if (!options.record.empty()) {
    recorder_ = std::make_unique<Recorder>();
    if (!recorder_->Open(options.record)) {
      error = "cannot write " + options.record;
      return false;
    }
  }
  return true;
}

void RunScript::BeginFrame() {
  // Counting first makes the first frame 1, as replay lines expect.
  ++frame_;
  if (replaying_) {
    const InputState& next = replay_.StateAt(frame_);
    ApplyInputState(injected_, next);
    // Kept for the next frame's comparison; it starts idle, so keys in the first state count as
    // presses.
    injected_ = next;
  }
  if (recorder_) recorder_->Frame(frame_, CurrentRealInput());
}

bool RunScript::EndFrame() {
  const auto& at = options_.screenshot_at;
  if (std::find(at.begin(), at.end(), frame_) != at.end()) {
    char name[64];
    // Frame 7 becomes "/frame_00007.png"; the zeros keep names in frame order up to 99999.
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame_);
    const std::string path = options_.screenshot_dir + name;
    if (SaveScreenshot(path)) DebugLog("screenshot: " + path);
  }
  // With frames at 3 the third call answers false; the default -1 never ends the run.
  return !(options_.frames > 0 && frame_ >= options_.frames);
}

}  // namespace platform
