// The window and 2D drawing, checked on pixels read back from a hidden 800 x 600 window.
// Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/device/device.h"
#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/text_cache.h"
#include "platform/window.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr char kMonoFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct Rgba {
  int r, g, b;
};

class Window2D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetAppTitle("Platform test");
    platform::SetHiddenWindow(true);
    SelectTestBackend();
    open_ = platform::OpenWindow(kWidth, kHeight, 0, 60,
                                 platform::kBackBuffer | platform::kDepthBuffer | platform::kAccumBuffer);
  }
  static void TearDownTestSuite() { platform::CloseWindow(); }

  void SetUp() override {
    // A skip in SetUp returns at once and keeps the test body from running, so nothing below
    // touches a window that did not open.
    if (!open_) GTEST_SKIP() << "no display to open a window on (run under xvfb-run)";
    platform::SetClsColor(0, 0, 0);
    // Clears with the colour set just above. LitBox relies on this black ground, as it counts
    // whatever is bright enough, including leftovers of an earlier test.
    platform::Cls();
    platform::SetScale(1, 1);
    platform::SetColor(255, 255, 255);
    platform::SetAlpha(1);
    platform::SetBlend(platform::kAlphaBlend);
    platform::SetRotation(0);
    pixels_.assign(kWidth * kHeight * 4, 0);
  }

  // ASSERT_TRUE returns from this helper only; the calling test carries on with whatever pixels_
  // held before.
  void ReadBack() { ASSERT_TRUE(platform::ReadBackBuffer(pixels_.data(), kWidth, kHeight)); }
  Rgba At(int x, int y) const {
    // Rows run top down with four bytes a pixel: (100, 50) starts at byte (50 * 800 + 100) * 4 =
    // 160400. There is no range check, so x must stay below kWidth and y below kHeight.
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
  bool Lit(int x, int y) const {
    const Rgba c = At(x, y);
    // The three channels are summed, so a pure colour of 61 is lit while a grey of 20, 20, 20 is
    // not. The faintest edges of smoothed text therefore fall outside LitBox.
    return c.r + c.g + c.b > 60;
  }
  // Bounding box of lit pixels: x0, y0, x1, y1 (exclusive); all -1 when nothing is lit.
  std::vector<int> LitBox() const {
    // Starts inside out, so the first lit pixel sets all four sides.
    std::vector<int> box = {kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!Lit(x, y)) continue;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x + 1);
        box[3] = std::max(box[3], y + 1);
      }
    }
    // One lit pixel makes box[2] at least 1, so a negative value means that none was found.
    if (box[2] < 0) box = {-1, -1, -1, -1};
    return box;
  }

  static bool open_;
  std::vector<std::uint8_t> pixels_;
};

bool Window2D::open_ = false;

TEST_F(Window2D, ClsFillsTheWindowWithTheClearColour) {
  EXPECT_EQ(platform::WindowWidth(), kWidth);
  EXPECT_EQ(platform::WindowHeight(), kHeight);
  platform::SetClsColor(10, 200, 30);
  // As the engine leaves the device: scissoring on, a small box. Cls still clears everything.
  gfx::State state = gfx::CurrentState();
  state.bits |= gfx::kScissor;
  gfx::SetState(state);
  gfx::SetScissor(0, 0, 10, 10);
  platform::Cls();
  state.bits &= ~gfx::kScissor;
  gfx::SetState(state);
  ReadBack();
  for (const auto& [x, y] : {std::pair{0, 0}, {799, 599}, {400, 300}}) {
    const Rgba c = At(x, y);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 200);
    EXPECT_EQ(c.b, 30);
  }
}

