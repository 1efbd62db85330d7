// Windows bitmaps: uncompressed 8-bit paletted, 24-bit and 32-bit files (with BITFIELDS or
// ALPHABITFIELDS masks at 32 bits), stored bottom-up (positive height) or top-down (negative).
// RLE, embedded JPEG/PNG and 1, 4 and 16-bit files are refused with a message.
//
// 32-bit files: the fourth byte of a plain (BI_RGB) file is officially unused, but many writers
// store alpha there. It is taken as alpha when any pixel has a non-zero value in it; a file whose
// fourth bytes are all zero is opaque (RGB). With masks, alpha is present when a mask names it.
#include <algorithm>
#include <cstring>

#include "platform/image_codecs.h"

namespace platform {
namespace image {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

const char* CompressionName(std::uint32_t compression) {
  switch (compression) {
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 4: return "JPEG";
    case 5: return "PNG";
    default: return nullptr;
  }
}

// Extracts one channel selected by a bit mask and scales it to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    max = mask >> shift;
  }
  std::uint8_t Get(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

}  // namespace

bool IsBmp(const std::uint8_t* bytes, std::size_t size) {
  return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::shared_ptr<Pixmap> DecodeBmp(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error) {
  if (size < kFileHeaderSize + 4) return Fail(error, "BMP", "file too short for its header");
  const std::uint32_t data_offset = U32(bytes + 10);
  const std::uint32_t header_size = U32(bytes + 14);
  const std::uint8_t* h = bytes + kFileHeaderSize;
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 64 &&
      header_size != 108 && header_size != 124) {
    return Fail(error, "BMP", "unsupported header size " + std::to_string(header_size));
  }
  if (size < kFileHeaderSize + header_size) return Fail(error, "BMP", "file too short for its header");

  std::int64_t width, height;
  std::uint32_t bits, compression = 0, colours_used = 0;
  if (core) {
    width = U16(h + 4);
    height = U16(h + 6);
    bits = U16(h + 10);
  } else {
    width = I32(h + 4);
    height = I32(h + 8);
    bits = U16(h + 14);
    compression = U32(h + 16);
    colours_used = U32(h + 32);
  }
  if (const char* name = CompressionName(compression)) {
    return Fail(error, "BMP", std::string("compressed bitmaps (") + name + ") are not supported");
  }
  if (compression != 0 && compression != 3 && compression != 6) {
    return Fail(error, "BMP", "unknown compression " + std::to_string(compression));
  }
  if (bits != 8 && bits != 24 && bits != 32) {
    return Fail(error, "BMP", "unsupported bit depth " + std::to_string(bits) +
                                  " (8, 24 and 32 are read)");
  }
  if (compression != 0 && bits != 32) {
    return Fail(error, "BMP", "bit masks are only read for 32-bit bitmaps");
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (!SizeAllowed(width, height, max_pixels, "BMP", error)) return nullptr;

  // The masks start right after the 40-byte core of the info header: inside a larger header
  // for as many as it has room for, the rest as separate fields after it.
  std::size_t after_header = kFileHeaderSize + header_size;
  std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
  if (compression == 3 || compression == 6) {
    const std::size_t mask_count = compression == 6 || header_size >= 56 ? 4 : 3;
    const std::size_t in_header = std::min<std::size_t>((header_size - 40) / 4, mask_count);
    const std::size_t after = mask_count - in_header;
    if (size < after_header + 4 * after) return Fail(error, "BMP", "bit masks truncated");
    for (std::size_t i = 0; i < mask_count; ++i) {
      masks[i] = U32(i < in_header ? h + 40 + 4 * i : bytes + after_header + 4 * (i - in_header));
    }
    after_header += 4 * after;
  }

  const std::int64_t stride = ((width * bits + 31) / 32) * 4;
  const std::int64_t row_bytes = (width * bits + 7) / 8;
  if (static_cast<std::int64_t>(data_offset) + stride * (height - 1) + row_bytes >
      static_cast<std::int64_t>(size)) {
    return Fail(error, "BMP", "pixel data truncated");
  }
  auto src_row = [&](std::int64_t y) {  // y counts from the top of the image
    const std::int64_t stored = top_down ? y : height - 1 - y;
    return bytes + data_offset + stored * stride;
  };
  const int w = static_cast<int>(width);
  const int hgt = static_cast<int>(height);

  if (bits == 8) {
    // Palette entries are B, G, R (and a reserved byte except in the old 12-byte header).
    const std::size_t entry = core ? 3 : 4;
    std::size_t count = colours_used == 0 || colours_used > 256 ? 256 : colours_used;
    const std::size_t palette_end = std::min<std::size_t>(size, data_offset);
    count = palette_end > after_header ? std::min(count, (palette_end - after_header) / entry) : 0;
    std::uint8_t palette[256][3] = {};  // indices past the palette read black
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = bytes + after_header + i * entry;
      palette[i][0] = p[2];
      palette[i][1] = p[1];
      palette[i][2] = p[0];
    }
    auto out = Pixmap::Create(w, hgt, PixelFormat::kRGB888);
    for (int y = 0; y < hgt; ++y) {
      const std::uint8_t* src = src_row(y);
      std::uint8_t* dst = out->Row(y);
      for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, palette[src[x]], 3);
    }
    return out;
  }
  if (bits == 24) {
    auto out = Pixmap::Create(w, hgt, PixelFormat::kBGR888);
    for (int y = 0; y < hgt; ++y) std::memcpy(out->Row(y), src_row(y), static_cast<std::size_t>(w) * 3);
    return out;
  }

  if (compression == 0) {
    bool any_alpha = false;
    for (int y = 0; y < hgt && !any_alpha; ++y) {
      const std::uint8_t* src = src_row(y);
      for (int x = 0; x < w && !any_alpha; ++x) any_alpha = src[4 * x + 3] != 0;
    }
    if (any_alpha) masks[3] = 0xFF000000u;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const bool has_alpha = masks[3] != 0;
  auto out = Pixmap::Create(w, hgt, has_alpha ? PixelFormat::kRGBA8888 : PixelFormat::kRGB888);
  const int step = has_alpha ? 4 : 3;
  for (int y = 0; y < hgt; ++y) {
    const std::uint8_t* src = src_row(y);
    std::uint8_t* dst = out->Row(y);
    for (int x = 0; x < w; ++x, dst += step) {
      const std::uint32_t pixel = U32(src + 4 * x);
      dst[0] = red.Get(pixel);
      dst[1] = green.Get(pixel);
      dst[2] = blue.Get(pixel);
      if (has_alpha) dst[3] = alpha.Get(pixel);
    }
  }
  return out;
}

}  // namespace image
}  // namespace platform
