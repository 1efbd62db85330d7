// BMP and TGA decoding on files built byte by byte: row orders, palettes, 32-bit alpha rules,
// run-length packets, and the variants that are refused.
#include <gtest/gtest.h>

#include "tests/image/decode_helpers.h"

namespace imagetest {
namespace {

// A 3 x 2 image: top row red, green, blue; bottom row white, black, grey 128.
const Rgba kTop[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
const Rgba kBottom[3] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}};

void ExpectReference(const Pixmap& p) {
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(PixelAt(p, x, 0), kTop[x]) << "top " << x;
    EXPECT_EQ(PixelAt(p, x, 1), kBottom[x]) << "bottom " << x;
  }
}

Bytes Bgr(const Rgba (&row)[3], int alpha = -1) {
  Bytes b;
  for (const Rgba& c : row) {
    b.push_back(static_cast<std::uint8_t>(c[2]));
    b.push_back(static_cast<std::uint8_t>(c[1]));
    b.push_back(static_cast<std::uint8_t>(c[0]));
    if (alpha >= 0) b.push_back(static_cast<std::uint8_t>(alpha));
  }
  return b;
}

TEST(BmpDecode, TwentyFourBitBothRowOrders) {
  for (bool top_down : {false, true}) {
    BmpLayout layout;
    layout.width = 3;  // 9-byte rows padded to 12
    layout.height = 2;
    layout.top_down = top_down;
    layout.rows = {Bgr(kTop), Bgr(kBottom)};
    Decoded d = Decode(BuildBmp(layout));
    ASSERT_TRUE(d.pixmap) << d.error;
    EXPECT_EQ(d.pixmap->format, PixelFormat::kBGR888);
    ExpectReference(*d.pixmap);
  }
}

TEST(BmpDecode, EightBitPaletteWithOutOfRangeIndex) {
  BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bits = 8;
  // Six colours in order red, green, blue, white, black, grey.
  for (const Rgba* row : {kTop, kBottom}) {
    for (int i = 0; i < 3; ++i) {
      layout.palette.insert(layout.palette.end(), {static_cast<std::uint8_t>(row[i][2]),
                                               static_cast<std::uint8_t>(row[i][1]),
                                               static_cast<std::uint8_t>(row[i][0]), 0});
    }
  }
  layout.rows = {{0, 1, 2}, {3, 4, 5}};
  Decoded d = Decode(BuildBmp(layout));
  ASSERT_TRUE(d.pixmap) << d.error;
  EXPECT_EQ(d.pixmap->format, PixelFormat::kRGB888);
  ExpectReference(*d.pixmap);

  layout.rows = {{0, 1, 200}, {3, 4, 5}};  // index 200 lies past the six-colour palette
  Decoded past = Decode(BuildBmp(layout));
  ASSERT_TRUE(past.pixmap) << past.error;
  EXPECT_EQ(PixelAt(*past.pixmap, 2, 0), (Rgba{0, 0, 0, 255}));
}

