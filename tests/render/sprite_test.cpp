// Sprites: the square, facing the camera, rotation, scale and handle in the view plane, the
// free view mode, loading from an image file and copies.
#include <string>

#include "tests/render/render_fixture.h"
#include "tests/support/scratch.h"

namespace {

// Checks sprites through their stored fields and through the pixels they cover. SpriteAhead puts a
// two-coloured sprite 5 units along the camera's forward axis, so one unit spans 80 pixels and the
// plain square fills 320 .. 480 by 220 .. 380. Red, Green and Clear then tell the upper half, the
// lower half and the background apart, which reveals position, size and orientation together. The
// camera must be turned before SpriteAhead is called, because the position is worked out once from
// its current rotation.
class SpriteTest : public RenderTest {
 protected:
  // Top half red, bottom half green: shows which way is up.
  static TTexture* UpDownTexture() {
    return MakeTexture(8, 8, 0, [](int, int y) { return y < 4 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}; });
  }
  static bool Red(const Rgb& c) { return c.Near(255, 0, 0); }
  static bool Green(const Rgb& c) { return c.Near(0, 255, 0); }
  // This matches the default clear colour of MakeCamera, so it holds only for tests that keep that
  // default.
  static bool Clear(const Rgb& c) { return c.Near(0, 0, 64); }
  // A sprite 5 units in front of the camera, along its forward axis.
  static TSprite* SpriteAhead(TCamera* camera) {
    TSprite* sprite = CreateSprite(nullptr);
    // Converts the point from camera space to world space. The result is held in static state, so
    // it has to be read before another transform replaces it.
    TEntity::TFormPoint(0, 0, 5, camera, nullptr);
    PositionEntity(sprite, TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), 0);
    EntityTexture(sprite, UpDownTexture(), 0, 0);
    return sprite;
  }
};

// Surfaces are counted from 1, vertices from 0. Vertex 0 is on the left with v = 1, so v runs
// downwards and the image's top row lands on the upper edge.
TEST_F(SpriteTest, NewSpriteIsTheUnitSquareFullBright) {
  TSprite* sprite = CreateSprite(nullptr);
  EXPECT_EQ(EntityClass(sprite), "Sprite");
  EXPECT_EQ(sprite->brush->fx, 1);
  EXPECT_EQ(sprite->view_mode, 1);
  ASSERT_EQ(CountSurfaces(sprite), 1);
  TSurface* s = GetSurface(sprite, 1);
  EXPECT_EQ(CountVertices(s), 4);
  EXPECT_EQ(CountTriangles(s), 2);
  EXPECT_FLOAT_EQ(VertexX(s, 0), -1);
  EXPECT_FLOAT_EQ(VertexY(s, 1), 1);
  EXPECT_FLOAT_EQ(VertexV(s, 0, 0), 1);
  EXPECT_FLOAT_EQ(VertexU(s, 2, 0), 1);
  EXPECT_EQ(TriangleVertex(s, 1, 2), 3);
}

// The sprite has to follow the camera's roll as well as its direction; otherwise red would not be
// on top at roll 90. The point (470, 245) is close to a corner, which a camera-facing square left
// 45 degrees out of step would miss: its offsets 70 + 55 exceed the 113 pixel reach of the
// diamond.
TEST_F(SpriteTest, FacesTheCameraUprightWhicheverWayItTurns) {
  struct Turn {
    float pitch, yaw, roll;
  } turns[] = {{0, 0, 0}, {0, 0, 90}, {0, 40, 0}, {-30, 20, 45}};
  for (const Turn& t : turns) {
    TCamera* camera = MakeCamera();
    RotateEntity(camera, t.pitch, t.yaw, t.roll, 0);
    SpriteAhead(camera);
    RenderWorld();
    const std::string at = std::to_string(t.pitch) + "," + std::to_string(t.yaw) + "," +
                           std::to_string(t.roll);
    // -1 .. 1 at depth 5: 80 pixels either side of the centre, image upright on screen.
    EXPECT_TRUE(Red(Px(400, 240))) << at << " " << Px(400, 240);
    EXPECT_TRUE(Green(Px(400, 360))) << at << " " << Px(400, 360);
    EXPECT_TRUE(Red(Px(470, 245))) << at << " " << Px(470, 245);
    EXPECT_TRUE(Clear(Px(485, 300))) << at << " " << Px(485, 300);
    EXPECT_TRUE(Clear(Px(400, 385))) << at << " " << Px(400, 385);
    ClearWorld(1, 0, 0);
  }
}

