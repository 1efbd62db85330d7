// The game's frame loop driven in-process: blink timing, the title screen's texts, starting
// and quitting by replay, and the restart sequence (old level gone, memory flat).
#include "engine/core/world.h"
#include "tests/game_flow/game_fixture.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#endif

namespace {

using game_fixture::GameFlow;

long ResidentKilobytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<long>(counters.WorkingSetSize / 1024);
#else
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

TEST_F(GameFlow, BlinkTogglesEveryThirtyFrames) {
  Game& g = Start("");
  for (int frame = 1; frame <= 120; ++frame) {
    ASSERT_TRUE(g.Frame());
    const int expected = (frame / 30) % 2;  // off for 29 frames, then 30 on, 30 off ...
    EXPECT_EQ(g.blink, expected) << "frame " << frame;
  }
  EXPECT_EQ(g.state, kTitle);
}

TEST_F(GameFlow, TitleScreenTextsSitWhereTheyBelong) {
  Game& g = Start("", {29, 30});
  for (int frame = 1; frame <= 30; ++frame) ASSERT_TRUE(g.Frame());
  auto hidden = platform::LoadPixmap(Shot(29));
  auto shown = platform::LoadPixmap(Shot(30));
  ASSERT_TRUE(hidden && shown);
  auto image = shown->ToRGBA();
  auto before = hidden->ToRGBA();
  // "Stay" centred on (400, 200) and "Aboard" on (400, 300), four times the base size.
  EXPECT_GT(BrightPixels(*image, 330, 175, 470, 225), 800);
  EXPECT_GT(BrightPixels(*image, 290, 275, 510, 325), 1200);
  EXPECT_EQ(BrightPixels(*image, 0, 175, 250, 225), 0);
  // "Press Space" at (400, 400) shows from frame 30, not at frame 29.
  EXPECT_GT(BrightPixels(*image, 300, 385, 500, 415), 300);
  EXPECT_EQ(BrightPixels(*before, 300, 385, 500, 415), 0);
  // The credit line at (400, 550).
  EXPECT_GT(BrightPixels(*image, 250, 540, 550, 560), 100);
}

TEST_F(GameFlow, SpaceStartsTheClockAndEscapeQuitsAfterTheFrame) {
  Game& g = Start("1\n30 space\n31\n120 escape\n");
  int frames = 0;
  while (g.Frame()) ++frames;
  EXPECT_EQ(g.framesRun(), 120);
  EXPECT_EQ(g.state, kPlaying);
  // Playing since frame 30: 90 frames, so one second has ticked.
  EXPECT_EQ(g.frameCounter, 90);
  EXPECT_EQ(g.seconds, 1);
  EXPECT_EQ(g.minutes, 0);
}

// A restart leaves one level and one player, with or without the additions (whose kerbs, halo
// and beam go with the level they dress, and are never pickable).
void RestartReplacesTheLevelAndThePlayer(Game& g) {
  const std::size_t entities = g_world.all_entities.size();
  const basicExtrudedSpherical* old_level = g.level.get();
  g.Restart();
  EXPECT_NE(g.level.get(), old_level);
  EXPECT_EQ(g.state, kPlaying);
  EXPECT_EQ(g_world.all_entities.size(), entities);
  // Only the new level mesh is pickable: the old one is gone from every list.
  EXPECT_EQ(g_world.pick_entities.size(), 1u);
  EXPECT_EQ(g_world.pick_entities.front(), g.level->mainMesh);
}

TEST_F(GameFlow, RestartReplacesTheLevelAndThePlayer) { RestartReplacesTheLevelAndThePlayer(Start("")); }

TEST_F(GameFlow, RestartReplacesTheLevelAndThePlayerWithTheAdditions) {
  Game& g = Start("", {}, false);
  ASSERT_NE(g.extras, nullptr);
  RestartReplacesTheLevelAndThePlayer(g);
}

void AThousandRestartsKeepMemoryFlat(Game& g) {
  const std::size_t entities = g_world.all_entities.size();
  for (int i = 0; i < 50; ++i) g.Restart();  // let the allocator settle
  const long before = ResidentKilobytes();
  for (int i = 0; i < 1000; ++i) g.Restart();
  const long after = ResidentKilobytes();
  EXPECT_EQ(g_world.all_entities.size(), entities);
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer keeps freed memory in quarantine, so resident size says nothing here; its
  // leak checker covers the same ground at exit.
  (void)before;
  (void)after;
#else
  EXPECT_LT(after - before, 4 * 1024) << "resident memory grew from " << before << " kB to " << after << " kB";
#endif
}

TEST_F(GameFlow, AThousandRestartsKeepMemoryFlat) { AThousandRestartsKeepMemoryFlat(Start("")); }

TEST_F(GameFlow, AThousandRestartsKeepMemoryFlatWithTheAdditions) { AThousandRestartsKeepMemoryFlat(Start("", {}, false)); }

}  // namespace
