// Antialiasing pass selection and the world state's start values (no window needed).
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/engine.h"

TEST(AntiAlias, SelectsTheJitterTable) {
  struct Case {
    // A count with no jitter table gives 0 passes, as 7, 10, 20 and -1 do, while 1 is raised to
    // the two-pass table.
    int samples, passes;
  } cases[] = {{1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 0}, {8, 8},
               {9, 9}, {10, 0}, {12, 12}, {16, 16}, {20, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(TGlobal::AntiAliasPasses(c.samples), c.passes) << c.samples;
}

// The calls share g_world, so their order matters: 4 leaves antialiasing on for AntiAlias(0) to
// turn off, and 7 must then leave it off with 0 passes.
TEST(AntiAlias, OnOffAndUnsupportedCounts) {
  AntiAlias(1);
  EXPECT_EQ(g_world.antialias_on, 1);
  EXPECT_EQ(g_world.antialias_passes, 2);
  EXPECT_FLOAT_EQ(g_world.jitter_table[0][0], 0.25f);
  EXPECT_FLOAT_EQ(g_world.jitter_table[1][1], 0.25f);
  AntiAlias(4);
  EXPECT_EQ(g_world.antialias_passes, 4);
  EXPECT_FLOAT_EQ(g_world.jitter_table[3][0], 0.625f);
  AntiAlias(0);
  EXPECT_EQ(g_world.antialias_on, 0);
  AntiAlias(7);
  EXPECT_EQ(g_world.antialias_on, 0);
  EXPECT_EQ(g_world.antialias_passes, 0);
}

TEST(WorldState, StartValues) {
  // A local TWorld is used because other tests change g_world.
  TWorld fresh;
  EXPECT_FLOAT_EQ(fresh.ambient_red, 0.5f);
  EXPECT_FLOAT_EQ(fresh.ambient_blue, 0.5f);
  EXPECT_EQ(fresh.gl_light_ids[0], 0x4000);
  EXPECT_EQ(fresh.gl_light_ids[7], 0x4007);
  EXPECT_EQ(fresh.light_limit, 8);
  EXPECT_TRUE(fresh.all_entities.empty());
}

TEST(AmbientLight, StoresZeroToOne) {
  // Inputs run from 0 to 255 and are stored divided by 255, so 127.5 becomes 0.5.
  AmbientLight(255, 127.5f, 0);
  EXPECT_FLOAT_EQ(g_world.ambient_red, 1.0f);
  EXPECT_FLOAT_EQ(g_world.ambient_green, 0.5f);
  EXPECT_FLOAT_EQ(g_world.ambient_blue, 0.0f);
  // Puts the shared g_world back to the 0.5 a new world starts with.
  AmbientLight(127.5f, 127.5f, 127.5f);
}
