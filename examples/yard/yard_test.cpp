// The yard played end to end in-process from yard.replay, mouse and keys: three coins taken, a
// jump, a crate knocked, as the log and the score say; screenshots checked by pixels, also after
// the window was resized in the middle of the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "examples/yard/yard.h"

namespace {

struct Rgb {
  int r, g, b;
};

class YardReplay : public ::testing::Test {
 protected:
  static std::string ShotDir() {
    return ::testing::TempDir() + "yard_shots_" + std::to_string(getpid());
  }
  std::shared_ptr<platform::Pixmap> Shot(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
    std::string error;
    auto image = platform::LoadPixmap(ShotDir() + name, &error);
    EXPECT_TRUE(image) << error;
    return image ? image->ToRGBA() : nullptr;
  }
  static Rgb At(const platform::Pixmap& image, int x, int y) {
    const std::uint8_t* p = image.Row(y) + 4 * x;
    return {p[0], p[1], p[2]};
  }
  // Light grey to white pixels (text) in the rectangle x0..x1, y0..y1.
  static int TextPixels(const platform::Pixmap& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb c = At(image, x, y);
        n += c.r > 190 && c.g > 190 && c.b > 190;
      }
    }
    return n;
  }
};

TEST_F(YardReplay, MouseAndKeysPlayTheGame) {
  std::filesystem::create_directories(ShotDir());
  platform::RunOptions options;
  options.unpaced = true;
  options.replay = YARD_REPLAY;
  options.frames = 400;
  options.screenshot_at = {1, 365, 398};
  options.screenshot_dir = ShotDir();
  std::vector<std::string> log;
  platform::SetLogSink([&](const std::string& line) {
    if (line.rfind("yard: ", 0) == 0) log.push_back(line);
  });
  Yard yard(YARD_DATA_DIR, options);
  yard.StartUp();
  while (yard.Frame()) {
    if (yard.frame() == 390) platform::ResizeWindow(800, 450);
  }
  yard.ShutDown();
  platform::SetLogSink(nullptr);

  EXPECT_EQ(yard.coins_taken, 3);
  EXPECT_EQ(yard.jumps, 1);
  EXPECT_EQ(yard.crates_knocked, 1);
  EXPECT_FALSE(yard.won);
  const std::vector<std::string> expected = {"yard: coin 1 of 8", "yard: coin 2 of 8",
                                             "yard: coin 3 of 8", "yard: jump 1",
                                             "yard: knocked a crate"};
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].rfind(expected[i], 0), 0u) << log[i];

  // The first frame: sky above, grass below, the score and the clock top left.
  auto first = Shot(1);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->width, 960);
  const Rgb sky = At(*first, 480, 100), grass = At(*first, 480, 480);
  EXPECT_TRUE(sky.b > 200 && sky.b > sky.r) << sky.r << " " << sky.g << " " << sky.b;
  EXPECT_TRUE(grass.g > grass.r + 30 && grass.g > grass.b + 30) << grass.r << " " << grass.g;
  EXPECT_GT(TextPixels(*first, 16, 12, 200, 70), 100);

  // Pointing at the crate: the hint appears beside the pointer.
  auto pointing = Shot(365);
  ASSERT_TRUE(pointing);
  EXPECT_GT(TextPixels(*pointing, 376, 305, 500, 330), 50);
  EXPECT_EQ(TextPixels(*first, 376, 305, 500, 330), 0);

  // After the resize the frame is the window's new size, and the line of keys sits at its
  // new bottom.
  auto resized = Shot(398);
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->width, 800);
  EXPECT_EQ(resized->height, 450);
  EXPECT_GT(TextPixels(*resized, 16, 422, 400, 440), 50);
}

}  // namespace
