// Picks and collisions against a terrain meet its full-detail surface: each answer is compared
// with the one a mesh of the very same triangles gives, through turned and scaled transforms;
// and a character walks up a gentle hill but slides down a steep one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/collision/colcore.h"
#include "engine/engine.h"
#include "engine/terrain/terrain_grid.h"

namespace {

// A mesh of the terrain's triangles in its numbering: vertex z * size + x, triangle n.
TMesh* TwinMesh(TTerrain* terrain) {
  const HeightField& field = terrain->grid->field;
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* s = CreateSurface(mesh, nullptr);
  for (int z = 0; z < field.size; ++z) {
    for (int x = 0; x < field.size; ++x)
      AddVertex(s, static_cast<float>(x), field.At(x, z), static_cast<float>(z), 0, 0, 0);
  }
  for (int z = 0; z < field.Cells(); ++z) {
    for (int x = 0; x < field.Cells(); ++x) {
      for (int k = 0; k < 2; ++k) {
        ColVec p[3];
        HeightFieldTriangle(field, x, z, k, p[0], p[1], p[2]);
        int v[3];
        for (int c = 0; c < 3; ++c)
          v[c] = static_cast<int>(p[c].z) * field.size + static_cast<int>(p[c].x);
        AddTriangle(s, v[0], v[1], v[2]);
      }
    }
  }
  return mesh;
}

struct Place {
  const char* what;
  float x, y, z, pitch, yaw, roll, sx, sy, sz;
};
const Place kPlaces[] = {
    {"as made", 0, 0, 0, 0, 0, 0, 1, 1, 1},
    {"scaled and moved", -60, -5, -40, 0, 0, 0, 2, 12, 1.5f},
    {"turned, tilted and scaled", 3, 1, -2, 12, 35, -8, 1.5f, 9, 2},
};

class TerrainAgainstMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    rng_.seed(11);
    terrain_ = CreateTerrain(65, nullptr);
    std::uniform_real_distribution<float> h(0, 1);
    // Rolling hills with noise: smooth stretches, sharp ridges and flat plateaus (exact ties).
    for (int z = 0; z < 65; ++z) {
      for (int x = 0; x < 65; ++x) {
        float v = 0.5f + 0.3f * std::sin(x * 0.2f) * std::cos(z * 0.15f) + 0.1f * h(rng_);
        if (x > 50 && z > 50) v = 0.2f;
        SetTerrainHeight(terrain_, x, z, v);
      }
    }
    twin_ = TwinMesh(terrain_);
  }
  void TearDown() override {
    ClearWorld(1, 1, 1);
    ClearCollisions();
  }
  void PlaceBoth(const Place& p) {
    for (TEntity* e : {static_cast<TEntity*>(terrain_), static_cast<TEntity*>(twin_)}) {
      PositionEntity(e, p.x, p.y, p.z, 0);
      RotateEntity(e, p.pitch, p.yaw, p.roll, 0);
      ScaleEntity(e, p.sx, p.sy, p.sz, 0);
    }
  }
  // Shows one of the two and hides the other.
  void Only(TEntity* shown) {
    ShowEntity(shown);
    HideEntity(shown == terrain_ ? static_cast<TEntity*>(twin_) : static_cast<TEntity*>(terrain_));
  }
  // A world point over the terrain's grid (grid coordinates gx, gz at height h above it).
  ColVec Over(float gx, float gz, float h) {
    TFormPoint(gx, h, gz, terrain_, nullptr);
    return {TFormedX(), TFormedY(), TFormedZ()};
  }
  float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

  std::mt19937 rng_;
  TTerrain* terrain_ = nullptr;
  TMesh* twin_ = nullptr;
};

struct PickAnswer {
  bool hit;
  float x, y, z, nx, ny, nz, time;
  int triangle;
  bool surface;
};

PickAnswer Answer(TEntity* hit) {
  return {hit != nullptr, PickedX(),  PickedY(),    PickedZ(),        PickedNX(),
          PickedNY(),     PickedNZ(), PickedTime(), PickedTriangle(), PickedSurface() != nullptr};
}

