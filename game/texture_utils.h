// The game's own texture helpers (not used by its play): power-of-two sizing, conversion of a
// pixel map to RGBA, and a direct upload to the render device.
#pragma once

#include <memory>

#include "platform/pixmap.h"

// The smallest power of two that is at least n (1 for n of 1 or less).
int nextPowerOfTwo(int n);
// Replaces both sizes by nextPowerOfTwo of themselves.
void powerOfTwoSize(int& width, int& height);
// A new RGBA8888 pixel map with the same rows.
std::shared_ptr<platform::Pixmap> pixmapToRGBA(const platform::Pixmap& pixmap);
// Uploads the pixel map, as RGBA resized up to power-of-two sides when needed, to a new 2D
// render-device texture: level 0 and, when mipmaps is non-zero, every halved level down to
// 1 x 1. Returns the texture's handle (the caller deletes it with gfx::DeleteTexture).
unsigned pixmapToTexture(const platform::Pixmap& pixmap, int mipmaps);
