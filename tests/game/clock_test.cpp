// The game's clock text and the angle at which it is won.
#include <gtest/gtest.h>

#include "game/game.h"

TEST(ClockText, ZeroPadsSecondsAndAlwaysPrefixesMinutesWithZero) {
  struct Case {
    int minutes, seconds;
    const char* text;
  } cases[] = {
      {0, 5, "Time: 00:05"},   {0, 9, "Time: 00:09"},  {0, 10, "Time: 00:10"},
      {12, 34, "Time: 012:34"}, {10, 0, "Time: 010:00"}, {1, 59, "Time: 01:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(clockText("Time: ", c.minutes, c.seconds), c.text);
  EXPECT_EQ(clockText("you took: ", 0, 7), "you took: 00:07");
}

TEST(WinAngle, IsTheConeAndCheeseWidthSeenFromTheCentre) {
  // At the game's planet radius the cone touches the cheese within a few degrees.
  EXPECT_NEAR(winAngle(1.5f), 6.46f, 0.05f);
  EXPECT_GT(winAngle(1.0f), winAngle(1.5f));
}
