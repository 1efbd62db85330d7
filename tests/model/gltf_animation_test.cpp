// What glTF animation gives the engine's bones: scale channels and non-uniform scale, meshes
// that ride on bones in skinned models, keys where the file has them (and a step's value held
// to the next key), each channel's first and last values held to the ends of its animation,
// and animations found by name. Small files built in memory (tests/model/gltf_files.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/model/bone.h"
#include "engine/model/gltf_scene.h"
#include "tests/model/gltf_files.h"

namespace {

using namespace model_test;
using namespace gltf_test;
using GltfAnimation = ModelTest;

// A point of a mesh in world space (engine space in, engine space out).
std::vector<float> World(TEntity* mesh, float x, float y, float z) {
  TFormPoint(x, y, z, mesh, nullptr);
  return {TFormedX(), TFormedY(), TFormedZ()};
}

void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) as mesh 0 ("tri"), the given nodes and one
// animation of the given channels over the builder's accessors.
struct Channel {
  int node;
  std::string path;
  int input, output;
  std::string interpolation = "LINEAR";
};

Bytes Animated(GlbBuilder& b, const std::string& nodes, const std::vector<Channel>& channels,
               const std::string& name = "move", const std::string& extra = "") {
  const int pos = b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
  std::string samplers, targets;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const Channel& c = channels[i];
    const std::string sep = i == 0 ? "" : ",";
    samplers += sep + "{\"input\":" + std::to_string(c.input) + ",\"output\":" +
                std::to_string(c.output) + ",\"interpolation\":\"" + c.interpolation + "\"}";
    targets += sep + "{\"sampler\":" + std::to_string(i) + ",\"target\":{\"node\":" +
               std::to_string(c.node) + ",\"path\":\"" + c.path + "\"}}";
  }
  return b.Build(R"("scenes":[{"nodes":[0]}],"nodes":)" + nodes +
                 R"(,"meshes":[{"name":"tri","primitives":[{"attributes":{"POSITION":)" +
                 std::to_string(pos) + "}}]}]" + R"(,"animations":[{"name":")" + name +
                 R"(","samplers":[)" + samplers + "],\"channels\":[" + targets + "]}]" + extra);
}

// The mesh under a bone: the node's geometry rides on it.
TMesh* MeshOn(TEntity* bone) {
  if (bone == nullptr || bone->AsBone() == nullptr || CountChildren(bone) < 1) return nullptr;
  return GetChild(bone, 1)->AsMesh();
}

TEST_F(GltfAnimation, ScaleChannelsScaleTheirBones) {
  GlbBuilder b;
  const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const int scales = b.Accessor<float>({1, 1, 1, 3, 1, 1}, kFloat, "VEC3", 2);
  TMesh* root = LoadBytes(Animated(b, R"([{"name":"grow","mesh":0}])", {{0, "scale", times, scales}}));
  ASSERT_NE(root, nullptr);
  TEntity* grow = FindChild(root, "grow");
  TMesh* tri = MeshOn(grow);
  ASSERT_NE(tri, nullptr);
  EXPECT_TRUE(grow->AsBone()->scale_poses);
  ExpectNear(World(tri, 1, 0, 0), {1, 0, 0}, 1e-5f);
  SetAnimTime(root, 30, 1);  // halfway: scale 2 along x
  EXPECT_NEAR(EntityScaleX(grow, 0), 2, 1e-5f);
  ExpectNear(World(tri, 1, 0, 0), {2, 0, 0}, 1e-5f);
  ExpectNear(World(tri, 0, 1, 0), {0, 1, 0}, 1e-5f);
  SetAnimTime(root, 60, 1);
  ExpectNear(World(tri, 1, 0, 0), {3, 0, 0}, 1e-5f);
}

