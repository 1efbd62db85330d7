// Picks against entities: lines and swept spheres onto polygon, sphere and box entities, the
// last-result rules, EntityPick, EntityVisible and CameraPick.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/collision/colcore.h"
#include "engine/collision/coltree.h"
#include "engine/core/world.h"
#include "tests/collision/collision_fixture.h"

namespace {

using PickTest = CollisionWorldTest;

TEST_F(PickTest, LineAndSphereOntoAGroundPlane) {
  TMesh* ground = Ground(0, 10);
  EntityPickMode(ground, 2, 1);
  struct Case {
    float radius, time;
  } cases[] = {{0, 0.5f}, {1, 0.45f}};
  for (const Case& c : cases) {
    EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, c.radius), ground) << c.radius;
    ExpectPicked(0, 0, 0, 0, 1, 0, c.time);
    EXPECT_EQ(PickedEntity(), ground);
    EXPECT_EQ(PickedSurface(), GetSurface(ground, 1));
  }
  // From below, the plane's back face is not hit.
  EXPECT_EQ(LinePick(0, -10, 0, 0, 20, 0, 0), nullptr);
  EXPECT_EQ(LinePick(0, -10, 0, 0, 20, 0, 1), nullptr);
}

TEST_F(PickTest, AMissKeepsThePreviousResultExceptEntityAndTime) {
  TMesh* ground = Ground(0, 10);
  EntityPickMode(ground, 2, 1);
  ASSERT_EQ(LinePick(3, 10, -4, 0, -20, 0, 0), ground);
  int triangle = PickedTriangle();
  EXPECT_EQ(LinePick(50, 10, 0, 0, -20, 0, 0), nullptr);
  ExpectPicked(3, 0, -4, 0, 1, 0, 1.0f);
  EXPECT_EQ(PickedEntity(), nullptr);
  EXPECT_EQ(PickedSurface(), GetSurface(ground, 1));
  EXPECT_EQ(PickedTriangle(), triangle);
  // A line of no length hits nothing.
  EXPECT_EQ(LinePick(0, 0.5f, 0, 0, 0, 0, 1), nullptr);
}

TEST_F(PickTest, SphereModeEntityAndEqualDistanceTies) {
  TPivot* ball = CreatePivot(nullptr);
  PositionEntity(ball, 0, 0, 5, 0);
  EntityRadius(ball, 2, 0);
  EntityPickMode(ball, 1, 1);
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 10, 0), ball);
  ExpectPicked(0, 0, 3, 0, 0, -1, 0.3f);
  EXPECT_EQ(PickedSurface(), nullptr);

  // A second ball at the same distance, added later to the pick list, wins the tie.
  TPivot* twin = CreatePivot(nullptr);
  PositionEntity(twin, 0, 0, 5, 0);
  EntityRadius(twin, 2, 0);
  EntityPickMode(twin, 1, 1);
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 10, 0), twin);
  // Nearer beats later.
  PositionEntity(ball, 0, 0, 4.5f, 0);
  EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 10, 0), ball);
}

TEST_F(PickTest, BoxModeFollowsRotationButNotScale) {
  TPivot* box = CreatePivot(nullptr);
  EntityBox(box, -1, -1, -1, 2, 2, 4);  // local z from -1 to 3
  EntityPickMode(box, 3, 1);
  // Unrotated, the long side reaches z = 3.
  EXPECT_EQ(LinePick(0, 0, 10, 0, 0, -20, 0), box);
  ExpectPicked(0, 0, 3, 0, 0, 1, 0.35f);
  // Turned a quarter about y, local +z lies along world -x (positive yaw turns left).
  RotateEntity(box, 0, 90, 0, 0);
  EXPECT_EQ(LinePick(-10, 0, 0, 20, 0, 0, 0), box);
  ExpectPicked(-3, 0, 0, -1, 0, 0, 0.35f);
  EXPECT_EQ(LinePick(10, 0, 0, -20, 0, 0, 0), box);
  ExpectPicked(1, 0, 0, 1, 0, 0, 0.45f);
  // Scaling the entity leaves its pick box as it was.
  ScaleEntity(box, 3, 3, 3, 0);
  EXPECT_EQ(LinePick(-10, 0, 0, 20, 0, 0, 0), box);
  ExpectPicked(-3, 0, 0, -1, 0, 0, 0.35f);
  // A sphere sweeping past the box's edge touches it with a normal off the edge.
  EXPECT_EQ(LinePick(-10, 1.5f, 0, 20, 0, 0, 1), box);
  EXPECT_NEAR(PickedNY(), std::sqrt(1 - PickedNX() * PickedNX()), 1e-4f);
}

