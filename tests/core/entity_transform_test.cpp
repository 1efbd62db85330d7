// Entity transforms: positions, moves, turns and scales under rotated and scaled parents, and the
// conversions between entity spaces.
#include <cmath>

#include "tests/core/world_fixture.h"

namespace {

// Checks entity transforms against positions, axes and angles worked out by hand. Each test places
// pivots, often under a turned or scaled parent, applies one kind of move, turn or scale, and
// reads the outcome in local or world terms. Expected values use the public convention, in which
// forward is +Z, a yaw of 90 turns forward onto -X and a positive pitch raises it. Conversions
// between spaces leave their result in static state that the next conversion overwrites, so it
// must be read or saved first.
const float kCos30 = static_cast<float>(std::cos(30 * M_PI / 180));

class EntityTransform : public EntityWorldTest {};

TEST_F(EntityTransform, RootPositionReadsBackAndIsStoredWithZNegated) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->PositionEntity(1, 2, 3, 0);
  EXPECT_FLOAT_EQ(e->EntityZ(0), 3);
  EXPECT_FLOAT_EQ(e->EntityZ(1), 3);
  UpdateEntityMatrices();
  // Row 3 of the matrix holds the translation. Z is negated there and turned back by EntityZ, so
  // code that reads the matrix directly must allow for the sign.
  EXPECT_FLOAT_EQ(e->GetMatElement(3, 2), -3);
  EXPECT_FLOAT_EQ(e->GetMatElement(3, 0), 1);
  EXPECT_EQ(e->GetMatElement(4, 0), 0.0f);  // outside the matrix: 0, no read past it
  EXPECT_EQ(e->GetMatElement(0, -1), 0.0f);
}

TEST_F(EntityTransform, ChildOfATurnedParent) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0, 0);
  parent->RotateEntity(0, 90, 0, 0);
  TPivot* child = TPivot::CreatePivot(parent);
  child->PositionEntity(0, 0, 5, 0);
  // The parent's yaw takes the child's offset (0, 0, 5) to (-5, 0, 0), and 10 - 5 = 5.
  ExpectVec(CachedPosition(child), {5, 0, 0});
  ExpectVec(WorldPosition(child), {5, 0, 0});
}

TEST_F(EntityTransform, GlobalPositionUnderARotatedAndScaledParent) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->PositionEntity(3, -1, 2, 0);
  parent->RotateEntity(20, 30, 40, 0);
  parent->ScaleEntity(2, 0.5f, 3, 0);
  TPivot* child = TPivot::CreatePivot(parent);
  // The last argument 1 makes this a world position, so the local one has to be found through the
  // inverse of the parent's turn and uneven scale.
  child->PositionEntity(1, 2, 3, 1);
  ExpectVec(CachedPosition(child), {1, 2, 3});
  ExpectVec(WorldPosition(child), {1, 2, 3});

  // World to parent space gives the local position that the call above must have stored.
  TEntity::TFormPoint(1, 2, 3, nullptr, parent);
  ExpectVec({child->EntityX(0), child->EntityY(0), child->EntityZ(0)},
            {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()});
}

TEST_F(EntityTransform, MoveFollowsTheEntitysOwnAxes) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->RotateEntity(30, 0, 0, 0);
  e->MoveEntity(0, 0, 1);
  // The pitch of 30 tilts forward upwards: y = sin 30 = 0.5 and z = cos 30.
  ExpectVec({e->EntityX(0), e->EntityY(0), e->EntityZ(0)}, {0, 0.5f, kCos30});
}

TEST_F(EntityTransform, NineSmallTurnsMakeAQuarterTurn) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  for (int i = 0; i < 9; ++i) e->TurnEntity(0, 10, 0, 0);
  // The turns build up in rotmat and the yaw is read back from it, so small rounding errors add up
  // and an exact match can't be expected.
  EXPECT_NEAR(e->EntityYaw(0), 90, 1e-3);
  TMatrix quarter = TMatrix::Create();
  quarter.Rotate(0, 90, 0);
  ExpectMatrixNear(e->rotmat, quarter);
}

// A local turn pivots about the entity's own axes, a global one about its parent's.
TEST_F(EntityTransform, LocalAndGlobalTurnsUseDifferentAxes) {
  TPivot* local = TPivot::CreatePivot(nullptr);
  TPivot* global = TPivot::CreatePivot(nullptr);
  for (TPivot* e : {local, global}) e->RotateEntity(0, 90, 0, 0);  // forward along -X
  local->TurnEntity(30, 0, 0, 0);
  global->TurnEntity(30, 0, 0, 1);
  ExpectVec(WorldAxis(local, 0, 0, 1), {-kCos30, 0.5f, 0});  // nose raised
  // Forward lies along world X, the axis of this turn, so it does not move; the turn shows only in
  // the up axis checked next.
  ExpectVec(WorldAxis(global, 0, 0, 1), {-1, 0, 0});         // spun about world X
  ExpectVec(WorldAxis(global, 0, 1, 0), {0, kCos30, -0.5f});
}

