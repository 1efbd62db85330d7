// Bones: the loader's bone tree with weights, keys and bind pose, and the copy and free
// behaviour of bones and their keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/model/bone.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using Bones = ModelTest;

b3d::AnimKey Key(int frame, std::array<float, 3> position, b3d::Quat rotation = {}) {
  b3d::AnimKey k;
  k.frame = frame;
  k.position = position;
  k.rotation = rotation;
  return k;
}

// A quad mesh animated over frames 0..10 by two bones, bone2 a child of bone1. A third node
// inside bone2 carries only keys, which go to bone2.
Bytes RiggedQuad() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quad(0, true));
  b3d::WriteTris(out, -1, QuadTris(0));
  out.End();
  b3d::WriteAnim(out, 0, 10, 30);

  b3d::BeginNode(out, Node("bone1", 0, 1, 0.5f));
  b3d::WriteBone(out, {{0, 0.3f}, {1, 0.5f}, {99, 1.0f}});  // vertex 99 is on no surface
  const b3d::Quat q{0.8f, 0.36f, 0.48f, 0.0f};
  b3d::WriteKeys(out, b3d::kKeyPosition | b3d::kKeyRotation,
                 {Key(0, {1, 2, 3}, q), Key(11, {9, 9, 9})});  // frame 11 is out of range

  b3d::NodeEntry bone2 = Node("bone2", 0, 2, 0);
  bone2.rotation = {0.6f, 0.0f, 0.8f, 0.0f};
  b3d::BeginNode(out, bone2);
  b3d::WriteBone(out, {{0, 0.7f}, {1, 0.5f}, {2, 0.1f}});
  b3d::WriteKeys(out, b3d::kKeyPosition, {Key(10, {0, 0, 5})});
  b3d::BeginNode(out, Node("keys only"));
  b3d::AnimKey scale_key;
  scale_key.frame = 3;
  scale_key.scale = {2, 2, 2};
  b3d::WriteKeys(out, b3d::kKeyScale, {scale_key});
  out.End();
  out.End();
  out.End();
  out.End();
  out.End();
  return out.Bytes();
}

TEST_F(Bones, LoaderBuildsTheBoneTreeWithWeightsAndKeys) {
  TMesh* root = LoadB3D(RiggedQuad());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->anim, 1);
  EXPECT_EQ(root->anim_seqs_first[0], 0);
  EXPECT_EQ(root->anim_seqs_last[0], 10);
  ASSERT_EQ(root->anim_surf_list.size(), 1u);
  ASSERT_EQ(root->bones.size(), 2u);
  TBone* bone1 = root->bones[0];
  TBone* bone2 = root->bones[1];
  ASSERT_NE(bone1, nullptr);
  ASSERT_NE(bone2, nullptr);
  EXPECT_EQ(bone1->name, "bone1");
  EXPECT_EQ(bone1->class_name, "Bone");
  EXPECT_EQ(bone1->GetParent(), root);
  EXPECT_EQ(bone2->GetParent(), bone1);
  EXPECT_EQ(NewEntities(), 3u);
  // bone2 got keys twice (its own and the keys-only node's) but is in the world once.
  EXPECT_EQ(std::count(g_world.all_entities.begin(), g_world.all_entities.end(), bone2), 1);

  // The four largest weights per vertex, descending; ties go to the later slot. Bone
  // numbers count from 1.
  TSurface* a = root->anim_surf_list[0];
  EXPECT_EQ(a->no_verts, 4);
  EXPECT_EQ(a->vert_bone1_no[0], 2);
  EXPECT_FLOAT_EQ(a->vert_weight1[0], 0.7f);
  EXPECT_EQ(a->vert_bone2_no[0], 1);
  EXPECT_FLOAT_EQ(a->vert_weight2[0], 0.3f);
  EXPECT_EQ(a->vert_bone1_no[1], 1);
  EXPECT_EQ(a->vert_bone2_no[1], 2);
  EXPECT_FLOAT_EQ(a->vert_weight2[1], 0.5f);
  EXPECT_EQ(a->vert_bone1_no[2], 2);
  EXPECT_EQ(a->vert_bone2_no[2], 0);
  EXPECT_EQ(a->vert_bone1_no[3], 0);

  // Keys only where the file has them, matrix space (z and the quaternion's w and z negated).
  ASSERT_NE(bone1->keys, nullptr);
  const TAnimationKeys& k1 = *bone1->keys;
  EXPECT_EQ(k1.frames, 10);
  EXPECT_EQ(k1.position.frames, std::vector<float>{0});
  EXPECT_EQ(k1.rotation.frames, std::vector<float>{0});
  EXPECT_TRUE(k1.scale.frames.empty());
  EXPECT_EQ(k1.position.values, (std::vector<float>{1, 2, -3}));
  EXPECT_EQ(k1.rotation.values, (std::vector<float>{-0.8f, 0.36f, 0.48f, -0.0f}));
  EXPECT_EQ(LogCount("key frame 11"), 1);
  const TAnimationKeys& k2 = *bone2->keys;
  EXPECT_EQ(k2.position.frames, std::vector<float>{10});
  EXPECT_EQ(k2.position.values, (std::vector<float>{0, 0, -5}));
  EXPECT_EQ(k2.scale.frames, std::vector<float>{3});
  EXPECT_EQ(k2.scale.values, (std::vector<float>{2, 2, 2}));
  EXPECT_TRUE(k2.rotation.frames.empty());

  // Rest pose in the keys' form; the entity position stays in engine space.
  EXPECT_FLOAT_EQ(bone1->n_py, 1);
  EXPECT_FLOAT_EQ(bone1->n_pz, -0.5f);
  EXPECT_FLOAT_EQ(bone1->pz, 0.5f);
  EXPECT_FLOAT_EQ(bone2->n_qw, -0.6f);
  EXPECT_FLOAT_EQ(bone2->n_qy, 0.8f);

  // Bind pose: bone2's matrix is its own pose followed by bone1's; inv_mat undoes it.
  EXPECT_FLOAT_EQ(bone1->mat.grid[3][2], -0.5f);
  EXPECT_NEAR(bone2->mat.grid[3][1], 3, 1e-6);
  EXPECT_NEAR(bone2->mat.grid[3][2], -0.5f, 1e-6);
  TMatrix product = bone2->mat;
  product.Multiply(bone2->inv_mat);
  ExpectMatrixNear(product, TMatrix::Create(), 1e-5f);
}

