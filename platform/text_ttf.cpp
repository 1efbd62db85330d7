// The desktop's font module: SDL2_ttf fonts, opened per pixel size (a few at a time). Strings are
// rendered white on transparent, so the 2D colour and alpha modulate them; text_cache.cpp keeps
// them as textures.
#include "platform/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <utility>

#include "platform/log.h"

namespace platform {
namespace internal {
namespace {

constexpr std::size_t kMaxFonts = 8;

struct FontCache {
  bool ttf_ready = false;
  // Also set when TTF_Init fails. It covers every size: after one failure, even fonts already open
  // are no longer returned.
  bool failed = false;                          // the font file could not be opened: stop trying
  std::list<std::pair<int, TTF_Font*>> fonts;   // most recently used first
};

FontCache& Fonts() {
  static FontCache* cache = new FontCache;
  return *cache;
}

// The cache keeps ownership of the returned font, which callers must not close; a later call for
// another size may close it.
TTF_Font* FontForSize(int pixel_size) {
  FontCache& cache = Fonts();
  if (cache.failed) return nullptr;
  // Clamped before the lookup, so sizes 600 and 900 share the one font opened at 512.
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
    if (it->first == pixel_size) {
      // The iterator stays valid after the splice, so it can still be read for the return.
      cache.fonts.splice(cache.fonts.begin(), cache.fonts, it);
      return it->second;
    }
  }
  // The library starts on the first request for a font, and only once.
  if (!cache.ttf_ready) {
    if (TTF_Init() != 0) {
      DebugLog(std::string("Cannot start the font renderer: ") + TTF_GetError());
      cache.failed = true;
      return nullptr;
    }
    cache.ttf_ready = true;
  }
  TTF_Font* font = TTF_OpenFont(STAY_ABOARD_DEFAULT_FONT, pixel_size);
  if (!font) {
    DebugLog(std::string("Cannot open font " STAY_ABOARD_DEFAULT_FONT ": ") + TTF_GetError());
    cache.failed = true;
    return nullptr;
  }
  cache.fonts.emplace_front(pixel_size, font);
  // The new font is at the front, so opening a ninth size closes the least recently used one, not
  // the one about to be returned.
  if (cache.fonts.size() > kMaxFonts) {
    TTF_CloseFont(cache.fonts.back().second);
    cache.fonts.pop_back();
  }
  return font;
}

}  // namespace

bool MeasureText(const std::string& text, int pixel_size, int* width, int* height) {
  *width = 0;
  *height = 0;
  TTF_Font* font = FontForSize(pixel_size);
  if (!font) return false;
  *height = TTF_FontHeight(font);
  // Empty text succeeds with width 0 and the line height. A string that cannot be measured also
  // gives width 0 and true; only a missing font returns false.
  if (!text.empty() && TTF_SizeUTF8(font, text.c_str(), width, nullptr) != 0) *width = 0;
  return true;
}

bool RasterizeText(const std::string& text, int pixel_size, TextPixels* pixels) {
  TTF_Font* font = FontForSize(pixel_size);
  if (!font) return false;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return false;
  // RGBA32 means bytes in the order R, G, B, A on any machine, which is what the upload's GL_RGBA
  // with GL_UNSIGNED_BYTE reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  // Freed before the conversion is checked, so the failure path does not leak it.
  SDL_FreeSurface(rendered);
  if (!rgba) return false;
  pixels->width = rgba->w;
  pixels->height = rgba->h;
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  pixels->rgba.resize(row * rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    // A surface's pitch may exceed width times 4, so rows are copied singly into the tightly
    // packed layout that Upload expects.
    std::memcpy(&pixels->rgba[y * row], static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                row);
  }
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace internal
}  // namespace platform
