// Cube-map textures: six faces side by side in one image, face i at x = i * face width.
// Also BackBufferToTex, which copies the window's top-left corner into a 2D frame or a face.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/mesh/texture.h"
#include "engine/mesh/texture_upload.h"
#include "platform/device/device.h"
#include "platform/log.h"

namespace {

// Face index to the face it is uploaded to.
const gfx::CubeFace kUploadFaces[6] = {
    gfx::kNegX, gfx::kPosZ, gfx::kPosX, gfx::kNegZ, gfx::kPosY, gfx::kNegY,
};
// cube_face to the face BackBufferToTex writes: the Y faces are the other way round from the
// upload order.
const gfx::CubeFace kCopyFaces[6] = {
    gfx::kNegX, gfx::kPosZ, gfx::kPosX, gfx::kNegZ, gfx::kNegY, gfx::kPosY,
};

}  // namespace

namespace texture_internal {

void UploadCubeFaces(TTexture* texture, const PixmapPtr& strip, int face_width, int face_height) {
  const unsigned name = gfx::CreateTexture(gfx::TextureKind::kCube);
  for (int i = 0; i < 6; ++i) {
    PixmapPtr face = TTexture::AdjustPixmap(strip->Window(i * face_width, 0, face_width, face_height));
    texture->width = face->width;
    texture->height = face->height;
    TexImage(name, kUploadFaces[i], 0, *face);
  }
  texture->no_mipmaps = 0;
  texture->gltex.assign(1, name);
}

}  // namespace texture_internal

using namespace texture_internal;

TTexture* TTexture::CreateCubeMapTexture(int width, int height, int flags, TTexture* tex) {
  if (!GlReady("create a cube map")) return nullptr;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!ImageSizeAllowed("create a cube map", 6, width, height)) return nullptr;
  TTexture* t = TemplateOrListed(tex);
  t->pixmap = platform::Pixmap::Create(6 * width, height, platform::PixelFormat::kRGBA8888);
  t->flags = flags;
  t->no_frames = 1;
  UploadCubeFaces(t, t->pixmap, width, height);
  return t;
}

TTexture* TTexture::LoadCubeMapTexture(const std::string& file, int flags, TTexture* tex) {
  if (!GlReady("load cube map " + file)) return nullptr;
  std::unique_ptr<TTexture> fresh(tex ? nullptr : new TTexture);
  TTexture* t = tex ? tex : fresh.get();
  std::string name = file;
  if (!FileFind(name)) return nullptr;
  t->file = name;
  t->file_abs = FileAbs(name);
  t->flags = flags;
  t->FilterFlags();
  TTexture* found = t->TexInList();
  if (found != nullptr && found != t) return found;

  std::string error;
  PixmapPtr image = platform::LoadPixmap(name, &error);
  if (!image) {
    platform::DebugLog("ERROR: Cannot load texture: " + name + ": " + error);
    return nullptr;
  }
  PixmapPtr prepared = PrepareImage(image, t->flags);
  const int face_width = prepared->width / 6;
  if (face_width == 0) {
    platform::DebugLog("ERROR: Cannot load texture: " + name + ": a " +
                       std::to_string(prepared->width) + " pixel wide image holds no six faces");
    return nullptr;
  }
  // Listed only once it loads, so a failed load leaves the list as it was.
  fresh.release();
  if (found == nullptr) g_world.all_textures.push_back(Ref<TTexture>(t));
  t->pixmap = prepared;
  t->no_frames = 1;
  UploadCubeFaces(t, prepared, face_width, prepared->height);
  return t;
}

int TTexture::BackBufferToTex(int mipmap_no, int frame) {
  if (!GlReady("call BackBufferToTex")) return 0;
  // The rectangle's lower-left corner in window coordinates: the top-left corner of the window.
  const int y = g_world.screen_height - height;
  if (flags & kTexCubeMap) {
    if (gltex.empty() || cube_face < 0 || cube_face > 5) return 0;
    gfx::CopyToTexture(gltex[0], kCopyFaces[cube_face], mipmap_no, 0, y, width, height);
  } else {
    if (frame < 0 || frame >= static_cast<int>(gltex.size())) return 0;
    gfx::CopyToTexture(gltex[static_cast<std::size_t>(frame)], -1, mipmap_no, 0, y, width, height);
  }
  return 0;
}
