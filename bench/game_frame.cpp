// The cost of one game frame without its drawing: UpdateWorld plus the playing state's logic
// (input, surface pick, gravity, player, camera, fall and win tests), with the player walking.
// The baseline is the same frame's RenderWorld on this machine's OpenGL, measured in the same
// run, so the figure reads as "logic costs this fraction of drawing". Run under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "game/game.h"
#include "platform/device/device.h"
#include "platform/platform.h"

namespace {

constexpr int kUp = 0x26, kLeft = 0x25;

// A game already playing, with the player on the level and walking.
Game& PlayingGame() {
  static std::unique_ptr<Game> game;
  if (!game) {
    if (chdir(STAY_ABOARD_ASSET_DIR) != 0) std::perror("chdir");
    platform::RunOptions options;
    options.unpaced = true;
    options.seeded = true;
    options.seed = 7;
    game = std::make_unique<Game>(options);
    game->StartUp();
    platform::SetInjectedInput(true);
    game->Restart();  // straight into the playing state
    for (int i = 0; i < 150; ++i) game->Frame();  // let the player land
  }
  return *game;
}

void KeepWalking(Game& game, int frame) {
  // Alternate directions so the walk stays near the start and rarely ends; restart when it does.
  platform::InjectKey(kUp, (frame / 40) % 2 == 0);
  platform::InjectKey(kLeft, (frame / 40) % 2 == 1);
  if (game.state != kPlaying) game.Restart();
}

void BM_GameLogicFrame(benchmark::State& state) {
  Game& game = PlayingGame();
  int frame = 0;
  for (auto _ : state) {
    KeepWalking(game, ++frame);
    UpdateWorld(1.0f);
    game.PlayStep();
  }
  state.SetLabel("UpdateWorld + game logic, no drawing");
}
BENCHMARK(BM_GameLogicFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderWorldBaseline(benchmark::State& state) {
  Game& game = PlayingGame();
  for (auto _ : state) {
    RenderWorld();
    gfx::Finish();
  }
  (void)game;
  state.SetLabel("RenderWorld of the same scene (baseline)");
}
BENCHMARK(BM_RenderWorldBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
