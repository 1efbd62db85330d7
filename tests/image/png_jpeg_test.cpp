// PNG and JPEG decoding: formats by colour type, pixel values, round trips through the writers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/image/decode_helpers.h"

namespace imagetest {
namespace {

// Each byte is x * 16 + y * 4 + c * 60 cut to 8 bits, so a swapped row, column or channel changes
// the values. In the 7 by 5 RGBA case the last alpha is 96 + 16 + 180 = 292, stored as 36.
std::shared_ptr<Pixmap> Gradient(int w, int h, PixelFormat format) {
  auto p = Pixmap::Create(w, h, format);
  const int bpp = platform::BytesPerPixel(format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < bpp; ++c) p->Row(y)[bpp * x + c] = static_cast<std::uint8_t>(x * 16 + y * 4 + c * 60);
    }
  }
  return p;
}

TEST(PngDecode, RoundTripKeepsFormatAndPixels) {
  TempDir dir("png_round_trip");
  for (PixelFormat format : {PixelFormat::kRGBA8888, PixelFormat::kRGB888, PixelFormat::kI8}) {
    auto src = Gradient(7, 5, format);
    const std::string path = dir.File("g.png");
    ASSERT_TRUE(platform::SavePixmapPNG(*src, path));
    std::string error;
    auto back = platform::LoadPixmap(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->format, format);
    // The size checks are fatal because the loop below reads 7 by 5 pixels from both images and
    // would run past a smaller one.
    ASSERT_EQ(back->width, 7);
    ASSERT_EQ(back->height, 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(*back, x, y), PixelAt(*src, x, y)) << x << "," << y;
    }
  }
}

