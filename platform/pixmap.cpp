// Pixel maps: storage, views, conversion to RGBA8888, bilinear resampling, and the choice of
// decoder by file content. The decoders themselves live in image_png/jpeg/bmp/tga.cpp.
#include "platform/pixmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/image_codecs.h"
#include "platform/sizes.h"

namespace platform {

// Create and Window size rows and offsets with this value, so it has to agree with the strides
// used in RowToRGBA.
int BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::kA8:
    case PixelFormat::kI8:
      return 1;
    case PixelFormat::kRGB888:
    case PixelFormat::kBGR888:
      return 3;
    case PixelFormat::kRGBA8888:
    case PixelFormat::kBGRA8888:
      return 4;
  }
  // Reached only by a value outside the listed formats. The switch has no default, so a compiler
  // can warn when a new format is not handled.
  return 4;
}

// Judged by the layout alone: an RGBA8888 map whose pixels are all opaque still counts as having
// alpha.
bool FormatHasAlpha(PixelFormat format) {
  return format == PixelFormat::kA8 || format == PixelFormat::kRGBA8888 ||
         format == PixelFormat::kBGRA8888;
}

// Negative sides become 0 and give an empty map; null is returned only when the byte count is
// refused. Rows are packed without padding and start zero-filled: 3 x 2 in RGB888 has a pitch of 9
// and 18 bytes.
std::shared_ptr<Pixmap> Pixmap::Create(int width, int height, PixelFormat format) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int64_t bytes = CheckedProduct({width, height, BytesPerPixel(format)});
  if (bytes < 0) return nullptr;
  auto pixmap = std::make_shared<Pixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->format = format;
  pixmap->pitch = width * BytesPerPixel(format);
  pixmap->data_ = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(bytes));
  return pixmap;
}

// A view rather than a copy: it shares the pixel storage, so writes through either are seen by
// both, and the storage lives as long as any map using it. An empty rectangle, or one reaching
// outside this map, gives null.
std::shared_ptr<Pixmap> Pixmap::Window(int x, int y, int w, int h) const {
  if (x < 0 || y < 0 || w <= 0 || h <= 0) return nullptr;
  // Added in 64 bits, since x + w could overflow an int and slip past the test.
  if (static_cast<std::int64_t>(x) + w > width || static_cast<std::int64_t>(y) + h > height) {
    return nullptr;
  }
  auto view = std::make_shared<Pixmap>();
  view->width = w;
  view->height = h;
  // The parent's pitch is kept because the view's rows still lie that far apart in the shared
  // storage.
  view->pitch = pitch;
  view->format = format;
  view->data_ = data_;
  // Starting from this map's own offset lets a window be taken of a window. At x 2, y 1 in a
  // packed RGBA map 10 wide, it adds 40 + 8 = 48 bytes.
  view->offset_ = offset_ + static_cast<std::size_t>(y) * pitch +
                  static_cast<std::size_t>(x) * BytesPerPixel(format);
  return view;
}

namespace {

// One row of any format to RGBA8888.
void RowToRGBA(PixelFormat format, const std::uint8_t* src, std::uint8_t* dst, int width) {
  switch (format) {
    case PixelFormat::kA8:  // alpha-only: white texels carrying the alpha
      for (int x = 0; x < width; ++x, dst += 4) {
        dst[0] = dst[1] = dst[2] = 255;
        dst[3] = src[x];
      }
      break;
    case PixelFormat::kI8:
      for (int x = 0; x < width; ++x, dst += 4) {
        dst[0] = dst[1] = dst[2] = src[x];
        dst[3] = 255;
      }
      break;
    case PixelFormat::kRGB888:
    case PixelFormat::kBGR888: {
      // Offset of red in the source pixel. Blue is at 2 - r, so one loop reads bytes 0, 1, 2 for
      // RGB and 2, 1, 0 for BGR.
      const int r = format == PixelFormat::kRGB888 ? 0 : 2;
      for (int x = 0; x < width; ++x, dst += 4, src += 3) {
        dst[0] = src[r];
        dst[1] = src[1];
        dst[2] = src[2 - r];
        dst[3] = 255;
      }
      break;
    }
    case PixelFormat::kRGBA8888:
      std::copy(src, src + 4 * width, dst);
      break;
    case PixelFormat::kBGRA8888:
      for (int x = 0; x < width; ++x, dst += 4, src += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = src[3];
      }
      break;
  }
}

}  // namespace

