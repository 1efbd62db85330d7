// Commands of textures (TTexture). Each checks its receiver and forwards; textures handed to
// the program carry its hold until FreeTexture.
#include "engine/core/command.h"
#include "engine/engine.h"
#include "engine/mesh/user_hold.h"

// These free functions are the program's flat interface to TTexture: creation and loading go to
// static methods, and the rest go to methods of the texture passed in. Calls that make or load a
// texture pass a null template and take a user hold on the result, and a failed call's null goes
// back unchanged. That hold lasts until FreeTexture, after which the program must not use the
// pointer.
TTexture* CreateTexture(int width, int height, int flags, int frames) {
  return HandToUser(TTexture::CreateTexture(width, height, flags, frames, nullptr));
}
TTexture* LoadTexture(const std::string& file, int flags) {
  return HandToUser(TTexture::LoadTexture(file, flags, nullptr));
}
TTexture* LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                          int first_frame, int frame_count) {
  return HandToUser(TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame,
                                               frame_count, nullptr));
}
// A class function that answers none for no brush, like any lookup that finds nothing.
TTexture* GetBrushTexture(TBrush* brush, int index) {
  // Not wrapped in HandToUser, so this call adds no hold that a later FreeTexture could drop.
  return TTexture::GetBrushTexture(brush, index);
}
int TextureFilter(const std::string& match_text, int flags) {
  return TTexture::TextureFilter(match_text, flags);
}
int ClearTextureFilters() {
  return TTexture::ClearTextureFilters();
}
int BackBufferToTex(TTexture* texture, int mipmap_no, int frame) {
  ENGINE_REQUIRE(texture, "BackBufferToTex");
  // A cube map ignores frame and takes its target from cube_face; a 2D texture needs frame within
  // gltex. With a 600-pixel-high window and a 256-pixel-high texture, the copy starts at y = 344.
  return texture->BackBufferToTex(mipmap_no, frame);
}
void FreeTexture(TTexture* texture) {
  ENGINE_REQUIRE(texture, "FreeTexture");
  // Must run before the hold is dropped, since dropping it may destroy the object. Brushes still
  // holding the texture keep the object, but not its OpenGL names.
  texture->FreeTexture();
  texture->DropUserHold();  // deletes the texture when nothing else holds it
}
int PositionTexture(TTexture* texture, float u, float v) {
  ENGINE_REQUIRE(texture, "PositionTexture");
  return texture->PositionTexture(u, v);
}
int RotateTexture(TTexture* texture, float angle) {
  ENGINE_REQUIRE(texture, "RotateTexture");
  return texture->RotateTexture(angle);
}
int ScaleTexture(TTexture* texture, float u, float v) {
  ENGINE_REQUIRE(texture, "ScaleTexture");
  return texture->ScaleTexture(u, v);
}
int SetCubeFace(TTexture* texture, int face) {
  ENGINE_REQUIRE(texture, "SetCubeFace");
  return texture->SetCubeFace(face);
}
int SetCubeMode(TTexture* texture, int mode) {
  ENGINE_REQUIRE(texture, "SetCubeMode");
  return texture->SetCubeMode(mode);
}
int TextureBlend(TTexture* texture, int blend) {
  ENGINE_REQUIRE(texture, "TextureBlend");
  return texture->TextureBlend(blend);
}
int TextureCoords(TTexture* texture, int coord_set) {
  ENGINE_REQUIRE(texture, "TextureCoords");
  return texture->TextureCoords(coord_set);
}
int TextureHeight(TTexture* texture) {
  ENGINE_REQUIRE(texture, "TextureHeight");
  return texture->TextureHeight();
}
std::string TextureName(TTexture* texture) {
  ENGINE_REQUIRE(texture, "TextureName");
  return texture->TextureName();
}
// For a cube map, UploadCubeFaces stores the width of one face, not of the strip.
int TextureWidth(TTexture* texture) {
  ENGINE_REQUIRE(texture, "TextureWidth");
  return texture->TextureWidth();
}