TEST(PngDecode, PaletteWithAndWithoutTransparency) {
  PngLayout layout;
  layout.width = 3;
  layout.height = 1;
  layout.colour_type = 3;
  layout.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // The row starts with PNG's filter byte, 0 for none, followed by the palette indices 2, 1, 0, so
  // the pixels read blue, green, red.
  layout.rows = {0, 2, 1, 0};
  Decoded opaque = Decode(BuildPng(layout));
  ASSERT_TRUE(opaque.pixmap) << opaque.error;
  EXPECT_EQ(opaque.pixmap->format, PixelFormat::kRGB888);
  EXPECT_EQ(PixelAt(*opaque.pixmap, 0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(PixelAt(*opaque.pixmap, 2, 0), (Rgba{255, 0, 0, 255}));

  layout.transparency = {128, 255, 0};  // red half, green opaque, blue clear
  Decoded keyed = Decode(BuildPng(layout));
  ASSERT_TRUE(keyed.pixmap) << keyed.error;
  EXPECT_EQ(keyed.pixmap->format, PixelFormat::kRGBA8888);
  // Transparency belongs to palette entries, not to pixels: pixel 0 uses index 2 and so gets the
  // third value, 0, while pixel 2 uses index 0 and gets 128.
  EXPECT_EQ(PixelAt(*keyed.pixmap, 0, 0)[3], 0);
  EXPECT_EQ(PixelAt(*keyed.pixmap, 1, 0)[3], 255);
  EXPECT_EQ(PixelAt(*keyed.pixmap, 2, 0), (Rgba{255, 0, 0, 128}));
}

TEST(PngDecode, GreyAlphaWidensToRgbaAndSixteenBitKeepsHighBytes) {
  PngLayout grey_alpha;
  grey_alpha.width = 2;
  grey_alpha.colour_type = 4;
  // After the filter byte come grey and alpha pairs, (10, 20) and (200, 255); the grey value is
  // expected in all three colour channels.
  grey_alpha.rows = {0, 10, 20, 200, 255};
  Decoded ga = Decode(BuildPng(grey_alpha));
  ASSERT_TRUE(ga.pixmap) << ga.error;
  EXPECT_EQ(ga.pixmap->format, PixelFormat::kRGBA8888);
  EXPECT_EQ(PixelAt(*ga.pixmap, 0, 0), (Rgba{10, 10, 10, 20}));
  EXPECT_EQ(PixelAt(*ga.pixmap, 1, 0), (Rgba{200, 200, 200, 255}));

  PngLayout deep;
  deep.width = 1;
  deep.bit_depth = 16;
  deep.colour_type = 2;
  // Samples of 16 bits are stored high byte first: 0x1200, 0x8000 and 0xFFFF come back as 0x12,
  // 0x80 and 0xFF.
  deep.rows = {0, 0x12, 0x00, 0x80, 0x00, 0xFF, 0xFF};
  Decoded d = Decode(BuildPng(deep));
  ASSERT_TRUE(d.pixmap) << d.error;
  EXPECT_EQ(d.pixmap->format, PixelFormat::kRGB888);
  EXPECT_EQ(PixelAt(*d.pixmap, 0, 0), (Rgba{0x12, 0x80, 0xFF, 255}));
}

// DecodePng16: one channel of whole 16-bit samples (grey, or a colour image's red), interlaced
// or not; other depths are refused, and IsPng16 tells the files apart by their header.
TEST(PngDecode16, KeepsWholeSamplesOfTheFirstChannel) {
  auto decode = [](const Bytes& bytes, std::string* error) {
    return platform::DecodePng16(bytes.data(), bytes.size(), error);
  };
  std::string error;
  PngLayout colour;
  colour.width = 2;
  colour.bit_depth = 16;
  colour.colour_type = 6;  // RGBA
  colour.rows = {0, 0x12, 0x34, 0xFF, 0xFF, 0, 0, 0, 0, 0xAB, 0xCD, 1, 2, 3, 4, 5, 6};
  const Bytes colour_bytes = BuildPng(colour);
  EXPECT_TRUE(platform::IsPng16(colour_bytes.data(), colour_bytes.size()));
  auto red = decode(colour_bytes, &error);
  ASSERT_TRUE(red) << error;
  ASSERT_EQ(red->width, 2);
  ASSERT_EQ(red->height, 1);
  EXPECT_EQ(red->samples, (std::vector<std::uint16_t>{0x1234, 0xABCD}));

  // Adam7 on 2 x 2: pass 1 holds (0, 0), pass 6 (1, 0), pass 7 the second row.
  PngLayout interlaced;
  interlaced.width = 2;
  interlaced.height = 2;
  interlaced.bit_depth = 16;
  interlaced.colour_type = 0;
  interlaced.interlace = 1;
  interlaced.rows = {0, 0x00, 0x01, 0, 0x00, 0x02, 0, 0xFF, 0xFE, 0xFF, 0xFF};
  auto grey = decode(BuildPng(interlaced), &error);
  ASSERT_TRUE(grey) << error;
  EXPECT_EQ(grey->samples, (std::vector<std::uint16_t>{1, 2, 0xFFFE, 0xFFFF}));

  PngLayout shallow;
  shallow.colour_type = 0;
  shallow.rows = {0, 200};
  const Bytes shallow_bytes = BuildPng(shallow);
  EXPECT_FALSE(platform::IsPng16(shallow_bytes.data(), shallow_bytes.size()));
  EXPECT_FALSE(platform::IsPng16(colour_bytes.data(), 24));  // cut before the bit depth
  EXPECT_FALSE(decode(shallow_bytes, &error));
  EXPECT_EQ(error, "PNG: samples are not 16 bits");
  EXPECT_FALSE(decode(Bytes{1, 2, 3}, &error));
  EXPECT_EQ(error, "PNG: not a PNG file");
}

TEST(PngDecode, BadChecksumIsAnError) {
  PngLayout layout;
  layout.rows = {0, 1, 2, 3};
  Bytes bytes = BuildPng(layout);
  // The offset skips the 8-byte signature, the chunk's length and type (8) and its 13 data bytes,
  // landing on byte 29. The header fields stay intact, so the checksum is what fails.
  bytes[8 + 8 + 13] ^= 0xFF;  // the IHDR checksum
  Decoded d = Decode(bytes);
  EXPECT_FALSE(d.pixmap);
  EXPECT_NE(d.error.find("PNG: "), std::string::npos) << d.error;
}

TEST(JpegDecode, ColourAndGreyRoundTrip) {
  TempDir dir("jpeg_round_trip");
  struct Case {
    // JPEG has no alpha channel, so an RGBA source is expected back as RGB, while a one-channel
    // image stays one-channel.
    PixelFormat written, read;
  } cases[] = {{PixelFormat::kRGB888, PixelFormat::kRGB888},
               {PixelFormat::kRGBA8888, PixelFormat::kRGB888},
               {PixelFormat::kI8, PixelFormat::kI8}};
  for (const Case& c : cases) {
    auto src = Pixmap::Create(16, 8, c.written);
    const int bpp = platform::BytesPerPixel(c.written);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The step from 200 to 40 lies at x = 8, on the border between two 8 by 8 JPEG blocks, so
        // each block is flat and loses little in compression.
        for (int k = 0; k < bpp; ++k) src->Row(y)[bpp * x + k] = x < 8 ? 200 : 40;
      }
    }
    const std::string path = dir.File("c.jpg");
    ASSERT_TRUE(platform::SavePixmapJPEG(*src, path, 95));
    std::string error;
    auto back = platform::LoadPixmap(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->format, c.read);
    EXPECT_EQ(back->width, 16);
    EXPECT_EQ(back->height, 8);
    EXPECT_NEAR(PixelAt(*back, 2, 3)[0], 200, 6);
    EXPECT_NEAR(PixelAt(*back, 13, 3)[1], 40, 6);
    // In the RGBA case the source alpha here was 40, so 255 shows that it was dropped on the way.
    EXPECT_EQ(PixelAt(*back, 13, 3)[3], 255);
  }
}

TEST(ImageFiles, FormatIsChosenByContentNotName) {
  TempDir dir("by_content");
  auto src = Gradient(4, 4, PixelFormat::kRGB888);
  ASSERT_TRUE(platform::SavePixmapPNG(*src, dir.File("really_png.jpg")));
  std::string error;
  auto p = platform::LoadPixmap(dir.File("really_png.jpg"), &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(PixelAt(*p, 3, 2), PixelAt(*src, 3, 2));
}

TEST(ImageFiles, MissingDirectoryAndUnknownContentAreErrors) {
  TempDir dir("errors");
  std::string error;
  EXPECT_FALSE(platform::LoadPixmap(dir.File("absent.png"), &error));
  EXPECT_NE(error.find("file not found"), std::string::npos) << error;
  std::filesystem::create_directories(dir.File("folder.png"));
  EXPECT_FALSE(platform::LoadPixmap(dir.File("folder.png"), &error));
  EXPECT_NE(error.find("directory"), std::string::npos) << error;
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!',
                      '!', '!', '!', '!', '!', '!', '!', '!'};
  Decoded d = Decode(text);
  EXPECT_FALSE(d.pixmap);
  EXPECT_EQ(d.error, "unknown image format (not PNG, JPEG, BMP or TGA)");
  EXPECT_FALSE(platform::DecodePixmap(nullptr, 0, &error));
  EXPECT_EQ(error, "empty image data");
}

}  // namespace
}  // namespace imagetest
