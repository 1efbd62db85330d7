// SDL2_ttf fonts and the cache of rendered strings. Fonts are opened per pixel size (a few at a
// time); strings are rendered white on transparent, so the 2D colour and alpha modulate them.
#include "platform/text_cache.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace internal {
namespace {

constexpr std::size_t kMaxFonts = 8;
constexpr std::size_t kMaxCachedStrings = 256;
constexpr std::int64_t kMaxCachedTexels = 16 << 20;  // 64 MiB of RGBA

struct FontCache {
  bool ttf_ready = false;
  bool failed = false;                          // the font file could not be opened: stop trying
  std::list<std::pair<int, TTF_Font*>> fonts;   // most recently used first
};

struct StringEntry {
  std::string key;
  TextImage image;
  std::int64_t texels = 0;
};

struct StringCache {
  std::list<StringEntry> entries;  // most recently used first
  std::unordered_map<std::string, std::list<StringEntry>::iterator> index;
  std::int64_t texels = 0;
  bool logged_too_large = false;
};

FontCache& Fonts() {
  static FontCache* cache = new FontCache;
  return *cache;
}

StringCache& Strings() {
  static StringCache* cache = new StringCache;
  return *cache;
}

TTF_Font* FontForSize(int pixel_size) {
  FontCache& cache = Fonts();
  if (cache.failed) return nullptr;
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
    if (it->first == pixel_size) {
      cache.fonts.splice(cache.fonts.begin(), cache.fonts, it);
      return it->second;
    }
  }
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
  if (cache.fonts.size() > kMaxFonts) {
    TTF_CloseFont(cache.fonts.back().second);
    cache.fonts.pop_back();
  }
  return font;
}

int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

void EvictOldest(StringCache& cache) {
  StringEntry& oldest = cache.entries.back();
  glDeleteTextures(1, &oldest.image.texture);
  cache.texels -= oldest.texels;
  cache.index.erase(oldest.key);
  cache.entries.pop_back();
}

// Uploads an RGBA32 surface into a new power-of-two texture. Keeps the caller's texture
// binding and unpack state, since the engine's Text runs this in the middle of its 3D state.
bool Upload(SDL_Surface* rgba, TextImage* image) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const int tex_w = NextPowerOfTwo(rgba->w);
  const int tex_h = NextPowerOfTwo(rgba->h);
  if (tex_w > max_size || tex_h > max_size) return false;

  GLint old_binding = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_binding);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // Zeroed padding, so linear filtering at the text's edges blends with transparent pixels.
  std::vector<std::uint8_t> clear(static_cast<std::size_t>(tex_w) * tex_h * 4, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rgba->w, rgba->h, GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba->pixels);
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_binding));

  image->texture = texture;
  image->width = rgba->w;
  image->height = rgba->h;
  image->u = static_cast<float>(rgba->w) / tex_w;
  image->v = static_cast<float>(rgba->h) / tex_h;
  return true;
}

}  // namespace

bool MeasureText(const std::string& text, int pixel_size, int* width, int* height) {
  *width = 0;
  *height = 0;
  TTF_Font* font = FontForSize(pixel_size);
  if (!font) return false;
  *height = TTF_FontHeight(font);
  if (!text.empty() && TTF_SizeUTF8(font, text.c_str(), width, nullptr) != 0) *width = 0;
  return true;
}

const TextImage* TextTexture(const std::string& text, int pixel_size) {
  if (text.empty()) return nullptr;
  StringCache& cache = Strings();
  const std::string key = std::to_string(pixel_size) + '\n' + text;
  const auto found = cache.index.find(key);
  if (found != cache.index.end()) {
    cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
    return &found->second->image;
  }

  TTF_Font* font = FontForSize(pixel_size);
  if (!font) return nullptr;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  TextImage image;
  const bool uploaded = Upload(rgba, &image);
  SDL_FreeSurface(rgba);
  if (!uploaded) {
    if (!cache.logged_too_large) {
      DebugLog("Text too large to draw at " + std::to_string(pixel_size) + " pixels: " + text);
      cache.logged_too_large = true;
    }
    return nullptr;
  }

  const std::int64_t texels =
      static_cast<std::int64_t>(NextPowerOfTwo(image.width)) * NextPowerOfTwo(image.height);
  while (!cache.entries.empty() &&
         (cache.entries.size() >= kMaxCachedStrings || cache.texels + texels > kMaxCachedTexels)) {
    EvictOldest(cache);
  }
  cache.entries.push_front(StringEntry{key, image, texels});
  cache.index[key] = cache.entries.begin();
  cache.texels += texels;
  return &cache.entries.front().image;
}

void ReleaseTextTextures() {
  StringCache& cache = Strings();
  while (!cache.entries.empty()) EvictOldest(cache);
}

}  // namespace internal
}  // namespace platform
