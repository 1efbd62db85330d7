// The animated models of the animation tests, written with the B3D chunk writer, and a fixture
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

// Opens the file, the root node "arm" and its mesh of the five arm vertices, then the ANIM
// chunk (none when frames is negative); the caller writes the bones and closes the root node
// and the file.
inline void BeginArm(b3d::ChunkWriter& out, int frames) {
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("arm", 0, 0, 0));
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock v;
  v.flags = b3d::kVertexNormals;
  v.tc_sets = 0;
  v.positions = {0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 2, 0, 1, 0, 0};
  v.normals.assign(15, 0.0f);
  for (int i = 0; i < 5; ++i) v.normals[3 * i + 2] = -1;
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, -1, {0, 1, 4, 1, 2, 3});
  out.End();  // MESH
  if (frames >= 0) b3d::WriteAnim(out, 0, frames, 30);
}

inline std::vector<std::uint8_t> ArmModel() {
  b3d::ChunkWriter out;
  BeginArm(out, 30);
  b3d::BeginNode(out, Node("upper", 0, 0, 0, AboutY(90)));
  b3d::WriteBone(out, {{0, 1.0f}, {4, 1.0f}, {1, 0.5f}});
  std::vector<b3d::AnimKey> upper;
  for (int f = 0; f <= 30; f += 10) upper.push_back(PositionKey(f, f, 0, f / 10.0f));
  b3d::WriteKeys(out, b3d::kKeyPosition, upper);

  b3d::BeginNode(out, Node("lower", 0, 1, 0));
  b3d::WriteBone(out, {{1, 0.5f}, {2, 1.0f}, {3, 1.0f}});
  b3d::WriteKeys(out, b3d::kKeyPosition, {PositionKey(5, 0, 2, 0)});
  b3d::WriteKeys(out, b3d::kKeyRotation, {RotationKey(0, {}), RotationKey(30, AboutZ(90))});
  out.End();  // lower
  out.End();  // upper
  out.End();  // arm
  out.End();  // file
  return out.Bytes();
}

inline std::vector<std::uint8_t> ExtraSequence() {
  b3d::ChunkWriter out;
  BeginArm(out, 20);
  b3d::BeginNode(out, Node("upper", 0, 0, 0, AboutY(90)));
  b3d::WriteBone(out, {{0, 1.0f}});
  b3d::WriteKeys(out, b3d::kKeyPosition,
                 {PositionKey(0, 100, 0, 0), PositionKey(20, 120, 0, 0)});
  out.End();  // upper
  out.End();  // arm
  out.End();  // file
  return out.Bytes();
}

// The arm's mesh without ANIM chunk or bones.
inline std::vector<std::uint8_t> StaticModel() {
  b3d::ChunkWriter out;
  BeginArm(out, -1);
  out.End();  // arm
  out.End();  // file
  return out.Bytes();
}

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