TEST_F(PickTest, HiddenEntitiesAndHiddenParentsAreNeverPicked) {
  TPivot* parent = CreatePivot(nullptr);
  TMesh* ground = Ground(0, 10);
  EntityParent(ground, parent, 1);
  EntityPickMode(ground, 2, 1);
  HideEntity(parent);
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), nullptr);
  ShowEntity(parent);
  HideEntity(ground);
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), nullptr);
  ShowEntity(ground);
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), ground);
}

TEST_F(PickTest, PolygonPicksUseTheEntityTransform) {
  TMesh* ground = Ground(0, 1);
  EntityPickMode(ground, 2, 1);
  PositionEntity(ground, 10, 2, 0, 0);
  ScaleEntity(ground, 3, 1, 1, 0);
  EXPECT_EQ(LinePick(12.5f, 10, 0, 0, -20, 0, 0), ground);
  ExpectPicked(12.5f, 2, 0, 0, 1, 0, 0.4f);
  EXPECT_EQ(LinePick(13.5f, 10, 0, 0, -20, 0, 0), nullptr);
  // Tilted 90 degrees about z: the plane now stands upright facing -x or +x.
  RotateEntity(ground, 0, 0, 90, 0);
  TEntity* hit = LinePick(0, 2, 0, 20, 0, 0, 0);
  TEntity* other = LinePick(20, 2, 0, -20, 0, 0, 0);
  EXPECT_NE(hit == nullptr, other == nullptr);  // exactly one side faces its line
}

TEST_F(PickTest, MeshEditsThatMarkTheTreeAndThoseThatDoNot) {
  TMesh* ground = Ground(0, 1);
  EntityPickMode(ground, 2, 1);
  EXPECT_EQ(LinePick(1.5f, 10, 0, 0, -20, 0, 0), nullptr);  // builds the tree
  // Moving a vertex through the surface does not rebuild it.
  TSurface* s = GetSurface(ground, 1);
  for (int v = 0; v < CountVertices(s); ++v) {
    VertexCoords(s, v, VertexX(s, v) * 2, VertexY(s, v) + 1, VertexZ(s, v) * 2);
  }
  EXPECT_EQ(LinePick(1.5f, 10, 0, 0, -20, 0, 0), nullptr);
  EXPECT_EQ(LinePick(0.5f, 10, 0, 0, -20, 0, 0), ground);
  EXPECT_NEAR(PickedY(), 0, 1e-5f);
  // ScaleMesh does: the tree now has the scaled triangles of the moved vertices.
  ScaleMesh(ground, 2, 2, 2);
  EXPECT_EQ(LinePick(3.5f, 10, 0, 0, -20, 0, 0), ground);
  EXPECT_NEAR(PickedY(), 2, 1e-5f);
}

TEST_F(PickTest, EveryWholeMeshEditRebuildsTheTree) {
  struct Case {
    const char* edit;
    void (*apply)(TMesh*);
    float x, from_y, dy;  // a pick that only the edited mesh answers
    float hit_y;
  } cases[] = {
      {"PositionMesh", [](TMesh* m) { PositionMesh(m, 0, 5, 0); }, 0, 10, -20, 5},
      {"FlipMesh", [](TMesh* m) { FlipMesh(m); }, 0, -10, 20, 0},
      {"RotateMesh", [](TMesh* m) { RotateMesh(m, 0, 0, 180); }, 0, -10, 20, 0},
      {"FitMesh", [](TMesh* m) { FitMesh(m, -4, 2, -4, 8, 0, 8, 0); }, 3, 10, -20, 2},
      {"AddMesh",
       [](TMesh* m) {
         TMesh* other = Quad({9, 3, -1}, {9, 3, 1}, {11, 3, 1}, {11, 3, -1});
         AddMesh(other, m);
       },
       10, 10, -20, 3},
      {"CreateSurface",
       [](TMesh* m) {
         TSurface* s = CreateSurface(m, nullptr);
         AddQuad(s, {19, -2, -1}, {19, -2, 1}, {21, -2, 1}, {21, -2, -1});
       },
       20, 10, -20, -2},
  };
  for (const Case& c : cases) {
    Reset();
    TMesh* ground = Ground(0, 1);
    EntityPickMode(ground, 2, 1);
    ASSERT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), ground);  // the tree is built
    EXPECT_EQ(LinePick(c.x, c.from_y, 0, 0, c.dy, 0, 0), c.x == 0 && c.dy < 0 ? ground : nullptr)
        << c.edit << " before";
    c.apply(ground);
    EXPECT_EQ(LinePick(c.x, c.from_y, 0, 0, c.dy, 0, 0), ground) << c.edit;
    EXPECT_NEAR(PickedY(), c.hit_y, 1e-4f) << c.edit;
  }
}