TEST_F(TerrainAgainstMesh, LinePicksMeetTheSameTriangleAtTheSameTime) {
  EntityPickMode(terrain_, 2, 1);
  EntityPickMode(twin_, 2, 1);
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.what);
    PlaceBoth(place);
    int hits = 0, same_triangle = 0;
    for (int i = 0; i < 400; ++i) {
      const float radius = i % 4 == 0 ? U(0.05f, 1.5f) : 0;
      const ColVec from = Over(U(-10, 75), U(-10, 75), U(-0.5f, 3));
      const ColVec to = Over(U(-10, 75), U(-10, 75), U(-1, 2));
      const ColVec d = to - from;
      Only(twin_);
      const PickAnswer mesh = Answer(LinePick(from.x, from.y, from.z, d.x, d.y, d.z, radius));
      Only(terrain_);
      TEntity* got = LinePick(from.x, from.y, from.z, d.x, d.y, d.z, radius);
      const PickAnswer field = Answer(got);
      ASSERT_EQ(field.hit, mesh.hit) << "line " << i << " radius " << radius;
      if (!mesh.hit) continue;
      ++hits;
      EXPECT_EQ(got, terrain_);
      EXPECT_NEAR(field.time, mesh.time, 2e-6f) << i;
      EXPECT_NEAR(field.x, mesh.x, 1e-3f) << i;
      EXPECT_NEAR(field.y, mesh.y, 1e-3f) << i;
      EXPECT_NEAR(field.z, mesh.z, 1e-3f) << i;
      EXPECT_NEAR(field.nx, mesh.nx, 1e-3f) << i;
      EXPECT_NEAR(field.ny, mesh.ny, 1e-3f) << i;
      EXPECT_NEAR(field.nz, mesh.nz, 1e-3f) << i;
      EXPECT_FALSE(field.surface);  // a terrain has no surfaces
      // A ray meets one triangle; a sphere can touch two at once (an edge or corner they
      // share), and then either may be named.
      if (radius == 0) {
        EXPECT_EQ(field.triangle, mesh.triangle) << i;
      }
      same_triangle += field.triangle == mesh.triangle ? 1 : 0;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(same_triangle, hits * 9 / 10);
  }
}

TEST_F(TerrainAgainstMesh, BothSidesPickWhenTwoSided) {
  EntityPickMode(terrain_, 2, 1);
  EntityPickMode(twin_, 2, 1);
  const ColVec below = Over(20.3f, 30.7f, -1), above = Over(20.3f, 30.7f, 3);
  const ColVec up = above - below;
  EXPECT_EQ(LinePick(below.x, below.y, below.z, up.x, up.y, up.z, 0),
            nullptr);  // from behind: fronts only
  for (TEntity* e : {static_cast<TEntity*>(terrain_), static_cast<TEntity*>(twin_)})
    EntityTwoSided(e, 1);
  Only(twin_);
  const PickAnswer mesh = Answer(LinePick(below.x, below.y, below.z, up.x, up.y, up.z, 0));
  Only(terrain_);
  const PickAnswer field = Answer(LinePick(below.x, below.y, below.z, up.x, up.y, up.z, 0));
  ASSERT_TRUE(field.hit && mesh.hit);
  EXPECT_NEAR(field.time, mesh.time, 1e-6f);
  EXPECT_NEAR(field.ny, mesh.ny, 1e-5f);
  EXPECT_LT(field.ny, 0);  // the back's normal faces down, towards the line's start
  EXPECT_EQ(field.triangle, mesh.triangle);
}

TEST_F(TerrainAgainstMesh, EntityPickAndEntityVisibleSeeTheSurface) {
  EntityPickMode(terrain_, 2, 1);
  HideEntity(twin_);
  TPivot* eye = CreatePivot(nullptr);
  PositionEntity(eye, 20.5f, 5, 20.5f, 0);
  TPivot* below = CreatePivot(nullptr);
  PositionEntity(below, 20.5f, -5, 20.5f, 0);
  PointEntity(eye, below, 0);
  ASSERT_EQ(EntityPick(eye, 10), terrain_);
  EXPECT_NEAR(PickedY(), TerrainY(terrain_, 20.5f, 5, 20.5f), 1e-5f);
  // A pivot under the hills cannot be seen from one above them.
  TPivot* buried = CreatePivot(nullptr);
  PositionEntity(buried, 40.5f, TerrainY(terrain_, 40.5f, 0, 40.5f) - 0.5f, 40.5f, 0);
  EXPECT_EQ(EntityVisible(eye, buried), 0);
  PositionEntity(buried, 20.5f, 4, 20.5f, 0);
  EXPECT_EQ(EntityVisible(eye, buried), 1);
}