TEST_F(EntityTransform, TranslateMovesAlongWorldAxesWhateverGlob) {
  for (int glob : {0, 1}) {
    TPivot* parent = TPivot::CreatePivot(nullptr);
    parent->RotateEntity(0, 90, 0, 0);
    TPivot* child = TPivot::CreatePivot(parent);
    child->RotateEntity(10, 20, 30, 0);
    child->PositionEntity(1, 2, 3, 1);
    child->TranslateEntity(1, 0, 0, glob);
    // Neither the parent's yaw nor the child's own angles bend the step: (1, 2, 3) + (1, 0, 0) for
    // both values of glob.
    ExpectVec(WorldPosition(child), {2, 2, 3});
    parent->FreeEntity();
  }
}

TEST_F(EntityTransform, PointEntityAndDeltaAngles) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  TPivot* side = TPivot::CreatePivot(nullptr);
  side->PositionEntity(10, 0, 0, 0);
  TPivot* above = TPivot::CreatePivot(nullptr);
  above->PositionEntity(0, 10, 0, 0);

  e->PointEntity(side, 0);
  EXPECT_NEAR(e->EntityYaw(0), -90, 1e-3);
  ExpectVec(WorldAxis(e, 0, 0, 1), {1, 0, 0});
  // e already faces side, yet the result is -90 and not 0: DeltaYaw gives the yaw of the direction
  // to the target, not the turn still left to make.
  EXPECT_NEAR(e->DeltaYaw(side), -90, 1e-3);

  e->PointEntity(above, 0);
  EXPECT_NEAR(e->EntityPitch(0), 90, 1e-3);
  ExpectVec(WorldAxis(e, 0, 0, 1), {0, 1, 0});
  // The sign is opposite to EntityPitch, which reads +90 for the same upward direction.
  EXPECT_NEAR(e->DeltaPitch(above), -90, 1e-3);

  // With a rotated parent the pointing is still in world terms.
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->RotateEntity(15, -40, 25, 0);
  TPivot* child = TPivot::CreatePivot(parent);
  child->PointEntity(side, 0);
  // The parent's rotation must be taken out of the local angles, or the child would miss the
  // target by that rotation.
  ExpectVec(WorldAxis(child, 0, 0, 1), {1, 0, 0});
}

TEST_F(EntityTransform, DistanceBetweenEntities) {
  TPivot* a = TPivot::CreatePivot(nullptr);
  TPivot* b = TPivot::CreatePivot(nullptr);
  a->PositionEntity(1, 7, 2, 0);
  b->PositionEntity(4, 7, 6, 0);
  // The offset is (3, 0, 4), so the distance is 5 and its square 25.
  EXPECT_FLOAT_EQ(a->EntityDistance(b), 5);
  EXPECT_FLOAT_EQ(a->EntityDistanceSquared0(b), 25);
}

TEST_F(EntityTransform, ScaleLocalAndGlobal) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->ScaleEntity(2, 3, 4, 0);
  TPivot* child = TPivot::CreatePivot(parent);
  child->ScaleEntity(-0.5f, 1, 2, 0);
  EXPECT_FLOAT_EQ(child->EntityScaleX(0), 0.5f);  // never negative
  // World scale is the product along the chain: 0.5 * 2 = 1 here, then 1 * 3 = 3 and 2 * 4 = 8.
  EXPECT_FLOAT_EQ(child->EntityScaleX(1), 1);
  EXPECT_FLOAT_EQ(child->EntityScaleY(1), 3);
  EXPECT_FLOAT_EQ(child->EntityScaleZ(1), 8);

  child->ScaleEntity(6, 6, 6, 1);  // world scale: the parent's part is divided out
  // 6 / 2 = 3 on x and 6 / 4 = 1.5 on z.
  EXPECT_FLOAT_EQ(child->EntityScaleX(0), 3);
  EXPECT_FLOAT_EQ(child->EntityScaleZ(0), 1.5f);
  EXPECT_NEAR(child->EntityScaleY(1), 6, 1e-4);
}

TEST_F(EntityTransform, GlobalAnglesAndGlobalRotate) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->RotateEntity(0, 40, 0, 0);
  parent->ScaleEntity(2, 2, 2, 0);  // scale plays no part in angles
  TPivot* child = TPivot::CreatePivot(parent);
  child->RotateEntity(0, 30, 0, 0);
  // Both only yaw, so the angles simply add: 40 + 30 = 70.
  EXPECT_NEAR(child->EntityYaw(1), 70, 1e-3);
  child->RotateEntity(20, -60, 10, 1);
  EXPECT_NEAR(child->EntityPitch(1), 20, 1e-3);
  EXPECT_NEAR(child->EntityYaw(1), -60, 1e-3);
  EXPECT_NEAR(child->EntityRoll(1), 10, 1e-3);
  // The parent's yaw is taken out of the requested one: -60 - 40 = -100.
  EXPECT_NEAR(child->EntityYaw(0), -100, 1e-3);
}

