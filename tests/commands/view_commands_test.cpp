// The sprite, camera, light, picking and vector commands, each called through its free
// function and seen to reach its target.
#include <algorithm>

#include "engine/core/world.h"
#include "tests/commands/command_fixture.h"

namespace {

// Sets up sprites, cameras and lights, then checks their stored fields, and tests projection,
// visibility, picking and vector angles against simple layouts along the z axis. Many settings are
// kept in another form than they are given, so the expected values are often converted ones.
// Picking leaves its result in shared state that the Picked functions read, so they must be called
// before the next pick. Projection and camera picks likewise need a RenderWorld after the camera
// and objects are placed.
class ViewCommands : public CommandTest {};

TEST_F(ViewCommands, Sprites) {
  TPivot* parent = CreatePivot(nullptr);
  TSprite* sprite = CreateSprite(parent);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(EntityClass(sprite), "Sprite");
  EXPECT_EQ(GetParent(sprite), parent);
  EXPECT_EQ(CountVertices(GetSurface(sprite, 1)), 4);

  EXPECT_EQ(HandleSprite(sprite, 1, -1), 0);
  EXPECT_FLOAT_EQ(sprite->handle_x, 1);
  EXPECT_FLOAT_EQ(sprite->handle_y, -1);
  EXPECT_EQ(RotateSprite(sprite, 90), 0);
  EXPECT_FLOAT_EQ(sprite->angle, 90);
  EXPECT_EQ(ScaleSprite(sprite, 2, 0.5f), 0);
  EXPECT_FLOAT_EQ(sprite->scale_x, 2);
  EXPECT_FLOAT_EQ(sprite->scale_y, 0.5f);
  EXPECT_EQ(SpriteViewMode(sprite, 2), 0);
  EXPECT_EQ(sprite->view_mode, 2);

  // Loaded without alpha or mask flags: textured and drawn additively.
  const std::string file = WriteSolidPng("spark.png", 16, 16, {255, 200, 0, 255});
  TSprite* spark = LoadSprite(file, 1, nullptr);
  ASSERT_NE(spark, nullptr);
  // Stops the test here if the texture is missing, because TextureWidth ends the whole program
  // when it is given none.
  ASSERT_NE(spark->brush->tex[0].get(), nullptr);
  EXPECT_EQ(TextureWidth(spark->brush->tex[0]), 16);
  EXPECT_EQ(spark->brush->blend, 3);
}

TEST_F(ViewCommands, CameraSettings) {
  TPivot* parent = CreatePivot(nullptr);
  TCamera* camera = CreateCamera(parent);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(EntityClass(camera), "Camera");
  EXPECT_EQ(GetParent(camera), parent);
  EXPECT_EQ(g_world.all_cameras.size(), 1u);
  // A new camera covers the window's full width until CameraViewport narrows it.
  EXPECT_EQ(camera->vwidth, 800);

  // Colour parts are divided by 255: 51 gives 0.2 and 255 gives 1.
  EXPECT_EQ(CameraClsColor(camera, 51, 102, 255), 0);
  EXPECT_FLOAT_EQ(camera->cls_r, 0.2f);
  EXPECT_FLOAT_EQ(camera->cls_b, 1);
  EXPECT_EQ(CameraClsMode(camera, 0, 1), 0);
  EXPECT_EQ(camera->cls_color, 0);
  EXPECT_EQ(camera->cls_zbuffer, 1);
  EXPECT_EQ(CameraFogColor(camera, 255, 0, 51), 0);
  EXPECT_FLOAT_EQ(camera->fog_r, 1);
  EXPECT_FLOAT_EQ(camera->fog_b, 0.2f);
  EXPECT_EQ(CameraFogMode(camera, 1), 0);
  EXPECT_EQ(camera->fog_mode, 1);
  EXPECT_EQ(CameraFogRange(camera, 5, 50), 0);
  EXPECT_FLOAT_EQ(camera->fog_range_near, 5);
  EXPECT_FLOAT_EQ(camera->fog_range_far, 50);
  EXPECT_EQ(CameraProjMode(camera, 2), 0);
  EXPECT_EQ(camera->proj_mode, 2);
  EXPECT_EQ(CameraRange(camera, 0.5f, 500), 0);
  EXPECT_FLOAT_EQ(camera->range_near, 0.5f);
  EXPECT_FLOAT_EQ(camera->range_far, 500);
  EXPECT_EQ(CameraZoom(camera, 2), 0);
  EXPECT_FLOAT_EQ(camera->zoom, 2);
  // Given with y from the top; kept with y from the bottom, as OpenGL counts.
  EXPECT_EQ(CameraViewport(camera, 10, 20, 400, 300), 0);
  EXPECT_EQ(camera->vx, 10);
  // The window is 600 high, so a 300 high viewport starting 20 below the top has its lower edge
  // 600 - 300 - 20 = 280 above the bottom.
  EXPECT_EQ(camera->vy, 600 - 300 - 20);
  EXPECT_EQ(camera->vwidth, 400);
  EXPECT_EQ(camera->vheight, 300);
}

TEST_F(ViewCommands, ProjectionAndView) {
  TCamera* camera = Camera(0, 0, 0);
  TMesh* ahead = BrightCube(0, 0, 10, 255, 255, 255);
  // The camera looks along positive z, so this cube lies behind it and must count as out of view.
  TMesh* behind = BrightCube(0, 0, -10, 255, 255, 255);
  RenderWorld();  // projection and frustum come from the last render

  // The centre of the view: the window's middle, in front of the near plane.
  EXPECT_EQ(CameraProject(camera, 0, 0, 10), 0);
  // Half of 800 x 600 is (400, 300); half a pixel is allowed for rounding.
  EXPECT_NEAR(ProjectedX(), 400, 0.5);
  EXPECT_NEAR(ProjectedY(), 300, 0.5);
  // A depth strictly between 0 and 1 places the point between the near and far planes.
  EXPECT_GT(ProjectedZ(), 0);
  EXPECT_LT(ProjectedZ(), 1);
  // Up in the world is up the window: y counts downwards.
  CameraProject(camera, 0, 1, 10);
  EXPECT_LT(ProjectedY(), 300);

  EXPECT_GT(EntityInView(ahead, camera), 0);
  EXPECT_EQ(EntityInView(behind, camera), 0);
}

TEST_F(ViewCommands, Lights) {
  TPivot* parent = CreatePivot(nullptr);
  TLight* light = CreateLight(2, parent);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(EntityClass(light), "Light");
  EXPECT_EQ(GetParent(light), parent);
  EXPECT_EQ(light->light_type, 2);
  // Counting, instead of just finding, also catches a light that was listed twice.
  EXPECT_EQ(std::count(g_world.all_lights.begin(), g_world.all_lights.end(), light), 1);

  EXPECT_EQ(LightColor(light, 255, 51, 0), 0);
  EXPECT_FLOAT_EQ(light->red, 1);
  EXPECT_FLOAT_EQ(light->green, 0.2f);
  EXPECT_FLOAT_EQ(light->blue, 0);
  // Cone angles are given in full and kept as halves: 20 becomes 10 and 60 becomes 30.
  EXPECT_EQ(LightConeAngles(light, 20, 60), 0);
  EXPECT_FLOAT_EQ(light->inner_ang, 10);
  EXPECT_FLOAT_EQ(light->outer_ang, 30);
  // The range is kept as its reciprocal: 1 / 10 = 0.1.
  EXPECT_EQ(LightRange(light, 10), 0);
  EXPECT_FLOAT_EQ(light->range, 0.1f);
}

TEST_F(ViewCommands, Picking) {
  // A pickable cube (faces at z = 4 and 6) straight ahead of the origin.
  TMesh* cube = BrightCube(0, 0, 5, 255, 255, 255);
  EntityPickMode(cube, 2, 1);

  // The line runs from the origin to z = 10 with radius 0 and meets the near face at z = 4, which
  // is 4 / 10 = 0.4 of the way. That face looks back at the origin, hence the normal of -1 in z.
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 10, 0), cube);
  EXPECT_EQ(PickedEntity(), cube);
  EXPECT_NEAR(PickedX(), 0, 1e-4);
  EXPECT_NEAR(PickedY(), 0, 1e-4);
  EXPECT_NEAR(PickedZ(), 4, 1e-4);
  EXPECT_NEAR(PickedNX(), 0, 1e-4);
  EXPECT_NEAR(PickedNY(), 0, 1e-4);
  EXPECT_NEAR(PickedNZ(), -1, 1e-4);
  EXPECT_NEAR(PickedTime(), 0.4f, 1e-4);
  TSurface* surf = PickedSurface();
  EXPECT_EQ(surf, GetSurface(cube, 1));
  for (int corner = 0; corner < 3; ++corner) {
    // Vertex positions are in the mesh's own space: -1 here is 5 - 1 = 4 in the world, so the
    // picked triangle belongs to the near face.
    EXPECT_FLOAT_EQ(VertexZ(surf, TriangleVertex(surf, PickedTriangle(), corner)), -1);
  }
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, -10, 0), nullptr);

  TPivot* eye = CreatePivot(nullptr);
  // The pivot sits unturned at the origin and picks along positive z. A range of 10 reaches the
  // face at z = 4, one of 3 does not.
  EXPECT_EQ(EntityPick(eye, 10), cube);
  EXPECT_EQ(EntityPick(eye, 3), nullptr);  // too short
  TPivot* beyond = CreatePivot(nullptr);
  PositionEntity(beyond, 0, 0, 10, 0);
  TPivot* beside = CreatePivot(nullptr);
  PositionEntity(beside, 5, 0, 0, 0);
  // The cube fills z from 4 to 6 and so blocks the line to z = 10, while the line to x = 5 runs
  // along the x axis and misses it.
  EXPECT_EQ(EntityVisible(eye, beyond), 0);
  EXPECT_EQ(EntityVisible(eye, beside), 1);

  TCamera* camera = Camera(0, 0, 0);
  RenderWorld();
  // The window's centre looks straight at the cube; the point (10, 10) near the top-left corner
  // looks past it.
  EXPECT_EQ(CameraPick(camera, 400, 300), cube);
  EXPECT_EQ(CameraPick(camera, 10, 10), nullptr);
}

TEST_F(ViewCommands, VectorAngles) {
  // Turning towards positive x is a negative yaw, and in the same way looking up is a negative
  // pitch.
  EXPECT_NEAR(VectorYaw(1, 0, 0), -90, 1e-4);
  EXPECT_NEAR(VectorYaw(-1, 0, 0), 90, 1e-4);
  EXPECT_NEAR(VectorPitch(0, 1, 0), -90, 1e-4);
  EXPECT_NEAR(VectorPitch(0, -1, 0), 90, 1e-4);
  // A vector with no y part is level, whichever way it points across the ground.
  EXPECT_NEAR(VectorPitch(1, 0, 0), 0, 1e-4);
}

}  // namespace
