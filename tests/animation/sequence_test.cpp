// Sequences and playing them: Animate and UpdateWorld's step in each mode, transitions,
// SetAnimTime, the readers, LoadAnimSeq and ExtractAnimSeq, and sequence numbers that do not
// exist.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/core/world.h"
#include "tests/animation/arm_model.h"

namespace {

using namespace anim_test;
using Sequences = AnimationTest;

// The local roll of lower relative to upper, read from the skinning poses (mat2), which a
// transition writes without touching the bones' rotmat.
float PosedRoll(TMesh* arm) {
  TMatrix local = arm->bones.at(1)->mat2;
  local.Multiply2(arm->bones.at(0)->mat2.Inverse());
  return local.GetRoll();
}

TEST_F(Sequences, SetAnimTimeWrapsIntoTheSequenceAndStops) {
  TMesh* arm = LoadArm();
  const int seq = ExtractAnimSeq(arm, 10, 20, 0);
  ASSERT_EQ(seq, 1);
  struct Case {
    float time, pose_at;
  };
  for (const Case c : {Case{15, 15}, Case{-3, 17}, Case{0, 10}, Case{10, 20}, Case{4.5f, 14.5f}}) {
    SCOPED_TRACE(::testing::Message() << "SetAnimTime " << c.time);
    SetAnimTime(arm, c.time, seq);
    EXPECT_NEAR(Upper(arm)->EntityX(0), c.pose_at, 1e-4f);
    EXPECT_NEAR(AnimTime(arm), c.pose_at - 10, 1e-4f);
    EXPECT_EQ(arm->anim_mode, -1);
    EXPECT_EQ(arm->anim_update, 0);
    EXPECT_EQ(Animating(arm), 0);
  }
  // A time far outside the sequence is wrapped in one step rather than one length at a time.
  SetAnimTime(arm, 1e30f, seq);
  EXPECT_GE(Upper(arm)->EntityX(0), 10);
  EXPECT_LE(Upper(arm)->EntityX(0), 20);
}

TEST_F(Sequences, ReadersReportTheSequenceAndTheTimeWithinIt) {
  TMesh* arm = LoadArm();
  const int seq = ExtractAnimSeq(arm, 10, 20, 0);
  Animate(arm, 1, 1, seq, 0);
  EXPECT_EQ(AnimSeq(arm), seq);
  EXPECT_EQ(AnimLength(arm), 10);
  EXPECT_EQ(Animating(arm), 1);
  UpdateWorld(1);
  UpdateWorld(1);
  EXPECT_FLOAT_EQ(AnimTime(arm), 2);

  Animate(arm, 0, 1, seq, 0);  // stopped: no time to report
  EXPECT_EQ(Animating(arm), 0);
  EXPECT_FLOAT_EQ(AnimTime(arm), 0);

  Animate(arm, 1, 1, seq, 4);  // during a transition anim_time is a weight, not a time
  UpdateWorld(1);
  EXPECT_EQ(Animating(arm), 1);
  EXPECT_FLOAT_EQ(AnimTime(arm), 0);
  EXPECT_EQ(AnimLength(arm), 10);
}

// UpdateWorld poses at the current time and then advances it by the mode: anim_time after each
// of six frames, and the time each frame posed at (upper's x is the time).
TEST_F(Sequences, EachModeAdvancesTimeAsWritten) {
  struct Case {
    const char* what;
    int mode;
    float speed, world_speed;
    std::vector<float> times;
    std::vector<int> dirs;
  };
  const Case cases[] = {
      {"loop", 1, 4, 1, {14, 18, 12, 16, 20, 14}, {}},
      {"loop at half world speed", 1, 4, 0.5f, {12, 14, 16, 18, 20, 12}, {}},
      // The turn at the top takes one step back in the same frame; the turn at the bottom
      // does not step forward until the next.
      {"ping-pong", 2, 4, 1, {14, 18, 14, 10, 10, 14}, {1, 1, -1, -1, 1, 1}},
      {"one-shot", 3, 4, 1, {14, 18, 20, 20, 20, 20}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMesh* arm = LoadArm();
    const int seq = ExtractAnimSeq(arm, 10, 20, 0);
    Animate(arm, c.mode, c.speed, seq, 0);
    float posed_at = 10;
    for (std::size_t k = 0; k < c.times.size(); ++k) {
      const bool visited = arm->anim_update == 1;
      UpdateWorld(c.world_speed);
      EXPECT_FLOAT_EQ(arm->anim_time, c.times[k]) << "frame " << k;
      if (visited) {
        EXPECT_NEAR(Upper(arm)->EntityX(0), posed_at, 1e-4f) << "frame " << k;
      }
      if (!c.dirs.empty()) {
        EXPECT_EQ(arm->anim_dir, c.dirs[k]) << "frame " << k;
      }
      posed_at = arm->anim_time;
    }
    FreeEntity(arm);
  }
}

TEST_F(Sequences, OneShotStopsAtItsLastFrameAndIsPosedThereOnceMore) {
  TMesh* arm = LoadArm();
  const int seq = ExtractAnimSeq(arm, 10, 20, 0);
  Animate(arm, 3, 6, seq, 0);
  UpdateWorld(1);  // posed at 10, time 16
  UpdateWorld(1);  // posed at 16, time 22 -> 20, mode 0
  EXPECT_EQ(arm->anim_mode, 0);
  EXPECT_EQ(Animating(arm), 0);
  EXPECT_EQ(arm->anim_update, 1);
  UpdateWorld(1);  // posed at 20 once more, then dropped
  EXPECT_NEAR(Upper(arm)->EntityX(0), 20, 1e-4f);
  EXPECT_EQ(arm->anim_update, 0);

  PositionEntity(Upper(arm), 99, 0, 0, 0);
  UpdateWorld(1);
  EXPECT_FLOAT_EQ(Upper(arm)->EntityX(0), 99);
}

// A transition of trans = 5 blends in four steps with weights 1/4, 1/2, 3/4 and 1 from the
// last keyed pose to the first keys of the new sequence, then plays it from its first frame.
TEST_F(Sequences, TransitionBlendsFromTheLastKeyedPose) {
  TMesh* arm = LoadArm();
  SetAnimTime(arm, 10, 0);  // keyed pose: upper at (10, 0, 1), lower rolled a third of the way
  const float roll_at_10 = PosedRoll(arm);
  const int seq = ExtractAnimSeq(arm, 20, 30, 0);  // first keys: upper 20, lower's roll 30
  Animate(arm, 1, 1, seq, 5);
  EXPECT_EQ(Animating(arm), 1);
  for (float w : {0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE(::testing::Message() << "weight " << w);
    UpdateWorld(1);
    EXPECT_FLOAT_EQ(AnimTime(arm), 0);
    // Local position in engine space: z as AnimateMesh leaves it, not mirrored.
    ExpectVec(Local(Upper(arm)), {10 + 10 * w, 0, 1 + w});
    ExpectVec(Posed(arm, 0), {10 + 10 * w, 0, 1 + w});
    // lower has no position key in 20 .. 30: it takes its rest position at once.
    ExpectVec(Local(Lower(arm)), {0, 1, 0});
    EXPECT_NEAR(PosedRoll(arm), roll_at_10 * (1 + 2 * w), 0.01f);
  }
  EXPECT_FLOAT_EQ(arm->anim_time, 20);
  UpdateWorld(1);  // the sequence itself, from its first frame
  ExpectVec(Local(Upper(arm)), {20, 0, 2});
  EXPECT_FLOAT_EQ(arm->anim_time, 21);
  EXPECT_FLOAT_EQ(AnimTime(arm), 1);
}

// Straight after loading no bone has a keyed pose: the transition starts from the rest pose,
// and every blended pose is a rotation (the rows of the skinning pose stay unit length).
TEST_F(Sequences, ATransitionBeforeAnyPoseStartsFromTheRestPose) {
  TMesh* arm = LoadArm();
  const int seq = ExtractAnimSeq(arm, 20, 30, 0);  // lower's first rotation key: roll 90
  Animate(arm, 1, 1, seq, 5);
  for (float w : {0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE(::testing::Message() << "weight " << w);
    UpdateWorld(1);
    ExpectVec(Local(Upper(arm)), {20 * w, 0, 2 * w});
    EXPECT_NEAR(std::fabs(PosedRoll(arm)), 90 * w, 0.01f);
    const TMatrix& pose = Lower(arm)->mat2;
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(VectorLength(pose.grid[row][0], pose.grid[row][1], pose.grid[row][2]), 1,
                  1e-4f);
    }
  }
}

// trans 1 asks for no blended step: the sequence plays from its first frame at once.
TEST_F(Sequences, ATransitionOfOneFramePlaysTheSequenceAtOnce) {
  TMesh* arm = LoadArm();
  const int seq = ExtractAnimSeq(arm, 10, 20, 0);
  Animate(arm, 1, 2, seq, 1);
  EXPECT_EQ(Animating(arm), 1);
  for (float posed_at : {10.0f, 12.0f, 14.0f}) {
    UpdateWorld(1);
    EXPECT_NEAR(Upper(arm)->EntityX(0), posed_at, 1e-4f);
  }
  EXPECT_EQ(arm->anim_trans, 0);
  EXPECT_FLOAT_EQ(AnimTime(arm), 6);
}

TEST_F(Sequences, LoadAnimSeqAppendsTheKeysOfAnotherFile) {
  TMesh* arm = LoadArm();
  const std::size_t entities = g_world.all_entities.size();
  EXPECT_EQ(arm->LoadAnimSeq(ExtraFile()), 1);
  EXPECT_EQ(g_world.all_entities.size(), entities);  // the loaded model is freed again
  EXPECT_EQ(arm->no_seqs, 1);
  EXPECT_EQ(arm->anim_seqs_first[1], 30);
  EXPECT_EQ(arm->anim_seqs_last[1], 50);
  EXPECT_EQ(arm->anim_seqs_first[0], 0);
  EXPECT_EQ(arm->anim_seqs_last[0], 50);

  // The sequence is named after the file.
  EXPECT_EQ(arm->anim_seqs_name[1], std::filesystem::path(ExtraFile()).stem().string());

  const TAnimationKeys& upper = *Upper(arm)->keys;
  EXPECT_EQ(upper.frames, 50);
  // The old keys at 0, 10 and 20, then the new ones from frame 30 on (the new key 0 in place of
  // the old key 30).
  EXPECT_EQ(upper.position.frames, (std::vector<float>{0, 10, 20, 30, 50}));
  EXPECT_EQ(upper.position.values.size(), 15u);
  EXPECT_FLOAT_EQ(upper.position.values[9], 100);
  EXPECT_TRUE(upper.rotation.frames.empty());
  // lower has no partner in the file and keeps its keys.
  EXPECT_EQ(Lower(arm)->keys->frames, 30);
  EXPECT_EQ(Lower(arm)->keys->rotation.frames, (std::vector<float>{0, 30}));

  // The first key of the new animation replaced the old last one.
  SetAnimTime(arm, 0, 1);
  EXPECT_NEAR(Upper(arm)->EntityX(0), 100, 1e-4f);
  SetAnimTime(arm, 10, 1);
  EXPECT_NEAR(Upper(arm)->EntityX(0), 110, 1e-4f);
  SetAnimTime(arm, 25, 0);  // halfway from the old key 20 to the new key at frame 30
  EXPECT_NEAR(Upper(arm)->EntityX(0), 60, 1e-4f);
  // Frames past lower's arrays hold no keys: within sequence 1 it rests at its rest position
  // and keeps the rotation key at frame 30.
  SetAnimTime(arm, 10, 1);
  ExpectVec(Local(Lower(arm)), {0, 1, 0});
  EXPECT_NEAR(std::fabs(Lower(arm)->EntityRoll(0)), 90, 0.01f);
}

TEST_F(Sequences, LoadAnimSeqWithoutAnimationChangesNothing) {
  TMesh* arm = LoadArm();
  TPivot* pivot = CreatePivot(nullptr);
  const std::size_t entities = g_world.all_entities.size();
  EXPECT_EQ(arm->LoadAnimSeq(Dir() + "missing.b3d"), 0);
  EXPECT_EQ(arm->LoadAnimSeq(StaticFile()), 0);
  EXPECT_EQ(pivot->LoadAnimSeq(ExtraFile()), 0);
  EXPECT_EQ(g_world.all_entities.size(), entities);
  EXPECT_EQ(arm->no_seqs, 0);
  EXPECT_EQ(arm->anim_seqs_last[0], 30);
  EXPECT_EQ(pivot->no_seqs, 0);
  EXPECT_EQ(Upper(arm)->keys->frames, 30);
  EXPECT_EQ(Upper(arm)->keys->position.Count(), 4);
}

TEST_F(Sequences, SequencesAreCountedFoundByNameAndNamed) {
  TMesh* arm = LoadArm();
  EXPECT_EQ(CountAnimSeqs(arm), 0);
  ASSERT_EQ(arm->LoadAnimSeq(ExtraFile()), 1);
  const int part = ExtractAnimSeq(arm, 5, 10, 1);
  ASSERT_EQ(part, 2);
  EXPECT_EQ(CountAnimSeqs(arm), 2);
  EXPECT_EQ(FindAnimSeq(arm, "extra"), 1);
  EXPECT_EQ(AnimSeqName(arm, 1), "extra");
  EXPECT_EQ(AnimSeqName(arm, part), "");
  EXPECT_EQ(AnimSeqName(arm, 0), "");
  for (int seq : {-1, 3}) EXPECT_EQ(AnimSeqName(arm, seq), "") << seq;
  EXPECT_EQ(FindAnimSeq(arm, "Extra"), -1);  // names are matched as written
  EXPECT_EQ(FindAnimSeq(arm, ""), -1);       // an unnamed sequence is not found by no name
  // A copy keeps the names.
  TEntity* copy = CopyEntity(arm, nullptr);
  EXPECT_EQ(FindAnimSeq(copy, "extra"), 1);
}

// The arm's keys cover frames 0 .. 30: a sequence reaching outside them would play nothing.
TEST_F(Sequences, ExtractAnimSeqPastTheKeysIsRefused) {
  TMesh* arm = LoadArm();
  EXPECT_EQ(ExtractAnimSeq(arm, 25, 31, 0), 0);
  EXPECT_EQ(ExtractAnimSeq(arm, -1, 5, 0), 0);
  EXPECT_EQ(arm->no_seqs, 0);
  EXPECT_EQ(LogCount("ExtractAnimSeq: frames 25 .. 31 reach past the keys (frames 0 .. 30)"), 1);
  EXPECT_EQ(ExtractAnimSeq(arm, 0, 30, 0), 1);
  // Counted from sequence 1's start (frame 0 here): 20 .. 31 is past the end too.
  EXPECT_EQ(ExtractAnimSeq(arm, 20, 31, 1), 0);
  EXPECT_EQ(ExtractAnimSeq(arm, 20, 30, 1), 2);
}

TEST_F(Sequences, ExtractAnimSeqCountsFramesFromTheStartOfItsSequence) {
  TMesh* arm = LoadArm();
  ASSERT_EQ(arm->LoadAnimSeq(ExtraFile()), 1);
  EXPECT_EQ(ExtractAnimSeq(arm, 5, 10, 1), 2);
  EXPECT_EQ(arm->anim_seqs_first[2], 35);
  EXPECT_EQ(arm->anim_seqs_last[2], 40);
  EXPECT_EQ(ExtractAnimSeq(arm, 5, 10, 0), 3);
  EXPECT_EQ(arm->anim_seqs_first[3], 5);
  EXPECT_EQ(arm->anim_seqs_last[3], 10);
  EXPECT_EQ(arm->no_seqs, 3);
  EXPECT_EQ(arm->anim_seqs_first.size(), 4u);
  EXPECT_EQ(arm->anim_seqs_last.size(), 4u);
}

// Valid sequence numbers are 0 .. no_seqs. Anything else is refused with a debug-log line and
// changes nothing.
TEST_F(Sequences, SequenceNumbersThatDoNotExistAreRefused) {
  TMesh* arm = LoadArm();
  ASSERT_EQ(ExtractAnimSeq(arm, 10, 20, 0), 1);
  SetAnimTime(arm, 5, 1);
  const float x = Upper(arm)->EntityX(0);

  Animate(arm, 1, 1, 2, 0);
  Animate(arm, 1, 1, -1, 3);
  SetAnimTime(arm, 3, 7);
  EXPECT_EQ(ExtractAnimSeq(arm, 0, 5, 2), 0);
  EXPECT_EQ(LogCount("Animate: animation sequence 2 does not exist"), 1);
  EXPECT_EQ(LogCount("Animate: animation sequence -1 does not exist"), 1);
  EXPECT_EQ(LogCount("SetAnimTime: animation sequence 7 does not exist"), 1);
  EXPECT_EQ(LogCount("ExtractAnimSeq: animation sequence 2 does not exist"), 1);
  EXPECT_EQ(arm->no_seqs, 1);
  EXPECT_EQ(arm->anim_seq, 1);
  EXPECT_EQ(arm->anim_mode, -1);
  EXPECT_EQ(arm->anim_update, 0);
  EXPECT_FLOAT_EQ(Upper(arm)->EntityX(0), x);

  // A sequence number changed behind the commands' back stops the per-frame step.
  Animate(arm, 1, 1, 1, 0);
  arm->anim_seq = 5;
  UpdateWorld(1);
  EXPECT_EQ(arm->anim_update, 0);
  EXPECT_EQ(LogCount("animation sequence 5 does not exist"), 1);
  EXPECT_FLOAT_EQ(Upper(arm)->EntityX(0), x);
  EXPECT_EQ(AnimLength(arm), 0);
  EXPECT_FLOAT_EQ(AnimTime(arm), 0);
}

}  // namespace
