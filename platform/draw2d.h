// 2D drawing over the rendered frame (through the render device), in window pixels with the
// origin top left.
// All state (scale, colour, alpha, blend, rotation) persists until changed. Text uses a
// TrueType font rasterised at the drawn scale, so text drawn at 4 x 4 is as crisp as at 1 x 1.
// Between the engine's BeginFlat2D and EndFlat2D the device's state belongs to this module.
#pragma once

#include <string>

namespace platform {

enum BlendMode { kSolidBlend = 1, kMaskBlend = 2, kAlphaBlend = 3, kLightBlend = 4, kShadeBlend = 5 };

void SetScale(float x, float y);  // size factors for what is drawn next
void GetScale(float& x, float& y);  // the size factors now
void SetColor(int r, int g, int b);  // 0..255
void SetAlpha(float alpha);          // 0..1
void SetBlend(int mode);             // BlendMode
void SetRotation(float degrees);  // clockwise on screen, about the drawn shape's (x, y) corner
void SetClsColor(int r, int g, int b);  // the colour Cls clears to, 0..255

void DrawRect(float x, float y, float w, float h);        // filled, at the current scale
void DrawText(const std::string& text, float x, float y);  // top-left corner at (x, y)
int TextWidth(const std::string& text);                   // pixels at scale 1, current font
int TextHeight(const std::string& text);                  // the current font's line height

// Fonts. Text (DrawText, and the engine's Text) is drawn in the current font: the default one
// (DejaVu Sans Bold at 16 pixels) until SetFont names another, and TextWidth and TextHeight
// measure in it. A font is a TrueType or OpenType file loaded at a size: the em square in
// pixels at scale 1. Drawn at a scale, it is rasterised at its size times the scale, so large
// text stays crisp. A font is the program's until FreeFont; it needs no window.
struct Font;
// Reads a font file (.ttf, .otf; a collection's first font). nullptr, with a debug-log line
// saying why, when the file cannot be read, is not a font, or size is outside 1..512.
Font* LoadFont(const std::string& file, int size);
void SetFont(Font* font);  // text is drawn in font from now on; nullptr: the default font
Font* CurrentFont();       // the font SetFont chose last; nullptr: the default font
// Frees a font; if it is the current one, the default font is current again. nullptr: nothing.
void FreeFont(Font* font);

// Text for the engine's Text command, in the current font at its size: white, at window pixel
// (x, y) with the origin top left, alpha-blended, with matrices of its own (the camera's are
// left alone). The engine puts its state block back afterwards.
void GLText(int x, int y, const std::string& text);

}  // namespace platform
