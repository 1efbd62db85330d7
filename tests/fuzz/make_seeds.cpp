// Writes small valid files of each format into <dir>/png, jpeg, bmp and tga: the starting
// corpora of the decoder fuzz targets.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pixmap.h"
#include "tests/image/image_builders.h"

using imagetest::Bytes;

namespace {

// Seeds come from two sources: pixmaps with a computed pattern saved through the platform's own
// PNG and JPEG writers, and hand-described layouts turned into bytes by the imagetest builders for
// forms such as palettes, bit masks and run-length packets. The folders are made before anything
// is saved, because an output file stream does not create missing directories. One BMP layout is
// reused for three files, so fields set for one carry over to the next and the order of those
// steps matters.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Values wrap at 256, so neighbouring bytes and rows differ: byte 8 of row 1 is 232 + 71 = 303,
// stored as 47. Going through Row(y) keeps the fill right when the pitch is wider than the pixels.
std::shared_ptr<platform::Pixmap> Pattern(platform::PixelFormat format) {
  auto p = platform::Pixmap::Create(9, 5, format);
  for (int y = 0; y < p->height; ++y) {
    for (int i = 0; i < p->width * platform::BytesPerPixel(format); ++i) {
      p->Row(y)[i] = static_cast<std::uint8_t>(i * 29 + y * 71);
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path root = argv[1];
  for (const char* sub : {"png", "jpeg", "bmp", "tga"}) std::filesystem::create_directories(root / sub);

  using platform::PixelFormat;
  platform::SavePixmapPNG(*Pattern(PixelFormat::kRGBA8888), (root / "png/rgba.png").string());
  platform::SavePixmapPNG(*Pattern(PixelFormat::kRGB888), (root / "png/rgb.png").string());
  platform::SavePixmapPNG(*Pattern(PixelFormat::kI8), (root / "png/grey.png").string());
  imagetest::PngLayout palette;
  palette.width = 3;
  palette.colour_type = 3;
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  palette.transparency = {0, 128};
  // The leading 0 is the PNG filter byte of the scanline, then come three palette indices.
  // Transparency covers two of the three colours, and by the PNG rules index 2 stays opaque.
  palette.rows = {0, 0, 1, 2};
  Write(root / "png/palette.png", imagetest::BuildPng(palette));

  platform::SavePixmapJPEG(*Pattern(PixelFormat::kRGB888), (root / "jpeg/rgb.jpg").string(), 80);
  platform::SavePixmapJPEG(*Pattern(PixelFormat::kI8), (root / "jpeg/grey.jpg").string(), 80);

  imagetest::BmpLayout bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.rows = {Bytes(9, 40), Bytes(9, 200)};
  Write(root / "bmp/rgb24.bmp", imagetest::BuildBmp(bmp));
  bmp.top_down = true;
  bmp.bits = 8;
  bmp.palette = {0, 0, 255, 0, 0, 255, 0, 0};
  bmp.rows = {{0, 1, 0}, {1, 1, 0}};
  Write(root / "bmp/palette8.bmp", imagetest::BuildBmp(bmp));
  // top_down is still true here. The palette is cleared because colours now come from the masks,
  // and a row is 3 pixels of 4 bytes, 12 in all.
  bmp.bits = 32;
  bmp.compression = 3;
  bmp.palette.clear();
  bmp.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  bmp.rows = {Bytes(12, 90), Bytes(12, 10)};
  Write(root / "bmp/masks32.bmp", imagetest::BuildBmp(bmp));

  Write(root / "tga/raw24.tga", imagetest::BuildTga(2, 2, 2, 24, 0, Bytes(12, 77)));
  // Six pixels in two packets: 0x82 repeats one 4-byte pixel three times, and 0x02 is followed by
  // three literal pixels, 12 bytes.
  Write(root / "tga/rle32.tga",
        imagetest::BuildTga(10, 3, 2, 32, 0x28, {0x82, 1, 2, 3, 4, 0x02, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  Write(root / "tga/grey_rle.tga", imagetest::BuildTga(11, 4, 1, 8, 0, {0x81, 9, 0x01, 3, 4}));
  return 0;
}