TEST_F(Bones, BoneAtTheRootGivesNoneAndLeavesNothingBehind) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root bone"));
  b3d::WriteBone(out, {});
  WriteQuadMesh(out, Node("skin"));
  out.End();
  out.End();
  EXPECT_EQ(LoadB3D(out.Bytes()), nullptr);
  EXPECT_EQ(NewEntities(), 0u);
}

TEST(AnimationKeys, CopyIsIndependent) {
  TAnimationKeys keys;
  keys.frames = 3;
  keys.position = {{0, 2}, {0, 0, 0, 7, 8, 9}};
  keys.rotation = {{1}, {1, 0, 0, 0}};
  std::unique_ptr<TAnimationKeys> copy = keys.Copy();
  EXPECT_EQ(copy->frames, 3);
  EXPECT_EQ(copy->position.frames, keys.position.frames);
  EXPECT_EQ(copy->position.values, keys.position.values);
  EXPECT_EQ(copy->rotation.values, keys.rotation.values);
  copy->position.values[3] = 1;
  EXPECT_FLOAT_EQ(keys.position.values[3], 7);
  EXPECT_FLOAT_EQ(copy->position.values[3], 1);
}

TEST_F(Bones, CopyEntityCopiesTheSubtreeWithOwnKeysAndNoCollisionLists) {
  TMesh* root = LoadB3D(RiggedQuad());
  ASSERT_NE(root, nullptr);
  TBone* bone1 = root->bones[0];
  TBone* bone2 = root->bones[1];
  EntityType(bone1, 5, 0);
  EntityPickMode(bone1, 2, 0);
  EntityType(bone2, 5, 0);
  bone1->kx = 4;
  const std::size_t type_list = g_world.collision_type_lists[5].size();
  const std::size_t pick_list = g_world.pick_entities.size();

  TPivot* holder = TPivot::CreatePivot(nullptr);
  auto* copy = dynamic_cast<TBone*>(bone1->CopyEntity(holder));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), holder);
  EXPECT_EQ(copy->name, "bone1");
  EXPECT_EQ(copy->class_name, "Bone");
  EXPECT_FLOAT_EQ(copy->n_pz, bone1->n_pz);
  EXPECT_FLOAT_EQ(copy->kx, 4);
  ASSERT_EQ(copy->CountChildren(), 1);
  auto* child = dynamic_cast<TBone*>(copy->GetChild(1));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->name, "bone2");
  for (TBone* c : {copy, child}) {
    EXPECT_EQ(c->collision_type, 0);
    EXPECT_EQ(c->pick_mode, 0);
  }
  EXPECT_EQ(g_world.collision_type_lists[5].size(), type_list);
  EXPECT_EQ(g_world.pick_entities.size(), pick_list);

  ASSERT_NE(copy->keys, nullptr);
  ASSERT_NE(child->keys, nullptr);
  EXPECT_NE(copy->keys.get(), bone1->keys.get());
  EXPECT_NE(child->keys.get(), bone2->keys.get());
  ASSERT_EQ(child->keys->position.values.size(), 3u);
  EXPECT_FLOAT_EQ(child->keys->position.values[2], -5);
  child->keys->position.values[2] = 1;
  EXPECT_FLOAT_EQ(bone2->keys->position.values[2], -5);
  ExpectMatrixNear(copy->inv_mat, bone1->inv_mat, 0);

  // Freeing a copied bone takes its copied child with it and leaves the source alone.
  const std::size_t before = g_world.all_entities.size();
  copy->FreeEntity();
  EXPECT_EQ(g_world.all_entities.size(), before - 2);
  EXPECT_EQ(holder->CountChildren(), 0);
  EXPECT_FLOAT_EQ(bone2->keys->position.values[2], -5);
}

}  // namespace
