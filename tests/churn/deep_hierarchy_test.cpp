// Hierarchies as deep as a program can build: chains of 100 000 parented pivots through every
// command that walks the entity tree (finding, counting, copying, freeing, global positions,
// re-parenting, collision types, UpdateWorld with collisions and animation, RenderWorld and the
// picks). These once overflowed the stack at 20 000 levels under AddressSanitizer. And the order
// each walk visits a branching tree in, which render order, collision order and "first found"
// answers depend on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "tests/animation/arm_model.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch.h"

namespace {

constexpr int kDepth = 100000;

class DeepHierarchy : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    platform::SetLogSink([](const std::string&) {});
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    ClearWorld(1, 1, 1);
    ClearCollisions();
  }

  // `levels` pivots, each the child of the one before, the first under parent; the last.
  static TEntity* Chain(TEntity* parent, int levels) {
    for (int i = 0; i < levels; ++i) parent = CreatePivot(parent);
    return parent;
  }
};

TEST_F(DeepHierarchy, EveryWalkOfAChainOf100000PivotsWorks) {
  const std::size_t start = g_world.all_entities.size();
  // A cube at the bottom of one chain, five units ahead; a sphere at the bottom of another.
  TEntity* root = CreatePivot(nullptr);
  PositionEntity(root, 0, 0, 5, 0);
  TEntity* deepest = Chain(root, kDepth - 1);
  NameEntity(deepest, "deepest");
  TMesh* cube = CreateCube(deepest);
  EntityPickMode(cube, 2, 1);
  EntityType(cube, 2, 0);
  TEntity* mover_root = CreatePivot(nullptr);
  TMesh* mover = CreateSphere(8, Chain(mover_root, kDepth - 1));
  EntityRadius(mover, 0.5f, 0.5f);
  EntityType(mover, 1, 0);
  Collisions(1, 2, 2, 2);

  // Finding and counting.
  EXPECT_EQ(CountChildren(root), 1);
  EXPECT_EQ(FindChild(root, "deepest"), deepest);
  EXPECT_EQ(FindChild(root, "nowhere"), nullptr);
  EXPECT_EQ(TEntity::CountAllChildren(root, 0), kDepth);
  int count = 0;
  EXPECT_EQ(root->GetChildFromAll(kDepth, count, nullptr), cube);

  // Global positions and transforms through the whole chain.
  EXPECT_FLOAT_EQ(EntityZ(cube, 1), 5);
  TFormPoint(0, 0, 0, nullptr, cube);
  EXPECT_FLOAT_EQ(TFormedZ(), -5);
  EXPECT_FLOAT_EQ(EntityPitch(cube, 1), 0);
  EXPECT_FLOAT_EQ(EntityScaleX(cube, 1), 1);

  // UpdateWorld: the sphere, moved from the origin towards the cube, stops at its face.
  UpdateWorld(1);
  PositionEntity(mover, 0, 0, 5, 1);
  UpdateWorld(1);
  ASSERT_EQ(CountCollisions(mover), 1);
  EXPECT_EQ(CollisionEntity(mover, 1), cube);
  EXPECT_NEAR(EntityZ(mover, 1), 3.5f, 1e-3);

  // RenderWorld and the picks, from a camera at the origin looking at the cube.
  TCamera* camera = CreateCamera(nullptr);
  PositionEntity(mover, 0, 0, -5, 1);  // out of the way, behind the camera
  UpdateWorld(1);
  RenderWorld();
  EXPECT_EQ(CameraPick(camera, 400, 300), cube);
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 10, 0), cube);
  EXPECT_EQ(EntityPick(camera, 10), cube);
  EXPECT_EQ(EntityVisible(camera, cube), 1);

  // A collision type given to the whole chain.
  EntityType(root, 3, 1);
  EXPECT_EQ(GetEntityType(cube), 3);
  EntityType(root, 0, 1);

  // A copy of the whole chain, its own all the way down; then freed again.
  const std::size_t entities = g_world.all_entities.size();
  TEntity* copy = CopyEntity(root, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(g_world.all_entities.size(), entities + kDepth + 1);
  TEntity* copied_deepest = FindChild(copy, "deepest");
  ASSERT_NE(copied_deepest, nullptr);
  EXPECT_NE(copied_deepest, deepest);
  ASSERT_EQ(CountChildren(copied_deepest), 1);
  EXPECT_FLOAT_EQ(EntityZ(GetChild(copied_deepest, 1), 1), 5);
  FreeEntity(copy);
  EXPECT_EQ(g_world.all_entities.size(), entities);

  // Re-parenting half the chain under the other one, keeping its place in the world.
  TEntity* half = root;
  for (int i = 0; i < kDepth / 2; ++i) half = GetChild(half, 1);
  EntityParent(half, mover_root, 1);
  EXPECT_FLOAT_EQ(EntityZ(cube, 1), 5);

  FreeEntity(root);
  FreeEntity(mover_root);
  EXPECT_EQ(g_world.all_entities.size(), start + 1);  // the camera
}

