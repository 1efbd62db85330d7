// The game's clock text, its run options and the replay format.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/options.h"
#include "game/replay.h"

// Fixed inputs go through the clock text, the win angle, the option parser and the replay parser,
// and the results are compared with literal values. The two parsers report failure by returning
// false and filling an error string, so the tests check both. Much of the rejection data sits at
// integer limits, where a careless conversion would turn a bad number into a plausible one.
TEST(ClockText, ZeroPadsSecondsAndAlwaysPrefixesMinutesWithZero) {
  struct Case {
    int minutes, seconds;
    const char* text;
  } cases[] = {
      {0, 5, "Time: 00:05"},   {0, 9, "Time: 00:09"},  {0, 10, "Time: 00:10"},
      {12, 34, "Time: 012:34"}, {10, 0, "Time: 010:00"}, {1, 59, "Time: 01:59"},
  };
  // The minutes are not padded to two digits; a 0 is put in front whatever they are, so 12 becomes
  // 012 and 0 becomes 00.
  for (const Case& c : cases) EXPECT_EQ(clockText("Time: ", c.minutes, c.seconds), c.text);
  EXPECT_EQ(clockText("you took: ", 0, 7), "you took: 00:07");
}

TEST(WinAngle, IsTheConeAndCheeseWidthSeenFromTheCentre) {
  // At the game's planet radius the cone touches the cheese within a few degrees.
  EXPECT_NEAR(winAngle(1.5f), 6.46f, 0.05f);
  // The same width covers a smaller angle on a larger planet.
  EXPECT_GT(winAngle(1.0f), winAngle(1.5f));
}

TEST(GameOptions, ParsesEveryOption) {
  const char* argv[] = {"stay_aboard", "--frames", "120", "--unpaced", "--seed", "42",
                        "--replay", "a.replay", "--record", "b.replay",
                        "--screenshot-at", "1,30,90", "--screenshot-dir", "/tmp/shots"};
  GameOptions o;
  std::string error;
  // 14 counts the program name too and must follow any change to argv.
  ASSERT_TRUE(ParseGameOptions(14, argv, o, error)) << error;
  EXPECT_EQ(o.frames, 120);
  EXPECT_TRUE(o.unpaced);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.replay, "a.replay");
  EXPECT_EQ(o.record, "b.replay");
  EXPECT_EQ(o.screenshot_at, (std::vector<int>{1, 30, 90}));
  EXPECT_EQ(o.screenshot_dir, "/tmp/shots");
}

TEST(GameOptions, NoOptionsMeansPlainPlay) {
  const char* argv[] = {"stay_aboard"};
  GameOptions o;
  std::string error;
  ASSERT_TRUE(ParseGameOptions(1, argv, o, error));
  // -1 means that no frame limit was given. It cannot be mistaken for a limit of 0, which the
  // parser refuses.
  EXPECT_EQ(o.frames, -1);
  EXPECT_FALSE(o.unpaced);
  EXPECT_FALSE(o.seeded);
  EXPECT_TRUE(o.replay.empty());
  EXPECT_TRUE(o.screenshot_at.empty());
}

TEST(GameOptions, RejectsBadValues) {
  // Cut to 32 bits, 4294967297 would become 1 and 4294967296 would become 0, both believable
  // values, so the range has to be checked before narrowing. Each row has at least two entries,
  // because the failure message below reads args[1].
  const std::vector<std::vector<const char*>> bad = {
      {"x", "--frames"},         {"x", "--frames", "0"},        {"x", "--frames", "ten"},
      {"x", "--seed", "-1"},     {"x", "--screenshot-at", "3,a"}, {"x", "--bogus"},
      // Numbers that would wrap: past int, past long long.
      {"x", "--frames", "2147483648"},       {"x", "--screenshot-at", "4294967297"},
      {"x", "--frames", "99999999999999999999"}, {"x", "--seed", "4294967296"},
  };
  for (const auto& args : bad) {
    GameOptions o;
    std::string error;
    EXPECT_FALSE(ParseGameOptions(static_cast<int>(args.size()), args.data(), o, error)) << args[1];
    EXPECT_FALSE(error.empty());
  }
}

// The accepting side of the limit: 2147483647 fits an int, while one more is refused above.
TEST(GameOptions, TheLargestFrameNumbersAreKept) {
  const char* argv[] = {"x", "--frames", "2147483647", "--screenshot-at", "2147483647"};
  GameOptions o;
  std::string error;
  ASSERT_TRUE(ParseGameOptions(5, argv, o, error)) << error;
  EXPECT_EQ(o.frames, 2147483647);
  EXPECT_EQ(o.screenshot_at, std::vector<int>{2147483647});
}

TEST(Replay, StateHoldsUntilTheNextLine) {
  Replay r;
  std::string error;
  ASSERT_TRUE(r.Parse("# demo\n10 space\n12\n20 up right  # diagonal\n30 joy 0.5 -1 1\n", error)) << error;
  // Before the first line takes effect at frame 10, nothing is held.
  EXPECT_TRUE(r.StateAt(1).keys.empty());
  EXPECT_TRUE(r.StateAt(9).keys.empty());
  EXPECT_EQ(r.StateAt(10).keys, std::vector<int>{32});
  EXPECT_EQ(r.StateAt(11).keys, std::vector<int>{32});
  // A bare frame number is a complete state with no keys, which is how a replay releases them.
  EXPECT_TRUE(r.StateAt(12).keys.empty());
  EXPECT_EQ(r.StateAt(25).keys, (std::vector<int>{0x26, 0x27}));
  // A line replaces the whole state, so up and right from frame 20 are gone, and the last line
  // holds for any later frame. The reference points to state owned elsewhere, so r has to stay
  // alive and unchanged while it is used.
  const InputState& stick = r.StateAt(1000);
  EXPECT_TRUE(stick.keys.empty());
  EXPECT_FLOAT_EQ(stick.joy_x, 0.5f);
  EXPECT_FLOAT_EQ(stick.joy_y, -1.0f);
  EXPECT_EQ(stick.joy_buttons, 1u);
  EXPECT_EQ(r.LastFrame(), 30);
}

TEST(Replay, ReportsTheLineOfAnError) {
  // The cases cover a frame number going backwards, unknown words, a stick value outside -1 to 1
  // and missing values. Wrapped to 32 bits, 4294967328 would be 32, the code for space. NaN
  // compares false with both limits, so a plain range test would let it pass.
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
  // On Linux a folder can be opened for reading and fails only when read, so a successful open
  // does not prove there is a file.
  EXPECT_FALSE(r.Load(::testing::TempDir(), error));
  EXPECT_NE(error.find("not a readable file"), std::string::npos) << error;
  EXPECT_FALSE(r.Load(::testing::TempDir() + "no_such_replay", error));
}

// KeyToken and the parser must stay inverses: a key given a new name in one needs the same name in
// the other, or a recording would not play back.
TEST(Replay, KeyTokensRoundTrip) {
  for (int vk : {32, 27, 0x25, 0x26, 0x27, 0x28, 0x5A, 65, 13}) {
    Replay r;
    std::string error;
    ASSERT_TRUE(r.Parse("1 " + KeyToken(vk) + "\n", error)) << error;
    EXPECT_EQ(r.StateAt(1).keys, std::vector<int>{vk});
  }
}