// "squash" scales x by 2 and holds "tri", which turns 90 degrees about z: at rest tri's (1, 0, 0)
// is at (2, 0, 0); turned, at (0, 1, 0), which the parent's x scale does not touch. A mean of
// the three scales (1.26) would put them elsewhere.
TEST_F(GltfAnimation, NonUniformScaleAboveAnimatedNodesIsKept) {
  GlbBuilder b;
  const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const float h = std::sqrt(0.5f);
  const int turns = b.Accessor<float>({0, 0, 0, 1, 0, 0, h, h}, kFloat, "VEC4", 2);
  TMesh* root = LoadBytes(Animated(
      b, R"([{"name":"squash","scale":[2,1,1],"children":[1]},{"name":"tri","mesh":0}])",
      {{1, "rotation", times, turns}}));
  ASSERT_NE(root, nullptr);
  TMesh* tri = MeshOn(FindChild(root, "tri"));
  ASSERT_NE(tri, nullptr);
  ExpectNear(World(tri, 1, 0, 0), {2, 0, 0}, 1e-5f);
  ExpectNear(World(tri, 0, 1, 0), {0, 1, 0}, 1e-5f);
  SetAnimTime(root, 60, 1);
  ExpectNear(World(tri, 1, 0, 0), {0, 1, 0}, 1e-4f);
  ExpectNear(World(tri, 0, 1, 0), {-2, 0, 0}, 1e-4f);
}

// The triangle's primitive members for a skin of one joint: its positions, every vertex fully
// on joint 0.
std::string SkinnedTriangle(GlbBuilder& b) {
  const int pos = b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
  const int joints = b.Accessor<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                              kUnsignedByte, "VEC4", 3);
  const int weights = b.Accessor<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, kFloat, "VEC4", 3);
  return R"({"attributes":{"POSITION":)" + std::to_string(pos) + R"(,"JOINTS_0":)" +
         std::to_string(joints) + R"(,"WEIGHTS_0":)" + std::to_string(weights) + "}}";
}

// A skinned strip of two vertices weighted to "joint", whose rest scale is (1, 2, 1) and whose
// scale channel takes x to 3: the skin follows the scale, non-uniform as it is.
TEST_F(GltfAnimation, SkinnedVerticesFollowNonUniformBoneScale) {
  GlbBuilder b;
  const std::string skinned = SkinnedTriangle(b);
  // The inverse bind matrix undoes the joint's rest scale (column-major).
  const int bind = b.Accessor<float>({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, kFloat,
                                     "MAT4", 1);
  const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const int scales = b.Accessor<float>({1, 2, 1, 3, 2, 1}, kFloat, "VEC3", 2);
  const Bytes file = b.Build(
      R"("scenes":[{"nodes":[0,1]}],"nodes":[{"name":"body","mesh":0,"skin":0},)"
      R"({"name":"joint","scale":[1,2,1]}],"skins":[{"joints":[1],"inverseBindMatrices":)" +
      std::to_string(bind) + R"(}],"meshes":[{"primitives":[)" + skinned +
      R"(]}],"animations":[{"samplers":[{"input":)" + std::to_string(times) + R"(,"output":)" +
      std::to_string(scales) +
      R"(}],"channels":[{"sampler":0,"target":{"node":1,"path":"scale"}}]}])");
  TMesh* root = LoadBytes(file);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->bones.size(), 1u);
  ASSERT_EQ(root->anim_surf_list.size(), 1u);
  const TSurface* posed = root->anim_surf_list[0].get();
  SetAnimTime(root, 0, 1);
  EXPECT_NEAR(posed->VertexX(1), 1, 1e-5f);
  EXPECT_NEAR(posed->VertexY(2), 1, 1e-5f);
  SetAnimTime(root, 60, 1);
  EXPECT_NEAR(posed->VertexX(1), 3, 1e-5f);
  EXPECT_NEAR(posed->VertexY(2), 1, 1e-5f);
}