TEST_F(SpriteTest, RotateTurnsItInTheViewPlane) {
  // The camera is unrotated here, so any turn seen on screen comes from RotateSprite.
  TCamera* camera = MakeCamera();
  TSprite* sprite = SpriteAhead(camera);
  RotateSprite(sprite, 90);
  RenderWorld();
  const Rgb left = Px(340, 300), right = Px(460, 300);
  EXPECT_FALSE(Red(Px(400, 240))) << Px(400, 240);
  // A quarter turn puts the red half on one side and green on the other. Both directions are
  // accepted, so the test does not fix the sign of the angle.
  EXPECT_TRUE((Red(left) && Green(right)) || (Green(left) && Red(right))) << left << right;
}

TEST_F(SpriteTest, ScaleSpriteSizesItAndScaleEntityDoesNot) {
  TCamera* camera = MakeCamera();
  TSprite* sprite = SpriteAhead(camera);
  // Doubling the width moves the right edge to 400 + 2 x 80 = 560, between the two points sampled;
  // the lower edge stays at 380.
  ScaleSprite(sprite, 2, 1);
  RenderWorld();
  EXPECT_FALSE(Clear(Px(550, 300))) << Px(550, 300);  // 1.875 units right
  EXPECT_TRUE(Clear(Px(570, 300))) << Px(570, 300);
  EXPECT_TRUE(Clear(Px(400, 385))) << Px(400, 385);
  // The same outside points must stay clear: a tripled square would reach far beyond both.
  ScaleEntity(sprite, 3, 3, 3, 0);
  RenderWorld();
  EXPECT_TRUE(Clear(Px(570, 300))) << Px(570, 300);
  EXPECT_TRUE(Clear(Px(400, 385))) << Px(400, 385);
}

TEST_F(SpriteTest, HandleSitsAtThePositionAndRotationTurnsAboutIt) {
  TCamera* camera = MakeCamera();
  TSprite* sprite = SpriteAhead(camera);
  // On screen the square now covers 240 .. 400 across and 300 .. 460 down. Its middle, (320, 380),
  // lies on the border between red and green, so the check there only asks that something was
  // drawn.
  HandleSprite(sprite, 1, 1);  // top-right corner at the position: x -2 .. 0, y -2 .. 0
  RenderWorld();
  EXPECT_FALSE(Clear(Px(320, 380))) << Px(320, 380);
  EXPECT_TRUE(Clear(Px(480, 220))) << Px(480, 220);
  EXPECT_TRUE(Green(Px(390, 450))) << Px(390, 450);
  // The square swings to 400 .. 560 across and 140 .. 300 down. Turning about its own centre
  // instead would leave it where it was.
  RotateSprite(sprite, 180);  // half a turn about that corner: x 0 .. 2, y 0 .. 2
  RenderWorld();
  EXPECT_TRUE(Clear(Px(320, 380))) << Px(320, 380);
  EXPECT_FALSE(Clear(Px(480, 220))) << Px(480, 220);
  EXPECT_TRUE(Green(Px(410, 150))) << Px(410, 150);  // upside down: green on top
}

