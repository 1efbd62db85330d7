// FreeTexture: out of the world list, OpenGL names deleted, image and frames gone, and brushes
// that still hold the texture stay usable.
#include "tests/texture/texture_fixture.h"

namespace {

TEST_F(TextureTest, FreedTextureLeavesTheListAndItsNames) {
  TTexture* t = CreateTexture(32, 32, 0, 2);
  ASSERT_NE(t, nullptr);
  TBrush* brush = CreateBrush(255, 255, 255);
  BrushTexture(brush, t, 1, 0);
  const std::vector<unsigned> names = t->gltex;
  ASSERT_TRUE(glIsTexture(names[0]) && glIsTexture(names[1]));

  FreeTexture(t);  // the brush keeps the object alive
  for (const Ref<TTexture>& listed : g_world.all_textures) EXPECT_NE(listed.get(), t);
  EXPECT_FALSE(glIsTexture(names[0]));
  EXPECT_FALSE(glIsTexture(names[1]));
  TTexture* held = GetBrushTexture(brush, 0);
  ASSERT_EQ(held, t);
  EXPECT_TRUE(held->gltex.empty());
  EXPECT_EQ(held->no_frames, 0);
  EXPECT_FALSE(held->pixmap);
  EXPECT_TRUE(held->cube_pixmap.empty());

  // Still usable through the brush: frames clamp to 0, copies and copies of the back buffer
  // need no frame.
  BrushTexture(brush, held, 1, 1);
  EXPECT_EQ(brush->tex_frame, 0);
  EXPECT_EQ(held->BackBufferToTex(0, 0), 0);
  Ref<TTexture> copy(held->Copy());  // no image: an empty 8 x 8 texture
  EXPECT_EQ(copy->width, 8);
  EXPECT_EQ(copy->gltex.size(), 1u);
  copy->FreeTexture();
  FreeBrush(brush);
}

TEST_F(TextureTest, ClearWorldFreesListedTexturesOnly) {
  const std::uint8_t grey[3] = {90, 90, 90};
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "tex.png");
  TTexture* created = Keep(CreateTexture(8, 8, 0, 1));
  TTexture* loaded = Keep(LoadTexture("tex.png", 0));
  ASSERT_TRUE(created && loaded);
  ClearWorld(0, 0, 1);
  EXPECT_TRUE(created->gltex.empty());
  EXPECT_EQ(loaded->gltex.size(), 1u);
  EXPECT_TRUE(glIsTexture(loaded->gltex[0]));
}

TEST_F(TextureTest, LoadBrushHoldsTheTextureOrAnEmptyCountedSlot) {
  const std::uint8_t grey[3] = {90, 90, 90};
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "tex.png");
  TBrush* textured = LoadBrush("tex.png", 0, 1, 1);
  ASSERT_NE(GetBrushTexture(textured, 0), nullptr);
  EXPECT_EQ(GetBrushTexture(textured, 0)->file, "tex.png");
  EXPECT_EQ(textured->no_texs, 1);
  TBrush* missing = LoadBrush("absent.png", 0, 1, 1);
  EXPECT_EQ(GetBrushTexture(missing, 0), nullptr);
  EXPECT_EQ(missing->no_texs, 1);
  FreeBrush(textured);
  FreeBrush(missing);
}

}  // namespace