TEST(BmpDecode, ThirtyTwoBitAlphaJudgement) {
  BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.bits = 32;
  layout.rows = {Bgr(kTop, 0), Bgr(kBottom, 0)};
  Decoded unused = Decode(BuildBmp(layout));
  ASSERT_TRUE(unused.pixmap) << unused.error;
  EXPECT_FALSE(platform::FormatHasAlpha(unused.pixmap->format));
  ExpectReference(*unused.pixmap);

  layout.rows = {Bgr(kTop, 255), Bgr(kBottom, 0)};
  layout.rows[0][3] = 77;  // first pixel's fourth byte
  Decoded stored = Decode(BuildBmp(layout));
  ASSERT_TRUE(stored.pixmap) << stored.error;
  EXPECT_TRUE(platform::FormatHasAlpha(stored.pixmap->format));
  EXPECT_EQ(PixelAt(*stored.pixmap, 0, 0), (Rgba{255, 0, 0, 77}));
  EXPECT_EQ(PixelAt(*stored.pixmap, 1, 1)[3], 0);

  // Bit masks: alpha in the low byte, then blue, green, red upwards.
  layout.compression = 6;
  layout.masks = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  layout.rows = {{9, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  Decoded masked = Decode(BuildBmp(layout));
  ASSERT_TRUE(masked.pixmap) << masked.error;
  EXPECT_TRUE(platform::FormatHasAlpha(masked.pixmap->format));
  EXPECT_EQ(PixelAt(*masked.pixmap, 0, 0), (Rgba{1, 2, 3, 9}));
}

TEST(BmpDecode, MasksStraddlingALargerHeader) {
  // A 52-byte header holds the red, green and blue masks; the alpha mask follows it.
  BmpLayout layout;
  layout.bits = 32;
  layout.compression = 6;
  layout.header_size = 52;
  layout.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  layout.rows = {{3, 2, 1, 9}};
  Decoded d = Decode(BuildBmp(layout));
  ASSERT_TRUE(d.pixmap) << d.error;
  EXPECT_EQ(PixelAt(*d.pixmap, 0, 0), (Rgba{1, 2, 3, 9}));

  // The same file cut right after that header (66 bytes): the alpha mask is missing.
  layout.masks.resize(3);
  Bytes cut = BuildBmp(layout);
  cut.resize(66);
  d = Decode(cut);
  EXPECT_FALSE(d.pixmap);
  EXPECT_EQ(d.error, "BMP: bit masks truncated");
}

TEST(BmpDecode, RefusedVariantsSayWhy) {
  struct Case {
    int bits;
    std::uint32_t compression;
    const char* message;
  } cases[] = {
      {8, 1, "BMP: compressed bitmaps (RLE8) are not supported"},
      {4, 2, "BMP: compressed bitmaps (RLE4) are not supported"},
      {16, 0, "BMP: unsupported bit depth 16 (8, 24 and 32 are read)"},
      {24, 9, "BMP: unknown compression 9"},
  };
  for (const Case& c : cases) {
    BmpLayout layout;
    layout.bits = c.bits;
    layout.compression = c.compression;
    layout.rows = {Bytes(4, 0)};
    Decoded d = Decode(BuildBmp(layout));
    EXPECT_FALSE(d.pixmap);
    EXPECT_EQ(d.error, c.message);
  }
}

TEST(BmpDecode, HugeOrTruncatedHeadersFailBeforeReading) {
  BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.rows = {Bgr(kTop), Bgr(kBottom)};
  Bytes bytes = BuildBmp(layout);
  Bytes huge = bytes;
  huge[18] = 0xA0;  // width 100000 (0x186A0)
  huge[19] = 0x86;
  huge[20] = 0x01;
  Decoded d = Decode(huge);
  EXPECT_FALSE(d.pixmap);
  EXPECT_NE(d.error.find("too large"), std::string::npos) << d.error;
  bytes.resize(bytes.size() - 12);  // drop the last stored row
  d = Decode(bytes);
  EXPECT_FALSE(d.pixmap);
  EXPECT_EQ(d.error, "BMP: pixel data truncated");
}

Bytes TgaRawBottomUp(int depth) {
  Bytes data = depth == 32 ? Bgr(kBottom, 255) : Bgr(kBottom);
  Bytes top = depth == 32 ? Bgr(kTop, 255) : Bgr(kTop);
  data.insert(data.end(), top.begin(), top.end());
  return data;
}

TEST(TgaDecode, UncompressedRowAndColumnOrders) {
  Decoded bottom_up = Decode(BuildTga(2, 3, 2, 24, 0, TgaRawBottomUp(24)));
  ASSERT_TRUE(bottom_up.pixmap) << bottom_up.error;
  EXPECT_EQ(bottom_up.pixmap->format, PixelFormat::kBGR888);
  ExpectReference(*bottom_up.pixmap);

  Bytes top_down = Bgr(kTop, 255);
  Bytes bottom = Bgr(kBottom, 255);
  top_down.insert(top_down.end(), bottom.begin(), bottom.end());
  Decoded td = Decode(BuildTga(2, 3, 2, 32, 0x28, top_down));
  ASSERT_TRUE(td.pixmap) << td.error;
  EXPECT_EQ(td.pixmap->format, PixelFormat::kBGRA8888);
  ExpectReference(*td.pixmap);

  // Right-to-left: each stored row is mirrored.
  Bytes mirrored;
  for (const Rgba* row : {kBottom, kTop}) {
    for (int x = 2; x >= 0; --x) {
      mirrored.insert(mirrored.end(), {static_cast<std::uint8_t>(row[x][2]),
                                       static_cast<std::uint8_t>(row[x][1]),
                                       static_cast<std::uint8_t>(row[x][0])});
    }
  }
  Decoded rtl = Decode(BuildTga(2, 3, 2, 24, 0x10, mirrored));
  ASSERT_TRUE(rtl.pixmap) << rtl.error;
  ExpectReference(*rtl.pixmap);
}

TEST(TgaDecode, RunLengthPacketsAcrossRows) {
  // Bottom row white, black, grey; top row red, green, blue, as: a raw packet of two
  // (white, black), a run of one grey, then a raw packet of the three top-row pixels.
  Bytes data = {0x01, 255, 255, 255, 0, 0, 0, 0x80, 128, 128, 128, 0x02};
  Bytes top = Bgr(kTop);
  data.insert(data.end(), top.begin(), top.end());
  Decoded d = Decode(BuildTga(10, 3, 2, 24, 0, data));
  ASSERT_TRUE(d.pixmap) << d.error;
  ExpectReference(*d.pixmap);

  // A run of four crossing from the first row into the second, grey 8-bit.
  Decoded grey = Decode(BuildTga(11, 3, 2, 8, 0x20, {0x83, 50, 0x01, 60, 70}));
  ASSERT_TRUE(grey.pixmap) << grey.error;
  EXPECT_EQ(grey.pixmap->format, PixelFormat::kI8);
  EXPECT_EQ(PixelAt(*grey.pixmap, 2, 0), (Rgba{50, 50, 50, 255}));
  EXPECT_EQ(PixelAt(*grey.pixmap, 0, 1), (Rgba{50, 50, 50, 255}));
  EXPECT_EQ(PixelAt(*grey.pixmap, 2, 1), (Rgba{70, 70, 70, 255}));

  Decoded raw_grey = Decode(BuildTga(3, 2, 1, 8, 0, {5, 6}));
  ASSERT_TRUE(raw_grey.pixmap) << raw_grey.error;
  EXPECT_EQ(PixelAt(*raw_grey.pixmap, 1, 0), (Rgba{6, 6, 6, 255}));
}

TEST(TgaDecode, BrokenAndRefusedFiles) {
  struct Case {
    Bytes file;
    const char* message;
  } cases[] = {
      {BuildTga(2, 3, 2, 24, 0, Bytes(17, 0)), "TGA: pixel data truncated"},
      {BuildTga(10, 3, 2, 24, 0, {0x85, 1, 2}), "TGA: pixel data truncated"},
      {BuildTga(10, 3, 2, 24, 0, {0x86, 1, 2, 3}), "TGA: run-length packet runs past the image"},
      {BuildTga(3, 2, 1, 16, 0, Bytes(4, 0)), "TGA: unsupported bit depth 16 for a grey image"},
      {BuildTga(2, 2, 1, 16, 0, Bytes(4, 0)), "TGA: unsupported bit depth 16 for a true-colour image"},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    EXPECT_FALSE(d.pixmap);
    EXPECT_EQ(d.error, c.message);
  }
  Bytes mapped = BuildTga(1, 2, 1, 8, 0, {0, 0});
  mapped[1] = 1;  // colour map present
  Decoded d = Decode(mapped);
  EXPECT_FALSE(d.pixmap);
  EXPECT_EQ(d.error, "TGA: colour-mapped images are not supported");
  // An implausible header is not taken for a TGA at all.
  Bytes nonsense = BuildTga(7, 2, 1, 24, 0, Bytes(6, 0));
  EXPECT_EQ(Decode(nonsense).error, "unknown image format (not PNG, JPEG, BMP or TGA)");
}

}  // namespace
}  // namespace imagetest
