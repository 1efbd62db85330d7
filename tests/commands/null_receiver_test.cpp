// A command given no receiver (or no object where its target cannot do without one) ends the
// program with status 1 and a message naming the command; object arguments that the target
// takes as optional accept none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/log.h"

namespace {

struct NullCase {
  const char* command;
  std::function<void()> call;
};

// One or more commands of every group that has a receiver, and the object arguments that
// cannot be none.
const NullCase kNullCases[] = {
    {"PositionEntity", [] { PositionEntity(nullptr, 0, 0, 0, 0); }},
    {"EntityX", [] { EntityX(nullptr, 1); }},
    {"FreeEntity", [] { FreeEntity(nullptr); }},
    {"CopyEntity", [] { CopyEntity(nullptr, nullptr); }},
    {"Animate", [] { Animate(nullptr, 1, 1, 0, 0); }},
    {"RecordFrame", [] { RecordFrame(nullptr, 0); }},
    {"CollisionX", [] { CollisionX(nullptr, 1); }},
    {"EntityColor", [] { EntityColor(nullptr, 1, 2, 3); }},
    {"PointEntity", [] { PointEntity(CreatePivot(nullptr), nullptr, 0); }},
    {"EntityDistance", [] { EntityDistance(CreatePivot(nullptr), nullptr); }},
    {"DeltaYaw", [] { DeltaYaw(nullptr, CreatePivot(nullptr)); }},
    {"PaintEntity", [] { PaintEntity(CreatePivot(nullptr), nullptr); }},
    {"CountSurfaces", [] { CountSurfaces(nullptr); }},
    {"AddMesh", [] { AddMesh(nullptr, CreateMesh(nullptr)); }},
    {"ScaleMesh", [] { ScaleMesh(nullptr, 1, 1, 1); }},
    {"AddVertex", [] { AddVertex(nullptr, 0, 0, 0, 0, 0, 0); }},
    {"VertexX", [] { VertexX(nullptr, 0); }},
    {"GetEntityBrush", [] { GetEntityBrush(nullptr); }},
    {"GetSurfaceBrush", [] { GetSurfaceBrush(nullptr); }},
    {"BrushColor", [] { BrushColor(nullptr, 1, 2, 3); }},
    {"FreeBrush", [] { FreeBrush(nullptr); }},
    {"TextureWidth", [] { TextureWidth(nullptr); }},
    {"FreeTexture", [] { FreeTexture(nullptr); }},
    {"BackBufferToTex", [] { BackBufferToTex(nullptr, 0, 0); }},
    {"ScaleSprite", [] { ScaleSprite(nullptr, 1, 1); }},
    {"CameraZoom", [] { CameraZoom(nullptr, 2); }},
    {"CameraProject", [] { CameraProject(nullptr, 0, 0, 1); }},
    {"EntityInView", [] { EntityInView(nullptr, CreateCamera(nullptr)); }},
    {"EntityInView", [] { EntityInView(CreatePivot(nullptr), nullptr); }},
    {"LightColor", [] { LightColor(nullptr, 1, 2, 3); }},
    {"CameraPick", [] { CameraPick(nullptr, 0, 0); }},
    {"EntityPick", [] { EntityPick(nullptr, 10); }},
    {"EntityVisible", [] { EntityVisible(CreatePivot(nullptr), nullptr); }},
    {"TerrainHeight", [] { TerrainHeight(nullptr, 0, 0); }},
    {"SetTerrainHeight", [] { SetTerrainHeight(nullptr, 0, 0, 1); }},
};

TEST(NullReceiverDeathTest, EndsTheProgramNamingTheCommand) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::SetFatalMessageBox(false);
  for (const NullCase& c : kNullCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                std::string(c.command) + ": no object given");
  }
}

// Optional object arguments: none means "no parent", "world space", "no texture", "no brush".
TEST(OptionalObjectArguments, AcceptNone) {
  TPivot* pivot = CreatePivot(nullptr);
  EXPECT_EQ(GetParent(pivot), nullptr);
  TEntity* copy = CopyEntity(pivot, nullptr);
  EXPECT_EQ(GetParent(copy), nullptr);
  TPivot* child = CreatePivot(pivot);
  EXPECT_EQ(EntityParent(child, nullptr, 0), 0);
  EXPECT_EQ(GetParent(child), nullptr);
  PositionEntity(child, 1, 2, 3, 0);
  EXPECT_EQ(TFormPoint(1, 0, 0, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(TFormedX(), 1);

  TMesh* mesh = CreateMesh(nullptr);
  TSurface* surf = CreateSurface(mesh, nullptr);
  ASSERT_NE(surf, nullptr);
  EXPECT_EQ(FindSurface(mesh, nullptr), nullptr);  // every surface holds a brush
  PaintMesh(mesh, nullptr);
  EXPECT_EQ(PaintSurface(surf, nullptr), 0);
  AddMesh(mesh, nullptr);
  EXPECT_EQ(CountSurfaces(mesh), 1);

  EXPECT_EQ(EntityTexture(mesh, nullptr, 0, 0), 0);
  TBrush* brush = CreateBrush(255, 255, 255);
  EXPECT_EQ(BrushTexture(brush, nullptr, 0, 0), 0);
  EXPECT_EQ(GetBrushTexture(brush, 0), nullptr);
  EXPECT_EQ(GetBrushTexture(nullptr, 0), nullptr);
  FreeBrush(brush);

  ClearWorld(1, 0, 0);
  EXPECT_TRUE(g_world.all_entities.empty());
}

}  // namespace
