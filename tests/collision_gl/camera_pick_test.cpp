// CameraPick through the matrices a real render recorded (run under xvfb-run).
#include "tests/render/render_fixture.h"

namespace {

using CameraPickTest = RenderTest;

TEST_F(CameraPickTest, PicksAlongTheRenderedView) {
  TCamera* camera = MakeCamera();
  TMesh* cube = BrightCube(0, 0, 5, 255, 0, 0);
  EntityPickMode(cube, 2, 1);
  EXPECT_EQ(CameraPick(camera, 400, 300), nullptr);  // not rendered yet

  RenderWorld();
  ASSERT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  EXPECT_EQ(CameraPick(camera, 400, 300), cube);
  EXPECT_NEAR(PickedX(), 0, 1e-3f);
  EXPECT_NEAR(PickedY(), 0, 1e-3f);
  EXPECT_NEAR(PickedZ(), 4, 1e-3f);
  EXPECT_NEAR(PickedNZ(), -1, 1e-5f);
  // 80 pixels right of and 50 above the centre: the near face spans 100 pixels either side.
  EXPECT_EQ(CameraPick(camera, 480, 250), cube);
  EXPECT_NEAR(PickedX(), 0.8f, 1e-2f);
  EXPECT_NEAR(PickedY(), 0.5f, 1e-2f);
  EXPECT_EQ(CameraPick(camera, 520, 300), nullptr);

  // Turned left a quarter, the camera looks along -x after its next render.
  TMesh* left = BrightCube(-5, 0, 0, 0, 255, 0);
  EntityPickMode(left, 2, 1);
  TurnEntity(camera, 0, 90, 0, 0);
  RenderWorld();
  ASSERT_TRUE(Centre().Near(0, 255, 0)) << Centre();
  EXPECT_EQ(CameraPick(camera, 400, 300), left);
  EXPECT_NEAR(PickedX(), -4, 1e-3f);
}

}  // namespace