// Gives a new, packed map even when the format is already RGBA8888. It goes row by row because a
// window's pitch can exceed its width in bytes.
std::shared_ptr<Pixmap> Pixmap::ToRGBA() const {
  auto out = Create(width, height, PixelFormat::kRGBA8888);
  for (int y = 0; y < height; ++y) RowToRGBA(format, Row(y), out->Row(y), width);
  return out;
}

namespace {

// One axis of a bilinear resample: for each destination index, the two source indices and the
// weight of the second in 1/256 steps. Sample centres are aligned (x + 0.5) so that an exact 2:1
// reduction averages each pair of source texels, as a box filter would.
struct AxisTaps {
  std::vector<int> i0, i1, w1;
};

// Both sizes must be at least 1; Resized returns early otherwise. Enlarging 2 to 4 puts the
// samples at -0.25, 0.25, 0.75 and 1.25, clamped to 0 and 1 at the ends, with second weights 0,
// 64, 192 and 0.
AxisTaps MakeTaps(int src_size, int dst_size) {
  AxisTaps taps;
  taps.i0.resize(dst_size);
  taps.i1.resize(dst_size);
  taps.w1.resize(dst_size);
  const double scale = static_cast<double>(src_size) / dst_size;
  for (int d = 0; d < dst_size; ++d) {
    double s = (d + 0.5) * scale - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(src_size - 1));
    const int i0 = static_cast<int>(s);
    taps.i0[d] = i0;
    // At the last texel there is no neighbour, so both indices name the same one.
    taps.i1[d] = std::min(i0 + 1, src_size - 1);
    taps.w1[d] = static_cast<int>(std::lround((s - i0) * 256.0));
  }
  return taps;
}

// True when dst is exactly half of src, or both are 1.
bool Halves(int src, int dst) { return dst * 2 == src || (src == 1 && dst == 1); }

// The exact 2:1 case of the bilinear resample (the mip chain's every step): with centres aligned,
// each output texel is the rounded mean of its 2 x 2 block (of its pair when a side is 1), which
// is what the general path computes, only faster.
void HalveInto(const Pixmap& src, Pixmap* out) {
  // With a width of 1 the step is 0, so the texel is paired with itself and the divisor of 4 still
  // holds.
  const int x_step = src.width > 1 ? 4 : 0;
  for (int y = 0; y < out->height; ++y) {
    const std::uint8_t* row0 = src.Row(2 * y < src.height ? 2 * y : 0);
    const std::uint8_t* row1 = src.Row(2 * y + 1 < src.height ? 2 * y + 1 : 0);
    std::uint8_t* dst = out->Row(y);
    for (int x = 0; x < out->width; ++x, dst += 4, row0 += 4 + x_step, row1 += 4 + x_step) {
      for (int c = 0; c < 4; ++c) {
        // Adding 2 before the shift rounds to nearest: 10, 11, 12 and 13 sum to 46, and 48 >> 2
        // gives 12.
        dst[c] = static_cast<std::uint8_t>((row0[c] + row0[c + x_step] + row1[c] + row1[c + x_step] + 2) >> 2);
      }
    }
  }
}

}  // namespace