TEST_F(Window2D, DrawRectFillsItsPixelsAtTheCurrentScaleTopLeftOrigin) {
  platform::SetColor(255, 0, 0);
  platform::DrawRect(100, 50, 40, 30);
  platform::SetScale(2, 3);
  platform::SetColor(0, 0, 255);
  platform::DrawRect(300, 200, 10, 10);
  ReadBack();
  EXPECT_EQ(At(100, 50).r, 255);
  // The last pixel inside: 100 + 40 - 1 and 50 + 30 - 1. The next column, 140, and the next row,
  // 80, must be untouched.
  EXPECT_EQ(At(139, 79).r, 255);
  EXPECT_EQ(At(140, 50).r, 0);
  EXPECT_EQ(At(100, 80).r, 0);
  EXPECT_EQ(At(99, 50).r, 0);
  // 10 x 10 at scale 2 x 3 covers 20 x 30 pixels from (300, 200).
  EXPECT_EQ(At(319, 229).b, 255);
  EXPECT_EQ(At(320, 215).b, 0);
  EXPECT_EQ(At(310, 230).b, 0);
}

TEST_F(Window2D, BlendModesCombineWithWhatIsThere) {
  platform::SetClsColor(100, 100, 100);
  platform::Cls();
  // Solid ignores alpha and gives 200. Alpha gives 200 * 0.5 + 100 * 0.5 = 150, light adds 200 *
  // 0.5 to 100 for 200, and shade multiplies, 100 * 200 / 255 = 78.
  const struct {
    int mode;
    int expected;  // grey 200 at alpha 0.5 over grey 100
  } cases[] = {{platform::kSolidBlend, 200}, {platform::kAlphaBlend, 150},
               {platform::kLightBlend, 200}, {platform::kShadeBlend, 78}};
  int x = 0;
  for (const auto& c : cases) {
    platform::SetBlend(c.mode);
    platform::SetColor(200, 200, 200);
    platform::SetAlpha(0.5f);
    platform::DrawRect(static_cast<float>(x), 0, 10, 10);
    x += 20;
  }
  platform::SetBlend(platform::kMaskBlend);  // drawn opaque where alpha is at least one half
  platform::SetAlpha(0.4f);
  platform::DrawRect(static_cast<float>(x), 0, 10, 10);
  platform::SetAlpha(0.6f);
  platform::DrawRect(static_cast<float>(x + 20), 0, 10, 10);
  ReadBack();
  // Walks the same steps of 20 as the drawing loop, sampling the middle of each square. It ends at
  // 80, where the two mask squares begin.
  x = 0;
  for (const auto& c : cases) {
    EXPECT_NEAR(At(x + 5, 5).r, c.expected, 2) << "blend mode " << c.mode;
    x += 20;
  }
  EXPECT_EQ(At(x + 5, 5).r, 100);
  // Fully opaque: ordinary blending at alpha 0.6 would give 160 here.
  EXPECT_EQ(At(x + 25, 5).r, 200);
}

TEST_F(Window2D, RotationTurnsClockwiseAboutTheCorner) {
  platform::SetRotation(90);
  // Unrotated, this covers x 400 to 499 and y 300 to 309. Turned about its top-left corner it
  // covers x 390 to 399 and y 300 to 399.
  platform::DrawRect(400, 300, 100, 10);
  ReadBack();
  EXPECT_TRUE(Lit(395, 350));   // the long side now runs down from (400, 300)
  EXPECT_FALSE(Lit(450, 305));  // and no longer to the right
}

TEST_F(Window2D, DrawTextLightsPixelsWhereTheTextGoes) {
  const int width = platform::TextWidth("Stay Aboard");
  const int height = platform::TextHeight("Stay Aboard");
  platform::DrawText("Stay Aboard", 200, 100);
  ReadBack();
  const auto box = LitBox();
  ASSERT_NE(box[0], -1) << "no text drawn";
  EXPECT_GE(box[0], 200);
  EXPECT_GE(box[1], 100);
  EXPECT_LE(box[2], 200 + width + 1);
  EXPECT_LE(box[3], 100 + height);
  // At least 80 percent of the measured width must be lit, so a few stray glyphs do not pass.
  EXPECT_GT(box[2] - box[0], width * 8 / 10);
}

