// Both sides of a mesh's triangles (EntityTwoSided), and the two silent mistakes of collisions
// that the pass now says once in the debug log: movers of a type that no rule starts from, and
// movers that went through triangles facing away from them.
#include <string>
#include <vector>

#include "engine/collision/col_pass.h"
#include "engine/core/world.h"
#include "platform/log.h"
#include "tests/collision/collision_fixture.h"

namespace {

class TwoSidedTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    CollisionWorldTest::SetUp();
    // The messages counted here are said once a process; each test starts afresh.
    platform::ForgetLoggedOnce();
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    CollisionThreads(0);
    CollisionWorldTest::TearDown();
  }
  // Lines that start with prefix.
  int Logged(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : log_) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  // A 20 x 20 floor at height 0 whose triangles face down (as a level exported with its faces
  // the wrong way round), of collision type 2.
  static TMesh* FloorFacingDown() {
    TMesh* floor = Quad({-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10});
    NameEntity(floor, "floor");
    EntityType(floor, 2, 0);
    EntityPickMode(floor, 2, 1);
    return floor;
  }
  static TPivot* Ball(float x, float y, float z) {
    TPivot* ball = CreatePivot(nullptr);
    EntityRadius(ball, 0.5f, 0.5f);
    PositionEntity(ball, x, y, z, 0);
    EntityType(ball, 1, 0);
    return ball;
  }
  // Drops the ball by 0.5 a frame for the given frames.
  static void Fall(TEntity* ball, int frames) {
    for (int i = 0; i < frames; ++i) {
      TranslateEntity(ball, 0, -0.5f, 0, 1);
      UpdateWorld(1);
    }
  }

  std::vector<std::string> log_;
};

const char kThroughBack[] = "UpdateWorld: a mover of collision type 1 went through the back of";

TEST_F(TwoSidedTest, PicksMeetTheBackOnlyWhenBothSidesAreOn) {
  TMesh* floor = FloorFacingDown();
  // From below, the front: a hit. From above, the back: nothing, until both sides are on.
  EXPECT_EQ(LinePick(1, -5, 2, 0, 10, 0, 0), floor);
  ExpectPicked(1, 0, 2, 0, -1, 0, 0.5f);
  EXPECT_EQ(LinePick(1, 5, 2, 0, -10, 0, 0), nullptr);
  EXPECT_EQ(LinePick(1, 5, 2, 0, -10, 0, 0.25f), nullptr);  // a sphere too

  EntityTwoSided(floor, 1);
  ASSERT_EQ(LinePick(1, 5, 2, 0, -10, 0, 0), floor);
  ExpectPicked(1, 0, 2, 0, 1, 0, 0.5f);  // the normal faces the line
  const int from_above = PickedTriangle();
  ASSERT_EQ(LinePick(1, -5, 2, 0, 10, 0, 0), floor);
  ExpectPicked(1, 0, 2, 0, -1, 0, 0.5f);
  EXPECT_EQ(PickedTriangle(), from_above);  // the same triangle of the program's surface
  EXPECT_EQ(PickedSurface(), GetSurface(floor, 1));
  ASSERT_EQ(LinePick(1, 5, 2, 0, -10, 0, 0.25f), floor);
  EXPECT_NEAR(PickedTime(), 0.475f, 1e-5f);

  EntityTwoSided(floor, 0);
  EXPECT_EQ(LinePick(1, 5, 2, 0, -10, 0, 0), nullptr);
}

TEST_F(TwoSidedTest, CopiesShareTheGeometryButNotTheSetting) {
  TMesh* floor = FloorFacingDown();
  TMesh* copy = CopyEntity(floor, nullptr)->AsMesh();
  PositionEntity(copy, 0, -2, 0, 0);
  EntityTwoSided(floor, 1);
  EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), floor);  // the copy, below it, is not needed
  HideEntity(floor);
  EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), nullptr);  // the copy keeps fronts only
  TMesh* copy_of_two_sided = CopyEntity(floor, nullptr)->AsMesh();
  PositionEntity(copy_of_two_sided, 0, -4, 0, 0);
  EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), copy_of_two_sided);  // a copy takes the setting
}

TEST_F(TwoSidedTest, BothTreesFollowAnEditOfTheMesh) {
  TMesh* floor = FloorFacingDown();
  TMesh* copy = CopyEntity(floor, nullptr)->AsMesh();  // shares floor's trees
  PositionEntity(copy, 30, 0, 0, 0);
  EntityTwoSided(floor, 1);
  ASSERT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), floor);   // builds the two-sided tree
  ASSERT_EQ(LinePick(30, -5, 0, 0, 10, 0, 0), copy);   // and the one-sided one, for the copy
  PositionMesh(floor, 0, 1, 0);                         // the shared surface moves up by 1
  ASSERT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), floor);
  EXPECT_NEAR(PickedY(), 1, 1e-5f);
  ASSERT_EQ(LinePick(30, -5, 0, 0, 10, 0, 0), copy);
  EXPECT_NEAR(PickedY(), 1, 1e-5f);
  EXPECT_EQ(LinePick(30, 5, 0, 0, -10, 0, 0), nullptr);
  PositionMesh(floor, 0, 1, 0);  // and again, the one-sided tree asked for first this time
  ASSERT_EQ(LinePick(30, -5, 0, 0, 10, 0, 0), copy);
  EXPECT_NEAR(PickedY(), 2, 1e-5f);
  ASSERT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), floor);
  EXPECT_NEAR(PickedY(), 2, 1e-5f);
}