// A mesh of many triangles gets its tree's quick layout first and the refined one, made in the
// background, once the tree has answered enough picks: the picks answer alike on both. An edit
// of the mesh while the refinement runs waits for it and rebuilds.
TEST_F(PickTest, ALargeMeshsTreeIsRefinedAfterItsFirstPicksAndAnswersAlike) {
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* s = CreateSurface(mesh, nullptr);
  const int n = 60;  // 7 200 triangles, more than a first build refines at once
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = -3 + 6.0f * i / n, z = -3 + 6.0f * j / n;
      AddVertex(s, x, 0.2f * std::sin(3 * x) * std::cos(2 * z), z, 0, 0, 0);
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + n + 1;
      AddTriangle(s, a, b, b + 1);
      AddTriangle(s, a, b + 1, a + 1);
    }
  }
  EntityPickMode(mesh, 2, 1);
  struct Answer {
    TEntity* entity;
    float values[7];
    int triangle;
    bool operator==(const Answer& o) const {
      return entity == o.entity && std::memcmp(values, o.values, sizeof values) == 0 &&
             triangle == o.triangle;
    }
  };
  auto pick = [](int k, float radius) {
    const float x = -2.5f + 0.05f * k, z = 2.5f - 0.045f * k;
    Answer a{LinePick(x, 3, z, 0.4f, -6, 0.3f, radius), {}, 0};
    const float v[7] = {PickedX(), PickedY(), PickedZ(), PickedNX(), PickedNY(), PickedNZ(),
                        PickedTime()};
    std::memcpy(a.values, v, sizeof v);
    a.triangle = PickedTriangle();
    return a;
  };
  std::vector<Answer> quick;
  for (int k = 0; k < 100; ++k) quick.push_back(pick(k, k % 2 ? 0.0f : 0.1f));
  const TriangleTree* tree = mesh->col_tree->c_col_tree;
  ASSERT_NE(tree, nullptr);
  for (int round = 0; round < 2000 && !tree->refined; ++round) {
    for (int k = 0; k < 100; ++k) ASSERT_EQ(pick(k, k % 2 ? 0.0f : 0.1f), quick[k]) << k;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(tree->refined);
  EXPECT_EQ(mesh->col_tree->c_col_tree, tree);  // refined in place
  for (int k = 0; k < 100; ++k) EXPECT_EQ(pick(k, k % 2 ? 0.0f : 0.1f), quick[k]) << k;

  // Asked for again, then the mesh is edited before the refinement can be put in place.
  ScaleMesh(mesh, 1, 1, 1);
  for (int k = 0; k < 100; ++k) pick(k, 0);
  ScaleMesh(mesh, 2, 1, 2);
  EXPECT_EQ(LinePick(5, 3, 5, 0, -6, 0, 0), mesh);
  EXPECT_NEAR(PickedY(), 0.2f * std::sin(3 * 2.5f) * std::cos(2 * 2.5f), 1e-4f);
}

TEST_F(PickTest, SurfaceNumbersSkipEmptySurfacesAndWideMeshesWork) {
  TMesh* m = CreateMesh(nullptr);
  TSurface* first = CreateSurface(m, nullptr);
  AddQuad(first, {-10, 0, -10}, {-10, 0, 10}, {0, 0, 10}, {0, 0, -10});
  CreateSurface(m, nullptr);  // empty
  TSurface* third = CreateSurface(m, nullptr);
  // More than 32 768 vertices before the third surface's own quad.
  for (int v = 0; v < 40000; ++v) AddVertex(third, 50, 50, float(v), 0, 0, 0);
  AddQuad(third, {0, 0, -10}, {0, 0, 10}, {10, 0, 10}, {10, 0, -10});
  EntityPickMode(m, 2, 1);

  EXPECT_EQ(LinePick(-5, 10, 5, 0, -20, 0, 0), m);
  EXPECT_EQ(PickedSurface(), first);
  EXPECT_EQ(LinePick(5, 10, 5, 0, -20, 0, 0), m);
  EXPECT_EQ(PickedSurface(), third);
  EXPECT_EQ(PickedTriangle(), 0);
  EXPECT_EQ(LinePick(5, 10, -5, 0, -20, 0, 0), m);
  EXPECT_EQ(PickedTriangle(), 1);
}

TEST_F(PickTest, TrianglesNamingRemovedVerticesAreIgnored) {
  TMesh* m = Ground(0, 10);
  EntityPickMode(m, 2, 1);
  TSurface* s = GetSurface(m, 1);
  ClearSurface(s, 1, 0);  // the triangles stay, their vertices are gone
  AddVertex(s, -10, 0, -10, 0, 0, 0);
  ScaleMesh(m, 1, 1, 1);  // marks the tree
  EXPECT_EQ(LinePick(0, 10, 0, 0, -20, 0, 0), nullptr);
}

