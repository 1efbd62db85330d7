// The game's own texture helpers (not used by its play): power-of-two sizing, conversion of a
// pixel map to RGBA, and a direct OpenGL upload that leaves the caller's GL state as it was.
#pragma once

#include <memory>

#include "platform/pixmap.h"

// The smallest power of two that is at least n (1 for n of 1 or less).
int nextPowerOfTwo(int n);
// Replaces both sizes by nextPowerOfTwo of themselves.
void powerOfTwoSize(int& width, int& height);
// A new RGBA8888 pixel map with the same rows.
std::shared_ptr<platform::Pixmap> pixmapToRGBA(const platform::Pixmap& pixmap);
// Uploads the pixel map, as RGBA resized up to power-of-two sides when needed, to a new
// GL_TEXTURE_2D name: level 0 and, when mipmaps is non-zero, every halved level down to 1 x 1.
// The texture binding and the unpack row length are restored. Returns the texture name.
unsigned pixmapToTexture(const platform::Pixmap& pixmap, int mipmaps);
