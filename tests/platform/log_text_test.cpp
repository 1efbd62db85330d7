// The debug log, fatal errors and text measurement (which needs no window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw2d.h"
#include "platform/log.h"

namespace {

// Checks that a log sink gets whole messages until it is removed, that a fatal error prints its
// text and ends the process with status 1, and that text can be measured without a window. The
// sink is process-wide, so the log test takes its own away again.
TEST(Log, EachMessageReachesTheSinkAsOneLine) {
  std::vector<std::string> lines;
  platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
  platform::DebugLog("first");
  platform::DebugLog("ERROR: Cannot find texture: wood.png");
  platform::SetLogSink(nullptr);
  platform::DebugLog("not captured");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "ERROR: Cannot find texture: wood.png");
}

TEST(Log, DebugLogOnceWritesEachMessageTheFirstTimeOnly) {
  std::vector<std::string> lines;
  platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
  for (int frame = 0; frame < 3; ++frame) {
    platform::DebugLogOnce("EntityType: collision type 100 is outside 0..99, ignored");
    platform::DebugLogOnce("EntityType: collision type " + std::to_string(101 + frame) +
                           " is outside 0..99, ignored");
  }
  platform::DebugLog("EntityType: collision type 100 is outside 0..99, ignored");  // not once
  platform::SetLogSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "EntityType: collision type 100 is outside 0..99, ignored",
                       "EntityType: collision type 101 is outside 0..99, ignored",
                       "EntityType: collision type 102 is outside 0..99, ignored",
                       "EntityType: collision type 103 is outside 0..99, ignored",
                       "EntityType: collision type 100 is outside 0..99, ignored"}));
}

TEST(LogDeathTest, FatalPrintsTheMessageAndExitsWithStatusOne) {
  // A message box would wait for a click and hang the child process that the death test runs.
  platform::SetFatalMessageBox(false);
  EXPECT_EXIT(platform::Fatal("Invalid b3d file"), ::testing::ExitedWithCode(1),
              "Invalid b3d file");
}

TEST(TextSize, WidthGrowsWithTheTextAndHeightIsTheLineHeight) {
  const int stay = platform::TextWidth("Stay");
  ASSERT_GT(stay, 0) << "the default font did not open";
  EXPECT_GT(platform::TextWidth("Stay Aboard"), stay);
  EXPECT_EQ(platform::TextWidth(""), 0);
  // The height belongs to the font's line, so "Stay" and "x" must agree.
  const int height = platform::TextHeight("Stay");
  EXPECT_GE(height, 14);
  EXPECT_LE(height, 24);
  EXPECT_EQ(platform::TextHeight("x"), height);
  // The titles at scale 4 and the clock at scale 2 fit an 800-pixel-wide window.
  EXPECT_LT(platform::TextWidth("Winning Cheese!") * 4, 800);
  EXPECT_LT(platform::TextWidth("press space to try again") * 2, 800);
}

}  // namespace
