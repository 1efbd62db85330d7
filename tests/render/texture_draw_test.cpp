// Textures at draw time: environments, slots of the entity and surface brushes, coordinate
// sets, masking, freed textures and frame numbers out of range, generated coordinates.
#include "tests/render/render_fixture.h"

namespace {

class TextureDrawTest : public RenderTest {
 protected:
  // A white full-bright quad covering pixels 320 .. 480 across and 220 .. 380 down.
  TMesh* QuadScene() {
    MakeCamera(0, 0, 64);
    TMesh* mesh = CreateMesh(nullptr);
    AddQuad(mesh, -1, -1, 1, 1, 5);
    EntityFX(mesh, 1);
    return mesh;
  }
};

TEST_F(TextureDrawTest, TextureModulatesAndAFreedTextureDrawsUntextured) {
  TMesh* quad = QuadScene();
  TTexture* red = SolidTexture(255, 0, 0);
  EntityTexture(quad, red, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  FreeTexture(red);  // the brush still holds the texture, now without frames
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();
}

TEST_F(TextureDrawTest, FrameNumbersOutsideTheTextureAreClamped) {
  TMesh* quad = QuadScene();
  EntityTexture(quad, SolidTexture(0, 255, 0), 0, 0);
  for (int frame : {7, -3}) {
    quad->brush->tex_frame = frame;
    RenderWorld();
    EXPECT_TRUE(Centre().Near(0, 255, 0)) << frame << " " << Centre();
  }
}

TEST_F(TextureDrawTest, EnvironmentFollowsTheTextureBlend) {
  struct Case {
    int blend;
    Rgb quad, expected;
  } cases[] = {
      {0, {255, 0, 0}, {128, 128, 128}},   // replace
      {1, {255, 0, 0}, {128, 128, 128}},   // replace
      {2, {255, 255, 0}, {128, 128, 0}},   // modulate
      {3, {0, 0, 100}, {128, 128, 228}},   // add
      {5, {128, 255, 0}, {128, 255, 0}},   // modulate 2x
      {9, {255, 255, 0}, {128, 128, 0}},   // anything else modulates
  };
  for (const Case& c : cases) {
    TMesh* quad = QuadScene();
    EntityColor(quad, static_cast<float>(c.quad.r), static_cast<float>(c.quad.g),
                static_cast<float>(c.quad.b));
    TTexture* grey = SolidTexture(128, 128, 128);
    TextureBlend(grey, c.blend);
    EntityTexture(quad, grey, 0, 0);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(c.expected.r, c.expected.g, c.expected.b, 3))
        << "blend " << c.blend << ": " << Centre();
    ClearWorld(1, 0, 0);
  }
}

TEST_F(TextureDrawTest, EntitySlotOverridesTheSurfaceSlotWhileOtherSlotsStillDraw) {
  TMesh* quad = QuadScene();
  TBrush* brush = CreateBrush(255, 255, 255);
  BrushTexture(brush, SolidTexture(255, 0, 0), 0, 0);
  TTexture* green = SolidTexture(0, 255, 0);
  TextureBlend(green, 3);  // added on top
  BrushTexture(brush, green, 0, 1);
  PaintSurface(GetSurface(quad, 1), brush);
  FreeBrush(brush);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 0)) << Centre();  // red + green
  EntityTexture(quad, SolidTexture(0, 0, 255), 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 255)) << Centre();  // blue + green
}

TEST_F(TextureDrawTest, SecondCoordinateSetIsUsedWhenAsked) {
  TMesh* quad = QuadScene();
  // Left half red, right half green.
  TTexture* halves =
      MakeTexture(8, 8, 0, [](int x, int) { return x < 4 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}; });
  EntityTexture(quad, halves, 0, 0);
  TSurface* s = GetSurface(quad, 1);
  for (int v = 0; v < 4; ++v) VertexTexCoords(s, v, 0.8f, 0.5f, 0, 1);  // all green in set 1
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(255, 0, 0)) << Px(340, 300);
  EXPECT_TRUE(Px(460, 300).Near(0, 255, 0)) << Px(460, 300);
  TextureCoords(halves, 1);
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(0, 255, 0)) << Px(340, 300);
  // The texture matrix moves set 0: shifted by half, the halves swap.
  TextureCoords(halves, 0);
  PositionTexture(halves, 0.5f, 0);
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(0, 255, 0)) << Px(340, 300);
  EXPECT_TRUE(Px(460, 300).Near(255, 0, 0)) << Px(460, 300);
}

TEST_F(TextureDrawTest, MaskedTexelsBelowHalfAlphaAreDiscarded) {
  TMesh* quad = QuadScene();
  // Flags 4 give black texels alpha 0: the left half is cut out.
  TTexture* masked = MakeTexture(
      8, 8, 4, [](int x, int) { return x < 4 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
  EntityTexture(quad, masked, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(0, 0, 64)) << Px(340, 300);
  EXPECT_TRUE(Px(460, 300).Near(255, 255, 255)) << Px(460, 300);
  // The same image without masking draws black: the next mesh starts without the alpha test.
  ClearWorld(1, 0, 0);
  quad = QuadScene();
  EntityTexture(quad, MakeTexture(8, 8, 0, [](int x, int) {
                  return x < 4 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                }),
                0, 0);
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(0, 0, 0)) << Px(340, 300);
}

TEST_F(TextureDrawTest, AlphaTextureMakesTheMeshTransparent) {
  TMesh* quad = QuadScene();
  EntityTexture(quad, MakeTexture(8, 8, 2, [](int, int) { return Rgb{255, 0, 0}; }, 128), 0, 0);
  EXPECT_EQ(quad->Alpha(), 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 32, 3)) << Centre();
}

TEST_F(TextureDrawTest, GeneratedCoordinatesAreSwitchedOffAfterTheDraw) {
  TMesh* quad = QuadScene();
  TTexture* sphere = SolidTexture(0, 255, 0, 64);
  EntityTexture(quad, sphere, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();

  // A new cube map's texels are black: modulated over the green slot it darkens the quad.
  TTexture* cube = TTexture::CreateCubeMapTexture(8, 8, 128, nullptr);
  ASSERT_NE(cube, nullptr);
  EntityTexture(quad, cube, 0, 1);
  SetCubeMode(cube, 2);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 0)) << Centre();
  SetCubeMode(cube, 7);  // leaves the generation mode as it was
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 0)) << Centre();

  // A mesh drawn after it takes nothing from those units.
  HideEntity(quad);
  TMesh* plain = CreateMesh(nullptr);
  AddQuad(plain, -1, -1, 1, 1, 5);
  EntityFX(plain, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();
}

}  // namespace
