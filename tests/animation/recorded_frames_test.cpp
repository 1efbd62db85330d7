// Recorded frames: recording, editing, playing back and tweening snapshots of an entity's
// transform, copying them to another entity, and AngDiff2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/animation/arm_model.h"

namespace {

using namespace anim_test;
using RecordedFrames = AnimationTest;

Vec3 WorldPos(TEntity* e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }
Vec3 LocalPos(TEntity* e) { return {EntityX(e, 0), EntityY(e, 0), EntityZ(e, 0)}; }
Vec3 LocalAngles(TEntity* e) { return {EntityPitch(e, 0), EntityYaw(e, 0), EntityRoll(e, 0)}; }

// The x values of frames 0 .. MaxFrames.
std::vector<float> Xs(TEntity* e) {
  std::vector<float> xs;
  for (int i = 0; i <= e->MaxFrames; ++i) xs.push_back(e->GetFrame(i)->x);
  return xs;
}

TEntity* WithFrames(const std::vector<float>& xs) {
  TPivot* p = CreatePivot(nullptr);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SetAnimationFrame(p, static_cast<int>(i), xs[i], 0, 0, 0, 0, 0, 1, 1, 1);
  }
  return p;
}

TEST_F(RecordedFrames, RecordPlayAndTween) {
  TPivot* p = CreatePivot(nullptr);
  PositionEntity(p, 1, 2, 3, 0);
  RotateEntity(p, 10, 20, 30, 0);
  ScaleEntity(p, 2, 2, 2, 0);
  RecordFrame(p, 0);
  PositionEntity(p, 5, 6, 7, 0);
  RotateEntity(p, 0, 60, 0, 0);
  ScaleEntity(p, 4, 4, 4, 0);
  RecordFrame(p, 1);
  EXPECT_EQ(p->MaxFrames, 1);
  const TAnimationFrame& f0 = *p->GetFrame(0);
  ExpectVec({f0.x, f0.y, f0.z}, {1, 2, 3});
  ExpectVec({f0.rx, f0.ry, f0.rz}, {10, 20, 30}, 1e-2f);
  ExpectVec({f0.sx, f0.sy, f0.sz}, {2, 2, 2});

  PositionEntity(p, 0, 0, 0, 0);
  PlayFrame(p, 3);  // 3 modulo two frames
  EXPECT_FLOAT_EQ(p->CurrentFrame, 1);
  ExpectVec(WorldPos(p), {5, 6, 7});
  EXPECT_NEAR(EntityYaw(p, 1), 60, 1e-3f);
  EXPECT_NEAR(EntityScaleX(p, 1), 4, 1e-4f);

  TweenFrame(p, 1.5f);  // halfway from frame 1 towards frame 0
  EXPECT_FLOAT_EQ(p->CurrentFrame, 1.5f);
  ExpectVec(LocalPos(p), {3, 4, 5});
  ExpectVec(LocalAngles(p), {5, 40, 15}, 1e-2f);
  EXPECT_NEAR(EntityScaleX(p, 0), 3, 1e-4f);
}

// PlayFrame places the entity in the world; TweenFrame relative to its parent.
TEST_F(RecordedFrames, PlayIsGlobalTweenIsLocal) {
  TPivot* parent = CreatePivot(nullptr);
  PositionEntity(parent, 10, 0, 0, 0);
  TPivot* child = CreatePivot(parent);
  SetAnimationFrame(child, 0, 1, 2, 3, 0, 0, 0, 1, 1, 1);
  PlayFrame(child, 0);
  ExpectVec(WorldPos(child), {1, 2, 3});
  TweenFrame(child, 0);
  ExpectVec(WorldPos(child), {11, 2, 3});
}

TEST_F(RecordedFrames, TweenTurnsTheShortWayRound) {
  TPivot* p = CreatePivot(nullptr);
  SetAnimationFrame(p, 0, 0, 0, 0, 0, 350, 0, 1, 1, 1);
  SetAnimationFrame(p, 1, 0, 0, 0, 0, 10, 0, 1, 1, 1);
  TweenFrame(p, 0.5f);
  EXPECT_NEAR(std::fabs(EntityYaw(p, 0)), 0, 1e-3f);
  TweenFrame(p, 0.25f);
  EXPECT_NEAR(EntityYaw(p, 0), -5, 1e-3f);
}

TEST_F(RecordedFrames, InsertDuplicatesAndDeleteShiftsDown) {
  TEntity* p = WithFrames({1, 2});
  InsertFrame(p, 0);
  EXPECT_EQ(p->MaxFrames, 2);
  EXPECT_EQ(Xs(p), (std::vector<float>{1, 1, 2}));
  InsertFrame(p, 2);
  EXPECT_EQ(Xs(p), (std::vector<float>{1, 1, 2, 2}));

  TEntity* q = WithFrames({1, 2});
  q->DeleteFrame(0);
  EXPECT_EQ(q->MaxFrames, 0);
  EXPECT_EQ(Xs(q), (std::vector<float>{2}));
  q->DeleteFrame(5);  // outside 0 .. MaxFrames: ignored
  q->DeleteFrame(-1);
  EXPECT_EQ(Xs(q), (std::vector<float>{2}));

  TEntity* r = WithFrames({1, 2, 3});
  r->DeleteFrame(2);  // the last frame
  EXPECT_EQ(Xs(r), (std::vector<float>{1, 2}));
}

