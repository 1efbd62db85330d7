// Internal to the platform library: TrueType text rasterised by SDL2_ttf into OpenGL textures.
// Strings are cached by text and pixel size in a bounded least-recently-used cache, so text
// drawn every frame is rasterised once.
#pragma once

#include <string>

namespace platform {
namespace internal {

// Font size in pixels of text drawn at scale 1.
constexpr int kBaseFontPixels = 16;
// Largest font size rasterised; bigger scales stretch this one.
constexpr int kMaxFontPixels = 512;

struct TextImage {
  unsigned texture = 0;  // OpenGL texture name; the texture is padded to powers of two
  int width = 0;         // size of the text in pixels
  int height = 0;
  float u = 0, v = 0;    // texture coordinates of the text's bottom-right corner
};

// Size in pixels of text in the default font at pixel_size; height is the font's line height.
// False (sizes 0) when the font cannot be opened.
bool MeasureText(const std::string& text, int pixel_size, int* width, int* height);
// The texture of text at pixel_size, made on first use and valid until the next call. Needs a
// current OpenGL context. nullptr for empty text or on failure (logged once).
const TextImage* TextTexture(const std::string& text, int pixel_size);
// Deletes every cached texture; called while the context is still current.
void ReleaseTextTextures();

}  // namespace internal
}  // namespace platform