TEST_F(Window2D, TextDrawnAtScaleFourIsFourTimesAsLargeAndStaysSharp) {
  platform::DrawText("Winning Cheese!", 10, 10);
  ReadBack();
  const auto small = LitBox();
  // Without this clear the second box would also take in the small text.
  platform::Cls();
  platform::SetScale(4, 4);
  platform::DrawText("Winning Cheese!", 10, 10);
  ReadBack();
  const auto big = LitBox();
  ASSERT_NE(small[0], -1);
  ASSERT_NE(big[0], -1);
  const double ratio_w = double(big[2] - big[0]) / (small[2] - small[0]);
  const double ratio_h = double(big[3] - big[1]) / (small[3] - small[1]);
  EXPECT_NEAR(ratio_w, 4.0, 0.3);
  EXPECT_NEAR(ratio_h, 4.0, 0.4);
  // Rasterised at the drawn size, the glyphs' strokes are mostly solid white inside: a
  // magnified small image would be mostly grey ramps instead.
  int solid = 0, lit = 0;
  for (int y = big[1]; y < big[3]; ++y) {
    for (int x = big[0]; x < big[2]; ++x) {
      if (!Lit(x, y)) continue;
      ++lit;
      solid += At(x, y).r >= 250;
    }
  }
  EXPECT_GT(solid, lit * 6 / 10);
  // The right side is exclusive, so text cut off by the window's edge would give exactly kWidth
  // and fail.
  EXPECT_LT(big[2], kWidth);  // the game's longest title fits the window
}

TEST_F(Window2D, GLTextDrawsWhiteAndLeavesTheCameraMatrices) {
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -1, 0, 0, -2.02f, 0};
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  gfx::SetCamera(projection, view);
  platform::GLText(50, 60, "Text");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(gfx::CameraProjection()[i], projection[i]);
    EXPECT_EQ(gfx::CameraView()[i], view[i]);
  }
  ReadBack();
  const auto box = LitBox();
  ASSERT_NE(box[0], -1) << "no text drawn";
  EXPECT_GE(box[0], 50);
  EXPECT_GE(box[1], 60);
  EXPECT_LT(box[1], 60 + platform::TextHeight("Text"));
  int white = 0, tinted = 0;
  for (int y = box[1]; y < box[3]; ++y) {
    for (int x = box[0]; x < box[2]; ++x) {
      const auto c = At(x, y);
      white += c.r > 200 && c.g > 200 && c.b > 200;
      tinted += std::abs(c.r - c.g) > 8 || std::abs(c.g - c.b) > 8;  // glyph edges stay grey
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_EQ(tinted, 0);
}

TEST_F(Window2D, RepeatedTextReusesItsCachedImage) {
  const platform::Font& font = *platform::internal::TextFont();
  const auto* first = platform::internal::TextTexture(font, "Time: 00:05", 32);
  ASSERT_NE(first, nullptr);
  const unsigned texture = first->texture;
  const auto* again = platform::internal::TextTexture(font, "Time: 00:05", 32);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->texture, texture);
  const auto* other_size = platform::internal::TextTexture(font, "Time: 00:05", 16);
  ASSERT_NE(other_size, nullptr);
  EXPECT_NE(other_size->texture, texture);
  EXPECT_EQ(platform::internal::TextTexture(font, "", 16), nullptr);
}

