// Scene graphs: cells over the x / z plane whose meshes every camera draws when near enough,
// without culling or the hidden test.
#include "engine/core/world.h"
#include "engine/render/scene_graph.h"
#include "tests/render/render_fixture.h"

namespace {

class SceneGraphTest : public RenderTest {
 protected:
  // Entities in a grid have left all_entities: ClearWorld does not reach them.
  void TearDown() override {
    graph_.Free();
    for (TEntity* e : moved_) FreeEntity(e);
    moved_.clear();
    RenderTest::TearDown();
  }
  TSceneGraph graph_;
  std::vector<TEntity*> moved_;
};

TEST_F(SceneGraphTest, EntitiesMoveIntoTheirCellWithTheirChildren) {
  graph_.Create(100, 10);
  EXPECT_EQ(graph_.clustermax, 11);
  ASSERT_EQ(g_world.all_scene_graphs.size(), 1u);

  TMesh* mesh = CreateCube(nullptr);
  TPivot* child = TPivot::CreatePivot(mesh);
  TMesh* grandchild = CreateCube(child);
  PositionEntity(mesh, 15, 0, -25, 0);  // cells count along x and along -z
  moved_.push_back(mesh);
  EXPECT_EQ(graph_.AddToSceneGraph(mesh), 1 * 11 + 2);
  EXPECT_TRUE(g_world.all_entities.empty());
  const auto& cell = graph_.cluster[1][2];
  ASSERT_EQ(cell.size(), 2u);  // meshes only
  EXPECT_EQ(cell.front().get(), mesh);
  EXPECT_EQ(cell.back().get(), grandchild);

  TMesh* outside = CreateCube(nullptr);
  PositionEntity(outside, -15, 0, 5, 0);
  EXPECT_EQ(graph_.AddToSceneGraph(outside), 0);
  EXPECT_EQ(g_world.all_entities.size(), 1u);  // left where it was

  graph_.Free();
  EXPECT_TRUE(g_world.all_scene_graphs.empty());
}

TEST_F(SceneGraphTest, CellsNearTheCameraAreDrawnEvenWhenHidden) {
  graph_.Create(100, 10);
  TCamera* camera = MakeCamera();
  TMesh* cube = BrightCube(0, 0, 5, 255, 0, 0);
  moved_.push_back(cube);
  EXPECT_EQ(graph_.AddToSceneGraph(cube), 0);
  HideEntity(cube);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  // Nine cells away, beyond the default eight: not drawn, although still in view.
  PositionEntity(camera, 0, 0, -90, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 64)) << Centre();
}

TEST_F(SceneGraphTest, ClearWorldLeavesAGridsEntitiesFreeable) {
  // ClearWorld empties the pick and collision-type lists but cannot free what a grid holds:
  // those entities stop picking, and can be freed or made pickable again afterwards.
  graph_.Create(100, 10);
  TMesh* cube = CreateCube(nullptr);
  EntityPickMode(cube, 2, 1);
  EXPECT_EQ(graph_.AddToSceneGraph(cube), 0);
  ClearWorld(1, 0, 0);
  EXPECT_EQ(cube->pick_mode, 0);
  EntityPickMode(cube, 2, 1);
  EXPECT_EQ(g_world.pick_entities, EntityList{cube});
  moved_.push_back(cube);
}

TEST_F(SceneGraphTest, DegenerateGridsHoldNothing) {
  graph_.Create(100, 0);
  EXPECT_EQ(graph_.clustermax, 0);
  TMesh* cube = CreateCube(nullptr);
  EXPECT_EQ(graph_.AddToSceneGraph(cube), 0);
  TCamera* camera = MakeCamera();
  EXPECT_EQ(graph_.Render(camera, 1000000), 0);
  graph_.Free();
  graph_.Create(100, 10);
  PositionEntity(camera, 3e30f, 0, 0, 0);
  EXPECT_EQ(graph_.Render(camera, 2000000000), 0);  // a far camera and a huge range end at once
}

}  // namespace