TEST_F(EntityTransform, TFormBetweenDeepEntities) {
  TEntity* chains[2] = {nullptr, nullptr};
  for (int c = 0; c < 2; ++c) {
    TEntity* e = nullptr;
    for (int depth = 0; depth < 5; ++depth) {
      // Each new pivot hangs under the one before, so after the loop e is the deepest of five,
      // below uneven scales and turns on all axes.
      e = TPivot::CreatePivot(e);
      e->PositionEntity(1.0f + depth, -2.0f * c, 0.5f * depth, 0);
      e->RotateEntity(10.0f * depth, 25.0f - 7 * c, -15.0f * depth, 0);
      e->ScaleEntity(1.5f, 0.75f + c, 2, 0);
    }
    chains[c] = e;
  }
  TEntity::TFormPoint(0.3f, -4, 2, chains[0], chains[1]);
  // Saved now, because the conversion back overwrites the static result.
  const Vec3 there{TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
  // Converting back must return the starting point, which shows that the two directions are
  // inverses.
  TEntity::TFormPoint(there.x, there.y, there.z, chains[1], chains[0]);
  ExpectVec({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, {0.3f, -4, 2}, 1e-3f);

  // Both routes through the world agree with the direct one.
  TEntity::TFormPoint(0.3f, -4, 2, chains[0], nullptr);
  TEntity::TFormPoint(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), nullptr,
                      chains[1]);
  ExpectVec({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, there, 1e-3f);
}

TEST_F(EntityTransform, TFormVectorIgnoresPositionAndTFormNormalHasUnitLength) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->PositionEntity(100, 200, 300, 0);
  e->RotateEntity(0, 90, 0, 0);
  e->ScaleEntity(3, 3, 3, 0);
  TEntity::TFormVector(0, 0, 1, e, nullptr);
  // Yaw takes (0, 0, 1) to (-1, 0, 0) and the scale stretches it to -3; nothing of the position
  // (100, 200, 300) shows up.
  ExpectVec({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, {-3, 0, 0});
  // The same direction brought back to length 1, so the scale of 3 drops out.
  TEntity::TFormNormal(0, 0, 1, e, nullptr);
  ExpectVec({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, {-1, 0, 0});
  TEntity::TFormNormal(0, 0, 0, e, nullptr);  // a zero vector stays zero, no NaN
  ExpectVec({TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, {0, 0, 0});
}

TEST_F(EntityTransform, ZeroScaleLeavesTheInverseFinite) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->ScaleEntity(0, 1, 1, 0);
  // Going from world to parent space needs the parent's inverse, and its x scale of 0 would mean a
  // division by zero.
  TEntity::TFormPoint(1, 2, 3, nullptr, parent);
  EXPECT_TRUE(std::isfinite(TEntity::TFormedX()));
  EXPECT_TRUE(std::isfinite(TEntity::TFormedZ()));
}

TEST_F(EntityTransform, AlignAxisToVector) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  // Axis 3 is the entity's Z and a rate of 1 turns it all the way. The vector has length 5, so
  // only its direction may count.
  AlignAxisToVector(e, 0, 5, 0, 3, 1);
  ExpectVec(WorldAxis(e, 0, 0, 1), {0, 1, 0});

  TPivot* half = TPivot::CreatePivot(nullptr);
  // A rate of 0.5 covers half of the 90 degrees from forward to up, which leaves the axis at 45
  // degrees with y = z = sqrt(0.5).
  AlignAxisToVector(half, 0, 1, 0, 3, 0.5f);
  const float r = std::sqrt(0.5f);
  ExpectVec(WorldAxis(half, 0, 0, 1), {0, r, r});

  TPivot* sideways = TPivot::CreatePivot(nullptr);
  sideways->RotateEntity(0, 30, 0, 0);
  AlignAxisToVector(sideways, -1, 0, 0, 2, 1);  // local Y onto world -X
  ExpectVec(WorldAxis(sideways, 0, 1, 0), {-1, 0, 0});

  TPivot* reversed = TPivot::CreatePivot(nullptr);  // opposite vector: the parallel branch
  // Opposite vectors have a zero cross product, which gives no axis to turn about, so this half
  // turn can't come from the general case.
  AlignAxisToVector(reversed, 0, 0, -1, 3, 1);
  ExpectVec(WorldAxis(reversed, 0, 0, 1), {0, 0, -1});

  // Ignored: an axis other than 1..3 and a vector too short to have a direction.
  TPivot* still = TPivot::CreatePivot(nullptr);
  // New entities start marked, so the mark is cleared by hand; if it is still 0 at the end,
  // neither call touched the entity.
  still->need_update = 0;
  AlignAxisToVector(still, 0, 1, 0, 4, 1);
  AlignAxisToVector(still, 0, 1e-7f, 0, 3, 1);
  ExpectMatrixNear(still->rotmat, TMatrix::Create(), 0);
  EXPECT_EQ(still->need_update, 0);
}

}  // namespace