// A loaded font draws in its own glyphs at its own size, in DrawText and in the text for the
// engine's Text, and crisply at a scale; freeing it deletes its cached images.
TEST_F(Window2D, TextIsDrawnInTheCurrentFont) {
  platform::Font* big = platform::LoadFont(kMonoFont, 48);
  ASSERT_NE(big, nullptr);
  auto drawn = [&](auto draw) {
    platform::Cls();
    draw();
    ReadBack();
    return LitBox();
  };
  const auto plain = drawn([] { platform::DrawText("WWWW", 10, 10); });
  const auto plain_narrow = drawn([] { platform::DrawText("iiii", 10, 10); });
  platform::SetFont(big);
  const auto large = drawn([] { platform::DrawText("WWWW", 10, 10); });
  const auto narrow = drawn([] { platform::DrawText("iiii", 10, 10); });
  const auto engine_text = drawn([] { platform::GLText(10, 10, "WWWW"); });
  platform::SetScale(2, 2);
  const auto scaled = drawn([] { platform::DrawText("WWWW", 10, 10); });
  platform::SetScale(1, 1);
  ASSERT_NE(plain[0], -1);
  ASSERT_NE(large[0], -1);
  const int plain_w = plain[2] - plain[0], large_w = large[2] - large[0];
  const int plain_h = plain[3] - plain[1], large_h = large[3] - large[1];
  EXPECT_GT(large_h, 5 * plain_h / 2);  // 48 pixels against 16
  EXPECT_GT(large_w, plain_w);
  EXPECT_NEAR(large_w, platform::TextWidth("WWWW"), 6);
  // The default font is proportional: four i are far narrower than four W. The loaded one is
  // monospaced: four i take the room of four W.
  EXPECT_LT(plain_narrow[2] - plain_narrow[0], plain_w / 2);
  EXPECT_EQ(platform::TextWidth("iiii"), platform::TextWidth("WWWW"));
  EXPECT_GT(narrow[2] - narrow[0], 3 * large_w / 4);
  EXPECT_EQ(engine_text, large);
  EXPECT_NEAR(scaled[2] - scaled[0], 2 * large_w, 4);
  EXPECT_NEAR(scaled[3] - scaled[1], 2 * large_h, 4);

  const platform::Font& font = *platform::internal::TextFont();
  const auto* image = platform::internal::TextTexture(font, "WWWW", 48);
  ASSERT_NE(image, nullptr);
  const unsigned texture = image->texture;
  ASSERT_TRUE(gfx::TextureExists(texture));
  platform::FreeFont(big);
  EXPECT_FALSE(gfx::TextureExists(texture));
  EXPECT_EQ(drawn([] { platform::DrawText("WWWW", 10, 10); }), plain);  // the default again
}

TEST_F(Window2D, ReadBackRefusesRegionsLargerThanTheWindow) {
  // Large enough for the oversized request, so a wrongly accepted read fails the test without
  // writing past the end.
  std::vector<std::uint8_t> big(static_cast<std::size_t>(kWidth + 1) * kHeight * 4);
  EXPECT_FALSE(platform::ReadBackBuffer(big.data(), kWidth + 1, kHeight));
  EXPECT_FALSE(platform::ReadBackBuffer(big.data(), 0, 10));
  EXPECT_FALSE(platform::ReadBackBuffer(nullptr, 10, 10));
}

TEST_F(Window2D, ReadBackRowsRunTopDown) {
  platform::SetColor(255, 255, 255);
  platform::DrawRect(0, 0, 5, 2);
  std::vector<std::uint8_t> corner(10 * 10 * 4);
  ASSERT_TRUE(platform::ReadBackBuffer(corner.data(), 10, 10));
  EXPECT_EQ(corner[0], 255);                 // row 0 is the top of the window
  // The rows of corner are 10 pixels long, not kWidth, so row 9 starts at byte 360. The rectangle
  // is two rows high; with rows running bottom up it would show here instead.
  EXPECT_EQ(corner[(9 * 10) * 4], 0);        // row 9
}

TEST_F(Window2D, SaveScreenshotWritesAPng) {
  const std::string path = test_scratch::Path("platform_test_shot.png");
  ASSERT_TRUE(platform::SaveScreenshot(path));
  char signature[8] = {};
  std::ifstream(path, std::ios::binary).read(signature, 8);  // closed again: Windows cannot
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");          // remove an open file
  std::filesystem::remove(path);
}

TEST_F(Window2D, AScreenshotThatCannotBeWrittenSaysWhy) {
  std::vector<std::string> lines;
  platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
  const std::string folder = test_scratch::Path("no_such_folder");  // made by nobody
  EXPECT_FALSE(platform::SaveScreenshot(folder + "/shot.png"));
  platform::SetLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Cannot save screenshot " + folder + "/shot.png: no folder " + folder + "/");
}

