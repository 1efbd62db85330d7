/*
 * Rounds the sides of a pixel map up to powers of two, then uploads an image of that size and, on
 * request, a chain of ever smaller ones.
 */
#include "game/texture_utils.h"

#include <GL/glew.h>

int nextPowerOfTwo(int n) {
  // The 1 << 30 cap stops the doubling before it overflows int, so a larger n still gives 1 << 30.
  int p = 1;
  while (p < n && p < (1 << 30)) p *= 2;
  return p;
}

void powerOfTwoSize(int& width, int& height) {
  width = nextPowerOfTwo(width);
  height = nextPowerOfTwo(height);
}

std::shared_ptr<platform::Pixmap> pixmapToRGBA(const platform::Pixmap& pixmap) {
  return pixmap.ToRGBA();
}

unsigned pixmapToTexture(const platform::Pixmap& pixmap, int mipmaps) {
  int w = pixmap.width, h = pixmap.height;
  powerOfTwoSize(w, h);
  std::shared_ptr<platform::Pixmap> image =
      w == pixmap.width && h == pixmap.height ? pixmapToRGBA(pixmap) : pixmap.Resized(w, h);

  GLint saved_binding = 0, saved_row_length = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_binding);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &saved_row_length);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (int level = 0;; ++level) {
    // GL counts row length in pixels, hence the pitch over 4 bytes; it is set again per level
    // because each resized image has its own pitch.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->Pixels());
    if (!mipmaps || (w == 1 && h == 1)) break;
    // Each side stops at 1 by itself: 8 x 2 goes to 4 x 1, 2 x 1, 1 x 1.
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
    image = image->Resized(w, h);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_binding));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, saved_row_length);
  return name;
}
