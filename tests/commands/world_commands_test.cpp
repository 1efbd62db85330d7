// The world and frame commands (TGlobal) and the 2D hand-over (TGlint2D), each called through
// its free function and seen to reach the engine.
#include "engine/core/world.h"
#include "platform/device/device.h"
#include "platform/window.h"
#include "tests/commands/command_fixture.h"

namespace {

class WorldCommands : public CommandTest {};

TEST_F(WorldCommands, SettingsReachTheWorldState) {
  // The fixture opened the window with Graphics3D(800, 600, 0, 2, 60).
  EXPECT_TRUE(g_world.gl_ready);
  EXPECT_EQ(g_world.screen_width, 800);
  EXPECT_EQ(g_world.screen_height, 600);
  EXPECT_EQ(g_world.screen_mode, 2);
  EXPECT_EQ(g_world.screen_rate, 60);

  EXPECT_EQ(AmbientLight(51, 102, 255), 0);
  EXPECT_FLOAT_EQ(g_world.ambient_red, 0.2f);
  EXPECT_FLOAT_EQ(g_world.ambient_green, 0.4f);
  EXPECT_FLOAT_EQ(g_world.ambient_blue, 1.0f);

  EXPECT_EQ(AntiAlias(4), 0);
  if (gfx::GetCaps().accumulation) {
    EXPECT_EQ(g_world.antialias_on, 1);
    EXPECT_EQ(g_world.antialias_passes, 4);
    EXPECT_FLOAT_EQ(g_world.jitter_table[1][0], 0.125f);
  } else {
    // Nowhere to accumulate (wine's OpenGL offers no accumulation buffer to the fixed-function
    // backend): antialiasing stays off.
    EXPECT_EQ(g_world.antialias_on, 0);
  }
  AntiAlias(0);
  EXPECT_EQ(g_world.antialias_on, 0);

  // Front faces as lines from now on: the state block the device holds says so (how a backend
  // draws it: tests/render, tests/fixed_backend).
  EXPECT_EQ(Wireframe(1), 0);
  EXPECT_TRUE(gfx::CurrentState().bits & gfx::kWireframe);
  Wireframe(0);
  EXPECT_FALSE(gfx::CurrentState().bits & gfx::kWireframe);

  EXPECT_EQ(Collisions(1, 2, 2, 1), 0);
  ASSERT_EQ(g_world.collision_pairs.size(), 1u);
  const TCollisionPair& rule = g_world.collision_pairs.front();
  EXPECT_EQ(rule.src_type, 1);
  EXPECT_EQ(rule.des_type, 2);
  EXPECT_EQ(rule.col_method, 2);
  EXPECT_EQ(rule.response, 1);
  EXPECT_EQ(ClearCollisions(), 0);
  EXPECT_TRUE(g_world.collision_pairs.empty());
}

TEST_F(WorldCommands, UpdateWorldRunsTheCollisionPass) {
  // The sphere stops against the cube's near face.
  TPivot* ball = BallIntoWall().ball;
  EXPECT_EQ(UpdateWorld(1), 0);
  EXPECT_NEAR(EntityZ(ball, 1), -2, 0.01);
  EXPECT_EQ(CountCollisions(ball), 1);
}

TEST_F(WorldCommands, RenderWorldDrawsThroughEveryCamera) {
  TCamera* camera = Camera(10, 20, 30);
  CameraViewport(camera, 0, 0, 400, 600);
  TCamera* right = Camera(200, 0, 0);
  CameraViewport(right, 400, 0, 400, 600);
  BrightCube(0, 0, 5, 0, 255, 0);
  EXPECT_EQ(RenderWorld(), 0);
  EXPECT_TRUE(Near(Pixel(5, 5), {10, 20, 30})) << Pixel(5, 5);
  EXPECT_TRUE(Near(Pixel(200, 300), {0, 255, 0})) << Pixel(200, 300);
  EXPECT_TRUE(Near(Pixel(795, 5), {200, 0, 0})) << Pixel(795, 5);
  EXPECT_TRUE(Near(Pixel(600, 300), {0, 255, 0})) << Pixel(600, 300);
}

TEST_F(WorldCommands, ClearWorldFreesEntitiesAndTextures) {
  CreatePivot(CreatePivot(nullptr));
  CreateCamera(nullptr);
  TTexture* texture = CreateTexture(4, 4, 0, 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(ClearWorld(1, 0, 0), 0);
  EXPECT_TRUE(g_world.all_entities.empty());
  EXPECT_TRUE(g_world.all_cameras.empty());
  EXPECT_EQ(g_world.all_textures.size(), 1u);
  EXPECT_EQ(ClearWorld(0, 0, 1), 0);
  EXPECT_TRUE(g_world.all_textures.empty());
  FreeTexture(texture);
}

TEST_F(WorldCommands, TextAndTheTwoDimensionalHandOver) {
  auto on = [](std::uint32_t bit) { return (gfx::CurrentState().bits & bit) != 0; };
  Camera(0, 0, 0);
  RenderWorld();
  EXPECT_TRUE(on(gfx::kLighting));

  // Text draws white glyphs at (x, y), y from the top, over the 3D frame.
  EXPECT_EQ(Text(100, 100, "WWWWWW"), 0);
  int lit = 0;
  for (int y = 100; y < 130; ++y) {
    for (int x = 100; x < 200; ++x) lit += Pixel(x, y).r > 128 ? 1 : 0;
  }
  EXPECT_GT(lit, 20);
  EXPECT_TRUE(Near(Pixel(50, 50), {0, 0, 0}));
  EXPECT_TRUE(Near(Pixel(300, 300), {0, 0, 0}));
  EXPECT_TRUE(on(gfx::kLighting));  // Text leaves the 3D state as it found it

  // BeginFlat2D hands over in the 2D state (no lighting, no depth test); EndFlat2D restores
  // the engine's own.
  EXPECT_EQ(BeginFlat2D(), 0);
  EXPECT_FALSE(on(gfx::kLighting));
  EXPECT_FALSE(on(gfx::kDepthTest));
  EXPECT_EQ(EndFlat2D(), 0);
  EXPECT_TRUE(on(gfx::kLighting));
  EXPECT_TRUE(on(gfx::kDepthTest));
}

}  // namespace
