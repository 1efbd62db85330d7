// The collision pass: rules, records, stopping and sliding against polygons, spheres and boxes,
// ellipsoids, hidden movers, and the failure modes moving entities are known for (tunnelling
// through thin walls, jitter and escape in corners).
#include <algorithm>
#include <cmath>

#include "tests/collision/collision_fixture.h"
#include "engine/core/world.h"

namespace {

class CollisionTest : public CollisionWorldTest {
 protected:
  // A typed pivot with the given radii at (x, y, z); its previous position is that point.
  static TPivot* Mover(float x, float y, float z, float rx, float ry) {
    TPivot* p = CreatePivot(nullptr);
    EntityRadius(p, rx, ry);
    PositionEntity(p, x, y, z, 0);
    EntityType(p, 1, 0);
    return p;
  }
  static TEntity* Typed(TEntity* e, int type) {
    EntityType(e, type, 0);
    return e;
  }
  static void MoveAndUpdate(TEntity* e, float x, float y, float z) {
    PositionEntity(e, x, y, z, 0);
    UpdateWorld(1);
  }
  static void ExpectAt(TEntity* e, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(EntityX(e, 1), x, tol);
    EXPECT_NEAR(EntityY(e, 1), y, tol);
    EXPECT_NEAR(EntityZ(e, 1), z, tol);
  }
};

TEST_F(CollisionTest, WithoutRulesNothingMovesAndNothingIsRecorded) {
  Typed(Ground(0, 10), 2);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  MoveAndUpdate(ball, 0, -5, 0);
  ExpectAt(ball, 0, -5, 0);
  EXPECT_EQ(CountCollisions(ball), 0);
}

TEST_F(CollisionTest, StopAndSlideStraightDownOntoTheGround) {
  for (int response : {1, 2}) {
    Reset();
    TMesh* ground = Ground(0, 10);
    Typed(ground, 2);
    Collisions(1, 2, 2, response);
    TPivot* ball = Mover(0, 5, 0, 1, 1);
    MoveAndUpdate(ball, 0, -5, 0);
    ExpectAt(ball, 0, 1.001f, 0);
    ASSERT_EQ(CountCollisions(ball), 1) << response;
    EXPECT_NEAR(CollisionX(ball, 1), 0, 1e-5f);
    EXPECT_NEAR(CollisionY(ball, 1), 0, 1e-5f);
    EXPECT_NEAR(CollisionZ(ball, 1), 0, 1e-5f);
    EXPECT_NEAR(CollisionNY(ball, 1), 1, 1e-6f);
    EXPECT_NEAR(CollisionTime(ball, 1), 0.4f, 1e-6f);
    EXPECT_EQ(CollisionEntity(ball, 1), ground);
    EXPECT_EQ(CollisionSurface(ball, 1), GetSurface(ground, 1));
    EXPECT_EQ(EntityCollided(ball, 2), ground);
    // At rest the next pass does nothing: no motion, no records.
    UpdateWorld(1);
    EXPECT_EQ(CountCollisions(ball), 0);
    ExpectAt(ball, 0, 1.001f, 0);
  }
}

// Records and the last pick stay readable after the entity they name is freed: their numbers
// and surfaces remain, the entity reads as none.
TEST_F(CollisionTest, RecordsAndPicksForgetAFreedEntity) {
  TMesh* ground = Ground(0, 10);
  Typed(ground, 2);
  EntityPickMode(ground, 2, 1);
  Collisions(1, 2, 2, 1);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  MoveAndUpdate(ball, 0, -5, 0);
  ASSERT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), ground);
  ASSERT_EQ(CountCollisions(ball), 1);

  FreeEntity(ground);
  EXPECT_EQ(EntityCollided(ball, 2), nullptr);
  EXPECT_EQ(CollisionEntity(ball, 1), nullptr);
  ASSERT_NE(CollisionSurface(ball, 1), nullptr);
  EXPECT_EQ(CountVertices(CollisionSurface(ball, 1)), 4);
  EXPECT_EQ(CountCollisions(ball), 1);
  EXPECT_NEAR(CollisionNY(ball, 1), 1, 1e-6f);
  EXPECT_EQ(PickedEntity(), nullptr);
  EXPECT_EQ(CountTriangles(PickedSurface()), 2);
  EXPECT_NEAR(PickedY(), 0, 1e-5f);

  // A new entity that takes the freed one's place in memory is not mistaken for it.
  TMesh* other = Ground(0, 10);
  EXPECT_EQ(CollisionEntity(ball, 1), nullptr);
  EXPECT_EQ(PickedEntity(), nullptr);
  FreeEntity(other);
}

