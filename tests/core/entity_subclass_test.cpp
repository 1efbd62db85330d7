// Entity behaviour that depends on the subclass: list order of cameras, mesh-only pick and blend
// rules, the bounding sphere of a mesh, the overrides reached through the commands, and the
// commands' check of their receiver.
#include <cmath>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "tests/core/world_fixture.h"

namespace {

class EntitySubclass : public EntityWorldTest {};

TEST_F(EntitySubclass, CamerasAreKeptInOrderSequence) {
  TCamera* first = CreateCamera(nullptr);
  TCamera* second = CreateCamera(nullptr);
  EntityOrder(second, 5);
  EXPECT_EQ(g_world.all_cameras, (EntityList{second, first}));
  TCamera* third = CreateCamera(nullptr);
  EntityOrder(third, 5);  // in front of the earlier order-5 camera
  EXPECT_EQ(g_world.all_cameras, (EntityList{third, second, first}));
  EntityOrder(third, -1);
  EXPECT_EQ(g_world.all_cameras, (EntityList{second, first, third}));
  // all_entities stays in creation order; EntityOrder only re-sorts the camera list.
  EXPECT_EQ(g_world.all_entities, (EntityList{first, second, third}));

  FreeEntity(second);  // the camera's own FreeEntity leaves its list too
  EXPECT_EQ(g_world.all_cameras, (EntityList{first, third}));
  EXPECT_EQ(g_world.all_entities, (EntityList{first, third}));
}

TEST_F(EntitySubclass, MeshesTakePolygonPicksAndPassTheBlendToTheirSurfaces) {
  TMesh* mesh = CreateMesh(nullptr);
  Ref<TBrush> b = new TBrush;
  TSurface* painted = mesh->CreateSurface(b);
  TSurface* plain = mesh->CreateSurface(nullptr);
  EntityBlend(mesh, 3);
  EXPECT_EQ(mesh->brush->blend, 3);
  EXPECT_EQ(painted->brush->blend, 3);
  EXPECT_EQ(plain->brush->blend, 3);
  EXPECT_EQ(b->blend, 0);  // the surface holds a copy of the brush it was given

  EntityPickMode(mesh, 2, 1);
  EXPECT_EQ(mesh->pick_mode, 2);
  EXPECT_EQ(g_world.pick_entities, EntityList{mesh});
}

TEST_F(EntitySubclass, BoundingSphereOfAMesh) {
  TPivot* parent = CreatePivot(nullptr);
  PositionEntity(parent, 10, 0, 0, 0);
  TMesh* cube = CreateCube(parent);
  PositionEntity(cube, 1, 2, 3, 0);
  ScaleEntity(cube, 1, 3, 2, 0);
  cube->GetBounds();
  float x, y, z, r;
  cube->BoundingSphereNew(x, y, z, r);
  ExpectVec({x, y, z}, {11, 2, 3});
  EXPECT_NEAR(r, 3 * std::sqrt(3.0f), 1e-4);
}

TEST_F(EntitySubclass, CommandsForwardToTheirTargets) {
  TPivot* a = CreatePivot(nullptr);
  TPivot* b = CreatePivot(a);
  PositionEntity(a, 0, 0, 5, 0);
  RotateEntity(a, 0, 90, 0, 0);
  PositionEntity(b, 0, 0, 2, 0);
  EXPECT_NEAR(EntityX(b, 1), -2, 1e-5);
  EXPECT_EQ(GetParent(b), a);
  EXPECT_EQ(EntityClass(b), "Pivot");
  TFormPoint(0, 0, 0, b, nullptr);
  EXPECT_NEAR(TFormedZ(), 5, 1e-5);
  EXPECT_FLOAT_EQ(VectorYaw(1, 0, 0), -90);
  EXPECT_FLOAT_EQ(VectorPitch(0, 1, 0), -90);
  EXPECT_EQ(FreeEntity(a), 0);
  EXPECT_TRUE(g_world.all_entities.empty());
}

TEST(EntityCommandDeathTest, AMissingReceiverEndsTheProgramWithItsName) {
  platform::SetFatalMessageBox(false);
  EXPECT_DEATH(PositionEntity(nullptr, 0, 0, 0, 0), "PositionEntity");
  EXPECT_DEATH(EntityDistance(CreatePivot(nullptr), nullptr), "EntityDistance");
  EXPECT_DEATH(AlignAxisToVector(nullptr, 0, 1, 0, 3, 1), "AlignAxisToVector");
}

}  // namespace