TEST_F(TwoSidedTest, AFloorFacingAwayIsFallenThroughOnceSaidAndHeldWhenTwoSided) {
  TMesh* floor = FloorFacingDown();
  Collisions(1, 2, 2, 2);
  TPivot* ball = Ball(0, 3, 0);
  UpdateWorld(1);
  Fall(ball, 12);
  EXPECT_LT(EntityY(ball, 1), -2);  // through the floor
  ASSERT_EQ(Logged(kThroughBack), 1) << "said once, not at every frame";
  EXPECT_NE(log_.back().find("\"floor\""), std::string::npos) << log_.back();

  EntityTwoSided(floor, 1);
  PositionEntity(ball, 0, 3, 0, 0);
  ResetEntity(ball);
  Fall(ball, 12);
  EXPECT_NEAR(EntityY(ball, 1), 0.5f, 0.01f);  // resting on the floor's back
  ASSERT_GT(CountCollisions(ball), 0);
  EXPECT_NEAR(CollisionNY(ball, 1), 1, 1e-5f);
  EXPECT_EQ(Logged(kThroughBack), 1);
}

TEST_F(TwoSidedTest, AMoverLeavingTheInsideOfAMeshIsSaid) {
  TMesh* box = CreateCube(nullptr);  // faces outwards
  ScaleEntity(box, 3, 3, 3, 0);
  EntityType(box, 2, 0);
  Collisions(1, 2, 2, 2);
  TPivot* ball = Ball(0, 0, 0);  // starts inside
  UpdateWorld(1);
  for (int i = 0; i < 10; ++i) {
    TranslateEntity(ball, 1, 0, 0, 1);
    UpdateWorld(1);
  }
  EXPECT_NEAR(EntityX(ball, 1), 10, 1e-4f);
  EXPECT_EQ(Logged(kThroughBack), 1);
  EXPECT_NE(log_.back().find("a Mesh of collision type 2"), std::string::npos) << log_.back();
}

// The cases that must stay quiet: a ball that touches nothing, one that rolls off the front of
// a floor and then lifts off it, and one stopped by a front.
TEST_F(TwoSidedTest, MoversThatMeetFrontsOrNothingAreNotSaid) {
  TMesh* ground = Ground(0, 10);
  EntityType(ground, 2, 0);
  Collisions(1, 2, 2, 2);
  TPivot* far_away = Ball(50, 50, 50);
  TPivot* resting = Ball(0, 2, 0);
  TPivot* touching = Ball(5, 0.5f, 5);  // put by the program exactly onto the ground
  UpdateWorld(1);
  for (int i = 0; i < 20; ++i) {
    TranslateEntity(far_away, 0, -0.5f, 0, 1);
    TranslateEntity(resting, 0.1f, i < 10 ? -0.5f : 0.3f, 0, 1);  // lands, slides, lifts off
    TranslateEntity(touching, 0, 0.25f, 0, 1);
    UpdateWorld(1);
  }
  EXPECT_GT(EntityY(resting, 1), 2);
  EXPECT_NEAR(EntityY(touching, 1), 5.5f, 1e-4f);
  EXPECT_EQ(Logged(kThroughBack), 0);
}

TEST_F(TwoSidedTest, TheParallelPassSaysItToo) {
  FloorFacingDown();
  Collisions(1, 2, 2, 2);
  CollisionThreads(4);
  std::vector<TPivot*> balls;
  for (int i = 0; i < 64; ++i) balls.push_back(Ball(-8 + (i % 8) * 2.0f, 3, -8 + (i / 8) * 2.0f));
  UpdateWorld(1);
  for (int frame = 0; frame < 12; ++frame) {
    for (TPivot* ball : balls) TranslateEntity(ball, 0, -0.5f, 0, 1);
    UpdateWorld(1);
  }
  EXPECT_EQ(g_world.collision_pass->parallel_types, std::vector<int>{1});
  EXPECT_EQ(Logged(kThroughBack), 1);
}

TEST_F(TwoSidedTest, MoversOfATypeNoRuleStartsFromAreSaidOncePerType) {
  TMesh* ground = Ground(0, 10);
  EntityType(ground, 2, 0);
  Collisions(1, 2, 2, 2);  // for type 1 only
  TPivot* ruled = Ball(0, 3, 0);
  TPivot* forgotten = Ball(2, 3, 0);
  EntityType(forgotten, 3, 0);
  TPivot* other = Ball(4, 3, 0);
  EntityType(other, 4, 0);
  TPivot* still = Ball(6, 3, 0);
  EntityType(still, 5, 0);  // never moves: nothing to say
  UpdateWorld(1);
  EXPECT_TRUE(log_.empty());
  for (int i = 0; i < 12; ++i) {
    for (TPivot* ball : {ruled, forgotten, other}) TranslateEntity(ball, 0, -0.5f, 0, 1);
    UpdateWorld(1);
  }
  EXPECT_NEAR(EntityY(ruled, 1), 0.5f, 0.01f);
  EXPECT_LT(EntityY(forgotten, 1), -2);
  const std::string said = "UpdateWorld: entities of collision type 3 move, but no Collisions "
                           "rule starts from type 3";
  EXPECT_EQ(Logged(said), 1);
  EXPECT_EQ(Logged("UpdateWorld: entities of collision type 4 move"), 1);
  EXPECT_EQ(Logged("UpdateWorld: entities of collision type 1 move"), 0);
  EXPECT_EQ(Logged("UpdateWorld: entities of collision type 5 move"), 0);
  EXPECT_EQ(log_.size(), 2u);
}

}  // namespace