TEST_F(Window2D, ResizeAndFullScreenChangeTheSizeAndComeBack) {
  platform::ResizeWindow(640, 360);
  EXPECT_EQ(platform::WindowWidth(), 640);
  EXPECT_EQ(platform::WindowHeight(), 360);
  platform::PollEvents();  // the window system's confirmation changes nothing
  EXPECT_EQ(platform::WindowWidth(), 640);
  // The return value is the state reached: false here means full screen was not entered, and false
  // is also the right answer when leaving it below.
  if (platform::SetFullScreen(true)) {
    EXPECT_TRUE(platform::IsFullScreen());
    // The desktop of the virtual display the tests run on is 1024 x 768.
    EXPECT_GE(platform::WindowWidth(), 640);
    EXPECT_FALSE(platform::SetFullScreen(false));
  }
  EXPECT_FALSE(platform::IsFullScreen());
  EXPECT_EQ(platform::WindowWidth(), 640);
  EXPECT_EQ(platform::WindowHeight(), 360);
  // Other tests use the same window and read back kWidth x kHeight pixels, so the size has to be
  // restored.
  platform::ResizeWindow(kWidth, kHeight);
  platform::PollEvents();
  EXPECT_EQ(platform::WindowWidth(), kWidth);
  EXPECT_EQ(platform::WindowHeight(), kHeight);
}

TEST_F(Window2D, MovingThePointerIsNotMouseMovement) {
  platform::SetInjectedInput(false);
  platform::PollEvents();
  platform::MoveMouse(100, 80);
  platform::PollEvents();
  EXPECT_EQ(platform::MouseX(), 100);
  EXPECT_EQ(platform::MouseY(), 80);
  // The results are dropped: reading the speeds here discards movement gathered so far, so the
  // later checks concern the second move alone. Counted as movement, it would show as 200 on each
  // axis.
  platform::MouseXSpeed();
  platform::MouseYSpeed();
  platform::MoveMouse(300, 280);
  platform::PollEvents();
  EXPECT_EQ(platform::MouseX(), 300);
  EXPECT_EQ(platform::MouseXSpeed(), 0);
  EXPECT_EQ(platform::MouseYSpeed(), 0);
}

TEST_F(Window2D, TheClockIsMonotonicAndCanBeFixedForReplays) {
  platform::SetPacing(false);
  const std::int64_t start = platform::Millisecs();
  platform::Flip();
  SDL_Delay(20);
  platform::Flip();
  // The second Flip closes a frame that began at the first and contains the delay. One millisecond
  // of slack allows for rounding.
  EXPECT_GE(platform::FrameMillisecs(), 19.0f);
  EXPECT_GE(platform::Millisecs() - start, 20);
  // Fixed: every Flip is one frame of exactly the given length.
  platform::SetFixedFrameTime(1000.0f / 60.0f);
  const std::int64_t fixed_start = platform::Millisecs();
  for (int frame = 0; frame < 60; ++frame) platform::Flip();
  EXPECT_FLOAT_EQ(platform::FrameMillisecs(), 1000.0f / 60.0f);
  // 60 frames of 16.67 ms make 1000 ms, however little real time the loop took; the clock gives
  // whole milliseconds, hence the tolerance of 1.
  EXPECT_NEAR(static_cast<double>(platform::Millisecs() - fixed_start), 1000.0, 1.0);
  platform::SetFixedFrameTime(0);
  // Back on the real clock, the time must still be past the delay measured above.
  EXPECT_GE(platform::Millisecs(), start + 20);
  platform::SetPacing(true);
}

TEST_F(Window2D, FlipShowsTheFrameAndPumpsEvents) {
  platform::SetPacing(false);
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  // Clears any earlier quit request. It must not pick up the event just pushed, or the count after
  // Flip would be 0 instead of 1.
  platform::AppTerminate();
  platform::Flip();
  EXPECT_EQ(platform::AppTerminate(), 1);
  // Reading the count resets it, so one quit event is reported once.
  EXPECT_EQ(platform::AppTerminate(), 0);
  platform::SetPacing(true);
}

}  // namespace
