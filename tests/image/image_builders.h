// Byte builders for small image files, so the decoder tests make their own fixtures: PNG
// chunks around a stored (uncompressed) zlib stream, Windows bitmaps and TGA files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Put32BE(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xFF);
}

inline std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// A PNG file: IHDR with the given bit depth and colour type, optional PLTE and tRNS, and one
// IDAT holding the raw rows (each already prefixed by its filter byte) as stored deflate blocks.
struct PngLayout {
  int width = 1, height = 1, bit_depth = 8, colour_type = 2;
  Bytes palette;       // R, G, B triples
  Bytes transparency;  // tRNS payload
  Bytes rows;          // filter byte + row data, for each row (of each pass, when interlaced)
  int interlace = 0;   // 1: Adam7
};

inline void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32BE(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32BE(out, Crc32(out.data() + start, out.size() - start));
}

inline Bytes BuildPng(const PngLayout& layout) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Put32BE(ihdr, layout.width);
  Put32BE(ihdr, layout.height);
  ihdr.push_back(static_cast<std::uint8_t>(layout.bit_depth));
  ihdr.push_back(static_cast<std::uint8_t>(layout.colour_type));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(static_cast<std::uint8_t>(layout.interlace));
  PngChunk(out, "IHDR", ihdr);
  if (!layout.palette.empty()) PngChunk(out, "PLTE", layout.palette);
  if (!layout.transparency.empty()) PngChunk(out, "tRNS", layout.transparency);
  Bytes z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, layout.rows.size() - pos);
    z.push_back(pos + n == layout.rows.size() ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(n));
    Put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), layout.rows.begin() + pos, layout.rows.begin() + pos + n);
    pos += n;
  } while (pos < layout.rows.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : layout.rows) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32BE(z, (b << 16) | a);
  PngChunk(out, "IDAT", z);
  PngChunk(out, "IEND", {});
  return out;
}

// A Windows bitmap with an info header of header_size bytes and rows given top-down; they are
// stored bottom-up unless top_down, each padded to 4 bytes. The masks follow the header's
// 40-byte core (inside a larger header as far as it reaches), then zeros fill the header.
struct BmpLayout {
  int width = 1, height = 1, bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t header_size = 40;
  bool top_down = false;
  Bytes palette;                     // B, G, R, 0 quads
  std::vector<std::uint32_t> masks;  // written after the 40-byte core
  std::vector<Bytes> rows;           // unpadded, top row first
};

inline Bytes BuildBmp(const BmpLayout& layout) {
  const std::size_t headers =
      14 + std::max<std::size_t>(layout.header_size, 40 + 4 * layout.masks.size());
  const auto offset = static_cast<std::uint32_t>(headers + layout.palette.size());
  const std::size_t stride = ((layout.width * layout.bits + 31) / 32) * 4;
  Bytes out = {'B', 'M'};
  Put32(out, static_cast<std::uint32_t>(offset + stride * layout.height));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, layout.header_size);
  Put32(out, static_cast<std::uint32_t>(layout.width));
  Put32(out, static_cast<std::uint32_t>(layout.top_down ? -layout.height : layout.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(layout.bits));
  Put32(out, layout.compression);
  Put32(out, static_cast<std::uint32_t>(stride * layout.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(layout.palette.size() / 4));
  Put32(out, 0);
  for (std::uint32_t m : layout.masks) Put32(out, m);
  out.resize(headers, 0);
  out.insert(out.end(), layout.palette.begin(), layout.palette.end());
  for (int i = 0; i < layout.height; ++i) {
    const Bytes& row = layout.rows[layout.top_down ? i : layout.height - 1 - i];
    Bytes padded = row;
    padded.resize(stride, 0);
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

// A TGA header (18 bytes, no id, no colour map) followed by the given pixel data as is.
inline Bytes BuildTga(int type, int width, int height, int depth, int descriptor,
                      const Bytes& data) {
  Bytes out = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(height));
  out.push_back(static_cast<std::uint8_t>(depth));
  out.push_back(static_cast<std::uint8_t>(descriptor));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace imagetest