TEST_F(CollisionTest, DiagonalSlideKeepsTheHorizontalTravel) {
  Typed(Ground(0, 10), 2);
  Collisions(1, 2, 2, 2);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  MoveAndUpdate(ball, 4, -5, 1);
  ExpectAt(ball, 4, 1.001f, 1);
  EXPECT_EQ(CountCollisions(ball), 1);
}

TEST_F(CollisionTest, ThirtyDegreeSlopeSlidesWithResponse2AndHoldsWith3) {
  struct Case {
    int response;
    bool slides;
  } cases[] = {{2, true}, {3, false}};
  for (const Case& c : cases) {
    Reset();
    const float s = std::sin(30 * 3.14159265f / 180), k = std::cos(30 * 3.14159265f / 180);
    Typed(Plane({0, 0, 0}, {-s, k, 0}, 20), 2);  // rises towards +x
    Collisions(1, 2, 2, c.response);
    TPivot* ball = Mover(0, 5, 0, 1, 1);
    MoveAndUpdate(ball, 0, -5, 0);
    ASSERT_GE(CountCollisions(ball), 1);
    // The centre rests 1.001 off the slope either way.
    float x = EntityX(ball, 1), y = EntityY(ball, 1);
    EXPECT_NEAR(-s * x + k * y, 1.001f, 1e-4f) << c.response;
    if (c.slides) {
      EXPECT_LT(x, -1.0f);  // down the slope, towards -x
    } else {
      EXPECT_NEAR(x, 0, 1e-5f);
    }
  }
}

TEST_F(CollisionTest, IntoTheCornerOfTwoWallsSlidesAlongTheirCrease) {
  // Wall A: x = 2 facing -x. Wall B: 0.6 x - 0.8 z + 1.2 = 0 facing (0.6, 0, -0.8). They meet
  // at an acute angle along the vertical line x = 2, z = 3.
  Typed(Plane({2, 0, 0}, {-1, 0, 0}, 20), 2);
  Typed(Plane({2, 0, 3}, {0.6f, 0, -0.8f}, 20), 2);
  Collisions(1, 2, 2, 2);
  TPivot* ball = Mover(0, 0, 0, 1, 1);
  MoveAndUpdate(ball, 3, -2, 4);
  EXPECT_EQ(CountCollisions(ball), 2);
  // Both walls 1.001 away: the crease line of the two sliding planes, at the target's height.
  float x = EntityX(ball, 1), z = EntityZ(ball, 1);
  EXPECT_NEAR(2 - x, 1.001f, 1e-4f);
  EXPECT_NEAR(0.6f * x - 0.8f * z + 1.2f, 1.001f, 1e-4f);
  EXPECT_NEAR(EntityY(ball, 1), -2, 1e-3f);
}

TEST_F(CollisionTest, EllipsoidRestsOnItsVerticalRadius) {
  Typed(Ground(0, 10), 2);
  Collisions(1, 2, 2, 1);
  TPivot* egg = Mover(0, 10, 0, 1, 2);
  MoveAndUpdate(egg, 0, -10, 0);
  ExpectAt(egg, 0, 2.002f, 0);
  ASSERT_EQ(CountCollisions(egg), 1);
  EXPECT_NEAR(CollisionY(egg, 1), 0, 1e-5f);
}

TEST_F(CollisionTest, SphereAndBoxDestinations) {
  TPivot* post = CreatePivot(nullptr);
  EntityRadius(post, 2, 0);
  Typed(post, 2);
  TPivot* crate = CreatePivot(nullptr);
  PositionEntity(crate, 20, 0, 0, 0);
  EntityBox(crate, -1, -1, -1, 2, 2, 2);
  Typed(crate, 3);
  Collisions(1, 2, 1, 1);
  Collisions(1, 3, 3, 1);

  // The two radii add: the centre stops 3 (and the gap) short of the post's centre.
  TPivot* ball = Mover(0, 0, -10, 1, 1);
  MoveAndUpdate(ball, 0, 0, 10);
  ExpectAt(ball, 0, 0, -3.001f);
  ASSERT_EQ(CountCollisions(ball), 1);
  EXPECT_NEAR(CollisionNZ(ball, 1), -1, 1e-6f);
  EXPECT_NEAR(CollisionZ(ball, 1), -2, 1e-5f);
  EXPECT_EQ(CollisionEntity(ball, 1), post);
  EXPECT_EQ(CollisionSurface(ball, 1), nullptr);

  TPivot* other = Mover(20, 0, -10, 1, 1);
  MoveAndUpdate(other, 20, 0, 10);
  ExpectAt(other, 20, 0, -2.001f);
  EXPECT_EQ(CollisionEntity(other, 1), crate);
}

