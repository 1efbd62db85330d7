// Audio: Ogg Vorbis streaming, looping, resampling and clipping in the mixer, driven directly;
// and the public calls with SDL's dummy driver and with no usable driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ogg_encode.h"
#include "platform/audio.h"
#include "platform/audio_mixer.h"
#include "platform/log.h"

namespace {

using platform::internal::MakePlayback;
using platform::internal::MakeSoundData;
using platform::internal::Mixer;
using platform::internal::SoundData;
using testing_audio::EncodeOgg;
using testing_audio::Tone;

constexpr int kRate = 44100;

std::shared_ptr<const SoundData> Sound(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  auto sound = MakeSoundData(bytes, "test.ogg", &error);
  EXPECT_TRUE(sound) << error;
  return sound;
}

// One second of 441 Hz: exactly 441 whole cycles, so the end joins the start smoothly.
std::shared_ptr<const SoundData> OneSecondTone(int rate, double amplitude, int channels) {
  return Sound(EncodeOgg(Tone(1.0, rate, 441, amplitude, channels), channels, rate).bytes);
}

// Mixes seconds of output from a mixer with one channel playing sound.
std::vector<float> Play(std::shared_ptr<const SoundData> sound, bool loop, double seconds,
                        float volume = 1, Mixer* mixer_out = nullptr) {
  Mixer local(kRate);
  Mixer& mixer = mixer_out ? *mixer_out : local;
  const int channel = mixer.AllocChannel();
  mixer.SetVolume(channel, volume);
  mixer.Start(channel, MakePlayback(sound, loop, kRate));
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
  const int block = 1024;
  for (std::size_t frame = 0; frame * 2 < out.size(); frame += block) {
    const int frames = static_cast<int>(std::min<std::size_t>(block, out.size() / 2 - frame));
    mixer.Mix(out.data() + frame * 2, frames);
  }
  return out;
}

// Root mean square of one channel (0 left, 1 right) over output frames [from, to).
double Rms(const std::vector<float>& stereo, std::size_t from, std::size_t to, int channel = 0) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(stereo[i * 2 + channel]) * stereo[i * 2 + channel];
  return std::sqrt(sum / double(to - from));
}

TEST(AudioMixer, ANonLoopingSoundPlaysOnceThenFallsSilent) {
  Mixer mixer(kRate);
  const auto out = Play(OneSecondTone(kRate, 0.5, 1), false, 1.5, 1, &mixer);
  const double sine_rms = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(Rms(out, 4410, 39690), sine_rms, 0.03);
  EXPECT_NEAR(Rms(out, 4410, 39690, 1), sine_rms, 0.03);  // mono is heard on both sides
  EXPECT_LT(Rms(out, 46000, 66150), 1e-6);
  EXPECT_FALSE(mixer.IsPlaying(1));
}

TEST(AudioMixer, ALoopingSoundStartsAgainWithoutAGap) {
  Mixer mixer(kRate);
  const auto out = Play(OneSecondTone(kRate, 0.5, 1), true, 3.2, 1, &mixer);
  // Every single cycle (10 ms) across two loop points has the tone's level: no dropout.
  for (std::size_t start = 441; start + 441 <= out.size() / 2; start += 441) {
    ASSERT_NEAR(Rms(out, start, start + 441), 0.5 / std::sqrt(2.0), 0.05) << "at frame " << start;
  }
  EXPECT_TRUE(mixer.IsPlaying(1));
}

