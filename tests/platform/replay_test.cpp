// The run options every scripted program takes, and the replay format of its input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "platform/device/device.h"
#include "platform/log.h"
#include "platform/run_script.h"
#include "tests/support/scratch.h"

namespace {

using namespace platform;

TEST(RunOptions, ParsesEveryOption) {
  const char* argv[] = {"program", "--frames", "120", "--unpaced", "--seed", "42",
                        "--replay", "a.replay", "--record", "b.replay",
                        "--screenshot-at", "1,30,90", "--screenshot-dir", "/tmp/shots",
                        "--report", "--overlay"};
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions(16, argv, o, error)) << error;
  EXPECT_TRUE(o.report);
  EXPECT_TRUE(o.overlay);
  EXPECT_EQ(o.frames, 120);
  EXPECT_TRUE(o.unpaced);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.replay, "a.replay");
  EXPECT_EQ(o.record, "b.replay");
  EXPECT_EQ(o.screenshot_at, (std::vector<int>{1, 30, 90}));
  EXPECT_EQ(o.screenshot_dir, "/tmp/shots");
}

TEST(RunOptions, NoOptionsMeansPlainPlay) {
  const char* argv[] = {"program"};
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions(1, argv, o, error));
  EXPECT_EQ(o.frames, -1);
  EXPECT_FALSE(o.unpaced);
  EXPECT_FALSE(o.seeded);
  EXPECT_TRUE(o.replay.empty());
  EXPECT_TRUE(o.screenshot_at.empty());
  EXPECT_FALSE(o.report);
  EXPECT_FALSE(o.overlay);
}

TEST(RunOptions, RejectsBadValues) {
  const std::vector<std::vector<const char*>> bad = {
      {"x", "--frames"},         {"x", "--frames", "0"},        {"x", "--frames", "ten"},
      {"x", "--seed", "-1"},     {"x", "--screenshot-at", "3,a"}, {"x", "--bogus"},
      // Numbers that would wrap: past int, past long long.
      {"x", "--frames", "2147483648"},       {"x", "--screenshot-at", "4294967297"},
      {"x", "--frames", "99999999999999999999"}, {"x", "--seed", "4294967296"},
      {"x", "--backend"},        {"x", "--backend", "directx"},
  };
  for (const auto& args : bad) {
    RunOptions o;
    std::string error;
    EXPECT_FALSE(ParseRunOptions(static_cast<int>(args.size()), args.data(), o, error)) << args[1];
    EXPECT_FALSE(error.empty());
  }
}

TEST(RunOptions, BackendIsChosenAsTheOptionsAreRead) {
  const char* argv[] = {"x", "--backend", "shader:2.1"};
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions(3, argv, o, error)) << error;
  EXPECT_EQ(o.backend, "shader:2.1");
  EXPECT_EQ(gfx::SelectedBackend(), gfx::Backend::kShader);
  EXPECT_EQ(gfx::SelectedContextVersion(), 21);
  const char* back[] = {"x", "--backend", "fixed"};
  ASSERT_TRUE(ParseRunOptions(3, back, o, error)) << error;
  EXPECT_EQ(gfx::SelectedBackend(), gfx::Backend::kFixed);
}

TEST(RunOptions, TheLargestFrameNumbersAreKept) {
  // This is the largest int, one below the 2147483648 refused above, so the pair fixes the limit
  // exactly.
  const char* argv[] = {"x", "--frames", "2147483647", "--screenshot-at", "2147483647"};
  RunOptions o;
  std::string error;
  ASSERT_TRUE(ParseRunOptions(5, argv, o, error)) << error;
  EXPECT_EQ(o.frames, 2147483647);
  EXPECT_EQ(o.screenshot_at, std::vector<int>{2147483647});
}

