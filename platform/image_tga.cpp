// Truevision TGA: true-colour (24 and 32 bits) and 8-bit grey images, uncompressed or RLE, in
// either row order and either column order. Colour-mapped and 15/16-bit files are refused with a
// message. The format has no signature, so LooksLikeTga checks that the header is plausible.
#include <cstring>

#include "platform/image_codecs.h"

namespace platform {
namespace image {
namespace {

constexpr std::size_t kHeaderSize = 18;

struct Header {
  std::uint32_t id_length, colour_map_type, image_type;
  std::uint32_t map_length, map_entry_bits;
  std::uint32_t width, height, depth, descriptor;
};

Header ReadHeader(const std::uint8_t* b) {
  Header h;
  h.id_length = b[0];
  h.colour_map_type = b[1];
  h.image_type = b[2];
  h.map_length = b[5] | (b[6] << 8);
  h.map_entry_bits = b[7];
  h.width = b[12] | (b[13] << 8);
  h.height = b[14] | (b[15] << 8);
  h.depth = b[16];
  h.descriptor = b[17];
  return h;
}

bool Rle(const Header& h) { return h.image_type >= 9; }

}  // namespace

bool LooksLikeTga(const std::uint8_t* bytes, std::size_t size) {
  if (size < kHeaderSize) return false;
  const Header h = ReadHeader(bytes);
  const std::uint32_t t = h.image_type;
  const bool known_type = t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11;
  const bool mapped = t == 1 || t == 9;
  const bool known_depth = h.depth == 8 || h.depth == 15 || h.depth == 16 || h.depth == 24 ||
                           h.depth == 32;
  return known_type && h.colour_map_type <= 1 && (h.colour_map_type == 1) == mapped &&
         (mapped || h.map_length == 0) && h.width > 0 && h.height > 0 && known_depth &&
         (h.descriptor & 0xC0) == 0;
}

std::shared_ptr<Pixmap> DecodeTga(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error) {
  if (!LooksLikeTga(bytes, size)) return Fail(error, "TGA", "header is not a TGA header");
  const Header h = ReadHeader(bytes);
  if (h.image_type == 1 || h.image_type == 9) {
    return Fail(error, "TGA", "colour-mapped images are not supported");
  }
  const bool grey = h.image_type == 3 || h.image_type == 11;
  PixelFormat format;
  if (grey && h.depth == 8) {
    format = PixelFormat::kI8;
  } else if (!grey && h.depth == 24) {
    format = PixelFormat::kBGR888;
  } else if (!grey && h.depth == 32) {
    format = PixelFormat::kBGRA8888;
  } else {
    return Fail(error, "TGA", "unsupported bit depth " + std::to_string(h.depth) + " for a " +
                                  (grey ? "grey" : "true-colour") + " image");
  }
  if (!SizeAllowed(h.width, h.height, max_pixels, "TGA", error)) return nullptr;

  std::size_t pos = kHeaderSize + h.id_length;
  if (h.colour_map_type == 1) pos += h.map_length * ((h.map_entry_bits + 7) / 8);
  const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format));
  const std::size_t pixels = static_cast<std::size_t>(h.width) * h.height;
  const std::size_t available = pos < size ? size - pos : 0;
  // Raw data needs every byte; an RLE packet of two or more bytes yields at most 128 pixels.
  if ((!Rle(h) && available < pixels * bpp) || (Rle(h) && available * 64 < pixels)) {
    return Fail(error, "TGA", "pixel data truncated");
  }

  const int w = static_cast<int>(h.width);
  const int hgt = static_cast<int>(h.height);
  const bool top_down = (h.descriptor & 0x20) != 0;
  const bool right_to_left = (h.descriptor & 0x10) != 0;
  auto out = Pixmap::Create(w, hgt, format);
  // Pixel number p in file order to its place in the top-down, left-to-right image.
  auto dest = [&](std::size_t p) {
    const int row = static_cast<int>(p / h.width);
    const int col = static_cast<int>(p % h.width);
    const int y = top_down ? row : hgt - 1 - row;
    const int x = right_to_left ? w - 1 - col : col;
    return out->Row(y) + static_cast<std::size_t>(x) * bpp;
  };

  if (!Rle(h)) {
    for (std::size_t p = 0; p < pixels; ++p) std::memcpy(dest(p), bytes + pos + p * bpp, bpp);
    return out;
  }
  // RLE packets may run across row ends; a packet may not run past the last pixel.
  std::size_t p = 0;
  while (p < pixels) {
    if (pos >= size) return Fail(error, "TGA", "pixel data truncated");
    const std::uint8_t packet = bytes[pos++];
    const std::size_t count = (packet & 0x7Fu) + 1;
    if (p + count > pixels) return Fail(error, "TGA", "run-length packet runs past the image");
    const bool run = (packet & 0x80u) != 0;
    const std::size_t need = run ? bpp : count * bpp;
    if (size - pos < need) return Fail(error, "TGA", "pixel data truncated");
    for (std::size_t i = 0; i < count; ++i, ++p) {
      std::memcpy(dest(p), bytes + pos + (run ? 0 : i * bpp), bpp);
    }
    pos += need;
  }
  return out;
}

}  // namespace image
}  // namespace platform