TEST_F(TerrainAgainstMesh, SweptEllipsoidsStopAndSlideAsOnTheMesh) {
  EntityType(terrain_, 2, 0);
  EntityType(twin_, 2, 0);
  TPivot* mover = CreatePivot(nullptr);
  EntityType(mover, 1, 0);
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.what);
    PlaceBoth(place);
    int touched = 0;
    for (int i = 0; i < 200; ++i) {
      const int response = 1 + i % 3;
      Collisions(1, 2, 2, response);
      EntityRadius(mover, U(0.2f, 1.2f), U(0.2f, 2));
      const ColVec from = Over(U(0, 64), U(0, 64), U(1.2f, 2.5f));
      const ColVec to = Over(U(0, 64), U(0, 64), U(-1, 1));
      ColVec ends[2];
      int counts[2];
      float first_ny[2] = {0, 0};
      for (int side = 0; side < 2; ++side) {
        Only(side == 0 ? static_cast<TEntity*>(twin_) : static_cast<TEntity*>(terrain_));
        PositionEntity(mover, from.x, from.y, from.z, 1);
        ResetEntity(mover);
        PositionEntity(mover, to.x, to.y, to.z, 1);
        UpdateWorld(0);
        ends[side] = {EntityX(mover, 1), EntityY(mover, 1), EntityZ(mover, 1)};
        counts[side] = CountCollisions(mover);
        if (counts[side] > 0) first_ny[side] = CollisionNY(mover, 1);
        if (side == 1 && counts[side] > 0) {
          EXPECT_EQ(CollisionEntity(mover, 1), terrain_);
          EXPECT_EQ(CollisionSurface(mover, 1), nullptr);
        }
      }
      ASSERT_EQ(counts[1], counts[0]) << "sweep " << i << " response " << response;
      EXPECT_NEAR(ends[1].x, ends[0].x, 2e-3f) << i;
      EXPECT_NEAR(ends[1].y, ends[0].y, 2e-3f) << i;
      EXPECT_NEAR(ends[1].z, ends[0].z, 2e-3f) << i;
      EXPECT_NEAR(first_ny[1], first_ny[0], 1e-3f) << i;
      touched += counts[0] > 0 ? 1 : 0;
    }
    EXPECT_GT(touched, 100);
  }
}

// A hill of a gentle slope (rising along +x) ends in a steep face. Each frame the character
// pushes towards +x and gravity pulls it down; collisions slide it along the ground (method 2,
// response 2), so it climbs the gentle slope but slides down the steep one.
TEST(TerrainWalk, UpAGentleHillDownASteepOne) {
  TTerrain* terrain = CreateTerrain(129, nullptr);
  for (int z = 0; z < 129; ++z) {
    for (int x = 0; x < 129; ++x) {
      // 0.1 units a cell up to x = 60 (about 6 degrees once scaled by 25 / 0.25), then 2.5
      // units a cell (68 degrees).
      const float h = x <= 60 ? x * 0.004f : 0.24f + (x - 60) * 0.1f;
      SetTerrainHeight(terrain, x, z, std::min(h, 1.0f));
    }
  }
  ScaleEntity(terrain, 1, 25, 1, 0);
  EntityType(terrain, 2, 0);
  TPivot* walker = CreatePivot(nullptr);
  EntityRadius(walker, 0.5f, 0.9f);
  EntityType(walker, 1, 0);
  Collisions(1, 2, 2, 2);
  auto walk = [&](float start_x, int frames) {
    // Just clear of the ground under the whole ellipsoid (the ground rises towards +x).
    PositionEntity(walker, start_x, TerrainY(terrain, start_x + 0.5f, 0, 64) + 0.95f, 64, 1);
    ResetEntity(walker);
    const float start_y = EntityY(walker, 1);
    for (int f = 0; f < frames; ++f) {
      TranslateEntity(walker, 0.08f, -0.15f, 0, 1);
      UpdateWorld(1);
    }
    return EntityY(walker, 1) - start_y;
  };
  const float x0 = 10;
  const float climbed = walk(x0, 200);
  EXPECT_GT(climbed, 1.2f) << "it should have walked up the gentle slope";
  EXPECT_GT(EntityX(walker, 1), x0 + 12);
  EXPECT_LT(EntityX(walker, 1), 63);  // and not up the steep face
  const float on_face = 62.5f;
  const float slid = walk(on_face, 60);
  EXPECT_LT(slid, -1.5f) << "it should have slid down the steep face";
  EXPECT_LT(EntityX(walker, 1), on_face);
  ClearWorld(1, 1, 1);
  ClearCollisions();
}

}  // namespace
