// Posing bones from their keys (AnimateMesh) and skinning the animated surfaces (VertexDeform),
// on the two-bone arm of arm_model.h.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/animation/arm_model.h"

namespace {

using namespace anim_test;
using Posing = AnimationTest;

// Where upper sits at time t (engine space).
Vec3 UpperAt(float t) { return {t, 0, t / 10}; }

TEST_F(Posing, PositionKeysInterpolateAndTimesClampToTheRange) {
  struct Case {
    int first, last;
    float time, expect_x;
  };
  const Case cases[] = {
      {0, 30, 5, 5},     {0, 30, 17.5f, 17.5f},  // between keys
      {0, 30, 40, 30},   {0, 30, -5, 0},         // above last, below first
      {10, 20, 25, 20},  {10, 20, 3, 10},        // the same within a sequence
  };
  TMesh* arm = LoadArm();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " at " << c.time);
    TAnimation::AnimateMesh(arm, c.time, c.first, c.last);
    ExpectVec(Local(Upper(arm)), UpperAt(c.expect_x));
    // v0 is upper's alone and sits on its origin; v4 one unit along X from it.
    ExpectVec(Posed(arm, 0), UpperAt(c.expect_x));
    ExpectVec(Posed(arm, 4), {c.expect_x + 1, 0, c.expect_x / 10});
  }
  EXPECT_EQ(arm->anim_render, 1);
}

// A bone the program frees leaves the mesh's bone table: posing goes on with the others, and
// the vertices that only the freed bone moved keep their rest places.
TEST_F(Posing, AFreedBoneLeavesItsMesh) {
  TMesh* arm = LoadArm();
  FreeEntity(FindChild(arm, "lower"));
  EXPECT_EQ(Lower(arm), nullptr);
  Animate(arm, 1, 1, 0, 0);
  for (int frame = 0; frame < 12; ++frame) UpdateWorld(1);
  ExpectVec(Posed(arm, 0), UpperAt(11));
  ExpectVec(Posed(arm, 2), {0, 2, 0});
  ExpectVec(Posed(arm, 3), {1, 2, 0});
  // A copy made afterwards poses too.
  TEntity* copy = CopyEntity(arm, nullptr);
  Animate(copy, 1, 1, 0, 0);
  for (int frame = 0; frame < 6; ++frame) UpdateWorld(1);
  ExpectVec(Posed(copy->AsMesh(), 0), UpperAt(5));
}

TEST_F(Posing, ASingleKeyHoldsAtEveryTimeEvenWhenFoundAfterAWrap) {
  TMesh* arm = LoadArm();
  // lower's only position key is at frame 5; its rest position is (0, 1, 0).
  for (float t : {0.0f, 5.0f, 12.5f, 30.0f}) {
    TAnimation::AnimateMesh(arm, t, 0, 30);
    ExpectVec(Local(Lower(arm)), {0, 2, 0});
  }
  // Within 12 .. 28 upper's only key is frame 20: before time 20 the backward search finds it
  // only after wrapping to the last frame.
  for (float t : {15.0f, 20.0f, 27.0f}) {
    TAnimation::AnimateMesh(arm, t, 12, 28);
    ExpectVec(Local(Upper(arm)), UpperAt(20));
  }
}

TEST_F(Posing, ABoneWithoutRotationKeysTakesItsRestRotation) {
  TMesh* arm = LoadArm();
  TBone* upper = Upper(arm);
  const float rest_yaw = upper->EntityYaw(0);
  ASSERT_NEAR(std::fabs(rest_yaw), 90, 0.01f);
  for (float t : {0.0f, 17.0f, 30.0f}) {
    TAnimation::AnimateMesh(arm, t, 0, 30);
    EXPECT_NEAR(upper->EntityYaw(0), rest_yaw, 0.01f);
    EXPECT_FLOAT_EQ(upper->kqw, upper->n_qw);
    EXPECT_FLOAT_EQ(upper->kqy, upper->n_qy);
  }
  // Without a position key in range a bone rests at n_px .. n_pz: upper between 11 and 19.
  TAnimation::AnimateMesh(arm, 15, 11, 19);
  ExpectVec(Local(upper), {0, 0, 0});
}

