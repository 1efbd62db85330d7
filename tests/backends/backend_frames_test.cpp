// The backend comparison: every frame the render tests kept (tests/support/frame_files.h) when
// drawn with the fixed-function backend against the same frame drawn with the shader backend
// on each context (ctest runs the render suite once per backend first; tests/CMakeLists.txt).
//
// Tolerance for the two ways of rasterising and lighting: a pixel differs when one of its
// channels is more than 8 levels off; a frame may have at most 0.5 % of its pixels differ and a
// mean difference of at most 1 level. Every frame of one backend must exist for the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/frame_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferentShare = 0.005;
constexpr double kMaxMeanDifference = 1.0;

struct Difference {
  double different_share = 0;  // pixels with a channel off by more than kChannelTolerance
  double mean = 0;             // mean of the largest channel difference per pixel
  int largest = 0;
};

Difference Compare(const Frame& a, const Frame& b) {
  Difference d;
  const std::size_t pixels = a.rgba.size() / 4;
  long long different = 0, sum = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[4 * i + c] - b.rgba[4 * i + c]));
    different += worst > kChannelTolerance ? 1 : 0;
    sum += worst;
    d.largest = std::max(d.largest, worst);
  }
  d.different_share = pixels ? static_cast<double>(different) / static_cast<double>(pixels) : 0;
  d.mean = pixels ? static_cast<double>(sum) / static_cast<double>(pixels) : 0;
  return d;
}

std::vector<std::string> FrameNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".frame") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BackendFrames, ShaderFramesMatchTheFixedFunctionFrames) {
  const fs::path root = STAY_ABOARD_FRAMES_ROOT;
  ASSERT_TRUE(fs::is_directory(root / "fixed")) << "no frames in " << (root / "fixed")
                                                << ": ctest runs render_backends.fixed first";
  const std::vector<std::string> reference = FrameNames(root / "fixed");
  ASSERT_GT(reference.size(), 50u) << "the render suite keeps a frame for each scene";
  for (const char* other : {"shader_3.3", "shader_2.1"}) {
    const fs::path dir = root / other;
    ASSERT_TRUE(fs::is_directory(dir)) << "no frames in " << dir;
    EXPECT_EQ(FrameNames(dir), reference) << other << " kept other frames";
    double worst_share = 0, worst_mean = 0;
    std::string worst_frame;
    for (const std::string& name : reference) {
      Frame a, b;
      ASSERT_TRUE(ReadFrame((root / "fixed" / name).string(), &a)) << name;
      if (!ReadFrame((dir / name).string(), &b)) {
        ADD_FAILURE() << other << ": " << name << " missing";
        continue;
      }
      ASSERT_EQ(a.width, b.width);
      ASSERT_EQ(a.height, b.height);
      const Difference d = Compare(a, b);
      EXPECT_LE(d.different_share, kMaxDifferentShare)
          << other << " " << name << ": " << d.different_share * 100 << " % of pixels differ";
      EXPECT_LE(d.mean, kMaxMeanDifference) << other << " " << name << ": mean " << d.mean;
      if (d.different_share >= worst_share) {
        worst_share = d.different_share;
        worst_frame = name;
      }
      worst_mean = std::max(worst_mean, d.mean);
    }
    std::printf("%s against fixed: %zu frames, at most %.3f %% of pixels differ (%s), mean at most %.3f\n",
                other, reference.size(), worst_share * 100, worst_frame.c_str(), worst_mean);
  }
}

}  // namespace
