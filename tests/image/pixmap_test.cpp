// Pixel maps: conversion to RGBA, views that share pixels, bilinear resampling, and decoders
// that fail cleanly on every truncation and on corrupted bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "tests/image/decode_helpers.h"

namespace imagetest {
namespace {

// An alpha-only pixel reads as white with that alpha, and a grey one repeats its value in all
// three colours. Formats without alpha come out opaque.
TEST(Pixmap, ToRgbaFromEveryFormat) {
  struct Case {
    PixelFormat format;
    Bytes pixel;
    Rgba expected;
    bool has_alpha;
  } cases[] = {
      {PixelFormat::kA8, {90}, {255, 255, 255, 90}, true},
      {PixelFormat::kI8, {90}, {90, 90, 90, 255}, false},
      {PixelFormat::kRGB888, {1, 2, 3}, {1, 2, 3, 255}, false},
      {PixelFormat::kBGR888, {1, 2, 3}, {3, 2, 1, 255}, false},
      {PixelFormat::kRGBA8888, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
      {PixelFormat::kBGRA8888, {1, 2, 3, 4}, {3, 2, 1, 4}, true},
  };
  for (const Case& c : cases) {
    auto p = Pixmap::Create(1, 1, c.format);
    std::copy(c.pixel.begin(), c.pixel.end(), p->Pixels());
    auto rgba = p->ToRGBA();
    EXPECT_EQ(rgba->format, PixelFormat::kRGBA8888);
    // PixelAt converts once more, so this also needs RGBA to RGBA to leave the values alone.
    EXPECT_EQ(PixelAt(*rgba, 0, 0), c.expected);
    EXPECT_EQ(platform::FormatHasAlpha(c.format), c.has_alpha);
  }
}

TEST(Pixmap, WindowsSharePixelsAndRefuseWhatDoesNotFit) {
  auto p = Pixmap::Create(8, 4, PixelFormat::kRGBA8888);
  EXPECT_EQ(p->pitch, 32);
  auto view = p->Window(2, 1, 3, 2);
  ASSERT_TRUE(view);
  // A view keeps its parent's pitch of 8 * 4 = 32 bytes rather than 3 * 4 = 12, because its rows
  // still lie inside the parent's.
  EXPECT_EQ(view->pitch, 32);
  view->Row(1)[4 * 2] = 99;  // view (2, 1) is parent (4, 2)
  EXPECT_EQ(p->Row(2)[4 * 4], 99);
  p->Row(1)[4 * 2 + 1] = 7;  // parent (2, 1) is view (0, 0)
  EXPECT_EQ(view->Pixels()[1], 7);
  auto nested = view->Window(1, 1, 2, 1);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->Pixels()[4], 99);  // nested (1, 0) is view (2, 1)

  // Refused in turn: columns 6 to 8 of an 8-wide image, rows 3 to 4 of a 4-high one, a negative
  // origin and an empty width.
  EXPECT_FALSE(p->Window(6, 0, 3, 1));
  EXPECT_FALSE(p->Window(0, 3, 1, 2));
  EXPECT_FALSE(p->Window(-1, 0, 1, 1));
  EXPECT_FALSE(p->Window(0, 0, 0, 1));
  EXPECT_FALSE(view->Window(0, 0, 4, 1));  // a view's bounds are its own, not its parent's
}

TEST(Pixmap, HalvingAveragesEachTwoByTwoBlock) {
  auto p = Pixmap::Create(4, 2, PixelFormat::kRGBA8888);
  // The left block averages to (0 + 100 + 40 + 60) / 4 = 50 and the right one to (10 + 10 + 30 +
  // 50) / 4 = 25.
  const int values[2][4] = {{0, 100, 10, 10}, {40, 60, 30, 50}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) std::fill(p->Row(y) + 4 * x, p->Row(y) + 4 * x + 4, values[y][x]);
  }
  auto half = p->Resized(2, 1);
  EXPECT_EQ(PixelAt(*half, 0, 0), (Rgba{50, 50, 50, 50}));
  EXPECT_EQ(PixelAt(*half, 1, 0), (Rgba{25, 25, 25, 25}));
  auto tiny = half->Resized(1, 1);  // a side of 1 stays: only the pair is averaged, rounding up
  EXPECT_EQ(PixelAt(*tiny, 0, 0), (Rgba{38, 38, 38, 38}));

  auto column = Pixmap::Create(1, 4, PixelFormat::kI8);
  const std::uint8_t grey[4] = {10, 21, 30, 30};
  for (int y = 0; y < 4; ++y) column->Row(y)[0] = grey[y];
  auto short_column = column->Resized(1, 2);
  // (10 + 21) / 2 = 15.5 rounds up to 16. With a width of 1 only vertical pairs are averaged.
  EXPECT_EQ(PixelAt(*short_column, 0, 0)[0], 16);
  EXPECT_EQ(PixelAt(*short_column, 0, 1)[0], 30);
}

TEST(Pixmap, ResizeReadsViewsThroughTheirPitchAndConverts) {
  auto p = Pixmap::Create(6, 3, PixelFormat::kBGR888);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Only the window's own pixels hold 30 and 10. The 255 around them would show up in the
      // result if resizing used the wrong row step or blended in pixels from beyond the view.
      // Green is never written, so the 0 expected below relies on Create returning zeroed pixels.
      const bool inside = x >= 2 && x < 4 && y < 2;
      p->Row(y)[3 * x] = inside ? 30 : 255;  // blue
      p->Row(y)[3 * x + 2] = inside ? 10 : 255;  // red
    }
  }
  auto view = p->Window(2, 0, 2, 2);
  auto big = view->Resized(5, 7);
  EXPECT_EQ(big->format, PixelFormat::kRGBA8888);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(*big, x, y), (Rgba{10, 0, 30, 255})) << x << "," << y;
  }
}