TEST_F(RecordedFrames, NegativeIndexesGiveNoFrame) {
  TEntity* p = WithFrames({1, 2});
  EXPECT_EQ(p->GetFrame(-1), nullptr);
  SetAnimationFrame(p, -1, 9, 9, 9, 0, 0, 0, 1, 1, 1);
  RecordFrame(p, -1);
  PositionEntity(p, 4, 0, 0, 0);
  PlayFrame(p, -1);  // -1 modulo 2 keeps its sign
  EXPECT_FLOAT_EQ(p->CurrentFrame, -1);
  EXPECT_FLOAT_EQ(EntityX(p, 0), 4);
  EXPECT_EQ(Xs(p), (std::vector<float>{1, 2}));
}

// A frame index whose table would not fit in memory is refused, not allocated.
TEST_F(RecordedFrames, HugeIndexesGiveNoFrame) {
  TEntity* p = WithFrames({1, 2});
  RecordFrame(p, 2147483647);
  SetAnimationFrame(p, 2000000000, 9, 9, 9, 0, 0, 0, 1, 1, 1);
  EXPECT_EQ(p->MaxFrames, 1);
  EXPECT_EQ(Xs(p), (std::vector<float>{1, 2}));
  EXPECT_EQ(LogCount("Recorded frames: frame index 2147483647 is too large; ignored"), 1);
}

// After DeleteFrame removed the only frame (MaxFrames -1), playing and tweening have no frame
// count to wrap by: they do nothing and say so. A negative InsertFrame index likewise.
TEST_F(RecordedFrames, AnEmptiedRecordingPlaysNothing) {
  TEntity* p = WithFrames({5});
  p->DeleteFrame(0);
  ASSERT_EQ(p->MaxFrames, -1);
  PositionEntity(p, 1, 2, 3, 0);
  PlayFrame(p, 0);
  TweenFrame(p, 0.5f);
  InsertFrame(p, 0);
  InsertFrame(p, -2);
  EXPECT_EQ(p->MaxFrames, -1);
  ExpectVec(LocalPos(p), {1, 2, 3});
  EXPECT_EQ(LogCount("PlayFrame: no recorded frames; nothing played"), 1);
  EXPECT_EQ(LogCount("TweenFrame: no recorded frames; nothing tweened"), 1);
  EXPECT_EQ(LogCount("InsertFrame: frame index -2 is negative; nothing inserted"), 1);

  // Recording again starts a new recording.
  RecordFrame(p, 0);
  EXPECT_EQ(p->MaxFrames, 0);
  PositionEntity(p, 0, 0, 0, 0);
  PlayFrame(p, 7);
  ExpectVec(WorldPos(p), {1, 2, 3});
}

TEST_F(RecordedFrames, TweenFrameRefusesAFrameThatIsNotANumber) {
  TEntity* p = WithFrames({1, 2});
  PositionEntity(p, 9, 0, 0, 0);
  TweenFrame(p, std::numeric_limits<float>::quiet_NaN());
  TweenFrame(p, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(EntityX(p, 0), 9);
  EXPECT_EQ(LogCount("TweenFrame: frame is not a finite number"), 1);  // logged once
  TweenFrame(p, 1e20f);  // a huge but finite frame wraps without overflow
  EXPECT_FLOAT_EQ(EntityX(p, 0), 1);
}

TEST_F(RecordedFrames, ApplyAnimationToGivesAnIndependentCopy) {
  TEntity* source = WithFrames({1, 2, 3});
  PlayFrame(source, 2);
  TEntity* other = WithFrames({7, 7, 7, 7, 7});
  source->ApplyAnimationTo(other);
  EXPECT_EQ(other->MaxFrames, 2);
  EXPECT_FLOAT_EQ(other->CurrentFrame, 2);
  EXPECT_EQ(Xs(other), (std::vector<float>{1, 2, 3}));
  source->GetFrame(0)->x = 100;
  EXPECT_FLOAT_EQ(other->GetFrame(0)->x, 1);

  // Applied to itself or to no entity, nothing changes.
  source->ApplyAnimationTo(source);
  source->ApplyAnimationTo(nullptr);
  EXPECT_EQ(Xs(source), (std::vector<float>{100, 2, 3}));
}

TEST(AngDiff2, SignedShortestDifference) {
  struct Case {
    float a, b, want;
  };
  const Case cases[] = {
      {350, 10, 20},  {10, 350, -20}, {-90, 90, 180}, {0, 180, 180},   {180, 0, 180},
      {0, 0, 0},      {765, -45, -90}, {-725, 5, 10}, {90, 270, 180},  {30, 200, 170},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TEntity::AngDiff2(c.a, c.b), c.want, 1e-3f) << c.a << " -> " << c.b;
  }
  // A huge angle is reduced in one step.
  const float d = TEntity::AngDiff2(-1e30f, 0);
  EXPECT_GT(d, -180);
  EXPECT_LE(d, 180);
}

}  // namespace