TEST_F(SpriteTest, FreeModeKeepsItsOwnRotationAndIgnoresAngleAndHandle) {
  TCamera* camera = MakeCamera();
  // Roll leaves the forward axis alone, so the sprite is still centred at depth 5.
  RotateEntity(camera, 0, 0, 90, 0);
  TSprite* sprite = SpriteAhead(camera);
  SpriteViewMode(sprite, 2);
  RotateSprite(sprite, 45);
  HandleSprite(sprite, 1, 1);
  RenderWorld();
  // Unturned in the world while the camera rolls a quarter turn: up is sideways on screen.
  EXPECT_FALSE(Red(Px(400, 240))) << Px(400, 240);
  const Rgb left = Px(340, 300), right = Px(460, 300);
  EXPECT_TRUE((Red(left) && Green(right)) || (Green(left) && Red(right))) << left << right;
  EXPECT_TRUE(Clear(Px(485, 300))) << Px(485, 300);  // still centred, no handle, unrotated
  // This point is 75 pixels from the centre both ways, inside an unturned square but outside one
  // turned by 45 degrees, since 75 + 75 is more than 113.
  EXPECT_FALSE(Clear(Px(475, 225))) << Px(475, 225);
  // With the camera rolled by 90 degrees the sprite's height lies across the screen, so it reaches
  // 400 + 2 x 80 = 560 while the vertical extent stays at 380.
  ScaleSprite(sprite, 1, 2);  // scale still applies, along the sprite's y: across the screen
  RenderWorld();
  EXPECT_FALSE(Clear(Px(550, 300))) << Px(550, 300);
  EXPECT_TRUE(Clear(Px(400, 385))) << Px(400, 385);
}

TEST_F(SpriteTest, LoadSpriteAddsUnlessAlphaOrMasked) {
  auto pixmap = platform::Pixmap::Create(8, 8, platform::PixelFormat::kRGBA8888);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = pixmap->Row(y) + 4 * x;
      p[0] = 0, p[1] = 0, p[2] = 200, p[3] = 255;
    }
  }
  const std::string file = test_scratch::Path("render_sprite_blue.png");
  ASSERT_TRUE(platform::SavePixmapPNG(*pixmap, file));

  MakeCamera(100, 0, 0);
  TSprite* added = LoadSprite(file, 0, nullptr);
  EXPECT_EQ(added->brush->blend, 3);
  ASSERT_NE(added->brush->tex[0].get(), nullptr);
  PositionEntity(added, 0, 0, 5, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(100, 0, 200)) << Centre();
  FreeEntity(added);

  TSprite* masked = LoadSprite(file, 4, nullptr);
  EXPECT_EQ(masked->brush->blend, 0);
  PositionEntity(masked, 0, 0, 5, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 200)) << Centre();
  FreeEntity(masked);

  TSprite* missing = LoadSprite(file + ".absent", 0, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->brush->tex[0].get(), nullptr);
  PositionEntity(missing, 0, 0, 5, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();  // white, added
}

TEST_F(SpriteTest, CopyKeepsTheSettingsSharesTheSquareAndOwnsItsBrush) {
  TSprite* sprite = CreateSprite(nullptr);
  RotateSprite(sprite, 30);
  ScaleSprite(sprite, 2, 3);
  HandleSprite(sprite, 0.5f, -0.5f);
  SpriteViewMode(sprite, 2);
  EntityAutoFade(sprite, 4, 8);
  auto* copy = dynamic_cast<TSprite*>(CopyEntity(sprite, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->angle, 30);
  EXPECT_FLOAT_EQ(copy->scale_x, 2);
  EXPECT_FLOAT_EQ(copy->scale_y, 3);
  EXPECT_FLOAT_EQ(copy->handle_x, 0.5f);
  EXPECT_FLOAT_EQ(copy->handle_y, -0.5f);
  EXPECT_EQ(copy->view_mode, 2);
  EXPECT_EQ(copy->auto_fade, 1);
  EXPECT_FLOAT_EQ(copy->fade_far, 8);
  // Equal lists mean the copy refers to the same surfaces, so editing the square's vertices
  // through one sprite would change the other too.
  EXPECT_EQ(copy->surf_list, sprite->surf_list);
  EXPECT_NE(copy->brush.get(), sprite->brush.get());
  EntityColor(copy, 255, 0, 0);
  // Making the copy red sets its green to 0; the original's staying at 1 proves the brushes are
  // separate.
  EXPECT_FLOAT_EQ(sprite->brush->green, 1);
  EXPECT_EQ(copy->brush->fx, 1);
}

}  // namespace
