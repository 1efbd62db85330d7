// The desktop's font module: SDL2_ttf (FreeType) over a font file's bytes held in memory, each
// face opened at a few pixel sizes at a time. Strings are rendered white on transparent, so the
// 2D colour and alpha modulate them; text_cache.cpp keeps them as textures.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <utility>

#include "platform/log.h"
#include "platform/text_cache.h"

namespace platform {
namespace internal {

// The sizes a face keeps open; older ones are closed and opened again when drawn at.
constexpr std::size_t kMaxSizesPerFace = 8;

struct FontFace {
  std::vector<std::uint8_t> bytes;               // what every TTF_Font of the face reads
  std::list<std::pair<int, TTF_Font*>> sizes;    // most recently used first
};

namespace {

bool StartTtf(std::string* error) {
  static bool ready = false;
  if (!ready && TTF_Init() != 0) {
    *error = std::string("cannot start the font renderer: ") + TTF_GetError();
    return false;
  }
  ready = true;
  return true;
}

TTF_Font* OpenAt(const FontFace& face, int pixel_size) {
  SDL_RWops* rw = SDL_RWFromConstMem(face.bytes.data(), static_cast<int>(face.bytes.size()));
  return rw ? TTF_OpenFontRW(rw, 1, pixel_size) : nullptr;  // closes rw, also on failure
}

TTF_Font* FontForSize(FontFace* face, int pixel_size) {
  pixel_size = std::clamp(pixel_size, 1, kMaxFontPixels);
  for (auto it = face->sizes.begin(); it != face->sizes.end(); ++it) {
    if (it->first == pixel_size) {
      face->sizes.splice(face->sizes.begin(), face->sizes, it);
      return it->second;
    }
  }
  TTF_Font* font = OpenAt(*face, pixel_size);
  if (!font) return nullptr;
  face->sizes.emplace_front(pixel_size, font);
  if (face->sizes.size() > kMaxSizesPerFace) {
    TTF_CloseFont(face->sizes.back().second);
    face->sizes.pop_back();
  }
  return font;
}

}  // namespace

FontFace* OpenFontFace(std::vector<std::uint8_t> bytes, std::string* error) {
  if (!StartTtf(error)) return nullptr;
  if (bytes.empty()) {  // (LoadFont reads at most kMaxFontFileBytes)
    *error = "the file is empty";
    return nullptr;
  }
  auto* face = new FontFace;
  face->bytes = std::move(bytes);
  // Opened once now, at the default size, to find out whether it is a font at all.
  TTF_Font* font = OpenAt(*face, kBaseFontPixels);
  if (!font) {
    *error = TTF_GetError();
    delete face;
    return nullptr;
  }
  face->sizes.emplace_front(kBaseFontPixels, font);
  return face;
}

void CloseFontFace(FontFace* face) {
  if (face == nullptr) return;
  for (auto& [size, font] : face->sizes) TTF_CloseFont(font);
  delete face;
}

bool MeasureText(FontFace* face, const std::string& text, int pixel_size, int* width,
                 int* height) {
  *width = 0;
  *height = 0;
  TTF_Font* font = FontForSize(face, pixel_size);
  if (!font) return false;
  *height = TTF_FontHeight(font);
  if (!text.empty() && TTF_SizeUTF8(font, text.c_str(), width, nullptr) != 0) *width = 0;
  return true;
}

bool RasterizeText(FontFace* face, const std::string& text, int pixel_size, TextPixels* pixels) {
  TTF_Font* font = FontForSize(face, pixel_size);
  if (!font) return false;
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return false;
  pixels->width = rgba->w;
  pixels->height = rgba->h;
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  pixels->rgba.resize(row * rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(&pixels->rgba[y * row], static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                row);
  }
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace internal
}  // namespace platform
