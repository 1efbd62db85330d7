// Pixel maps: images in memory with width, height, row pitch and pixel format. Sub-rectangle
// views share their parent's pixels. Decoders for PNG (libpng), JPEG (libjpeg), BMP and TGA.
// Pixel maps are 8 bits a channel; a PNG of 16-bit samples decodes at full precision only as
// one channel (Channel16), which height maps use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class PixelFormat { kA8, kI8, kRGB888, kBGR888, kRGBA8888, kBGRA8888 };

int BytesPerPixel(PixelFormat format);  // 1, 3 or 4
bool FormatHasAlpha(PixelFormat format);  // RGBA, BGRA or alpha-only

class Pixmap {
 public:
  Pixmap() = default;
  // A new image with zeroed pixels; none when its size passes kMaxAllocationBytes
  // (platform/sizes.h), so callers with sizes from outside check them first.
  static std::shared_ptr<Pixmap> Create(int width, int height, PixelFormat format);

  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row (a view keeps its parent's pitch)
  PixelFormat format = PixelFormat::kRGBA8888;

  std::uint8_t* Pixels() { return data_ ? data_->data() + offset_ : nullptr; }
  const std::uint8_t* Pixels() const { return data_ ? data_->data() + offset_ : nullptr; }
  std::uint8_t* Row(int y) { return Pixels() + static_cast<std::size_t>(y) * pitch; }
  const std::uint8_t* Row(int y) const { return Pixels() + static_cast<std::size_t>(y) * pitch; }

  // A width x height window at (x, y) sharing these pixels; nullptr if it does not fit.
  std::shared_ptr<Pixmap> Window(int x, int y, int width, int height) const;
  // A new RGBA8888 copy (always a copy, also of an RGBA8888 image).
  std::shared_ptr<Pixmap> ToRGBA() const;
  // A new RGBA8888 image resampled to width x height with bilinear filtering.
  std::shared_ptr<Pixmap> Resized(int width, int height) const;

 private:
  std::shared_ptr<std::vector<std::uint8_t>> data_;
  std::size_t offset_ = 0;
};

// The most pixels an image may have (a 8192 x 8192 one); a load with a budget asks for fewer.
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// Decodes an image file (PNG, JPEG, BMP or TGA, chosen by content). Returns nullptr and sets
// error when the file is missing, not an image, malformed, or has more than max_pixels pixels
// (refused from its header, before any pixel is decoded); never reads out of bounds.
std::shared_ptr<Pixmap> LoadPixmap(const std::string& path, std::string* error = nullptr,
                                   std::int64_t max_pixels = kMaxImagePixels);
// The same for a file's bytes in memory.
std::shared_ptr<Pixmap> DecodePixmap(const std::uint8_t* bytes, std::size_t size,
                                     std::string* error = nullptr,
                                     std::int64_t max_pixels = kMaxImagePixels);
// Writes an RGBA8888 or RGB888 pixmap as PNG / JPEG (used by tests and the asset generator).
bool SavePixmapPNG(const Pixmap& pixmap, const std::string& path);
bool SavePixmapJPEG(const Pixmap& pixmap, const std::string& path, int quality);  // quality 0..100

// One channel of 16-bit samples a pixel, top row first (a height map at full precision).
struct Channel16 {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> samples;
};

// True when the bytes are a PNG whose header gives 16-bit samples.
bool IsPng16(const std::uint8_t* bytes, std::size_t size);
// Decodes a PNG of 16-bit samples to one channel as stored (no gamma or colour correction): a
// grey image's grey, a colour image's red; alpha is left out. Refuses an image with other sample
// depths, and fails as DecodePixmap does (the same limits and messages, "PNG: ...").
std::shared_ptr<Channel16> DecodePng16(const std::uint8_t* bytes, std::size_t size,
                                       std::string* error = nullptr,
                                       std::int64_t max_pixels = kMaxImagePixels);

}  // namespace platform