TEST_F(Posing, RotationKeysInterpolateSpherically) {
  TMesh* arm = LoadArm();
  TBone* lower = Lower(arm);
  TAnimation::AnimateMesh(arm, 30, 0, 30);
  const float full = lower->EntityRoll(0);
  ASSERT_NEAR(std::fabs(full), 90, 0.01f);
  for (float t : {7.5f, 15.0f, 22.5f}) {
    TAnimation::AnimateMesh(arm, t, 0, 30);
    EXPECT_NEAR(lower->EntityRoll(0), full * t / 30, 0.01f) << "time " << t;
  }
}

// The skinned vertices agree with the bones as entities: a vertex weighted to one bone keeps
// the coordinates it had in that bone's space in the bind pose.
TEST_F(Posing, SkinnedVerticesFollowTheirBones) {
  TMesh* arm = LoadArm();
  struct Tied {
    int vertex;
    TBone* bone;
    Vec3 local;
  };
  std::vector<Tied> tied = {{0, Upper(arm), {}}, {4, Upper(arm), {}}, {2, Lower(arm), {}},
                            {3, Lower(arm), {}}};
  TSurface* bind = arm->surf_list->at(0).get();
  for (Tied& t : tied) {
    TFormPoint(VertexX(bind, t.vertex), VertexY(bind, t.vertex), VertexZ(bind, t.vertex),
               nullptr, t.bone);
    t.local = {TFormedX(), TFormedY(), TFormedZ()};
  }
  for (float time : {0.0f, 7.5f, 15.0f, 22.0f, 30.0f}) {
    SCOPED_TRACE(::testing::Message() << "time " << time);
    TAnimation::AnimateMesh(arm, time, 0, 30);
    for (const Tied& t : tied) {
      TFormPoint(t.local.x, t.local.y, t.local.z, t.bone, nullptr);
      ExpectVec(Posed(arm, t.vertex), {TFormedX(), TFormedY(), TFormedZ()});
    }
    // v1, half on each bone, lies on lower's joint, one unit above upper's origin ...
    const Vec3 u = UpperAt(time);
    // ... and lower's joint is two units above it while the key at frame 5 holds.
    ExpectVec(Posed(arm, 1), {u.x, 0.5f * 1 + 0.5f * 2, u.z});
  }
}

TEST_F(Posing, OnlyTheAnimatedSurfacePositionsAreMarkedForUpload) {
  TMesh* arm = LoadArm();
  TSurface* anim = arm->anim_surf_list.at(0).get();
  TSurface* bind = arm->surf_list->at(0).get();
  anim->reset_vbo = 0;
  bind->reset_vbo = 0;
  const Vec3 bind_v2{VertexX(bind, 2), VertexY(bind, 2), VertexZ(bind, 2)};
  TAnimation::AnimateMesh(arm, 20, 0, 30);
  EXPECT_EQ(anim->reset_vbo, kVboCoords);
  EXPECT_EQ(bind->reset_vbo, 0);
  ExpectVec({VertexX(bind, 2), VertexY(bind, 2), VertexZ(bind, 2)}, bind_v2);
}

