// The generated textures (decoded by the platform's image decoders), the music (decoded with
// libvorbisfile) and the generator's determinism.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/pixmap.h"
#include "tests/assets/asset_files.h"

namespace {

using namespace asset_files;

TEST(AssetTextures, EveryNamedTextureDecodesAtAPowerOfTwoSize) {
  SKIP_WITHOUT_ASSETS();
  int png = 0, jpg = 0;
  for (const char* model : {"testextrudedplanet.b3d", "cheese.b3d"}) {
    for (const std::string& name : b3d_file::ReadModel(Path(model)).textures) {
      std::string error;
      const auto image = platform::LoadPixmap(Path(name), &error);
      ASSERT_TRUE(image) << name << ": " << error;
      // Clearing the lowest set bit leaves zero for a power of two: 256 & 255 is 0, while 300 &
      // 299 is 296.
      EXPECT_EQ(image->width & (image->width - 1), 0) << name;
      EXPECT_EQ(image->height & (image->height - 1), 0) << name;
      EXPECT_LE(std::max(image->width, image->height), 512) << name;
      // Not a flat colour: the brightest and darkest texels differ clearly.
      const auto rgba = image->ToRGBA();
      // Starting reversed lets the first texel set both bounds.
      int lo = 255, hi = 0;
      for (int y = 0; y < rgba->height; ++y) {
        for (int x = 0; x < rgba->width; ++x) {
          const std::uint8_t* p = rgba->Row(y) + 4 * x;
          const int grey = (p[0] + p[1] + p[2]) / 3;
          lo = std::min(lo, grey), hi = std::max(hi, grey);
        }
      }
      EXPECT_GT(hi - lo, 24) << name;
      // The length test keeps size() - 4 from wrapping round on a short name.
      png += name.size() > 4 && name.substr(name.size() - 4) == ".png";
      jpg += name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
    }
  }
  EXPECT_GE(png, 1);
  EXPECT_GE(jpg, 1);
}

struct Decoded {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved
};

// A file that can't be opened returns the defaults, so the caller's check on the rate fails.
Decoded DecodeOgg(const std::string& path) {
  Decoded out;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  const vorbis_info* info = ov_info(&vf, -1);
  out.rate = static_cast<int>(info->rate);
  out.channels = info->channels;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // Returns frames per channel, 0 at the end and a negative value on an error; both stop the
    // loop. The buffers belong to the decoder and are per channel, so they are interleaved into
    // samples before the next read.
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) {
      for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
    }
  }
  // Also closes the file that ov_fopen opened.
  ov_clear(&vf);
  return out;
}

TEST(AssetMusic, LoopLengthLevelAndSeam) {
  SKIP_WITHOUT_ASSETS();
  const Decoded music = DecodeOgg(Path("TheCatsPajamas.OGG"));
  ASSERT_EQ(music.rate, 44100);
  ASSERT_EQ(music.channels, 2);
  // Samples count both channels: 3,528,000 of them are 1,764,000 frames, or 40 seconds at 44100.
  const double seconds = music.samples.size() / 2.0 / music.rate;
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 60.0);

  // Mastered to peak at half of full scale (the game doubles the volume).
  float peak = 0;
  double energy = 0;
  for (float s : music.samples) peak = std::max(peak, std::abs(s)), energy += double(s) * s;
  EXPECT_NEAR(peak, 0.5, 0.05);
  EXPECT_GT(std::sqrt(energy / music.samples.size()), 0.05) << "too quiet to be the music";

  // The loop joins smoothly: the step from the last frame back to the first is no bigger than
  // the steps the music takes anyway.
  std::vector<float> steps;
  // Two back is the same channel in the previous frame, since the samples are interleaved stereo.
  for (std::size_t i = 2; i < music.samples.size(); ++i) steps.push_back(std::abs(music.samples[i] - music.samples[i - 2]));
  // Puts the 99th percentile in its place without a full sort: of 200 steps, index 198. A few
  // sharp attacks therefore don't loosen the limit, and the 0.01 floor keeps very smooth music
  // from making it too strict.
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  const float typical = std::max(steps[steps.size() * 99 / 100], 0.01f);
  // Index of the last frame's first channel; adding c picks the channel.
  const std::size_t last = music.samples.size() - 2;
  for (int c = 0; c < 2; ++c) EXPECT_LE(std::abs(music.samples[last + c] - music.samples[c]), typical) << "channel " << c;
}

// A missing file reads as empty, so a generated file with content but no counterpart in the asset
// folder fails the comparison.
std::vector<char> Bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(AssetGenerator, WritesTheSameBytesEveryRun) {
  SKIP_WITHOUT_ASSETS();
#ifndef STAY_ABOARD_ASSETGEN
  GTEST_SKIP() << "the generator's path is unknown";
#else
  // Named by the process: other runs of the tests on the machine may be here at the same time.
  const std::filesystem::path again = std::filesystem::temp_directory_path() /
                                      ("stay_aboard_assets_again_" + std::to_string(getpid()));
  std::filesystem::remove_all(again);
#ifdef _WIN32
  // cmd.exe takes double quotes, and strips one pair round the whole line.
  const std::string command =
      std::string("\"\"") + STAY_ABOARD_ASSETGEN + "\" \"" + again.string() + "\" >NUL\"";
#else
  const std::string command = std::string("'") + STAY_ABOARD_ASSETGEN + "' '" + again.string() + "' >/dev/null";
#endif
  ASSERT_EQ(std::system(command.c_str()), 0);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(again)) {
    ++files;
    EXPECT_TRUE(Bytes(entry.path()) == Bytes(Path(entry.path().filename().string()))) << entry.path().filename();
  }
  EXPECT_GE(files, 6);
  std::filesystem::remove_all(again);
#endif
}

}  // namespace
