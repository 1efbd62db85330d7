// Checked builds (STAY_ABOARD_CHECKED, on in Debug and sanitizer builds): a command given an
// entity that was already freed, as its receiver or as an optional entity argument, ends the
// program with "<Command>: entity was freed" and status 1 before it touches the entity.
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
    {"PointEntity", [] { PointEntity(CreatePivot(nullptr), Freed(CreatePivot(nullptr)), 0); }},
    // A freed child goes with its parent.
    {"ShowEntity", [] {
       TPivot* parent = CreatePivot(nullptr);
       TPivot* child = CreatePivot(parent);
       FreeEntity(parent);
       ShowEntity(child);
     }},
    // Optional entity arguments are checked when given.
    {"CreateCube", [] { CreateCube(Freed(CreatePivot(nullptr))); }},
    {"EntityParent", [] { EntityParent(CreatePivot(nullptr), Freed(CreatePivot(nullptr)), 0); }},
    {"TFormPoint", [] { TFormPoint(0, 0, 0, nullptr, Freed(CreatePivot(nullptr))); }},
};

TEST(FreedEntityDeathTest, CheckedCommandsStopNamingTheCommand) {
#if !STAY_ABOARD_CHECKED
  GTEST_SKIP() << "commands are checked only in builds with STAY_ABOARD_CHECKED";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::SetFatalMessageBox(false);
  for (const FreedCase& c : kFreedCases) {
    SCOPED_TRACE(c.command);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                std::string(c.command) + ": entity was freed");
  }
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
