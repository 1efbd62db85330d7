// The animated models of the animation tests, written by the B3D writer from their
// descriptions, and a fixture
// that loads them from a scratch folder, captures the debug log and empties the world after
// each test.
//
// The arm (frames 0 .. 30) is one mesh "arm" with five vertices and two bones:
//   v0 (0, 0, 0), v4 (1, 0, 0)  weight 1 on "upper"
//   v1 (0, 1, 0)                weight 0.5 on "upper" and 0.5 on "lower" (at lower's joint)
//   v2 (0, 2, 0), v3 (1, 2, 0)  weight 1 on "lower"
// "upper" rests at the origin turned 90 degrees about Y and has no rotation keys; its position
// keys at frames 0, 10, 20, 30 are (f, 0, f / 10), so it sits at (t, 0, t / 10) at time t.
// "lower", child of upper, rests at (0, 1, 0) unturned; its only position key, at frame 5, is
// (0, 2, 0); its rotation keys are unturned at frame 0 and rolled 90 degrees at frame 30.
//
// The extra sequence (frames 0 .. 20) has only "upper", with position keys (100, 0, 0) at
// frame 0 and (120, 0, 0) at frame 20.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.h"
#include "platform/log.h"
#include "tests/core/expect_near.h"
#include "engine/model/b3d_writer.h"
#include "engine/model/model_desc.h"

namespace anim_test {

inline b3d::Quat AboutY(float degrees) {
  const float h = degrees * 3.14159265f / 360.0f;
  return {std::cos(h), 0, std::sin(h), 0};
}

inline b3d::Quat AboutZ(float degrees) {
  const float h = degrees * 3.14159265f / 360.0f;
  return {std::cos(h), 0, 0, std::sin(h)};
}

inline b3d::AnimKey PositionKey(int frame, float x, float y, float z) {
  b3d::AnimKey k;
  k.frame = frame;
  k.position = {x, y, z};
  return k;
}

inline b3d::AnimKey RotationKey(int frame, b3d::Quat q) {
  b3d::AnimKey k;
  k.frame = frame;
  k.rotation = q;
  return k;
}

inline b3d::NodeEntry Node(const std::string& name, float x, float y, float z,
                           b3d::Quat rotation = {}) {
  b3d::NodeEntry n;
  n.name = name;
  n.position = {x, y, z};
  n.rotation = rotation;
  return n;
}

// The arm as a model description: the root node "arm" with its mesh of the five arm vertices,
// animated over frames 0 .. frames (not animated when frames is negative). The caller adds the
// bones (nodes 1, 2 ..., weights in the surface).
inline TModelDesc ArmDesc(int frames) {
  TModelDesc d;
  TModelDesc::Surface s;
  // The surface's layout: z negated, triangles (0, 1, 4) and (1, 2, 3) with their corners
  // reversed.
  s.coords = {0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 2, 0, 1, 0, 0};
  s.normals.assign(15, 0.0f);
  for (int i = 0; i < 5; ++i) s.normals[3 * i + 2] = 1;
  s.tris = {4, 1, 0, 3, 2, 1};
  d.meshes.push_back({{s}, {}});
  TModelDesc::Node arm;
  arm.name = "arm";
  arm.mesh = 0;
  arm.anim_frames = frames;
  d.nodes.push_back(arm);
  return d;
}

// Adds a bone under parent with the given (bone number, weight) for arm vertices 0 .. 4, in
// the order the bone's weights are read, and returns its node.
inline TModelDesc::Node& AddArmBone(TModelDesc& d, const std::string& name, int parent,
                                    b3d::Quat rotation, float y,
                                    const std::vector<std::pair<int, float>>& weights) {
  TModelDesc::Surface& s = d.meshes[0].surfaces[0];
  if (!s.animated) {
    s.animated = true;
    for (int slot = 0; slot < 4; ++slot) {
      s.bone_no[slot].assign(5, 0);
      s.weight[slot].assign(5, 0.0f);
    }
  }
  const int bone = static_cast<int>(d.meshes[0].bones.size()) + 1;
  for (const auto& [v, w] : weights) {
    // After the weights already there: the reader gives ties to the later slot.
    int slot = 0;
    while (slot < 4 && s.weight[slot][v] >= w) ++slot;
    if (slot == 4) continue;
    for (int k = 3; k > slot; --k) {
      s.bone_no[k][v] = s.bone_no[k - 1][v];
      s.weight[k][v] = s.weight[k - 1][v];
    }
    s.bone_no[slot][v] = bone;
    s.weight[slot][v] = w;
  }
  d.meshes[0].bones.push_back(static_cast<int>(d.nodes.size()));
  TModelDesc::Node n;
  n.name = name;
  n.kind = TModelDesc::Node::kBone;
  n.parent = parent;
  n.py = y;
  n.qw = rotation.w;
  n.qx = rotation.x;
  n.qy = rotation.y;
  n.qz = rotation.z;
  n.key_frames = d.nodes[0].anim_frames;
  d.nodes.push_back(n);
  return d.nodes.back();
}

inline void AddKey(TModelDesc::Keys& keys, int frame, std::initializer_list<float> values) {
  keys.frames.push_back(static_cast<float>(frame));
  keys.values.insert(keys.values.end(), values);
}

inline std::vector<std::uint8_t> ArmModel() {
  TModelDesc d = ArmDesc(30);
  TModelDesc::Node& upper = AddArmBone(d, "upper", 0, AboutY(90), 0, {{0, 1.0f}, {4, 1.0f}, {1, 0.5f}});
  for (int f = 0; f <= 30; f += 10) AddKey(upper.position, f, {float(f), 0, f / 10.0f});
  TModelDesc::Node& lower = AddArmBone(d, "lower", 1, {}, 1, {{1, 0.5f}, {2, 1.0f}, {3, 1.0f}});
  AddKey(lower.position, 5, {0, 2, 0});
  const b3d::Quat rolled = AboutZ(90);
  AddKey(lower.rotation, 0, {1, 0, 0, 0});
  AddKey(lower.rotation, 30, {rolled.w, rolled.x, rolled.y, rolled.z});
  return b3d::WriteModel(d);
}

inline std::vector<std::uint8_t> ExtraSequence() {
  TModelDesc d = ArmDesc(20);
  TModelDesc::Node& upper = AddArmBone(d, "upper", 0, AboutY(90), 0, {{0, 1.0f}});
  AddKey(upper.position, 0, {100, 0, 0});
  AddKey(upper.position, 20, {120, 0, 0});
  return b3d::WriteModel(d);
}

// The arm's mesh without animation or bones.
inline std::vector<std::uint8_t> StaticModel() { return b3d::WriteModel(ArmDesc(-1)); }

class AnimationTest : public ::testing::Test {
 protected:
  // One folder per test process: ctest runs the tests of this suite in parallel processes, and
  // each writes the models when its suite starts.
  static std::string Dir() {
    return ::testing::TempDir() + "animation_test_" + std::to_string(getpid()) + "/";
  }
  static std::string ArmFile() { return Dir() + "arm.b3d"; }
  static std::string ExtraFile() { return Dir() + "extra.b3d"; }
  static std::string StaticFile() { return Dir() + "static.b3d"; }