TEST_F(DeepHierarchy, AnimatedBonesPoseAChainHungUnderThem) {
  const std::string path = test_scratch::Path("deep_hierarchy_arm.b3d");
  {
    const std::vector<std::uint8_t> bytes = anim_test::ArmModel();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  TMesh* arm = LoadAnimMesh(path, nullptr);
  std::filesystem::remove(path);
  ASSERT_NE(arm, nullptr);
  TEntity* lower = FindChild(arm, "lower");
  ASSERT_NE(lower, nullptr);
  TEntity* deepest = Chain(lower, kDepth);
  TEntity* near = CreatePivot(lower);
  Animate(arm, 1, 1, 0, 0);
  for (int frame = 0; frame < 3; ++frame) UpdateWorld(1);
  // The pivots sit where the bone is, as a pivot right under it does.
  EXPECT_FLOAT_EQ(EntityX(deepest, 1), EntityX(near, 1));
  EXPECT_FLOAT_EQ(EntityZ(deepest, 1), EntityZ(near, 1));
  EXPECT_NE(EntityZ(near, 1), 0);
  // A copy of the animated mesh has its own bones, found under it however deep they hang.
  TMesh* copy = CopyEntity(arm, nullptr)->AsMesh();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bones.size(), arm->bones.size());
  EXPECT_NE(FindChild(copy, "lower"), lower);
}

// A small branching tree: every walk visits it in the order it always has.
TEST_F(DeepHierarchy, WalksKeepTheirOrder) {
  //  r ── a ── a1 ── x
  //   │    └── x
  //   └── b (camera) ── b1 (light)
  //   └── x
  TEntity* r = CreatePivot(nullptr);
  TEntity* a = CreatePivot(r);
  TEntity* a1 = CreatePivot(a);
  TEntity* x_deep = CreatePivot(a1);
  TEntity* x_a = CreatePivot(a);
  TEntity* b = CreateCamera(r);
  TEntity* b1 = CreateLight(1, b);
  TEntity* x_r = CreatePivot(r);
  for (TEntity* e : {a, a1, x_deep, x_a, b, b1, x_r}) NameEntity(e, "n");
  NameEntity(x_deep, "x");
  NameEntity(x_a, "x");
  NameEntity(x_r, "x");
  EXPECT_EQ(FindChild(r, "x"), x_deep);  // depth first: a's subtree before r's later children
  EXPECT_EQ(FindChild(a, "x"), x_deep);
  int count = 0;
  EXPECT_EQ(r->GetChildFromAll(4, count, nullptr), x_a);
  count = 0;
  EXPECT_EQ(r->GetChildFromAll(6, count, nullptr), b1);
  EXPECT_EQ(TEntity::CountAllChildren(r, 10), 17);

  // A copy lists its entities children first (each copy joins the world once its own children
  // have), and its cameras and lights the same way.
  const std::vector<TEntity*> before(g_world.all_entities.begin(), g_world.all_entities.end());
  TEntity* copy = CopyEntity(r, nullptr);
  std::vector<TEntity*> added(g_world.all_entities.begin(), g_world.all_entities.end());
  added.erase(added.begin(), added.begin() + static_cast<long>(before.size()));
  ASSERT_EQ(added.size(), 8u);
  TEntity* ca = GetChild(copy, 1);
  TEntity* ca1 = GetChild(ca, 1);
  TEntity* cb = GetChild(copy, 2);
  const std::vector<TEntity*> expected = {GetChild(ca1, 1), ca1, GetChild(ca, 2), ca,
                                          GetChild(cb, 1),  cb,  GetChild(copy, 3), copy};
  EXPECT_EQ(added, expected);
  EXPECT_EQ(g_world.all_cameras.back(), cb);
  EXPECT_EQ(g_world.all_lights.back(), GetChild(cb, 1));
  EXPECT_EQ(FindChild(copy, "x"), GetChild(ca1, 1));
}

}  // namespace
