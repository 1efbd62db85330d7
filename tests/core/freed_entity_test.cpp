// The freed-entity checks (EntityChecks; on from the start in builds with STAY_ABOARD_CHECKED,
// such as Debug and sanitizer builds): a command given an entity that was already freed, as its
// receiver or as an optional entity argument, ends the program with "<Command>: entity was freed"
// and status 1 before it touches the entity. The checks are switched at run time, so this runs
// in every build.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/log.h"

namespace {

// An entity of the given kind, already freed.
template <class T>
T* Freed(T* entity) {
  FreeEntity(entity);
  return entity;
}

struct FreedCase {
  const char* command;
  std::function<void()> call;
};

const FreedCase kFreedCases[] = {
    {"EntityX", [] { EntityX(Freed(CreatePivot(nullptr)), 1); }},
    {"PositionEntity", [] { PositionEntity(Freed(CreatePivot(nullptr)), 0, 0, 0, 0); }},
    {"FreeEntity", [] { FreeEntity(Freed(CreatePivot(nullptr))); }},
    {"CountSurfaces", [] { CountSurfaces(Freed(CreateCube(nullptr))); }},
    {"Animate", [] { Animate(Freed(CreateCube(nullptr)), 1, 1, 0, 0); }},
    {"CollisionX", [] { CollisionX(Freed(CreatePivot(nullptr)), 1); }},
    {"CameraZoom", [] { CameraZoom(Freed(CreateCamera(nullptr)), 2); }},
    {"LightColor", [] { LightColor(Freed(CreateLight(1, nullptr)), 1, 2, 3); }},
    // The live receiver is made first: made after the freed one, it could take its memory and
    // so its address.
    {"PointEntity", [] {
       TPivot* live = CreatePivot(nullptr);
       PointEntity(live, Freed(CreatePivot(nullptr)), 0);
     }},
    // A freed child goes with its parent.
    {"ShowEntity", [] {
       TPivot* parent = CreatePivot(nullptr);
       TPivot* child = CreatePivot(parent);
       FreeEntity(parent);
       ShowEntity(child);
     }},
    // Optional entity arguments are checked when given.
    {"CreateCube", [] { CreateCube(Freed(CreatePivot(nullptr))); }},
    {"EntityParent", [] {
       TPivot* live = CreatePivot(nullptr);
       EntityParent(live, Freed(CreatePivot(nullptr)), 0);
     }},
    {"TFormPoint", [] { TFormPoint(0, 0, 0, nullptr, Freed(CreatePivot(nullptr))); }},
};

TEST(FreedEntityDeathTest, CheckedCommandsStopNamingTheCommand) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int before = EntityChecks(1);
  platform::SetFatalMessageBox(false);
  for (const FreedCase& c : kFreedCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                std::string(c.command) + ": entity was freed");
  }
  EntityChecks(before);
}

// The setting starts as the build says and EntityChecks answers the one it replaces.
TEST(EntityChecks, StartAsTheBuildSaysAndReportTheSettingReplaced) {
  const int start = EntityChecks(1);
  EXPECT_EQ(start, STAY_ABOARD_CHECKED ? 1 : 0);
  EXPECT_EQ(EntityChecks(0), 1);
  EXPECT_EQ(EntityChecks(7), 0);  // any non-zero value turns them on
  EXPECT_EQ(EntityChecks(start), 1);
  // A live entity passes whatever the setting.
  TPivot* pivot = CreatePivot(nullptr);
  for (int on : {0, 1}) {
    EntityChecks(on);
    PositionEntity(pivot, 1, 2, 3, 0);
    EXPECT_EQ(EntityX(pivot, 0), 1);
  }
  EntityChecks(start);
  FreeEntity(pivot);
}

// The registry behind the check: live entities are found, freed ones (and their children) not.
TEST(EntityRegistry, KnowsWhichEntitiesExist) {
  const std::size_t before = g_world.entity_registry.LiveCount();
  TPivot* a = CreatePivot(nullptr);
  TMesh* b = CreateCube(a);
  EXPECT_TRUE(g_world.entity_registry.IsLive(a));
  EXPECT_TRUE(g_world.entity_registry.IsLive(b));
  EXPECT_EQ(g_world.entity_registry.LiveCount(), before + 2);
  FreeEntity(a);
  EXPECT_FALSE(g_world.entity_registry.IsLive(a));
  EXPECT_FALSE(g_world.entity_registry.IsLive(b));
  EXPECT_EQ(g_world.entity_registry.LiveCount(), before);
}

}  // namespace
