// Sounds in the scene, heard through the audio loopback (no sound card): the listener's left
// and right, the fall-off with distance, the Doppler shift of a moving emitter, emitters that
// are freed, and ClearWorld.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "tests/platform/wav_build.h"

namespace {

constexpr int kRate = 44100;
constexpr double kHz = 441;  // whole cycles in a second, so the loop joins smoothly
constexpr int kFrame = kRate / 60;

class Sound3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::OpenAudioLoopback(kRate);
    platform::SetFixedFrameTime(1000.0f / 60.0f);
    std::vector<float> tone(kRate);
    const double step = 2 * 3.14159265358979323846 * kHz / kRate;
    for (int i = 0; i < kRate; ++i) tone[i] = 0.5f * static_cast<float>(std::sin(step * i));
    path_ = ::testing::TempDir() + "sound3d_" + std::to_string(getpid()) + ".wav";
    const auto bytes = testing_audio::EncodeWav(tone, testing_audio::WavFormat{});
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    sound_ = platform::LoadSound(path_, platform::kSoundLoop);
    ASSERT_NE(sound_, nullptr);
    listener_ = CreatePivot(nullptr);
    SoundListener(listener_, 1, 1, 1);
  }
  void TearDown() override {
    ClearWorld(1, 0, 0);
    SoundListener(nullptr, 1, 1, 1);
    platform::FreeSound(sound_);
    platform::ShutdownAudio();
    platform::SetFixedFrameTime(0);
    std::remove(path_.c_str());
  }

  static TPivot* PivotAt(float x, float y, float z) {
    TPivot* p = CreatePivot(nullptr);
    PositionEntity(p, x, y, z, 0);
    return p;
  }

  // Runs frames of the world and the mix (each 1/60 s), after a first update that places the
  // sounds and lets their fade-in pass; returns the mix of those frames.
  static std::vector<float> Listen(int frames, const std::function<void()>& each_frame = {}) {
    std::vector<float> settle(2 * kFrame);
    UpdateWorld(1);
    platform::RenderAudio(settle.data(), kFrame);
    std::vector<float> out(2 * static_cast<std::size_t>(kFrame) * frames);
    for (int f = 0; f < frames; ++f) {
      if (each_frame) each_frame();
      UpdateWorld(1);
      platform::RenderAudio(out.data() + 2 * static_cast<std::size_t>(kFrame) * f, kFrame);
    }
    return out;
  }

  static double Rms(const std::vector<float>& stereo, int side) {
    double sum = 0;
    for (std::size_t i = side; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / double(stereo.size() / 2));
  }
  // The left channel's frequency from its upward zero crossings.
  static double Frequency(const std::vector<float>& stereo) {
    int crossings = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2) crossings += stereo[i - 2] < 0 && stereo[i] >= 0;
    return crossings * double(kRate) / double(stereo.size() / 2);
  }

  std::string path_;
  platform::Sound* sound_ = nullptr;
  TPivot* listener_ = nullptr;
};

const double kToneRms = 0.5 / std::sqrt(2.0);

TEST_F(Sound3DTest, AnEmitterOnTheLeftIsLouderInTheLeftEar) {
  TPivot* left = PivotAt(-5, 0, 0);
  ASSERT_NE(EmitSound(left, sound_, 1, 1), 0);
  const auto heard = Listen(10);
  EXPECT_GT(Rms(heard, 0), 0.01);
  EXPECT_LT(Rms(heard, 1), 0.05 * Rms(heard, 0));

  // Turned round, the listener hears the same emitter on its right.
  TurnEntity(listener_, 0, 180, 0, 0);
  const auto turned = Listen(10);
  EXPECT_LT(Rms(turned, 0), 0.05 * Rms(turned, 1));
}

TEST_F(Sound3DTest, TheSoundPassLeavesTheProgramsTFormedValues) {
  EmitSound(PivotAt(-5, 0, 0), sound_, 1, 1);
  TFormPoint(7, 8, 9, nullptr, nullptr);
  Listen(2);  // UpdateWorld places the sound through the listener's axes
  EXPECT_EQ(TFormedX(), 7);
  EXPECT_EQ(TFormedY(), 8);
  EXPECT_EQ(TFormedZ(), 9);
}

TEST_F(Sound3DTest, AFarEmitterIsQuieterAsTheFallOffSays) {
  struct Case {
    float distance;
    double gain;  // 1 / (1 + 1 x (d - 1)) with distance 1 and rolloff 1
  } cases[] = {{0.5f, 1.0}, {2, 0.5}, {20, 0.05}};
  for (const Case& c : cases) {
    TPivot* ahead = PivotAt(0, 0, c.distance);
    const int channel = EmitSound(ahead, sound_, 1, 1);
    ASSERT_NE(channel, 0);
    const auto heard = Listen(6);
    // Straight ahead: centred, both ears at the full level times the gain.
    EXPECT_NEAR(Rms(heard, 0), kToneRms * c.gain, 0.03 * kToneRms * c.gain) << c.distance;
    EXPECT_NEAR(Rms(heard, 1), Rms(heard, 0), 1e-3) << c.distance;
    platform::StopChannel(channel);
    FreeEntity(ahead);
    Listen(2);
  }
}

TEST_F(Sound3DTest, AMovingEmitterIsShiftedByTheDopplerEffect) {
  struct Case {
    float speed;  // units a second, towards the listener positive
    double shift;
  } cases[] = {{100, 343.0 / 243.0}, {-100, 343.0 / 443.0}, {0, 1.0}};
  for (const Case& c : cases) {
    TPivot* car = PivotAt(0, 0, 100);
    const int channel = EmitSound(car, sound_, 1, 1);
    const auto heard = Listen(30, [&] { MoveEntity(car, 0, 0, -c.speed / 60); });
    EXPECT_NEAR(Frequency(heard), kHz * c.shift, 0.02 * kHz * c.shift) << c.speed;
    platform::StopChannel(channel);
    FreeEntity(car);
    Listen(2);
  }
  // Doppler off: no shift at any speed.
  SoundListener(listener_, 1, 1, 0);
  TPivot* car = PivotAt(0, 0, 100);
  EmitSound(car, sound_, 1, 1);
  const auto heard = Listen(30, [&] { MoveEntity(car, 0, 0, -100.0f / 60); });
  EXPECT_NEAR(Frequency(heard), kHz, 0.02 * kHz);
}

TEST_F(Sound3DTest, AFreedEmitterSoundsOnWhereItWasAndClearWorldStopsIt) {
  TPivot* left = PivotAt(-5, 0, 0);
  const int channel = EmitSound(left, sound_, 1, 1);
  FreeEntity(left);
  const auto heard = Listen(6);
  EXPECT_LT(Rms(heard, 1), 0.05 * Rms(heard, 0));
  EXPECT_TRUE(platform::ChannelPlaying(channel));
  ClearWorld(1, 0, 0);
  Listen(2);  // the fade-out
  EXPECT_FALSE(platform::ChannelPlaying(channel));
  const auto after = Listen(2);
  EXPECT_LT(Rms(after, 0), 1e-6);
}

TEST_F(Sound3DTest, WithoutAListenerSoundsPlayCentredAtTheirVolume) {
  SoundListener(nullptr, 1, 1, 1);
  EmitSound(PivotAt(-50, 0, 0), sound_, 0.5f, 1);
  const auto heard = Listen(6);
  EXPECT_NEAR(Rms(heard, 0), 0.5 * kToneRms, 0.02 * kToneRms);
  EXPECT_NEAR(Rms(heard, 1), Rms(heard, 0), 1e-3);
}

}  // namespace
