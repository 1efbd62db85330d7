// What a program needs to run without a person at the keyboard, for tests, demos and bug
// reports: the run options below, and RunScript, which plays a replay or records the input one
// frame at a time, saves screenshots of the frames asked for and ends the run after --frames.
//   --frames N                stop after N frames
//   --unpaced                 do not wait for the 60 Hz frame timer
//   --seed S                  seed the random generator (0 .. 4294967295)
//   --replay FILE             play the input of FILE (platform/replay.h) instead of the devices
//   --record FILE             write the input of the devices to FILE as a replay
//   --screenshot-at F1,F2,... save the listed frames as PNG files
//   --screenshot-dir DIR      where screenshots go (default: the current folder)
//   --backend NAME            the render device's backend: fixed, shader, shader:2.1 or
//                             shader:3.3 (docs/device.md); chosen as the options are read, so
//                             the program's Graphics3D opens its window for it
//   --report                  print the hardware report (the engine's HardwareReport) once the
//                             window is open, and end
//   --overlay                 start with the debug overlay on (DebugOverlay; F3 switches it)
// A program with no options behaves as it always does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/replay.h"

namespace platform {

struct RunOptions {
  int frames = -1;  // -1: no limit
  bool unpaced = false;
  bool seeded = false;
  std::uint32_t seed = 0;
  std::string replay;
  std::string record;
  std::vector<int> screenshot_at;
  std::string screenshot_dir = ".";
  std::string backend;  // empty: the build's default
  bool report = false;
  bool overlay = false;
  bool help = false;  // --help or -h
};

// Parses argv; on a bad option returns false with a message in error.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions& options, std::string& error);
// The usage text for a program of that name.
std::string RunUsage(const std::string& program);
// For a program that reads its data files from the current folder: when `marker` (one of those
// files) is not there but is beside the program, as for a packed game started from a shortcut
// or from another folder, changes to the program's folder, the options' paths made absolute
// first so they keep naming the same files. False when neither folder holds it.
bool UseDataBesideProgram(const std::string& marker, RunOptions& options);

class RunScript {
 public:
  RunScript();
  ~RunScript();
  RunScript(const RunScript&) = delete;
  RunScript& operator=(const RunScript&) = delete;

  // Applies the options: frame pacing, the random seed (the time of day without --seed), the
  // replay (injected input, and a fixed 1/60 s frame time so the run repeats exactly) and the
  // recording. False with a message when the replay cannot be read or the recording written.
  // With a replay or a frame limit, fatal errors show no message box (SetFatalMessageBox).
  bool Start(const RunOptions& options, std::string& error);
  // Once a frame, after PollEvents and before the program reads its input: counts the frame
  // and feeds it the replay's input, or records the devices' input.
  void BeginFrame();
  // Once a frame, after drawing and before Flip: saves this frame's screenshot when it is
  // listed. False once the frame --frames asked for has run.
  bool EndFrame();
  int Frame() const { return frame_; }  // the current frame, from 1

 private:
  RunOptions options_;
  int frame_ = 0;
  bool replaying_ = false;
  Replay replay_;
  InputState injected_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace platform