// A skinned arm with a sword: "sword" holds a mesh under the joint "hand" and is no joint
// itself. It stays a mesh of its own under the hand's bone, and the hand's turn carries it.
TEST_F(GltfAnimation, MeshNodesRideOnTheBonesOfSkinnedModels) {
  GlbBuilder b;
  const std::string skinned = SkinnedTriangle(b);
  const int pos = b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
  const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const float h = std::sqrt(0.5f);
  const int turns = b.Accessor<float>({0, 0, 0, 1, 0, 0, h, h}, kFloat, "VEC4", 2);
  const int bind = b.Accessor<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, kFloat,
                                     "MAT4", 1);
  const Bytes file = b.Build(
      R"("scenes":[{"nodes":[0,1]}],"nodes":[{"name":"body","mesh":0,"skin":0},)"
      R"({"name":"hand","children":[2]},{"name":"sword","mesh":1,"translation":[2,0,0]}],)"
      R"("skins":[{"joints":[1],"inverseBindMatrices":)" + std::to_string(bind) +
      R"(}],"meshes":[{"primitives":[)" + skinned + R"(]},{"name":"blade","primitives":[{"attributes":)" +
      R"({"POSITION":)" + std::to_string(pos) + R"(}}]}],"animations":[{"samplers":[{"input":)" +
      std::to_string(times) + R"(,"output":)" + std::to_string(turns) +
      R"(}],"channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}]}])");
  TMesh* root = LoadBytes(file);
  ASSERT_NE(root, nullptr);
  TEntity* hand = FindChild(root, "hand");
  ASSERT_NE(hand, nullptr);
  ASSERT_NE(hand->AsBone(), nullptr);
  TEntity* sword = FindChild(root, "sword");
  ASSERT_NE(sword, nullptr);
  TMesh* blade = sword->AsMesh();
  ASSERT_NE(blade, nullptr);  // a mesh, not a bone
  EXPECT_EQ(GetParent(blade), hand);
  EXPECT_EQ(CountSurfaces(blade), 1);
  EXPECT_EQ(root->bones.size(), 1u);
  ExpectNear(World(blade, 1, 0, 0), {3, 0, 0}, 1e-5f);
  SetAnimTime(root, 60, 1);  // the hand turned 90 degrees about z
  ExpectNear(World(blade, 1, 0, 0), {0, 3, 0}, 1e-4f);
}

// Keys where the file has them: a linear channel of three keys over 100 s gives three keys; a
// step of three keys five (each later key also holding the value before it); a cubic spline is
// sampled at each of the 61 frames of its second.
TEST_F(GltfAnimation, KeysFollowTheFileNotTheTimeline) {
  struct Case {
    const char* interpolation;
    std::vector<float> times, values;
    int keys;
  } cases[] = {
      {"LINEAR", {0, 50, 100}, {0, 0, 0, 1, 0, 0, 2, 0, 0}, 3},
      {"STEP", {0, 50, 100}, {0, 0, 0, 1, 0, 0, 2, 0, 0}, 5},
      {"CUBICSPLINE", {0, 1}, std::vector<float>(18, 0.0f), 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpolation);
    GlbBuilder b;
    const int times = b.Accessor<float>(c.times, kFloat, "SCALAR", c.times.size());
    const int values = b.Accessor<float>(c.values, kFloat, "VEC3", c.values.size() / 3);
    TMesh* root = LoadBytes(Animated(b, R"([{"name":"tri","mesh":0}])",
                                     {{0, "translation", times, values, c.interpolation}}));
    ASSERT_NE(root, nullptr);
    TBone* bone = FindChild(root, "tri")->AsBone();
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->keys->position.Count(), c.keys);
    EXPECT_EQ(bone->keys->rotation.Count(), 0);
    EXPECT_EQ(bone->keys->frames, root->anim_seqs_last[0]);
    FreeEntity(root);
  }
}

