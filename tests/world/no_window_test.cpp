// Before Graphics3D there is no OpenGL context (and no OpenGL functions loaded). The commands
// that draw or make OpenGL objects refuse with one log line each; everything else works. No test
// in this program opens the window.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "tests/support/gl_fixture.h"

namespace {

TEST(NoWindow, CommandsThatNeedTheWindowRefuseWithALogLine) {
  ASSERT_FALSE(g_world.gl_ready);
  LogCapture log;
  EXPECT_EQ(Text(10, 10, "hello"), 0);
  EXPECT_EQ(RenderWorld(), 0);
  EXPECT_EQ(Wireframe(1), 0);
  EXPECT_EQ(BeginFlat2D(), 0);
  EXPECT_EQ(EndFlat2D(), 0);
  EXPECT_EQ(CreateTexture(8, 8, 0, 1), nullptr);
  EXPECT_EQ(LoadTexture("missing.png", 0), nullptr);
  // A program that draws before opening the window does so every frame: each refusal is
  // logged the first time only.
  for (int frame = 0; frame < 3; ++frame) {
    RenderWorld();
    BeginFlat2D();
    Text(10, 10, "hello");
    EndFlat2D();
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "ERROR: Cannot call Text before Graphics3D",
                             "ERROR: Cannot call RenderWorld before Graphics3D",
                             "ERROR: Cannot call Wireframe before Graphics3D",
                             "ERROR: Cannot call BeginFlat2D before Graphics3D",
                             "ERROR: Cannot call EndFlat2D before Graphics3D",
                             "ERROR: Cannot create a texture before Graphics3D",
                             "ERROR: Cannot load texture missing.png before Graphics3D",
                         }));
  // Brushes and sprites are made, without their textures.
  TBrush* brush = LoadBrush("missing.png", 0, 1, 1);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(GetBrushTexture(brush, 0), nullptr);
  FreeBrush(brush);
  EXPECT_NE(LoadSprite("missing.png", 0, nullptr), nullptr);
  ClearWorld(1, 1, 1);
}

TEST(NoWindow, ScenesPicksCollisionsAndClearWorldWork) {
  TCamera* camera = CreateCamera(nullptr);
  CreateLight(1, camera);
  TMesh* ground = CreateCube(nullptr);
  ScaleEntity(ground, 10, 1, 10, 0);
  EntityPickMode(ground, 2, 1);
  EntityType(ground, 2, 0);
  TPivot* ball = CreatePivot(nullptr);
  PositionEntity(ball, 0, 5, 0, 0);
  EntityType(ball, 1, 0);
  Collisions(1, 2, 2, 1);
  UpdateWorld(1);
  PositionEntity(ball, 0, -5, 0, 0);
  UpdateWorld(1);
  EXPECT_NEAR(EntityY(ball, 1), 2.0f, 0.01f);
  EXPECT_EQ(EntityCollided(ball, 2), ground);
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), ground);
  EXPECT_EQ(CameraPick(camera, 400, 300), nullptr);  // never rendered: no view to pick through
  CameraProject(camera, 0, 0, 5);
  ClearWorld(1, 1, 1);
  EXPECT_TRUE(g_world.all_entities.empty());
  EXPECT_EQ(g_world.entity_registry.LiveCount(), 0u);
}

}  // namespace