TEST_F(CollisionTest, RulesAreOverwrittenInPlaceAndClearedCompletely) {
  Collisions(1, 2, 2, 2);
  Collisions(1, 3, 1, 1);
  Collisions(1, 2, 2, 1);
  ASSERT_EQ(g_world.collision_pairs.size(), 2u);
  const TCollisionPair& first = g_world.collision_pairs.front();
  EXPECT_EQ(first.des_type, 2);
  EXPECT_EQ(first.col_method, 2);
  EXPECT_EQ(first.response, 1);

  // The overwritten rule now stops instead of sliding.
  Typed(Ground(0, 10), 2);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  MoveAndUpdate(ball, 4, -5, 0);
  EXPECT_NEAR(EntityX(ball, 1), 1.6f * 0.99975f, 1e-3f);

  ClearCollisions();
  EXPECT_TRUE(g_world.collision_pairs.empty());
  MoveAndUpdate(ball, 0, -5, 0);
  ExpectAt(ball, 0, -5, 0);
}

TEST_F(CollisionTest, HiddenMoverIsSweptFromItsLastVisiblePosition) {
  Typed(Ground(0, 10), 2);
  Collisions(1, 2, 2, 1);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  UpdateWorld(1);
  HideEntity(ball);
  MoveAndUpdate(ball, 0, -5, 0);  // not swept: it passes below the ground
  ExpectAt(ball, 0, -5, 0);
  EXPECT_EQ(CountCollisions(ball), 0);
  MoveAndUpdate(ball, 0, -6, 0);
  ShowEntity(ball);
  UpdateWorld(1);  // swept from y = 5, where it last was visible, to y = -6
  ExpectAt(ball, 0, 1.001f, 0);
  EXPECT_EQ(CountCollisions(ball), 1);
}

TEST_F(CollisionTest, HiddenDestinationsAreNotHit) {
  TMesh* ground = Ground(0, 10);
  Typed(ground, 2);
  Collisions(1, 2, 2, 1);
  HideEntity(ground);
  TPivot* ball = Mover(0, 5, 0, 1, 1);
  MoveAndUpdate(ball, 0, -5, 0);
  ExpectAt(ball, 0, -5, 0);
}

TEST_F(CollisionTest, FastMoversDoNotTunnelThroughThinWalls) {
  // A single-sided wall facing the mover, and a thin double-sided slab.
  Typed(Plane({0, 0, 0}, {0, 0, -1}, 5), 2);
  Typed(Plane({10, 0, 0}, {0, 0, -1}, 5), 2);
  Typed(Plane({10, 0, 0.01f}, {0, 0, 1}, 5), 2);
  Collisions(1, 2, 2, 2);
  TPivot* dart = Mover(0, 0, -1000, 0.05f, 0.05f);
  MoveAndUpdate(dart, 0, 0, 1000);
  ExpectAt(dart, 0, 0, -0.051f, 1e-3f);
  TPivot* back = Mover(10, 0, 1000, 0.05f, 0.05f);
  MoveAndUpdate(back, 10, 0, -1000);
  ExpectAt(back, 10, 0, 0.061f, 1e-3f);
}

TEST_F(CollisionTest, SpherePushedIntoACornerOfThreeWallsStaysPut) {
  // Floor y = 0, walls x = 0 and z = 0, all facing into the corner's open side.
  Typed(Plane({5, 0, 5}, {0, 1, 0}, 5), 2);
  Typed(Plane({0, 5, 5}, {1, 0, 0}, 5), 2);
  Typed(Plane({5, 5, 0}, {0, 0, 1}, 5), 2);
  Collisions(1, 2, 2, 2);
  for (float step : {0.3f, 4.0f}) {
    TPivot* ball = Mover(3, 3, 3, 0.5f, 0.5f);
    float last[3] = {0, 0, 0}, drift = 0;
    for (int frame = 0; frame < 60; ++frame) {
      float x = EntityX(ball, 1), y = EntityY(ball, 1), z = EntityZ(ball, 1);
      MoveAndUpdate(ball, x - step, y - step, z - step);
      float now[3] = {EntityX(ball, 1), EntityY(ball, 1), EntityZ(ball, 1)};
      for (float c : now) EXPECT_GE(c, 0.5f) << "escaped at frame " << frame;
      if (frame >= 40) {
        for (int k = 0; k < 3; ++k) drift = std::max(drift, std::fabs(now[k] - last[k]));
      }
      std::copy(now, now + 3, last);
    }
    EXPECT_LT(drift, 1e-4f) << "jitters with step " << step;
    for (float c : last) EXPECT_NEAR(c, 0.501f, 2e-3f);
    FreeEntity(ball);
  }
}

}  // namespace
