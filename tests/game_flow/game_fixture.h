// Test helper: the game's frame loop driven in-process from the generated assets, with a replay,
// screenshots and, for the sound checks, the audio loopback.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch.h"

namespace game_fixture {

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(STAY_ABOARD_ASSET_DIR), 0); }
  void TearDown() override {
    if (game_) game_->ShutDown();
  }

  // plain: without the game's additions (--plain).
  Game& Start(const std::string& replay_text, std::vector<int> screenshots = {}, bool plain = true) {
    replay_path_ = test_scratch::Path("game_flow_" + test_scratch::TestStem() + ".replay");
    std::ofstream(replay_path_) << replay_text;
    platform::RunOptions options;
    options.unpaced = true;
    options.seeded = true;
    options.seed = 7;
    options.replay = replay_path_;
    options.frames = 2000;  // a broken replay ends the test instead of hanging it
    options.backend = SelectTestBackend();
    options.screenshot_at = std::move(screenshots);
    shot_dir_ = test_scratch::Folder("game_flow_shots");
    options.screenshot_dir = shot_dir_;
    game_ = std::make_unique<Game>(options, plain);
    game_->StartUp();
    return *game_;
  }

  std::string Shot(int frame) const {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
    return shot_dir_ + name;
  }

  // Pixels inside a rectangle of a screenshot that pass a test of their red, green and blue.
  template <class Test>
  static int CountPixels(const platform::Pixmap& image, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = image.Row(y);
      for (int x = x0; x < x1; ++x) {
        if (test(row[4 * x], row[4 * x + 1], row[4 * x + 2])) ++count;
      }
    }
    return count;
  }
  // Bright (near white) pixels inside a rectangle of a screenshot.
  static int BrightPixels(const platform::Pixmap& image, int x0, int y0, int x1, int y1) {
    return CountPixels(image, x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
  }

  std::unique_ptr<Game> game_;
  std::string replay_path_;
  std::string shot_dir_;
};

// The end-to-end tests' replays (tests/e2e), read whole.
inline std::string ReplayText(const std::string& name) {
  std::ifstream in(std::string(STAY_ABOARD_SOURCE_DIR) + "/tests/e2e/" + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace game_fixture
