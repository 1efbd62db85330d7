// Internal to the platform library: TrueType text rasterised into render-device textures. Strings are
// cached by font, pixel size and text in a bounded least-recently-used cache (text_cache.cpp),
// so text drawn every frame is rasterised once. Font files are read by SDL2_ttf on the desktop
// (text_ttf.cpp) and by stb_truetype on the web (web/text_stb.cpp); font.cpp keeps the fonts a
// program loads and the one text is drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace internal {

// Font size in pixels of the default font drawn at scale 1.
constexpr int kBaseFontPixels = 16;
// Largest font size rasterised; bigger scales stretch this one.
constexpr int kMaxFontPixels = 512;
// Largest font file read.
constexpr std::int64_t kMaxFontFileBytes = std::int64_t{64} << 20;

struct TextImage {
  unsigned texture = 0;  // render-device texture; padded to powers of two
  int width = 0;         // size of the text in pixels
  int height = 0;
  float u = 0, v = 0;    // texture coordinates of the text's bottom-right corner
};

// Text rasterised white, its coverage in alpha: width x height RGBA pixels, rows top-down.
struct TextPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A font file as the font module holds it: its bytes and what it made of them.
struct FontFace;

// From the font module. Takes a font file's bytes; nullptr, with error saying why, when they
// are not a font it can draw.
FontFace* OpenFontFace(std::vector<std::uint8_t> bytes, std::string* error);
void CloseFontFace(FontFace* face);
// Size in pixels of text in face at pixel_size; height is the font's line height. False (sizes
// 0) when the face cannot be used at that size.
bool MeasureText(FontFace* face, const std::string& text, int pixel_size, int* width,
                 int* height);
// Text (not empty) in face at pixel_size. False when it cannot be drawn.
bool RasterizeText(FontFace* face, const std::string& text, int pixel_size, TextPixels* pixels);

}  // namespace internal

// What LoadFont hands out (draw2d.h): a face, the size it was loaded at, and a number no other
// font has had, which the text cache's keys use.
struct Font {
  internal::FontFace* face = nullptr;
  int size = 0;
  std::uint64_t id = 0;
};

namespace internal {

// From font.cpp: the font text is drawn in now, the default one unless SetFont chose another.
// nullptr when the default font cannot be opened (logged once).
const Font* TextFont();

// The texture of text in font at pixel_size, made on first use and valid until the next call.
// Needs an open window (the render device). nullptr for empty text or on failure (logged once).
const TextImage* TextTexture(const Font& font, const std::string& text, int pixel_size);
// Deletes the cached textures of one font (FreeFont), or of all (the window's end); called
// while the device is still open.
void ReleaseFontTextures(std::uint64_t font_id);
void ReleaseTextTextures();

}  // namespace internal
}  // namespace platform
