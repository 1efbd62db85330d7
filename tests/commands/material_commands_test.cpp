// The brush commands (TBrush) and the texture commands (TTexture), each called through its free
// function and seen to reach its target.
#include <GL/glew.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "tests/commands/command_fixture.h"

namespace {

// Makes brushes and textures through the free functions, then reads the result from the objects'
// own fields, from g_world's lists or back from OpenGL. Images come from small PNG files that each
// test writes first, so the expected sizes, colours and flags are known. Tests that load textures
// depend on the filter list in g_world at the moment of loading, which makes the order of filter
// calls and loads matter. What a test makes it also frees, and two tests use that step to check
// reference counts and the release of OpenGL names.
class MaterialCommands : public CommandTest {};

TEST_F(MaterialCommands, BrushesAreMadeAndCopied) {
  // Colours are given from 0 to 255 and kept from 0 to 1: 51 / 255 = 0.2.
  TBrush* brush = CreateBrush(255, 51, 0);
  ASSERT_NE(brush, nullptr);
  EXPECT_FLOAT_EQ(brush->red, 1);
  EXPECT_FLOAT_EQ(brush->green, 0.2f);
  EXPECT_FLOAT_EQ(brush->blue, 0);

  const std::string file = WriteSolidPng("brush.png", 16, 8, {255, 255, 255, 255});
  TBrush* textured = LoadBrush(file, 0, 3, 3);
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(textured->no_texs, 1);
  ASSERT_NE(textured->tex[0].get(), nullptr);
  EXPECT_EQ(TextureWidth(textured->tex[0]), 16);

  TMesh* cube = CreateCube(nullptr);
  EntityColor(cube, 0, 255, 0);
  TBrush* of_entity = GetEntityBrush(cube);
  ASSERT_NE(of_entity, nullptr);
  // The brush handed back is an object of its own, not the one the cube draws with, so the loop at
  // the end can free it without touching the cube.
  EXPECT_NE(of_entity, cube->brush.get());
  EXPECT_FLOAT_EQ(of_entity->green, 1);

  TSurface* surf = GetSurface(cube, 1);
  // Painting comes first so that the brush read back carries 255 and 51, seen below as 1 and 0.2,
  // and not the surface's earlier colour.
  PaintSurface(surf, brush);
  TBrush* of_surface = GetSurfaceBrush(surf);
  ASSERT_NE(of_surface, nullptr);
  EXPECT_NE(of_surface, surf->brush.get());
  EXPECT_FLOAT_EQ(of_surface->red, 1);
  EXPECT_FLOAT_EQ(of_surface->green, 0.2f);

  for (TBrush* b : {brush, textured, of_entity, of_surface}) EXPECT_EQ(FreeBrush(b), 0);
}

TEST_F(MaterialCommands, BrushSettings) {
  TBrush* brush = CreateBrush(0, 0, 0);
  EXPECT_EQ(BrushColor(brush, 51, 102, 255), 0);
  EXPECT_FLOAT_EQ(brush->red, 0.2f);
  EXPECT_FLOAT_EQ(brush->green, 0.4f);
  EXPECT_FLOAT_EQ(brush->blue, 1);
  EXPECT_EQ(BrushAlpha(brush, 0.5f), 0);
  EXPECT_FLOAT_EQ(brush->alpha, 0.5f);
  EXPECT_EQ(BrushShininess(brush, 0.25f), 0);
  EXPECT_FLOAT_EQ(brush->shine, 0.25f);
  EXPECT_EQ(BrushBlend(brush, 2), 0);
  EXPECT_EQ(brush->blend, 2);
  EXPECT_EQ(BrushFX(brush, 16), 0);
  EXPECT_EQ(brush->fx, 16);

  TTexture* texture = CreateTexture(4, 4, 0, 3);
  ASSERT_NE(texture, nullptr);
  // Slot 2 is filled while 0 and 1 stay empty. The count becomes the highest used slot plus one, 2
  // + 1 = 3, and not the number of textures held, so a lookup of slot 1 has to cope with an empty
  // entry.
  EXPECT_EQ(BrushTexture(brush, texture, 7, 2), 0);
  EXPECT_EQ(brush->tex[2].get(), texture);
  EXPECT_EQ(brush->no_texs, 3);
  // The texture has three frames, so the requested frame 7 is held to the last one, 2. Wrapping
  // round would have given 7 % 3 = 1.
  EXPECT_EQ(brush->tex_frame, 2);
  EXPECT_EQ(GetBrushTexture(brush, 2), texture);
  EXPECT_EQ(GetBrushTexture(brush, 1), nullptr);
  EXPECT_EQ(GetBrushTexture(nullptr, 0), nullptr);  // a lookup: none for no brush

  // FreeBrush drops the program's hold; whoever else holds the brush keeps it alive.
  Ref<TBrush> kept(brush);
  // One count belongs to the program since CreateBrush and one to kept. After FreeBrush only kept
  // holds the brush, which is why its count can still be read.
  EXPECT_EQ(brush->RefCount(), 2);
  EXPECT_EQ(FreeBrush(brush), 0);
  EXPECT_EQ(brush->RefCount(), 1);
  FreeTexture(texture);
}

TEST_F(MaterialCommands, TexturesAreCreatedAndLoaded) {
  TTexture* blank = CreateTexture(16, 8, 0, 2);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(TextureWidth(blank), 16);
  EXPECT_EQ(TextureHeight(blank), 8);
  EXPECT_EQ(blank->no_frames, 2);
  EXPECT_EQ(g_world.all_textures.size(), 1u);  // made without a template: listed

  const std::string file = WriteSolidPng("plain.png", 32, 16, {10, 200, 30, 255});
  TTexture* loaded = LoadTexture(file, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(TextureWidth(loaded), 32);
  EXPECT_EQ(TextureHeight(loaded), 16);
  EXPECT_EQ(TextureName(loaded), std::filesystem::path(file).generic_string());  // "/" on Windows too
  EXPECT_EQ(loaded->flags, 9);  // the start-up filter's flags
  const TexImageData image = ReadTexImage(loaded->gltex[0], -1, 0);
  ASSERT_EQ(image.width, 32);
  EXPECT_EQ(image.At(5, 5)[1], 200);

  // A strip of four 8 x 8 frames: red, green, blue, white.
  const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  const std::string strip = WritePng("strip.png", 32, 8, [&](int x, int) { return colours[x / 8]; });
  TTexture* frames = LoadAnimTexture(strip, 0, 8, 8, 1, 3);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->no_frames, 3);
  EXPECT_EQ(TextureWidth(frames), 8);
  const TexImageData last = ReadTexImage(frames->gltex[2], -1, 0);
  ASSERT_EQ(last.width, 8);
  EXPECT_EQ(last.At(4, 4)[0], 255);
  EXPECT_EQ(last.At(4, 4)[1], 255);

  for (TTexture* t : {blank, loaded, frames}) FreeTexture(t);
}

TEST_F(MaterialCommands, TextureFiltersAddFlagsByName) {
  // The filter has to be added before the load, since flags are worked out while loading. The file
  // name contains "masked", so 4 joins the start-up filter's 9: 9 | 4 = 13.
  EXPECT_EQ(TextureFilter("masked", 4), 0);
  EXPECT_EQ(g_world.texture_filters.back().text, "masked");
  const std::string masked = WriteSolidPng("masked.png", 8, 8, {1, 2, 3, 255});
  TTexture* a = LoadTexture(masked, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags, 9 | 4);

  EXPECT_EQ(ClearTextureFilters(), 0);
  EXPECT_TRUE(g_world.texture_filters.empty());
  const std::string plain = WriteSolidPng("plain.png", 8, 8, {1, 2, 3, 255});
  // With the list empty, not even the start-up filter applies, and the flags stay at the 0 passed
  // in.
  TTexture* b = LoadTexture(plain, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flags, 0);
  FreeTexture(a);
  FreeTexture(b);
}

TEST_F(MaterialCommands, TextureSettings) {
  TTexture* t = CreateTexture(8, 8, 0, 1);
  ASSERT_NE(t, nullptr);
  // Offsets are kept with their sign reversed.
  EXPECT_EQ(PositionTexture(t, 0.5f, 0.25f), 0);
  EXPECT_FLOAT_EQ(t->u_pos, -0.5f);
  EXPECT_FLOAT_EQ(t->v_pos, -0.25f);
  // Scales are kept as reciprocals: 2 becomes 1 / 2 = 0.5 and 4 becomes 1 / 4 = 0.25.
  EXPECT_EQ(ScaleTexture(t, 2, 4), 0);
  EXPECT_FLOAT_EQ(t->u_scale, 0.5f);
  EXPECT_FLOAT_EQ(t->v_scale, 0.25f);
  EXPECT_EQ(RotateTexture(t, 30), 0);
  EXPECT_FLOAT_EQ(t->angle, 30);
  EXPECT_EQ(TextureBlend(t, 3), 0);
  EXPECT_EQ(t->blend, 3);
  EXPECT_EQ(TextureCoords(t, 1), 0);
  EXPECT_EQ(t->coords, 1);
  EXPECT_EQ(SetCubeFace(t, 4), 0);
  EXPECT_EQ(t->cube_face, 4);
  EXPECT_EQ(SetCubeMode(t, 2), 0);
  EXPECT_EQ(t->cube_mode, 2);

  // FreeTexture deletes the OpenGL names and takes the texture off the world's list.
  const unsigned name = t->gltex[0];
  // The name is copied out beforehand because t must not be read once it is freed. This first
  // check gives the later one its meaning: the name was a live texture until FreeTexture ran.
  ASSERT_TRUE(glIsTexture(name));
  FreeTexture(t);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_TRUE(g_world.all_textures.empty());
}

TEST_F(MaterialCommands, BackBufferToTexCopiesTheTopLeftOfTheWindow) {
  // Green in the window's top-left 64 x 64 pixels, red everywhere else.
  Camera(200, 0, 0);
  TCamera* corner = Camera(0, 200, 0);
  CameraViewport(corner, 0, 0, 64, 64);
  RenderWorld();
  TTexture* t = CreateTexture(64, 64, 0, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(BackBufferToTex(t, 0, 0), 0);
  const TexImageData image = ReadTexImage(t->gltex[0], -1, 0);
  ASSERT_EQ(image.width, 64);
  for (const auto& xy : {std::pair<int, int>{1, 1}, {62, 1}, {1, 62}, {62, 62}}) {
    const std::uint8_t* p = image.At(xy.first, xy.second);
    EXPECT_EQ(p[0], 0) << xy.first << "," << xy.second;
    EXPECT_EQ(p[1], 200) << xy.first << "," << xy.second;
  }
  FreeTexture(t);
}

}  // namespace
