// Text on the web: the default font (packaged with the page at its desktop path) rasterised by
// stb_truetype, with the same cache of rendered strings as the desktop (text_cache.cpp). Strings
// are drawn white with coverage as alpha, so the 2D colour and alpha modulate them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/stream.h"
#include "platform/text_cache.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace platform {
namespace internal {
namespace {

// Both limits hold at once: a 1024 by 64 texture counts 65536 texels, so 256 of those reach the
// string limit and the texel budget together, while larger strings run out of texels first.
constexpr std::size_t kMaxCachedStrings = 256;
constexpr std::int64_t kMaxCachedTexels = 16 << 20;  // 64 MiB of RGBA

// info keeps a pointer into bytes, so bytes must not be changed or freed once stbtt_InitFont has
// succeeded.
struct FontFile {
  bool tried = false;
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
};

struct StringEntry {
  std::string key;
  TextImage image;
  std::int64_t texels = 0;
};

// Each entry has one index item pointing at its list node, and texels is the sum over the entries;
// insertion and EvictOldest must update all three together.
struct StringCache {
  std::list<StringEntry> entries;  // most recently used first
  std::unordered_map<std::string, std::list<StringEntry>::iterator> index;
  std::int64_t texels = 0;
  bool logged_too_large = false;
};

// Loads the font on first use and remembers the outcome: after a failure every later call returns
// nullptr without reading the file or logging again.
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

// The cache is never destroyed, so its textures are deleted only through EvictOldest.
StringCache& Strings() {
  static StringCache* cache = new StringCache;
  return *cache;
}

// Next code point of UTF-8 text; malformed bytes read as U+FFFD, one byte each.
std::uint32_t NextCodePoint(const std::string& text, std::size_t* pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(*pos);
  // The lead byte's high bits give the number of continuation bytes: 110 means one, 1110 two,
  // 11110 three. A stray continuation byte or any other pattern gives -1.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
  // A sequence cut off by the end of the text is malformed too. The added 1 keeps this test from
  // rejecting a plain ASCII byte in the last position.
  if (extra < 0 || *pos + extra >= text.size() + (extra == 0 ? 1 : 0)) {
    ++*pos;
    return extra == 0 ? lead : 0xFFFD;
  }
  // The mask keeps the lead's payload bits, and each continuation byte adds six. E2 82 AC starts
  // as 2, becomes 0x82, then 0x20AC.
  std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((byte(*pos + i) & 0xC0) != 0x80) {
      // Only the lead is consumed, so the byte that broke the sequence is read again as a lead: C3
      // 41 gives U+FFFD and then A.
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

// Places glyphs on one line from pen position 0, without breaking lines. MeasureText and the
// drawing path both use it, so measured and drawn sizes agree.
Layout LayOut(const FontFile& font, const std::string& text, int pixel_size) {
  Layout layout;
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  // The size is the em square in pixels, as the desktop's font renderer takes it.
  layout.scale = stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(pixel_size));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
  layout.ascent = static_cast<int>(std::ceil(ascent * layout.scale));
  // stb_truetype gives descent as a negative number, hence the sign change. Both parts round up
  // separately: 7.2 above and 2.1 below the baseline give 8 + 3 = 11 pixels.
  layout.height = layout.ascent + static_cast<int>(std::ceil(-descent * layout.scale));
  float pen = 0;
  int previous = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(NextCodePoint(text, &pos)));
    // Kerning moves the pen before the glyph is stored. It is skipped for the first glyph and
    // after glyph 0, which stands for a character the font lacks.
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

int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The cache must not be empty. The index item goes before the list node, because oldest.key lives
// in that node.
void EvictOldest(StringCache& cache) {
  StringEntry& oldest = cache.entries.back();
  glDeleteTextures(1, &oldest.image.texture);
  cache.texels -= oldest.texels;
  cache.index.erase(oldest.key);
  cache.entries.pop_back();
}

// Rasterises the laid-out text into a zeroed power-of-two RGBA texture. Keeps the caller's
// texture binding and unpack alignment, since the engine's Text runs this amid its 3D state.
bool Render(const FontFile& font, const Layout& layout, TextImage* image) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // Text without any advance still gets a 1 by 1 image, so the buffers and the divisions below
  // never see a zero size.
  const int w = std::max(1, layout.width), h = std::max(1, layout.height);
  const int tex_w = NextPowerOfTwo(w), tex_h = NextPowerOfTwo(h);
  // This refusal comes before any texture is created or state changed, so the caller has nothing
  // to undo.
  if (tex_w > max_size || tex_h > max_size) return false;

  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
  for (const auto& [glyph, pen] : layout.glyphs) {
    // The glyph is rasterised at the fractional part of the pen and placed at the whole part: a
    // pen at 10.75 gives shift 0.75 and column 10 plus x0.
    const float shift = pen - std::floor(pen);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, layout.scale, layout.scale, shift, 0, &x0,
                                    &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw <= 0 || gh <= 0) continue;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(gw) * gh, 0);
    stbtt_MakeGlyphBitmapSubpixel(&font.info, bitmap.data(), gw, gh, gw, layout.scale,
                                  layout.scale, shift, 0, glyph);
    // y0 is measured downwards from the baseline and is negative above it: with ascent 12 and y0
    // -9 the glyph starts at row 3.
    const int left = static_cast<int>(std::floor(pen)) + x0, top = layout.ascent + y0;
    for (int y = 0; y < gh; ++y) {
      // Glyphs can reach beyond their advance or the line's height; pixels outside the image are
      // dropped rather than written out of bounds.
      if (top + y < 0 || top + y >= h) continue;
      for (int x = 0; x < gw; ++x) {
        if (left + x < 0 || left + x >= w) continue;
        std::uint8_t& dst = coverage[static_cast<std::size_t>(top + y) * w + left + x];
        // Neighbouring glyphs may overlap, so coverage is added and capped at 255 instead of
        // wrapping round.
        dst = static_cast<std::uint8_t>(std::min(255, dst + bitmap[static_cast<std::size_t>(y) * gw + x]));
      }
    }
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(tex_w) * tex_h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * tex_w + x) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = coverage[static_cast<std::size_t>(y) * w + x];
    }
  }

  GLint old_binding = 0, old_alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_binding);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &old_alignment);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, old_alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_binding));

  image->texture = texture;
  image->width = w;
  image->height = h;
  // The text fills only the top left of the texture: 300 pixels in a 512 texture give u = 0.586.
  image->u = static_cast<float>(w) / tex_w;
  image->v = static_cast<float>(h) / tex_h;
  return true;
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

