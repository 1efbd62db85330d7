#include "game/texture_utils.h"

#include "platform/device/device.h"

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

  const unsigned name = gfx::CreateTexture(gfx::TextureKind::k2D);
  for (int level = 0;; ++level) {
    gfx::UploadTexture(name, -1, level, w, h, image->pitch / 4, image->Pixels());
    if (!mipmaps || (w == 1 && h == 1)) break;
    if (w > 1) w /= 2;
    if (h > 1) h /= 2;
    image = image->Resized(w, h);
  }
  return name;
}
