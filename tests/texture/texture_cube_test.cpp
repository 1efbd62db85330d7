// Cube maps (faces in their table order, the file cache) and BackBufferToTex (which window
// rows land in which texture rows, and the cube face it writes).
#include "engine/core/world.h"
#include "platform/device/device.h"
#include "tests/texture/texture_fixture.h"

namespace {

// The device's faces of the engine's faces in table order.
const int kFaces[6] = {gfx::kNegX, gfx::kPosZ, gfx::kPosX, gfx::kNegZ, gfx::kPosY, gfx::kNegY};

// Six 16 x 16 faces side by side; face i is red 40 i + 10.
void SaveFaces(const std::string& name) {
  auto strip = Pixmap::Create(96, 16, PixelFormat::kRGB888);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 96; ++x) strip->Row(y)[3 * x] = static_cast<std::uint8_t>(10 + 40 * (x / 16));
  }
  ASSERT_TRUE(platform::SavePixmapPNG(*strip, name));
}

TEST_F(TextureTest, CubeMapFacesGoToTheirTargetsAndLoadsAreCached) {
  SaveFaces("sky.png");
  const std::size_t listed = g_world.all_textures.size();
  TTexture* cube = Keep(LoadTexture("sky.png", 128));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->flags, 128 | 9);
  EXPECT_EQ(TextureWidth(cube), 16);
  EXPECT_EQ(cube->CountMipmaps(), 0);
  ASSERT_EQ(cube->gltex.size(), 1u);
  EXPECT_EQ(g_world.all_textures.size(), listed + 1);
  for (int face = 0; face < 6; ++face) {
    TexImageData d = ReadTexImage(cube->gltex[0], kFaces[face], 0);
    ASSERT_EQ(d.width, 16) << face;
    EXPECT_EQ(d.At(8, 8)[0], 10 + 40 * face) << face;
    EXPECT_EQ(ReadTexImage(cube->gltex[0], kFaces[face], 1).width, 0);  // level 0 only
  }
  EXPECT_EQ(LoadTexture("sky.png", 128), cube);
  TTexture* masked = Keep(LoadTexture("sky.png", 128 | 4));
  EXPECT_NE(masked, cube);  // other flags: another texture
  EXPECT_EQ(g_world.all_textures.size(), listed + 2);
}

TEST_F(TextureTest, CubeMapStripsTooNarrowForSixFacesLoadNothing) {
  const std::uint8_t red[3] = {255, 0, 0};
  Save(*Solid(5, 4, PixelFormat::kRGB888, red), "narrow.png");
  const std::size_t listed = g_world.all_textures.size();
  LogCapture log;
  EXPECT_EQ(LoadTexture("narrow.png", 128), nullptr);
  EXPECT_TRUE(log.Contains("holds no six faces"));
  EXPECT_EQ(g_world.all_textures.size(), listed);
}

// Paints the back buffer: blue everywhere, the 256 x 256 top-left corner red, its top row
// green and its left column white.
void PaintBackBuffer() {
  gfx::State state = gfx::CurrentState();
  state.bits = (state.bits & ~gfx::kDepthTest) | gfx::kScissor;
  gfx::SetState(state);
  auto fill = [](int x, int y, int w, int h, float r, float g, float b) {
    gfx::SetScissor(x, y, w, h);
    gfx::Clear(true, false, r, g, b, 1);
  };
  fill(0, 0, 800, 600, 0, 0, 1);
  fill(0, 600 - 256, 256, 256, 1, 0, 0);
  fill(0, 599, 256, 1, 0, 1, 0);
  fill(0, 600 - 256, 1, 256, 1, 1, 1);
  state.bits &= ~gfx::kScissor;
  gfx::SetState(state);
  gfx::SetScissor(0, 0, 800, 600);
}

TEST_F(TextureTest, BackBufferToTexCopiesTheTopLeftCorner) {
  TTexture* t = Keep(CreateTexture(256, 256, 0, 1));
  PaintBackBuffer();
  BackBufferToTex(t, 0, 0);
  TexImageData d = ReadTexImage(t->gltex[0], -1, 0);
  ASSERT_EQ(d.width, 256);
  // OpenGL's row 0 is the rectangle's bottom row (window row 344 from the bottom), row 255 the
  // window's top row.
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = d.At(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(rgb(128, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(rgb(255, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(rgb(128, 255), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(rgb(0, 100), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(128, 254), (std::vector<int>{255, 0, 0}));
}

TEST_F(TextureTest, BackBufferToTexWritesTheChosenCubeFace) {
  TTexture* cube = Keep(CreateTexture(64, 64, 128, 1));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->flags, 128);
  PaintBackBuffer();
  // cube_face 4 writes negative Y, 5 positive Y (the other way round from the upload order).
  const int expected[6] = {gfx::kNegX, gfx::kPosZ, gfx::kPosX, gfx::kNegZ, gfx::kNegY, gfx::kPosY};
  for (int face = 0; face < 6; ++face) {
    const std::vector<std::uint8_t> zero(64 * 64 * 4, 0);  // every face cleared first
    for (int f = 0; f < 6; ++f) gfx::UploadTexture(cube->gltex[0], f, 0, 64, 64, 0, zero.data());
    SetCubeFace(cube, face);
    BackBufferToTex(cube, 0, 0);
    for (int target : kFaces) {
      TexImageData d = ReadTexImage(cube->gltex[0], target, 0);
      const bool written = target == expected[face];
      EXPECT_EQ(d.At(32, 32)[0], written ? 255 : 0) << "face " << face << " device face " << target;
    }
  }
  SetCubeFace(cube, 6);  // no such face: nothing is copied, nothing breaks
  BackBufferToTex(cube, 0, 0);
}

}  // namespace