TEST(AudioMixer, StereoChannelsStaySeparate) {
  const auto out = Play(OneSecondTone(kRate, 0.5, 2), false, 1.0);
  EXPECT_NEAR(Rms(out, 4410, 39690, 0), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_LT(Rms(out, 4410, 39690, 1), 0.02);
}

TEST(AudioMixer, ASoundAtAnotherRateKeepsItsPitchAndLength) {
  const auto out = Play(OneSecondTone(22050, 0.5, 1), false, 1.5);
  EXPECT_NEAR(Rms(out, 4410, 39690), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_LT(Rms(out, 46000, 66150), 1e-3);  // one second long at the output rate too
  int crossings = 0;  // 441 Hz crosses zero upwards 441 times a second
  for (std::size_t i = 4411; i < 4410 + kRate / 2; ++i) {
    crossings += out[(i - 1) * 2] < 0 && out[i * 2] >= 0;
  }
  EXPECT_NEAR(crossings, 441 / 2, 3);
}

TEST(AudioMixer, VolumeScalesEachChannelAndChannelsAdd) {
  const auto sound = OneSecondTone(kRate, 0.25, 1);
  const double base = Rms(Play(sound, false, 1.0, 1.0f), 4410, 39690);
  const struct {
    float volume;
    double ratio;
  } cases[] = {{0.0f, 0.0}, {0.5f, 0.5}, {2.0f, 2.0}, {-1.0f, 0.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Rms(Play(sound, false, 1.0, c.volume), 4410, 39690), base * c.ratio, 0.01)
        << "volume " << c.volume;
  }
  Mixer mixer(kRate);
  mixer.AllocChannel();
  mixer.Start(1, MakePlayback(sound, false, kRate));
  const auto both = Play(sound, false, 1.0, 1.0f, &mixer);  // the same sound on channel 2
  EXPECT_NEAR(Rms(both, 4410, 39690), 2 * base, 0.01);
}

TEST(AudioMixer, LoudMixesSaturateInsteadOfWrapping) {
  const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.6f, -1.6f, 100.0f, -100.0f, NAN};
  const std::int16_t expected[] = {0, 16384, -16384, 32767, -32767, 32767, -32767, 32767, -32767, 0};
  std::int16_t out[10];
  platform::internal::FloatToS16(in, out, 10);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1) << "sample " << in[i];

  // A tone peaking at 0.8 played at volume 2.0: the peaks clip, no sample changes sign.
  const auto mixed = Play(OneSecondTone(kRate, 0.8, 1), false, 1.0, 2.0f);
  std::vector<std::int16_t> pcm(mixed.size());
  platform::internal::FloatToS16(mixed.data(), pcm.data(), mixed.size());
  int clipped = 0;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    if (mixed[i] > 0.01f) {
      ASSERT_GT(pcm[i], 0) << "wrapped at " << i;
    } else if (mixed[i] < -0.01f) {
      ASSERT_LT(pcm[i], 0) << "wrapped at " << i;
    }
    clipped += pcm[i] == 32767;
  }
  EXPECT_GT(clipped, 1000);
}

