// Cameras through real renders: clearing, viewport, zoom, projection modes, fog, the order of
// several cameras, projecting points, frustum tests and jittered antialiasing.
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "platform/input.h"
#include "tests/render/render_fixture.h"

namespace {

using CameraTest = RenderTest;

TEST_F(CameraTest, NewCameraCoversTheWindowWithTheDefaults) {
  TCamera* camera = CreateCamera(nullptr);
  EXPECT_EQ(camera->vx, 0);
  EXPECT_EQ(camera->vy, 0);
  EXPECT_EQ(camera->vwidth, 800);
  EXPECT_EQ(camera->vheight, 600);
  EXPECT_EQ(camera->cls_color, 1);
  EXPECT_EQ(camera->cls_zbuffer, 1);
  EXPECT_FLOAT_EQ(camera->range_near, 1);
  EXPECT_FLOAT_EQ(camera->range_far, 1000);
  EXPECT_FLOAT_EQ(camera->zoom, 1);
  EXPECT_EQ(camera->proj_mode, 1);
  EXPECT_EQ(camera->fog_mode, 0);
  EXPECT_EQ(EntityClass(camera), "Camera");
  ASSERT_EQ(g_world.all_cameras.size(), 1u);
  EXPECT_EQ(g_world.all_cameras.front(), camera);
}

TEST_F(CameraTest, CubeInFrontIsDrawnAtTheCentreAndTheCornersAreCleared) {
  MakeCamera(0, 0, 64);
  BrightCube(0, 0, 5, 255, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  for (auto [x, y] : {std::pair{2, 2}, {797, 2}, {2, 597}, {797, 597}}) {
    EXPECT_TRUE(Px(x, y).Near(0, 0, 64)) << x << "," << y << " " << Px(x, y);
  }
  // The near face (z = 4) spans x -1 .. 1: 100 pixels either side at 90 degrees across.
  EXPECT_TRUE(Px(495, 300).Near(255, 0, 0)) << Px(495, 300);
  EXPECT_TRUE(Px(505, 300).Near(0, 0, 64)) << Px(505, 300);
}

TEST_F(CameraTest, ViewportQuarterDrawsAndClearsOnlyTheTopLeft) {
  TCamera* camera = MakeCamera(0, 255, 0);
  RenderWorld();  // whole window green
  CameraViewport(camera, 0, 0, 400, 300);
  EXPECT_EQ(camera->vy, 300);  // OpenGL counts from the bottom
  CameraClsColor(camera, 0, 0, 255);
  BrightCube(0, 0, 5, 255, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Px(200, 150).Near(255, 0, 0)) << Px(200, 150);  // the view's centre
  EXPECT_TRUE(Px(5, 5).Near(0, 0, 255)) << Px(5, 5);
  EXPECT_TRUE(Px(390, 290).Near(0, 0, 255)) << Px(390, 290);
  EXPECT_TRUE(Px(410, 310).Near(0, 255, 0)) << Px(410, 310);  // outside: left alone
  EXPECT_TRUE(Px(600, 100).Near(0, 255, 0)) << Px(600, 100);
}

// When the window changes size, a camera that fills it follows (viewport and aspect); a camera
// given its own viewport keeps its size and its place below the window's top.
TEST_F(CameraTest, CamerasFollowTheWindowUnlessGivenAViewport) {
  TCamera* full = MakeCamera(0, 0, 64);
  TCamera* inset = MakeCamera(0, 255, 0);
  CameraViewport(inset, 10, 20, 200, 100);
  BrightCube(0, 0, 5, 255, 0, 0);
  platform::ResizeWindow(640, 480);
  platform::PollEvents();
  RenderWorld();
  EXPECT_EQ(g_world.screen_width, 640);
  EXPECT_EQ(g_world.screen_height, 480);
  EXPECT_EQ(std::vector<int>({full->vx, full->vy, full->vwidth, full->vheight}),
            std::vector<int>({0, 0, 640, 480}));
  EXPECT_EQ(std::vector<int>({inset->vx, inset->vy, inset->vwidth, inset->vheight}),
            std::vector<int>({10, 480 - 20 - 100, 200, 100}));
  // The projection keeps the horizontal field of view (zoom 1: 90 degrees) and square pixels.
  EXPECT_NEAR(full->proj_mat[0], 1.0, 1e-6);
  EXPECT_NEAR(full->proj_mat[5], 640.0 / 480.0, 1e-6);

  platform::ResizeWindow(kWidth, kHeight);
  platform::PollEvents();
  RenderWorld();
  EXPECT_EQ(full->vwidth, kWidth);
  EXPECT_EQ(inset->vy, kHeight - 20 - 100);
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
}

TEST_F(CameraTest, ZoomNarrowsTheFieldOfView) {
  TCamera* camera = MakeCamera();
  BrightCube(0, 0, 5, 255, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Px(250, 300).Near(0, 0, 64)) << Px(250, 300);
  // Zoom 2: tan of the half angle halves, so the face spans 200 pixels either side.
  CameraZoom(camera, 2);
  RenderWorld();
  EXPECT_TRUE(Px(250, 300).Near(255, 0, 0)) << Px(250, 300);
  EXPECT_TRUE(Px(205, 300).Near(255, 0, 0)) << Px(205, 300);
  EXPECT_TRUE(Px(195, 300).Near(0, 0, 64)) << Px(195, 300);
}

TEST_F(CameraTest, OrthographicViewIsTheNearRectangleAtEveryDepth) {
  TCamera* camera = MakeCamera();
  CameraProjMode(camera, 2);
  // Near 1, zoom 1, aspect 4/3: the box spans x -1 .. 1 and y -0.75 .. 0.75.
  for (float z : {5.0f, 200.0f}) {
    TMesh* cube = BrightCube(0, 0, z, 255, 0, 0);
    ScaleEntity(cube, 0.5f, 0.5f, 0.5f, 0);
    RenderWorld();
    EXPECT_TRUE(Px(205, 300).Near(255, 0, 0)) << z << " " << Px(205, 300);
    EXPECT_TRUE(Px(195, 300).Near(0, 0, 64)) << z << " " << Px(195, 300);
    // y 0.5 of 0.75 up from the centre: 200 pixels.
    EXPECT_TRUE(Px(400, 105).Near(255, 0, 0)) << z << " " << Px(400, 105);
    EXPECT_TRUE(Px(400, 95).Near(0, 0, 64)) << z << " " << Px(400, 95);
    FreeEntity(cube);
  }
}

TEST_F(CameraTest, OtherProjectionModesUseTheIdentity) {
  TCamera* camera = MakeCamera();
  CameraProjMode(camera, 3);
  RenderWorld();
  const float* proj = gfx::CameraProjection();
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(proj[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(camera->proj_mat[i], proj[i]) << i;
  }
}

TEST_F(CameraTest, FogReachesItsColourAtTheFarRange) {
  TCamera* camera = MakeCamera();
  CameraFogMode(camera, 1);
  CameraFogRange(camera, 1, 10);
  CameraFogColor(camera, 0, 255, 0);
  TMesh* far_cube = BrightCube(-3, 0, 20, 255, 0, 0);
  TMesh* unfogged = BrightCube(3, 0, 20, 255, 0, 0);
  EntityFX(unfogged, 1 | 8);
  RenderWorld();
  EXPECT_TRUE(Px(340, 300).Near(0, 255, 0)) << Px(340, 300);  // beyond the fog's end
  EXPECT_TRUE(Px(460, 300).Near(255, 0, 0)) << Px(460, 300);  // fx 8: no fog
  (void)far_cube;
  // Nearer than the fog's end the colour is a mix.
  PositionEntity(far_cube, -3, 0, 6.5f, 0);
  RenderWorld();
  const Rgb mixed = Px(232, 300);
  EXPECT_GT(mixed.r, 40) << mixed;
  EXPECT_GT(mixed.g, 40) << mixed;
  CameraFogMode(camera, 0);
  RenderWorld();
  EXPECT_TRUE(Px(232, 300).Near(255, 0, 0)) << Px(232, 300);
}

TEST_F(CameraTest, ClsModeZeroKeepsThePreviousFrame) {
  TCamera* camera = MakeCamera(0, 0, 64);
  TMesh* cube = BrightCube(0, 0, 5, 255, 0, 0);
  RenderWorld();
  CameraClsMode(camera, 0, 0);
  CameraClsColor(camera, 255, 255, 0);
  PositionEntity(cube, 3, 0, 5, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();        // last frame's cube stays
  EXPECT_TRUE(Px(5, 5).Near(0, 0, 64)) << Px(5, 5);          // no clear to yellow
  EXPECT_TRUE(Px(640, 300).Near(255, 0, 0)) << Px(640, 300); // the moved cube
}

TEST_F(CameraTest, CamerasDrawInListOrderAndEntityOrderMovesThem) {
  TCamera* first = MakeCamera(255, 0, 0);
  TCamera* second = MakeCamera(0, 255, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();  // the later camera clears over
  EntityOrder(second, 1);
  EXPECT_EQ(g_world.all_cameras.front(), second);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  // A copy renders after the others, with its own settings.
  auto* copy = static_cast<TCamera*>(CopyEntity(first, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_world.all_cameras.back(), copy);
  EXPECT_EQ(copy->viewport[2], 0);  // recorded values start at zero
  CameraClsColor(copy, 0, 0, 255);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 255)) << Centre();
  FreeEntity(copy);
  EXPECT_EQ(g_world.all_cameras.size(), 2u);
  HideEntity(first);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();
}

TEST_F(CameraTest, ProjectGivesViewportPixelsWithYDownwards) {
  TCamera* camera = MakeCamera();
  // Never rendered: the projection fails and the window coordinates stay 0.
  CameraProject(camera, 0, 0, 10);
  EXPECT_FLOAT_EQ(ProjectedX(), 0);
  EXPECT_FLOAT_EQ(ProjectedY(), 600);
  EXPECT_FLOAT_EQ(ProjectedZ(), 0);

  RenderWorld();
  CameraProject(camera, 0, 0, 10);
  EXPECT_NEAR(ProjectedX(), 400, 0.01);
  EXPECT_NEAR(ProjectedY(), 300, 0.01);
  EXPECT_GT(ProjectedZ(), 0);
  EXPECT_LT(ProjectedZ(), 1);
  CameraProject(camera, 1, 1, 4);  // 100 pixels right of and above the centre
  EXPECT_NEAR(ProjectedX(), 500, 0.05);
  EXPECT_NEAR(ProjectedY(), 200, 0.05);

  CameraViewport(camera, 100, 50, 400, 300);
  RenderWorld();
  CameraProject(camera, 0, 0, 10);
  EXPECT_NEAR(ProjectedX(), 200, 0.01);
  EXPECT_NEAR(ProjectedY(), 150, 0.01);
}

TEST_F(CameraTest, EntityInFrustumAndInView) {
  TCamera* camera = MakeCamera();
  TMesh* ahead = CreateCube(nullptr);
  TMesh* behind = CreateCube(nullptr);
  TMesh* straddling = CreateCube(nullptr);
  TMesh* aside = CreateCube(nullptr);
  PositionEntity(ahead, 0, 0, 10, 0);
  PositionEntity(behind, 0, 0, -5, 0);
  PositionEntity(straddling, 0, 0, 0.5f, 0);
  PositionEntity(aside, 30, 0, 10, 0);
  RenderWorld();
  const float r = std::sqrt(3.0f);  // a unit cube's sphere
  EXPECT_EQ(camera->EntityInView(behind), 0.0f);
  EXPECT_EQ(camera->EntityInView(aside), 0.0f);
  EXPECT_NEAR(camera->EntityInView(ahead), 9 + r, 1e-3);
  const float s = camera->EntityInView(straddling);
  EXPECT_GT(s, 0);
  EXPECT_LT(s, r);
  EXPECT_EQ(EntityInView(ahead, camera), 10);  // the command truncates
  // Other entities are points at their position (cull radius 0).
  TPivot* pivot = TPivot::CreatePivot(nullptr);
  PositionEntity(pivot, 0, 0, 6, 0);
  EXPECT_NEAR(camera->EntityInView(pivot), 5, 1e-3);
  PositionEntity(pivot, 0, 0, -6, 0);
  EXPECT_EQ(camera->EntityInView(pivot), 0.0f);
  // Scaling grows the sphere: a doubled cube 3 units aside of the view's edge is in view.
  PositionEntity(aside, 14, 0, 10, 0);
  EXPECT_EQ(camera->EntityInView(aside), 0.0f);
  ScaleEntity(aside, 3, 3, 3, 0);
  EXPECT_GT(camera->EntityInView(aside), 0.0f);
}

TEST_F(CameraTest, AntiAliasBlendsEdgesButNotInteriors) {
  if (!gfx::GetCaps().accumulation) {
    GTEST_SKIP() << "the device cannot accumulate here: antialiasing cannot run";
  }
  MakeCamera(0, 0, 0);
  TMesh* cube = BrightCube(0, 0, 5, 255, 255, 255);
  RotateEntity(cube, 0, 0, 30, 0);  // slanted edges cover pixels partly
  // Pixels of a block across the square's edges that are neither background nor square.
  auto partial = [] {
    std::vector<std::uint8_t> block(200 * 200 * 4);
    gfx::ReadPixels(200, 200, 200, 200, block.data());
    int n = 0;
    for (std::size_t i = 0; i < block.size(); i += 4) n += (block[i] > 20 && block[i] < 235) ? 1 : 0;
    return n;
  };
  RenderWorld();
  EXPECT_EQ(partial(), 0);
  AntiAlias(4);
  RenderWorld();
  EXPECT_GE(partial(), 50);
  EXPECT_TRUE(Centre().Near(255, 255, 255, 1)) << Centre();
  EXPECT_TRUE(Px(5, 5).Near(0, 0, 0, 1)) << Px(5, 5);
}

}  // namespace