TEST(Pixmap, UpscaleInterpolatesBetweenCentres) {
  auto p = Pixmap::Create(2, 1, PixelFormat::kI8);
  p->Pixels()[0] = 0;
  p->Pixels()[1] = 200;
  auto wide = p->Resized(4, 1);
  // Destination centres at source positions -0.25, 0.25, 0.75, 1.25 (clamped at the ends).
  EXPECT_EQ(PixelAt(*wide, 0, 0)[0], 0);
  // The centre of destination pixel 1 maps to (1 + 0.5) * 2 / 4 - 0.5 = 0.25, a quarter of the way
  // from 0 to 200.
  EXPECT_EQ(PixelAt(*wide, 1, 0)[0], 50);
  EXPECT_EQ(PixelAt(*wide, 2, 0)[0], 150);
  EXPECT_EQ(PixelAt(*wide, 3, 0)[0], 200);
}

// Valid files of every format, used by the sweeps below.
std::vector<Bytes> ValidFiles() {
  std::vector<Bytes> files;
  // The folder goes away on return, so the saved files are read into memory before that.
  TempDir dir("sweep");
  auto src = Pixmap::Create(16, 16, PixelFormat::kRGBA8888);
  for (int i = 0; i < 16 * 16 * 4; ++i) src->Pixels()[i] = static_cast<std::uint8_t>(i * 7);
  for (int kind = 0; kind < 2; ++kind) {
    const std::string path = dir.File(kind == 0 ? "a.png" : "a.jpg");
    const bool saved = kind == 0 ? platform::SavePixmapPNG(*src, path)
                                 : platform::SavePixmapJPEG(*src, path, 90);
    // A fatal ASSERT can't be used here, since it returns without a value and this function has to
    // return the files.
    EXPECT_TRUE(saved) << path;
    std::ifstream in(path, std::ios::binary);
    files.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  BmpLayout bmp;
  bmp.width = 5;
  bmp.height = 3;
  // Five 3-byte pixels make 15 bytes, which BuildBmp pads to 16, so the file ends in one padding
  // byte.
  bmp.rows = {Bytes(15, 1), Bytes(15, 2), Bytes(15, 3)};
  files.push_back(BuildBmp(bmp));
  // 0x83 repeats one pixel four times and fills the first stored row; 0x03 introduces four literal
  // pixels, 16 bytes, for the second.
  files.push_back(BuildTga(10, 4, 2, 32, 0, {0x83, 1, 2, 3, 4, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                              11, 12, 13, 14, 15, 16}));
  return files;
}

TEST(Pixmap, EveryTruncationIsAnErrorWithAMessage) {
  for (const Bytes& file : ValidFiles()) {
    // The whole file has to decode first, or the failures below would prove nothing about
    // truncation.
    ASSERT_TRUE(Decode(file).pixmap) << Decode(file).error;
    // A BMP may lose the padding of its last row and still hold every pixel.
    const std::size_t slack = file[0] == 'B' ? 1 : 0;
    // The sweep starts at the empty input. For the BMP it stops one byte earlier, since losing
    // just the final padding byte still leaves a readable image.
    for (std::size_t n = 0; n + slack < file.size(); ++n) {
      // Copying the prefix into its own buffer keeps the rest of the file from standing behind it,
      // where a read past the end would find valid data.
      Decoded d = Decode(Bytes(file.begin(), file.begin() + n));
      EXPECT_FALSE(d.pixmap) << "prefix " << n << " of " << file.size();
      EXPECT_FALSE(d.error.empty());
    }
  }
}

TEST(Pixmap, CorruptedBytesNeverBreakTheDecoder) {
  // The fixed seed makes the generator produce the same sequence on each run, so a failing trial
  // can be repeated.
  std::mt19937 rng(1234);
  for (const Bytes& file : ValidFiles()) {
    for (int trial = 0; trial < 300; ++trial) {
      Bytes bad = file;
      const int flips = 1 + trial % 4;
      // The same position can be drawn twice and a byte can be replaced by its own value, so a
      // trial may change fewer than the 1 to 4 bytes chosen, or none.
      for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
      Decoded d = Decode(bad);
      // Damage may hit only pixel values, so success is allowed too. The pixmap then needs a
      // positive width and rows that fit its pitch, while a failure must carry a message.
      if (d.pixmap) {
        EXPECT_GT(d.pixmap->width, 0);
        EXPECT_GE(d.pixmap->pitch, d.pixmap->width * platform::BytesPerPixel(d.pixmap->format));
      } else {
        EXPECT_FALSE(d.error.empty());
      }
    }
  }
}

}  // namespace
}  // namespace imagetest