// Returns nullptr for empty text, a missing font or text too large for a texture. The cache owns
// the image; the pointer holds until that entry is evicted, which a later call for another string
// can do.
const TextImage* TextTexture(const std::string& text, int pixel_size) {
  if (text.empty()) return nullptr;
  StringCache& cache = Strings();
  // The newline ends the digits of the size, so size 12 with "3a" and size 123 with "a" get
  // different keys.
  const std::string key = std::to_string(pixel_size) + '\n' + text;
  const auto found = cache.index.find(key);
  if (found != cache.index.end()) {
    // splice relinks the node without moving it, so the iterator in the index and image pointers
    // handed out earlier stay valid.
    cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
    return &found->second->image;
  }

  const FontFile* font = Font();
  if (!font) return nullptr;
  TextImage image;
  if (!Render(*font, LayOut(*font, text, pixel_size), &image)) {
    if (!cache.logged_too_large) {
      DebugLog("Text too large to draw at " + std::to_string(pixel_size) + " pixels: " + text);
      cache.logged_too_large = true;
    }
    return nullptr;
  }
  const std::int64_t texels =
      static_cast<std::int64_t>(NextPowerOfTwo(image.width)) * NextPowerOfTwo(image.height);
  // Room is made only after rendering has succeeded. The loop also stops at an empty cache, so a
  // string larger than the whole budget is still stored, alone.
  while (!cache.entries.empty() &&
         (cache.entries.size() >= kMaxCachedStrings || cache.texels + texels > kMaxCachedTexels)) {
    EvictOldest(cache);
  }
  cache.entries.push_front(StringEntry{key, image, texels});
  cache.index[key] = cache.entries.begin();
  cache.texels += texels;
  return &cache.entries.front().image;
}

// Needs the GL context that owns the textures to be current. Pointers from TextTexture become
// invalid; later calls render their strings afresh.
void ReleaseTextTextures() {
  StringCache& cache = Strings();
  while (!cache.entries.empty()) EvictOldest(cache);
}

}  // namespace internal
}  // namespace platform
