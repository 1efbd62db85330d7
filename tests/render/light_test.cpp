// Lights: handing out the eight OpenGL lights, their per-render parameters, hidden and freed
// lights, copies, and a face lit by a directional light.
#include "engine/core/world.h"
#include "tests/render/render_fixture.h"

namespace {

using LightTest = RenderTest;

GLfloat LightParam(GLenum light, GLenum pname) {
  GLfloat v[4] = {-1, -1, -1, -1};
  glGetLightfv(light, pname, v);
  return v[0];
}

TEST_F(LightTest, EightLightsAtMostAndFreeingMakesRoom) {
  std::vector<TLight*> lights;
  for (int i = 0; i < 8; ++i) lights.push_back(CreateLight(1, nullptr));
  for (TLight* light : lights) ASSERT_NE(light, nullptr);
  EXPECT_EQ(g_world.light_count, 8);
  const std::size_t entities = g_world.all_entities.size();
  EXPECT_EQ(CreateLight(2, nullptr), nullptr);  // the ninth
  EXPECT_EQ(g_world.all_entities.size(), entities);
  EXPECT_EQ(g_world.all_lights.size(), 8u);

  FreeEntity(lights[2]);
  EXPECT_EQ(g_world.light_count, 7);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT7));  // the highest one in use goes off
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
  TLight* again = CreateLight(3, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(g_world.light_count, 8);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
  EXPECT_EQ(EntityClass(again), "Light");
}

TEST_F(LightTest, SettersStoreTheRenderValues) {
  TLight* light = CreateLight(3, nullptr);
  EXPECT_FLOAT_EQ(light->range, 0.001f);
  EXPECT_FLOAT_EQ(light->outer_ang, 45);
  LightRange(light, 10);
  LightColor(light, 255, 127.5f, 0);
  LightConeAngles(light, 20, 60);
  EXPECT_FLOAT_EQ(light->range, 0.1f);
  EXPECT_FLOAT_EQ(light->green, 0.5f);
  EXPECT_FLOAT_EQ(light->inner_ang, 10);
  EXPECT_FLOAT_EQ(light->outer_ang, 30);

  MakeCamera();
  RenderWorld();
  EXPECT_FLOAT_EQ(LightParam(GL_LIGHT0, GL_LINEAR_ATTENUATION), 0.1f);
  EXPECT_FLOAT_EQ(LightParam(GL_LIGHT0, GL_CONSTANT_ATTENUATION), 0.0f);
  EXPECT_FLOAT_EQ(LightParam(GL_LIGHT0, GL_SPOT_CUTOFF), 30.0f);
  EXPECT_FLOAT_EQ(LightParam(GL_LIGHT0, GL_SPOT_EXPONENT), 10.0f);
  GLfloat diffuse[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
  EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
}

TEST_F(LightTest, DirectionalLightLightsAFacingFaceFullyUntilHidden) {
  MakeCamera();
  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 0, 0, 5, 0);
  EntityColor(cube, 255, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();  // ambient 0.5 only

  TLight* light = CreateLight(1, nullptr);  // shines along +z onto the face turned to -z
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0, 2)) << Centre();

  HideEntity(light);
  RenderWorld();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();
  ShowEntity(light);
  RenderWorld();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(Centre().Near(255, 0, 0, 2)) << Centre();

  // Turned round it lights the far side only.
  RotateEntity(light, 0, 180, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();
  // At 60 degrees the face gets half the light.
  RotateEntity(light, 0, 60, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0, 2)) << Centre();  // 0.5 + 0.5 still saturates
  AmbientLight(0, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();
}

TEST_F(LightTest, PointLightFallsOffWithDistance) {
  MakeCamera();
  AmbientLight(0, 0, 0);
  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 0, 0, 5, 0);
  TLight* light = CreateLight(2, nullptr);
  LightRange(light, 2);  // attenuation 1 / (0.5 d)
  // Lighting is per vertex: the face's corners are sqrt(6) away, at cos = 2 / sqrt(6), so
  // 255 x (2 / sqrt(6)) / (0.5 sqrt(6)) = 170.
  PositionEntity(light, 0, 0, 2, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(170, 170, 170, 2)) << Centre();
  // 8 units back: corners sqrt(66) away, 255 x (8 / sqrt(66)) / (0.5 sqrt(66)) = 62.
  PositionEntity(light, 0, 0, -4, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(62, 62, 62, 2)) << Centre();
}

TEST_F(LightTest, CopiesTakeNoOpenGlLightOfTheirOwn) {
  TLight* light = CreateLight(2, nullptr);
  LightColor(light, 0, 255, 0);
  auto* copy = static_cast<TLight*>(CopyEntity(light, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_world.light_count, 1);
  EXPECT_EQ(g_world.all_lights.size(), 2u);
  EXPECT_EQ(copy->light_type, 2);
  EXPECT_FLOAT_EQ(copy->green, 1.0f);
  EXPECT_FLOAT_EQ(copy->red, 0.0f);
  // Both are sent each render; with one GL light handed out they share GL_LIGHT0.
  MakeCamera();
  g_world.light_cursor = 0;
  RenderWorld();
  EXPECT_EQ(g_world.light_cursor, 1);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST_F(LightTest, FreeingTheFirstOfTwoSwitchesOffTheSecondGlLight) {
  TLight* sun = CreateLight(1, nullptr);
  TLight* lamp = CreateLight(2, nullptr);
  FreeEntity(sun);
  EXPECT_EQ(g_world.light_count, 1);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  MakeCamera();
  g_world.light_cursor = 0;
  RenderWorld();
  // The point light now feeds GL_LIGHT0.
  GLfloat position[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[3], 1.0f);
  (void)lamp;
}

}  // namespace