// A screenshot folder that is missing (or a file) stops the run at its start, saying so, rather
// than failing silently at the first screenshot.
TEST(RunScript, AScreenshotFolderThatIsNotThereIsReportedAtTheStart) {
  const std::string temp = test_scratch::Folder(test_scratch::TestStem()) + "/";
  const std::string file = temp + "run_script_not_a_folder";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    std::string dir;
    std::vector<int> at;
    bool starts;
    std::string error;
  } cases[] = {
      {temp + "no_such_folder_7", {10}, false,
       "--screenshot-dir " + temp + "no_such_folder_7: no such folder"},
      {file, {10}, false, "--screenshot-dir " + file + ": not a folder"},
      {temp, {10}, true, ""},
      {temp + "no_such_folder_7", {}, true, ""},  // no screenshots asked for: no folder needed
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.screenshot_dir = c.dir;
    o.screenshot_at = c.at;
    RunScript script;
    std::string error;
    EXPECT_EQ(script.Start(o, error), c.starts) << c.dir;
    EXPECT_EQ(error, c.error);
  }
  std::remove(file.c_str());
}

// A run that nobody may be watching (a replay, a frame limit) must not wait for a click on a
// fatal error's message box; a plain run keeps the box.
TEST(RunScript, UnattendedRunsShowNoMessageBox) {
  // Whether the box is on after a run script started with these options.
  auto box_after = [](const RunOptions& options) {
    platform::SetFatalMessageBox(true);
    RunScript script;
    std::string error;
    EXPECT_TRUE(script.Start(options, error)) << error;
    return platform::FatalMessageBox();
  };
  EXPECT_TRUE(box_after(RunOptions{}));
  RunOptions limited;
  limited.frames = 10;
  limited.unpaced = true;
  EXPECT_FALSE(box_after(limited));
  const std::string replay = test_scratch::Path("unattended.replay");
  std::FILE* f = std::fopen(replay.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1 space\n", f);
  std::fclose(f);
  RunOptions replaying;
  replaying.replay = replay;
  EXPECT_FALSE(box_after(replaying));
  platform::SetFatalMessageBox(true);
}

TEST(Replay, StateHoldsUntilTheNextLine) {
  Replay r;
  std::string error;
  ASSERT_TRUE(r.Parse("# demo\n10 space\n12\n20 up right  # diagonal\n30 joy 0.5 -1 1\n", error)) << error;
  EXPECT_TRUE(r.StateAt(1).keys.empty());
  EXPECT_TRUE(r.StateAt(9).keys.empty());
  EXPECT_EQ(r.StateAt(10).keys, std::vector<int>{32});
  EXPECT_EQ(r.StateAt(11).keys, std::vector<int>{32});
  EXPECT_TRUE(r.StateAt(12).keys.empty());
  EXPECT_EQ(r.StateAt(25).keys, (std::vector<int>{0x26, 0x27}));
  const InputState& stick = r.StateAt(1000);
  EXPECT_TRUE(stick.keys.empty());
  EXPECT_FLOAT_EQ(stick.joy_x, 0.5f);
  EXPECT_FLOAT_EQ(stick.joy_y, -1.0f);
  EXPECT_EQ(stick.joy_buttons, 1u);
  // This is the number on the last line, although its state goes on holding for later frames such
  // as 1000.
  EXPECT_EQ(r.LastFrame(), 30);
}

TEST(Replay, ReportsTheLineOfAnError) {
  // Frames count from 1, and stick axes stay within -1 to 1. Cut to 32 bits, 4294967297 would
  // become frame 1 and 4294967328 key 32, the space key. Comparisons with nan are false, so a test
  // for values below -1 or above 1 would not catch it.
  const char* bad[] = {"1 up\n0 space\n", "1 up\nfive\n", "1 jump\n", "1 joy 2 0 0\n", "1 joy 0\n",
                       // numbers that would wrap into something valid
                       "4294967297 up\n", "2147483648 up\n", "1 joy 0 0 -1\n", "1 4294967328\n",
                       "1 joy nan 0 0\n"};
  for (const char* text : bad) {
    Replay r;
    std::string error;
    EXPECT_FALSE(r.Parse(text, error)) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
}

TEST(Replay, AFolderIsNotAReplay) {
  Replay r;
  std::string error;
  EXPECT_FALSE(r.Load(::testing::TempDir(), error));
  EXPECT_NE(error.find("not a readable file"), std::string::npos) << error;
  EXPECT_FALSE(r.Load(test_scratch::Path("no_such_replay"), error));
}

TEST(Replay, KeyTokensRoundTrip) {
  // Whatever spelling KeyToken picks for a key, Parse must take it back to the same code.
  for (int vk : {32, 27, 0x25, 0x26, 0x27, 0x28, 0x5A, 65, 13}) {
    Replay r;
    std::string error;
    ASSERT_TRUE(r.Parse("1 " + KeyToken(vk) + "\n", error)) << error;
    EXPECT_EQ(r.StateAt(1).keys, std::vector<int>{vk});
  }
}

TEST(Replay, MouseLinesAndOldFilesAlike) {
  Replay r;
  std::string error;
  // "mouse" takes x, y and a button mask, "move" takes two distances and "wheel" one. Lines
  // without these tokens still parse.
  ASSERT_TRUE(r.Parse("5 up\n10 mouse 400 300 1 move 3 -2\n12 space wheel -1\n14\n", error))
      << error;
  // Before any mouse token the pointer is at 0, 0 with nothing held or moving.
  EXPECT_EQ(r.StateAt(5).mouse_x, 0);
  EXPECT_EQ(r.StateAt(5).keys, std::vector<int>{0x26});
  const InputState& pressed = r.StateAt(11);
  EXPECT_EQ(pressed.mouse_x, 400);
  EXPECT_EQ(pressed.mouse_y, 300);
  EXPECT_EQ(pressed.mouse_buttons, 1u);
  EXPECT_EQ(pressed.move_x, 3);
  EXPECT_EQ(pressed.move_y, -2);
  // A line without "mouse" keeps the pointer where it was, releases the buttons and stops it.
  const InputState& later = r.StateAt(12);
  EXPECT_EQ(later.mouse_x, 400);
  EXPECT_EQ(later.mouse_buttons, 0u);
  EXPECT_EQ(later.move_x, 0);
  EXPECT_EQ(later.wheel, -1);
  EXPECT_EQ(r.StateAt(14).wheel, 0);
  // In order: no button mask, a mask of 8 where three buttons reach only 7, one distance short, no
  // wheel amount, and a position out of range.
  for (const char* bad : {"1 mouse 1 2\n", "1 mouse 1 2 8\n", "1 move 1\n", "1 wheel\n",
                          "1 mouse 99999999 0 0\n"}) {
    EXPECT_FALSE(r.Parse(bad, error)) << bad;
  }
}

// What a recording writes reads back as the same states, frame by frame.
TEST(Replay, RecordingsReadBackAsTheSameStates) {
  std::vector<InputState> frames(8);
  frames[2].keys = {0x26};
  frames[3].keys = {0x26};
  frames[3].mouse_x = 120;
  frames[3].mouse_y = 80;
  frames[4] = frames[3];
  frames[4].mouse_buttons = 2;
  frames[4].move_x = -7;
  frames[5] = frames[3];
  frames[5].wheel = 2;
  frames[5].joy_x = 0.5f;
  frames[6] = frames[3];  // the pointer stays: the line leaves it out
  frames[7].keys = {32};  // the pointer goes back to 0, 0
  const std::string path = test_scratch::Path("recording_round_trip.replay");
  {
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    for (std::size_t f = 0; f < frames.size(); ++f) recorder.Frame(static_cast<int>(f + 1), frames[f]);
  }
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Load(path, error)) << error;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    EXPECT_TRUE(replay.StateAt(static_cast<int>(f + 1)) == frames[f]) << "frame " << f + 1;
  }
}

}  // namespace