// A step from 0 to 10 at 0.5 s holds 0 to frame 30 and 10 from it on; a linear channel that
// ends at 1 s holds its last value while another one runs to 2 s, and one that starts at 1 s
// holds its first value before.
TEST_F(GltfAnimation, StepsHoldAndChannelsHoldTheirEnds) {
  GlbBuilder b;
  const int step_times = b.Accessor<float>({0, 0.5f}, kFloat, "SCALAR", 2);
  const int step_values = b.Accessor<float>({0, 0, 0, 10, 0, 0}, kFloat, "VEC3", 2);
  const int early = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const int late = b.Accessor<float>({1, 2}, kFloat, "SCALAR", 2);
  const int values = b.Accessor<float>({0, 0, 0, 0, 4, 0}, kFloat, "VEC3", 2);
  TMesh* root = LoadBytes(Animated(
      b, R"([{"name":"a","mesh":0,"children":[1,2]},{"name":"b"},{"name":"c"}])",
      {{0, "translation", step_times, step_values, "STEP"},
       {1, "translation", early, values},
       {2, "translation", late, values}}));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->anim_seqs_last[1], 120);
  TEntity* a = FindChild(root, "a");
  TEntity* bb = FindChild(root, "b");
  TEntity* c = FindChild(root, "c");
  SetAnimTime(root, 29.9f, 1);
  EXPECT_FLOAT_EQ(EntityX(a, 0), 0);
  SetAnimTime(root, 30, 1);
  EXPECT_FLOAT_EQ(EntityX(a, 0), 10);
  SetAnimTime(root, 45, 1);
  EXPECT_NEAR(EntityY(bb, 0), 3, 1e-5f);
  EXPECT_NEAR(EntityY(c, 0), 0, 1e-5f);  // before its first key
  SetAnimTime(root, 100, 1);
  EXPECT_NEAR(EntityY(bb, 0), 4, 1e-5f);  // after its last key, not back towards its first
  EXPECT_NEAR(EntityY(c, 0), 2.67f, 0.01f);
  SetAnimTime(root, 120, 1);
  EXPECT_NEAR(EntityX(a, 0), 10, 1e-5f);
  EXPECT_NEAR(EntityY(c, 0), 4, 1e-5f);
}

// A clip's length in frames is the frame its last key lies on: a key written as 0.6 s (the float
// 0.60000002) ends a 36-frame clip, not a 37-frame one, and a cubic spline to it is sampled at
// frames 0 .. 36 (one more key holds the last value where the last key lies between frames).
// Every frame up to 2^20 (almost five
// hours) comes back from the float nearest its time, and the next float after it lies past it.
TEST_F(GltfAnimation, ClipLengthsAreTheFramesOfTheirLastKeys) {
  const struct {
    float seconds;
    int frames;
  } clips[] = {{0.6f, 36}, {1.0f / 3, 20}, {0.59f, 36}, {10.1f, 606}, {1000.05f, 60003}};
  for (const auto& c : clips) {
    SCOPED_TRACE(c.seconds);
    GlbBuilder b;
    const int times = b.Accessor<float>({0, c.seconds}, kFloat, "SCALAR", 2);
    const int values = b.Accessor<float>(std::vector<float>(18, 0.0f), kFloat, "VEC3", 6);
    TMesh* root = LoadBytes(Animated(b, R"([{"name":"tri","mesh":0}])",
                                     {{0, "translation", times, values, "CUBICSPLINE"}}));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->anim_seqs_last[1], c.frames);
    EXPECT_EQ(FindChild(root, "tri")->AsBone()->keys->position.Count(), c.frames + 1);
    FreeEntity(root);
  }
  for (int k = 0; k <= 1 << 20; ++k) {
    const float t = static_cast<float>(k / 60.0);
    ASSERT_EQ(gltf::FrameAt(t), k);
    ASSERT_EQ(std::ceil(gltf::FrameAt(std::nextafter(t, 1e9f))), k + 1) << k;
  }
}

// arm.gltf's animations are "wave" and "bend"; the viewer and a game find them by name.
TEST_F(GltfAnimation, AnimationsAreFoundByTheirNames) {
  TMesh* root = LoadAnimMesh(Data("arm.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(CountAnimSeqs(root), 2);
  EXPECT_EQ(AnimSeqName(root, 1), "wave");
  EXPECT_EQ(AnimSeqName(root, 2), "bend");
  EXPECT_EQ(FindAnimSeq(root, "bend"), 2);
  EXPECT_EQ(FindAnimSeq(root, "run"), -1);
  // Only the nodes that move are bones: the column, skinned to them, is a mesh.
  EXPECT_EQ(root->bones.size(), 2u);
  EXPECT_NE(FindChild(root, "column")->AsMesh(), nullptr);
}

}  // namespace