// Bone slots of vertex 2 set by hand: the chain stops at the first bone number 0, bone numbers
// that name no bone add nothing, and a vertex with no usable bone keeps its coordinates.
TEST_F(Posing, VertexBoneSlotsAreUsedUpToTheFirstEmptyOne) {
  struct Case {
    const char* what;
    int bones[4];
    float weights[4];
    enum { kUnchanged, kUpperAlone, kLowerAlone } expect;
  };
  const Case cases[] = {
      {"first slot empty", {0, 1, 2, 0}, {1, 1, 1, 0}, Case::kUnchanged},
      {"stops at slot 2", {2, 0, 1, 1}, {1, 0, 1, 1}, Case::kLowerAlone},
      {"number beyond the bones", {9, 1, 0, 0}, {1, 1, 0, 0}, Case::kUpperAlone},
      {"empty bone slot", {3, 1, 0, 0}, {1, 1, 0, 0}, Case::kUpperAlone},
      {"negative number alone", {-1, 0, 0, 0}, {1, 0, 0, 0}, Case::kUnchanged},
  };
  const Vec3 marker{7, 7, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMesh* arm = LoadArm();
    arm->bones.push_back(nullptr);  // bone number 3 names an empty slot
    TAnimation::AnimateMesh(arm, 30, 0, 30);
    const Vec3 lower_alone = Posed(arm, 2);

    TSurface* a = arm->anim_surf_list.at(0).get();
    std::vector<int>* no[4] = {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no,
                               &a->vert_bone4_no};
    std::vector<float>* w[4] = {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3,
                                &a->vert_weight4};
    for (int s = 0; s < 4; ++s) {
      (*no[s])[2] = c.bones[s];
      (*w[s])[2] = c.weights[s];
    }
    VertexCoords(a, 2, marker.x, marker.y, marker.z);
    TAnimation::AnimateMesh(arm, 30, 0, 30);
    switch (c.expect) {
      case Case::kUnchanged: ExpectVec(Posed(arm, 2), marker); break;
      case Case::kLowerAlone: ExpectVec(Posed(arm, 2), lower_alone); break;
      case Case::kUpperAlone: ExpectVec(Posed(arm, 2), {30, 2, 3}); break;
    }
    FreeEntity(arm);
  }
}

// Keys exist only where a track holds them: a range reaching past them, or a track whose values
// are fewer than its frames (damaged by a program), reads no key beyond them (the sanitizer
// build checks the reads).
TEST_F(Posing, KeysOutsideTheTracksAreNotRead) {
  TMesh* arm = LoadArm();
  TBone* upper = Upper(arm);
  TBone* lower = Lower(arm);

  // A range reaching far past the keys (frames 0 .. 30): only key 30 lies inside.
  TAnimation::AnimateMesh(arm, 45, 25, 600);
  ExpectVec(Local(upper), UpperAt(30));
  // A range wholly outside them takes the rest values.
  TAnimation::AnimateMesh(arm, 70, 40, 90);
  ExpectVec(Local(upper), {0, 0, 0});
  TAnimation::AnimateMesh(arm, -15, -20, -10);
  ExpectVec(Local(upper), {0, 0, 0});

  // lower's position key (frame 5) loses its values and is gone; of its rotation keys only the
  // first (frame 0, unturned) keeps its values, and holds.
  lower->keys->position.values.clear();
  lower->keys->rotation.values.resize(4);
  TAnimation::AnimateMesh(arm, 20, 0, 30);
  ExpectVec(Local(lower), {0, 1, 0});
  EXPECT_NEAR(lower->EntityRoll(0), 0, 0.01f);

  // Values for one key only: upper's later keys are not seen, so key 0 is the only one and holds.
  upper->keys->position.values.resize(2 * 3 - 1);
  TAnimation::AnimateMesh(arm, 10, 0, 30);
  ExpectVec(Local(upper), {0, 0, 0});

  // A bone without keys rests.
  upper->keys.reset();
  TAnimation::AnimateMesh(arm, 10, 0, 30);
  ExpectVec(Local(upper), {0, 0, 0});
}

TEST_F(Posing, EntitiesWithoutAnimationAreLeftAlone) {
  TPivot* pivot = CreatePivot(nullptr);
  TMesh* cube = CreateCube(nullptr);
  TAnimation::AnimateMesh(pivot, 5, 0, 10);
  TAnimation::AnimateMesh(cube, 5, 0, 10);
  TAnimation::AnimateMesh2(cube, 0.5f, 0, 10);
  EXPECT_EQ(pivot->anim_render, 0);
  EXPECT_EQ(cube->anim_render, 0);
}

}  // namespace
