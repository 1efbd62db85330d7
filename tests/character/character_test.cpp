// The character chargen writes (tools/chargen): a glTF file that an independent reader (assimp)
// opens with its four named animations, and that the engine loads with LoadAnimMesh as a mesh
// with its 15 bones and the animations as sequences 1 to 4 (idle, walk, run, jump), each as long
// as it was made, moving the bones and blending from one into another; it stands on the origin,
// 1.8 units tall, and faces a camera that looks along +z.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/chargen/character.h"
#include "tools/chargen/glb.h"

namespace {

class CharacterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Named by the process: CTest runs this suite's tests side by side, each writing the file.
    path_ = ::testing::TempDir() + "character_test_" + std::to_string(getpid()) + ".glb";
    const std::vector<std::uint8_t> bytes = chargen::WriteGlb(chargen::MakeCharacter());
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static void TearDownTestSuite() { std::remove(path_.c_str()); }
  void TearDown() override { ClearWorld(1, 1, 1); }

  static std::string path_;
};
std::string CharacterTest::path_;

constexpr const char* kBones[] = {"hips", "spine", "chest", "neck", "head", "upper_arm.L",
                                  "forearm.L", "upper_arm.R", "forearm.R", "thigh.L", "shin.L",
                                  "foot.L", "thigh.R", "shin.R", "foot.R"};

struct Position {
  float x, y, z;
};
Position At(TEntity* e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }
float Distance(const Position& a, const Position& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(CharacterTest, AnIndependentReaderSeesTheMeshTheBonesAndTheFourAnimations) {
  if (std::system("assimp version >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
  FILE* pipe = popen(("assimp info '" + path_ + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) out += line;
  pclose(pipe);
  EXPECT_NE(out.find("Animations:         4"), std::string::npos) << out;
  EXPECT_NE(out.find("Faces:              228"), std::string::npos) << out;  // 38 boxes
  const std::size_t named = out.find("Named Animations:");
  ASSERT_NE(named, std::string::npos) << out;
  std::size_t at = named;
  for (const char* name : chargen::kClipNames) {
    at = out.find("'" + std::string(name) + "'", at);
    EXPECT_NE(at, std::string::npos) << name << " (in this order) in:\n" << out;
  }
  for (const char* bone : kBones) EXPECT_NE(out.find(bone), std::string::npos) << bone;
}

TEST_F(CharacterTest, LoadsWithItsBonesAndItsAnimationsAsSequences) {
  TMesh* person = LoadAnimMesh(path_, nullptr);
  ASSERT_NE(person, nullptr);
  for (const char* bone : kBones) EXPECT_NE(FindChild(person, bone), nullptr) << bone;
  // Made at 60 frames a second: 2, 1, 0.75 and 0.75 seconds.
  const int lengths[] = {120, 60, 45, 45};
  for (int seq = 1; seq <= 4; ++seq) {
    Animate(person, 1, 1, seq, 0);
    EXPECT_EQ(AnimSeq(person), seq);
    EXPECT_EQ(AnimLength(person), lengths[seq - 1]) << chargen::kClipNames[seq - 1];
  }
  Animate(person, 1, 1, 5, 0);  // there is no fifth
  EXPECT_EQ(AnimSeq(person), 4);
}

TEST_F(CharacterTest, StandsOnTheOriginAndFacesACameraLookingAlongZ) {
  TMesh* person = LoadAnimMesh(path_, nullptr);
  EntityPickMode(person, 2, 1);
  // A line from in front of its face (the camera's side, -z) meets the nose, 0.145 out.
  ASSERT_EQ(LinePick(0, 1.65f, -5, 0, 0, 10, 0), person);
  EXPECT_NEAR(PickedZ(), -0.145f, 0.002f);
  // From behind it meets the back of the head, 0.11 out.
  ASSERT_EQ(LinePick(0, 1.65f, 5, 0, 0, -10, 0), person);
  EXPECT_NEAR(PickedZ(), 0.11f, 0.002f);
  // The soles on the ground (the left foot seen from below, at +x as in the file), the hair at
  // 1.81.
  ASSERT_EQ(LinePick(0.1f, -1, -0.04f, 0, 2, 0, 0), person);
  EXPECT_NEAR(PickedY(), 0, 0.002f);
  ASSERT_EQ(LinePick(0, 3, 0, 0, -2, 0, 0), person);
  EXPECT_NEAR(PickedY(), 1.81f, 0.002f);
}

TEST_F(CharacterTest, EachAnimationMovesItsBonesAndLoopsBackToItsStart) {
  TMesh* person = LoadAnimMesh(path_, nullptr);
  TEntity* foot = FindChild(person, "foot.L");
  TEntity* hand = FindChild(person, "forearm.R");
  TEntity* hips = FindChild(person, "hips");
  ASSERT_TRUE(foot && hand && hips);
  struct Case {
    int seq;
    float foot_travel;  // how far the left foot moves in the first half of the clip, at least
  } cases[] = {{2, 0.3f}, {3, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(chargen::kClipNames[c.seq - 1]);
    Animate(person, 1, 1, c.seq, 0);
    UpdateWorld(1);
    const Position start = At(foot);
    const int half = AnimLength(person) / 2;
    Position farthest = start;
    for (int f = 1; f < half; ++f) {
      UpdateWorld(1);
      if (Distance(At(foot), start) > Distance(farthest, start)) farthest = At(foot);
    }
    EXPECT_GT(Distance(farthest, start), c.foot_travel);
    for (int f = half; f <= AnimLength(person); ++f) UpdateWorld(1);
    EXPECT_LT(Distance(At(foot), start), 0.01f);  // round again: the loop has no jump
  }
  // The jump crouches (the hips go down) and raises the arms over the head, then stands.
  Animate(person, 3, 1, 4, 0);
  const float standing = At(hips).y;
  float lowest = standing, highest_elbow = At(hand).y;
  for (int f = 0; f <= 45; ++f) {
    UpdateWorld(1);
    lowest = std::fmin(lowest, At(hips).y);
    highest_elbow = std::fmax(highest_elbow, At(hand).y);
  }
  EXPECT_LT(lowest, standing - 0.12f);
  EXPECT_GT(highest_elbow, 1.6f);  // above the shoulder (1.44)
  EXPECT_EQ(Animating(person), 0);  // played once
}

TEST_F(CharacterTest, ATransitionBlendsFromOneAnimationIntoTheNext) {
  TMesh* person = LoadAnimMesh(path_, nullptr);
  TEntity* foot = FindChild(person, "foot.L");
  Animate(person, 1, 1, 3, 0);  // run
  for (int f = 0; f < 9; ++f) UpdateWorld(1);
  const Position running = At(foot);
  Animate(person, 1, 1, 1, 20);  // into idle over 20 frames
  EXPECT_EQ(AnimSeq(person), 1);
  UpdateWorld(1);
  const Position first = At(foot);
  EXPECT_LT(Distance(first, running), 0.1f);  // no jump into the new pose
  for (int f = 0; f < 30; ++f) UpdateWorld(1);
  EXPECT_EQ(Animating(person), 1);
  // Standing: the foot is back under the hip, near its rest place.
  EXPECT_LT(Distance(At(foot), {0.1f, 0.08f, 0}), 0.03f);
}

}  // namespace