  static void SetUpTestSuite() {
    std::filesystem::create_directories(Dir());
    ASSERT_TRUE(Save(ArmModel(), ArmFile()));
    ASSERT_TRUE(Save(ExtraSequence(), ExtraFile()));
    ASSERT_TRUE(Save(StaticModel(), StaticFile()));
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir(), ignored);
  }
  void SetUp() override {
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    ClearWorld(1, 0, 0);
  }

  static bool Save(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }

  // The arm, loaded with its hierarchy; fails the test when it does not load as animated.
  TMesh* LoadArm() {
    TMesh* arm = LoadAnimMesh(ArmFile(), nullptr);
    EXPECT_TRUE(arm != nullptr && arm->anim == 1 && arm->bones.size() == 2u);
    return arm;
  }
  static TBone* Upper(TMesh* arm) { return arm->bones.at(0); }
  static TBone* Lower(TMesh* arm) { return arm->bones.at(1); }

  // Vertex v of the arm's animated surface (engine space).
  static Vec3 Posed(TMesh* arm, int v) {
    TSurface* s = arm->anim_surf_list.at(0).get();
    return {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
  }
  // A bone's local position (engine space), as posing leaves it.
  static Vec3 Local(TEntity* bone) {
    return {bone->EntityX(0), bone->EntityY(0), bone->EntityZ(0)};
  }

  // Lines of the debug log that contain text.
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<std::string> log_;
};

}  // namespace anim_test
