// The web's font module: stb_truetype over a font file's bytes held in memory, after
// font_check.cpp has made sure that everything stb_truetype will read lies inside the file.
// Strings are drawn white with coverage as alpha, so the 2D colour and alpha modulate them;
// text_cache.cpp keeps them as textures, as on the desktop.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/text_cache.h"
#include "platform/web/font_check.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// stb_truetype's assertions check its own arithmetic (coverage sums within a rounding margin).
// The web's release build leaves them out, and so does every build of this module, so that the
// fuzz target runs what the browser runs; the sanitizers there still see every read and write.
#define STBTT_assert(x) static_cast<void>(0)
#include <stb/stb_truetype.h>

namespace platform {
namespace internal {

struct FontFace {
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
  int glyphs = 0;  // the glyph count the check found; others are drawn as glyph 0
};

namespace {

// Text images larger than this many pixels are not made (a font's metrics can ask for any).
constexpr std::int64_t kMaxTextPixels = std::int64_t{16} << 20;
constexpr float kMaxPen = 1 << 24;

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
  int pixel_size = 0;
  float scale = 0;
  int ascent = 0;  // in pixels
  int height = 0;  // line height in pixels
  int width = 0;
  std::vector<std::pair<int, float>> glyphs;  // glyph index and pen position
};

Layout LayOut(const FontFace& font, const std::string& text, int pixel_size) {
  Layout layout;
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  layout.pixel_size = pixel_size;
  // The size is the em square in pixels, as the desktop's font renderer takes it.
  layout.scale = stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(pixel_size));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  // A font's metrics may say anything: the line is kept within a few em.
  const int limit = 4 * pixel_size;
  layout.ascent = std::clamp(static_cast<int>(std::ceil(ascent * layout.scale)), 0, limit);
  layout.height = std::clamp(
      layout.ascent + static_cast<int>(std::ceil(-descent * layout.scale)), 1, limit);
  float pen = 0;
  int previous = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(NextCodePoint(text, &pos)));
    if (glyph < 0 || glyph >= font.glyphs) glyph = 0;
    if (previous) pen += layout.scale * stbtt_GetGlyphKernAdvance(&font.info, previous, glyph);
    // Advances may be negative or huge: the pen stays where a pixel position fits an int.
    pen = std::clamp(pen, -kMaxPen, kMaxPen);
    layout.glyphs.emplace_back(glyph, pen);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font.info, glyph, &advance, &bearing);
    pen = std::clamp(pen + advance * layout.scale, -kMaxPen, kMaxPen);
    previous = glyph;
  }
  layout.width = std::max(0, static_cast<int>(std::ceil(pen)));
  return layout;
}

// Rasterises the laid-out text: white, its coverage in alpha. False when it would be too large.
bool Render(const FontFace& font, const Layout& layout, TextPixels* pixels) {
  const int w = std::max(1, layout.width), h = std::max(1, layout.height);
  if (static_cast<std::int64_t>(w) * h > kMaxTextPixels) return false;
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
  for (const auto& [glyph, pen] : layout.glyphs) {
    const float shift = pen - std::floor(pen);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, layout.scale, layout.scale, shift, 0, &x0,
                                    &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    // Nothing to draw, or a glyph box of many em (which only a broken font has).
    const int largest = 4 * layout.pixel_size + 64;
    if (gw <= 0 || gh <= 0 || gw > largest || gh > largest) continue;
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
  return true;
}

}  // namespace

FontFace* OpenFontFace(std::vector<std::uint8_t> bytes, std::string* error) {
  auto* face = new FontFace;
  face->bytes = std::move(bytes);
  const FontCheck check = CheckTrueType(face->bytes.data(), face->bytes.size());
  if (!check.ok || stbtt_InitFont(&face->info, face->bytes.data(), check.offset) == 0) {
    *error = check.ok ? "stb_truetype refused it" : check.error;
    delete face;
    return nullptr;
  }
  // Kerning tables that did not check out are left unread.
  if (!check.kern_ok) face->info.kern = 0;
  if (!check.gpos_ok) face->info.gpos = 0;
  face->glyphs = check.glyphs;
  return face;
}

void CloseFontFace(FontFace* face) { delete face; }

bool MeasureText(FontFace* face, const std::string& text, int pixel_size, int* width,
                 int* height) {
  const Layout layout = LayOut(*face, text, pixel_size);
  *width = layout.width;
  *height = layout.height;
  return true;
}

bool RasterizeText(FontFace* face, const std::string& text, int pixel_size, TextPixels* pixels) {
  return Render(*face, LayOut(*face, text, pixel_size), pixels);
}

}  // namespace internal
}  // namespace platform
