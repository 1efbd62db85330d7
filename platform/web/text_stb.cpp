// The web's font module: the default font (packaged with the page at its desktop path)
// rasterised by stb_truetype. Strings are drawn white with coverage as alpha, so the 2D colour
// and alpha modulate them; text_cache.cpp keeps them as textures, as on the desktop.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log.h"
#include "platform/stream.h"
#include "platform/text_cache.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace platform {
namespace internal {
namespace {

struct FontFile {
  bool tried = false;
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
};

FontFile* Font() {
  static FontFile* font = new FontFile;
  if (!font->tried) {
    font->tried = true;
    auto bytes = ReadWholeFile(STAY_ABOARD_DEFAULT_FONT);
    if (bytes) font->bytes = std::move(*bytes);
    font->ok = !font->bytes.empty() &&
               stbtt_InitFont(&font->info, font->bytes.data(),
                              stbtt_GetFontOffsetForIndex(font->bytes.data(), 0)) != 0;
    if (!font->ok) DebugLog("Cannot open font " STAY_ABOARD_DEFAULT_FONT);
  }
  return font->ok ? font : nullptr;
}

// Next code point of UTF-8 text; malformed bytes read as U+FFFD, one byte each.
std::uint32_t NextCodePoint(const std::string& text, std::size_t* pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(*pos);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  if (extra < 0 || *pos + extra >= text.size() + (extra == 0 ? 1 : 0)) {
    ++*pos;
    return extra == 0 ? lead : 0xFFFD;
  }
  std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((byte(*pos + i) & 0xC0) != 0x80) {
      ++*pos;
      return 0xFFFD;
    }
    code = (code << 6) | (byte(*pos + i) & 0x3F);
  }
  *pos += extra + 1;
  return code;
}

struct Layout {
  float scale = 0;
  int ascent = 0;  // in pixels
  int height = 0;  // line height in pixels
  int width = 0;
  std::vector<std::pair<int, float>> glyphs;  // glyph index and pen position
};

Layout LayOut(const FontFile& font, const std::string& text, int pixel_size) {
  Layout layout;
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  // The size is the em square in pixels, as the desktop's font renderer takes it.
  layout.scale = stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(pixel_size));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  layout.ascent = static_cast<int>(std::ceil(ascent * layout.scale));
  layout.height = layout.ascent + static_cast<int>(std::ceil(-descent * layout.scale));
  float pen = 0;
  int previous = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(NextCodePoint(text, &pos)));
    if (previous) pen += layout.scale * stbtt_GetGlyphKernAdvance(&font.info, previous, glyph);
    layout.glyphs.emplace_back(glyph, pen);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
    pen += advance * layout.scale;
    previous = glyph;
  }
  layout.width = static_cast<int>(std::ceil(pen));
  return layout;
}

// Rasterises the laid-out text: white, its coverage in alpha.
void Render(const FontFile& font, const Layout& layout, TextPixels* pixels) {
  const int w = std::max(1, layout.width), h = std::max(1, layout.height);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
  for (const auto& [glyph, pen] : layout.glyphs) {
    const float shift = pen - std::floor(pen);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, layout.scale, layout.scale, shift, 0, &x0,
                                    &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw <= 0 || gh <= 0) continue;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(gw) * gh, 0);
    stbtt_MakeGlyphBitmapSubpixel(&font.info, bitmap.data(), gw, gh, gw, layout.scale,
                                  layout.scale, shift, 0, glyph);
    const int left = static_cast<int>(std::floor(pen)) + x0, top = layout.ascent + y0;
    for (int y = 0; y < gh; ++y) {
      if (top + y < 0 || top + y >= h) continue;
      for (int x = 0; x < gw; ++x) {
        if (left + x < 0 || left + x >= w) continue;
        std::uint8_t& dst = coverage[static_cast<std::size_t>(top + y) * w + left + x];
        dst = static_cast<std::uint8_t>(std::min(255, dst + bitmap[static_cast<std::size_t>(y) * gw + x]));
      }
    }
  }
  pixels->width = w;
  pixels->height = h;
  pixels->rgba.assign(coverage.size() * 4, 255);
  for (std::size_t i = 0; i < coverage.size(); ++i) pixels->rgba[4 * i + 3] = coverage[i];
}

}  // namespace

bool MeasureText(const std::string& text, int pixel_size, int* width, int* height) {
  *width = 0;
  *height = 0;
  const FontFile* font = Font();
  if (!font) return false;
  const Layout layout = LayOut(*font, text, pixel_size);
  *width = layout.width;
  *height = layout.height;
  return true;
}

bool RasterizeText(const std::string& text, int pixel_size, TextPixels* pixels) {
  const FontFile* font = Font();
  if (!font) return false;
  Render(*font, LayOut(*font, text, pixel_size), pixels);
  return true;
}

}  // namespace internal
}  // namespace platform
