// Internal to the platform library: TrueType text rasterised into render-device textures. Strings are
// cached by text and pixel size in a bounded least-recently-used cache (text_cache.cpp), so text
// drawn every frame is rasterised once. The font itself is read by SDL2_ttf on the desktop
// (text_ttf.cpp) and by stb_truetype on the web (web/text_stb.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace internal {

// Font size in pixels of text drawn at scale 1.
constexpr int kBaseFontPixels = 16;
// Largest font size rasterised; bigger scales stretch this one.
constexpr int kMaxFontPixels = 512;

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

// From the font module. Size in pixels of text in the default font at pixel_size; height is the
// font's line height. False (sizes 0) when the font cannot be opened.
bool MeasureText(const std::string& text, int pixel_size, int* width, int* height);
// From the font module: text (not empty) in the default font at pixel_size. False when the font
// cannot be opened (logged once) or the text cannot be drawn.
bool RasterizeText(const std::string& text, int pixel_size, TextPixels* pixels);

// The texture of text at pixel_size, made on first use and valid until the next call. Needs an
// open window (the render device). nullptr for empty text or on failure (logged once).
const TextImage* TextTexture(const std::string& text, int pixel_size);
// Deletes every cached texture; called while the device is still open.
void ReleaseTextTextures();

}  // namespace internal
}  // namespace platform