// The result is RGBA8888 whatever the source format. Resizing to the same size reproduces the
// converted pixels, as every second weight is then 0.
std::shared_ptr<Pixmap> Pixmap::Resized(int new_width, int new_height) const {
  auto out = Create(new_width, new_height, PixelFormat::kRGBA8888);
  // An empty source has no texels to sample, so the output stays zero-filled, which is transparent
  // black.
  if (out->width == 0 || out->height == 0 || width == 0 || height == 0) return out;
  // Owns the converted copy until the function returns; src only points into it.
  std::shared_ptr<const Pixmap> converted;
  const Pixmap* src = this;
  if (format != PixelFormat::kRGBA8888) {
    converted = ToRGBA();
    src = converted.get();
  }
  // Both axes must qualify: 256 x 1 to 128 x 1 does, 8 x 8 to 4 x 8 takes the general path.
  if (Halves(width, out->width) && Halves(height, out->height)) {
    HalveInto(*src, out.get());
    return out;
  }
  const AxisTaps xs = MakeTaps(width, out->width);
  const AxisTaps ys = MakeTaps(height, out->height);
  for (int y = 0; y < out->height; ++y) {
    const std::uint8_t* row0 = src->Row(ys.i0[y]);
    const std::uint8_t* row1 = src->Row(ys.i1[y]);
    const int wy1 = ys.w1[y];
    const int wy0 = 256 - wy1;
    std::uint8_t* dst = out->Row(y);
    for (int x = 0; x < out->width; ++x) {
      const int a = 4 * xs.i0[x];
      const int b = 4 * xs.i1[x];
      const int wx1 = xs.w1[x];
      const int wx0 = 256 - wx1;
      for (int c = 0; c < 4; ++c) {
        const int top = row0[a + c] * wx0 + row0[b + c] * wx1;
        const int bottom = row1[a + c] * wx0 + row1[b + c] * wx1;
        // Each axis contributes a weight sum of 256, hence the shift by 16, with 32768 as the
        // rounding half. The largest sum, 255 * 65536 + 32768, fits an int.
        dst[4 * x + c] = static_cast<std::uint8_t>((top * wy0 + bottom * wy1 + 32768) >> 16);
      }
    }
  }
  return out;
}

std::shared_ptr<Pixmap> LoadPixmap(const std::string& path, std::string* error,
                                   std::int64_t max_pixels) {
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileBytes(path, kMaxImageFileBytes, &why);
  if (!bytes) {
    if (error) *error = "cannot read image: " + why;
    return nullptr;
  }
  return DecodePixmap(bytes->data(), bytes->size(), error, max_pixels);
}

std::shared_ptr<Pixmap> DecodePixmap(const std::uint8_t* bytes, std::size_t size,
                                     std::string* error, std::int64_t max_pixels) {
  if (bytes == nullptr || size == 0) {
    if (error) *error = "empty image data";
    return nullptr;
  }
  if (image::IsPng(bytes, size)) return image::DecodePng(bytes, size, max_pixels, error);
  if (image::IsJpeg(bytes, size)) return image::DecodeJpeg(bytes, size, max_pixels, error);
  if (image::IsBmp(bytes, size)) return image::DecodeBmp(bytes, size, max_pixels, error);
  // TGA has no signature: it is tried last, and only when its header makes sense.
  if (image::LooksLikeTga(bytes, size)) return image::DecodeTga(bytes, size, max_pixels, error);
  if (error) *error = "unknown image format (not PNG, JPEG, BMP or TGA)";
  return nullptr;
}

bool IsPng16(const std::uint8_t* bytes, std::size_t size) {
  // The signature, then IHDR, which must come first: length, type, width, height, bit depth.
  return image::IsPng(bytes, size) && size >= 25 && std::memcmp(bytes + 12, "IHDR", 4) == 0 &&
         bytes[24] == 16;
}

namespace image {

bool SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t max_pixels,
                 const char* codec, std::string* error) {
  if (width <= 0 || height <= 0) {
    Fail(error, codec, "image has no pixels (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
    return false;
  }
  if (width > kMaxSide || height > kMaxSide ||
      CheckedProduct({width, height}, std::min(max_pixels, kMaxPixels)) < 0) {
    Fail(error, codec, "image too large (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
    return false;
  }
  return true;
}

// Always returns null, so a decoder can report and leave in one return statement. A null error
// pointer just drops the message.
std::shared_ptr<Pixmap> Fail(std::string* error, const char* codec, const std::string& message) {
  if (error) *error = std::string(codec) + ": " + message;
  return nullptr;
}

}  // namespace image
}  // namespace platform