TEST_F(PickTest, EntityPickAlongTheEntityZAxisInItsOwnUnits) {
  TPivot* target = CreatePivot(nullptr);
  EntityRadius(target, 1, 0);
  EntityPickMode(target, 1, 1);
  TPivot* eye = CreatePivot(nullptr);
  PositionEntity(eye, 0, 0, -10, 0);
  EXPECT_EQ(EntityPick(eye, 20), target);
  ExpectPicked(0, 0, -1, 0, 0, -1, 0.45f);
  EXPECT_EQ(EntityPick(eye, 5), nullptr);
  ScaleEntity(eye, 2, 2, 2, 0);
  EXPECT_EQ(EntityPick(eye, 5), target);  // 5 units of the eye are 10 of the world
  EXPECT_NEAR(PickedTime(), 0.9f, 1e-5f);
  // Turned away, nothing is in front of it.
  RotateEntity(eye, 0, 180, 0, 0);
  EXPECT_EQ(EntityPick(eye, 20), nullptr);
}

TEST_F(PickTest, EntityVisibleLeavesTheLastResultAlone) {
  TPivot* a = CreatePivot(nullptr);
  TPivot* b = CreatePivot(nullptr);
  PositionEntity(a, 0, 5, 0, 0);
  PositionEntity(b, 0, -5, 0, 0);
  TPivot* ball = CreatePivot(nullptr);
  PositionEntity(ball, 30, 0, 0, 0);
  EntityPickMode(ball, 1, 0);
  ASSERT_EQ(LinePick(0, 0, 0, 40, 0, 0, 0), ball);
  TPickResult before = g_world.picked;

  EXPECT_EQ(EntityVisible(a, b), 1);  // b itself is not pickable
  TMesh* wall = Ground(0, 10);
  EntityPickMode(wall, 2, 0);  // not an obscurer, still blocks
  EXPECT_EQ(EntityVisible(a, b), 0);
  EXPECT_EQ(EntityVisible(b, a), 1);  // from below the wall's back faces it
  EntityPickMode(b, 1, 0);
  PositionEntity(b, 0, 0.5f, 0, 0);
  EXPECT_EQ(EntityVisible(a, b), 1);  // the destination itself is the hit

  const TPickResult& after = g_world.picked;
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
  EXPECT_EQ(after.nx, before.nx);
  EXPECT_EQ(after.time, before.time);
  EXPECT_EQ(after.entity, before.entity);
  EXPECT_EQ(after.surface.get(), before.surface.get());
  EXPECT_EQ(after.triangle, before.triangle);
}

// The matrices a camera at the origin looking along +z with a 90 degree field of view records
// for an 800 x 600 window.
void RecordCameraMatrices(TCamera* camera) {
  for (int k = 0; k < 16; ++k) camera->mod_mat[k] = k % 5 == 0 ? 1 : 0;
  double near_ = 1, far_ = 1000, aspect = 800.0 / 600.0;
  double* p = camera->proj_mat;
  for (int k = 0; k < 16; ++k) p[k] = 0;
  p[0] = 1;
  p[5] = aspect;
  p[10] = (far_ + near_) / (near_ - far_);
  p[11] = -1;
  p[14] = 2 * far_ * near_ / (near_ - far_);
  int viewport[4] = {0, 0, 800, 600};
  for (int k = 0; k < 4; ++k) camera->viewport[k] = viewport[k];
}

TEST_F(PickTest, CameraPickThroughTheWindowCentreAndBeforeAnyRender) {
  g_world.screen_width = 800;
  g_world.screen_height = 600;
  TCamera* camera = CreateCamera(nullptr);
  TPivot* ball = CreatePivot(nullptr);
  PositionEntity(ball, 0, 0, 5, 0);
  EntityPickMode(ball, 1, 1);
  // Never rendered: all-zero matrices, no pick line.
  EXPECT_EQ(CameraPick(camera, 400, 300), nullptr);
  EXPECT_EQ(PickedTime(), 1.0f);

  RecordCameraMatrices(camera);
  EXPECT_EQ(CameraPick(camera, 400, 300), ball);
  ExpectPicked(0, 0, 4, 0, 0, -1, (4 - 1) / 999.0f, 1e-3f);
  // The window's top edge looks 36.87 degrees up: a ball there is found, the centre one not.
  PositionEntity(ball, 0, 3.75f, 5, 0);
  EXPECT_EQ(CameraPick(camera, 400, 0), ball);
  EXPECT_EQ(CameraPick(camera, 400, 300), nullptr);
}

}  // namespace