TEST(AudioMixer, MalformedFilesAreRefusedWithAReason) {
  const auto valid = EncodeOgg(Tone(0.5, kRate, 441, 0.5, 1), 1, kRate);
  std::vector<std::uint8_t> garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint8_t> header_cut(valid.bytes.begin(), valid.bytes.begin() + valid.header_bytes / 2);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"garbage", garbage}, {"cut inside the headers", header_cut}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(MakeSoundData(c.bytes, c.what, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_EQ(platform::internal::LoadSoundData("/no/such/music.ogg", &error), nullptr);
  EXPECT_EQ(error, "file not found");
}

TEST(AudioMixer, DamagedAudioDataEndsPlaybackWithoutHanging) {
  const auto valid = EncodeOgg(Tone(1.0, kRate, 441, 0.5, 1), 1, kRate);
  std::vector<std::uint8_t> truncated(valid.bytes.begin(),
                                      valid.bytes.begin() + valid.bytes.size() / 2);
  std::vector<std::uint8_t> headers_only(valid.bytes.begin(),
                                         valid.bytes.begin() + valid.header_bytes);
  std::vector<std::uint8_t> scrambled = valid.bytes;
  for (std::size_t i = valid.header_bytes + 200; i < scrambled.size(); i += 97) scrambled[i] ^= 0x5A;
  const struct {
    const char* what;
    const std::vector<std::uint8_t>& bytes;
  } cases[] = {{"truncated", truncated}, {"headers only", headers_only}, {"scrambled", scrambled}};
  for (const auto& c : cases) {
    std::string error;
    auto sound = MakeSoundData(c.bytes, c.what, &error);
    if (!sound) continue;  // refusing it is fine too
    for (bool loop : {false, true}) {
      Mixer mixer(kRate);
      const auto out = Play(sound, loop, 2.5, 1, &mixer);
      for (float sample : out) ASSERT_TRUE(std::isfinite(sample)) << c.what;
      if (!loop) {
        EXPECT_FALSE(mixer.IsPlaying(1)) << c.what;
      }
    }
  }
}

TEST(AudioMixer, StoppingASoundFreesItsChannels) {
  const auto sound = OneSecondTone(kRate, 0.5, 1);
  Mixer mixer(kRate);
  mixer.AllocChannel();
  mixer.AllocChannel();
  mixer.Start(1, MakePlayback(sound, true, kRate));
  mixer.Start(2, MakePlayback(sound, true, kRate));
  std::vector<float> out(2048);
  mixer.Mix(out.data(), 1024);
  EXPECT_EQ(mixer.StopSound(sound.get()).size(), 2u);
  EXPECT_FALSE(mixer.IsPlaying(1));
  mixer.Mix(out.data(), 1024);
  EXPECT_LT(Rms(out, 0, 1024), 1e-9);
  EXPECT_FALSE(mixer.HasChannel(0));
  EXPECT_FALSE(mixer.HasChannel(3));
  mixer.SetVolume(7, 1.0f);  // out of range: ignored
}

// The public calls, through SDL's audio device.
class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("platform_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    platform::ShutdownAudio();
    std::filesystem::remove_all(dir_);
  }
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void UseDriver(const char* driver) {
    platform::ShutdownAudio();
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  std::filesystem::path dir_;
  std::vector<std::string> log_;
};

TEST_F(AudioDevice, MissingAndGarbageFilesGiveNoSoundAndOneLogLineEach) {
  UseDriver("dummy");
  const int channel = platform::AllocChannel();
  ASSERT_GT(channel, 0) << "the dummy driver should open";
  const std::string garbage = WriteFile("garbage.ogg", std::vector<std::uint8_t>(3000, 0xAB));
  log_.clear();
  EXPECT_EQ(platform::LoadSound((dir_ / "missing.ogg").string(), platform::kSoundLoop), nullptr);
  EXPECT_EQ(platform::LoadSound(garbage, 0), nullptr);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("missing.ogg"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("garbage.ogg"), std::string::npos) << log_[1];
  // The program goes on: a failed load is simply nothing to play.
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(nullptr, channel);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(AudioDevice, AValidSoundPlaysLoopedOnTheDummyDevice) {
  UseDriver("dummy");
  const std::string path = WriteFile("tone.ogg", EncodeOgg(Tone(0.3, kRate, 441, 0.5, 2), 2, kRate).bytes);
  const int channel = platform::AllocChannel();
  ASSERT_GT(channel, 0);
  platform::Sound* sound = platform::LoadSound(path, platform::kSoundLoop);
  ASSERT_NE(sound, nullptr);
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(sound, channel);
  SDL_Delay(50);  // let the device's thread mix a few blocks
  log_.clear();
  platform::PlaySound(sound, channel + 5);  // no such channel
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("channel"), std::string::npos);
  platform::FreeSound(sound);
}

TEST_F(AudioDevice, WithoutADeviceTheProgramRunsSilentAfterOneLogLine) {
  UseDriver("no_such_driver");
  const std::string path = WriteFile("tone.ogg", EncodeOgg(Tone(0.3, kRate, 441, 0.5, 1), 1, kRate).bytes);
  log_.clear();
  const int channel = platform::AllocChannel();
  EXPECT_EQ(channel, 0);
  platform::Sound* sound = platform::LoadSound(path, platform::kSoundLoop);
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(sound, channel);
  EXPECT_EQ(platform::AllocChannel(), 0);
  EXPECT_EQ(log_.size(), 1u);
  platform::FreeSound(sound);
}

}  // namespace
