// The game's texture helpers: power-of-two sizes, RGBA conversion and the upload.
#include <GL/glew.h>

#include "game/texture_utils.h"
#include "platform/device/device.h"
#include "tests/support/gl_fixture.h"

namespace {

TEST(PowerOfTwo, SmallestPowerAtLeastN) {
  // Zero and negative sizes give 1, and exact powers map to themselves: 8 stays 8 while 9 goes to
  // 16.
  const int cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {513, 1024}};
  for (const auto& c : cases) EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
  int w = 300, h = 64;
  // Both arguments are rewritten in place, each rounded on its own.
  powerOfTwoSize(w, h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 64);
}

TEST(PixmapToRGBA, KeepsRowsInANewImage) {
  auto bgr = platform::Pixmap::Create(2, 2, platform::PixelFormat::kBGR888);
  bgr->Row(1)[3] = 9;  // blue of (1, 1)
  auto rgba = pixmapToRGBA(*bgr);
  EXPECT_EQ(rgba->format, platform::PixelFormat::kRGBA8888);
  // Blue moves from offset 0 in a BGR pixel to offset 2 in an RGBA one, and the alpha that BGR
  // lacks reads as 255.
  EXPECT_EQ(rgba->Row(1)[4 + 2], 9);
  EXPECT_EQ(rgba->Row(1)[4 + 3], 255);
  EXPECT_NE(rgba->Pixels(), bgr->Pixels());
}

class PixmapToTexture : public GlTest {};

TEST_F(PixmapToTexture, UploadsPowerOfTwoLevels) {
  auto image = platform::Pixmap::Create(6, 3, platform::PixelFormat::kRGB888);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) image->Row(y)[3 * x + 1] = 180;
  }
  for (int mipmaps : {0, 1}) {
    const unsigned name = pixmapToTexture(*image, mipmaps);
    ASSERT_TRUE(gfx::TextureExists(name));
    TexImageData base = ReadTexImage(name, -1, 0);
    EXPECT_EQ(base.width, 8);
    EXPECT_EQ(base.height, 4);
    EXPECT_EQ(base.At(7, 3)[1], 180);
    EXPECT_EQ(base.At(7, 3)[3], 255);
    TexImageData last = ReadTexImage(name, -1, 3);
    EXPECT_EQ(last.width, mipmaps ? 1 : 0) << mipmaps;
    EXPECT_EQ(ReadTexImage(name, -1, 4).width, 0);
    gfx::DeleteTexture(name);
    EXPECT_FALSE(gfx::TextureExists(name));
  }
}

}  // namespace
