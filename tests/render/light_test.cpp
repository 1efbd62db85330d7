// Lights: handing out the render device's eight lights, their per-render parameters, hidden
// and freed lights, copies, and a face lit by a directional light. The device's own record of
// its lights is read here (gfx::LightSet, gfx::LightOn), so these run on every backend;
// tests/fixed_backend checks that the fixed-function lights follow that record.
#include "engine/core/world.h"
#include "tests/render/render_fixture.h"

namespace {

using LightTest = RenderTest;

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
  EXPECT_FALSE(gfx::LightOn(7));  // the highest one in use goes off
  EXPECT_TRUE(gfx::LightOn(2));
  TLight* again = CreateLight(3, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(g_world.light_count, 8);
  EXPECT_TRUE(gfx::LightOn(7));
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
  const gfx::Light& sent = gfx::LightSet(0);
  EXPECT_FLOAT_EQ(sent.linear_attenuation, 0.1f);
  EXPECT_FLOAT_EQ(sent.constant_attenuation, 0.0f);
  EXPECT_FLOAT_EQ(sent.spot_cutoff, 30.0f);
  EXPECT_FLOAT_EQ(sent.spot_exponent, 10.0f);
  EXPECT_FLOAT_EQ(sent.diffuse[1], 0.5f);
  EXPECT_FLOAT_EQ(sent.diffuse[3], 1.0f);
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
  EXPECT_FALSE(gfx::LightOn(0));
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();
  ShowEntity(light);
  RenderWorld();
  EXPECT_TRUE(gfx::LightOn(0));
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

TEST_F(LightTest, CopiesTakeNoDeviceLightOfTheirOwn) {
  TLight* light = CreateLight(2, nullptr);
  LightColor(light, 0, 255, 0);
  auto* copy = static_cast<TLight*>(CopyEntity(light, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_world.light_count, 1);
  EXPECT_EQ(g_world.all_lights.size(), 2u);
  EXPECT_EQ(copy->light_type, 2);
  EXPECT_FLOAT_EQ(copy->green, 1.0f);
  EXPECT_FLOAT_EQ(copy->red, 0.0f);
  // Both are sent each render; with one light handed out they share the device's light 0.
  MakeCamera();
  g_world.light_cursor = 0;
  RenderWorld();
  EXPECT_EQ(g_world.light_cursor, 1);
  EXPECT_FALSE(gfx::LightOn(1));
}

TEST_F(LightTest, FreeingTheFirstOfTwoSwitchesOffTheSecondDeviceLight) {
  TLight* sun = CreateLight(1, nullptr);
  TLight* lamp = CreateLight(2, nullptr);
  FreeEntity(sun);
  EXPECT_EQ(g_world.light_count, 1);
  EXPECT_FALSE(gfx::LightOn(1));
  MakeCamera();
  g_world.light_cursor = 0;
  RenderWorld();
  // The point light now feeds light 0.
  EXPECT_FLOAT_EQ(gfx::LightSet(0).position[3], 1.0f);
  EXPECT_FLOAT_EQ(gfx::LightSet(0).constant_attenuation, 1.0f);  // still the start value
  (void)lamp;
}

}  // namespace
