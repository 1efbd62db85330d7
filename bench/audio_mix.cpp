// The audio mixer's cost per channel per output frame, against a baseline timed in the same
// iteration:
//   Mix/<sound>/<pitch x 10>/<channels>  blocks of 1024 output frames at 44.1 kHz with that many
//       channels, each playing one looped stereo 44.1 kHz sound at volume 0.5: sound 0 is a WAV
//       (decoded in memory at load), sound 1 an Ogg Vorbis file (decoded as it plays, the
//       kept fuzz seed tests/fuzz/corpus/sound/stereo44k.ogg: 0.1 s long, so its figures
//       include a seek back to the start every 4410 frames); pitch 1.0 passes the samples
//       through, 1.3 goes through the cubic resampler.
//   The baseline: as many pre-decoded stereo float buffers, each times the same gain, added
//       into one block of the same size.
// Counters (thread CPU time): ns_per_channel_frame for the mixer and plain_ns_per_channel_frame
// for the baseline; vs_plain_add is the mixer's time over the baseline's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"

namespace {

using platform::internal::Mixer;
using platform::internal::SoundData;

constexpr int kRate = 44100;
constexpr int kFrames = 1024;
constexpr float kVolume = 0.5f;

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One second of two tones, one a side, as a WAV sound is held once loaded.
std::shared_ptr<const SoundData> WavSound() {
  auto sound = std::make_shared<SoundData>();
  sound->kind = SoundData::kWav;
  sound->rate = kRate;
  sound->channels = 2;
  sound->samples.resize(2 * kRate);
  for (int i = 0; i < kRate; ++i) {
    sound->samples[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 441 * i / kRate));
    sound->samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 660 * i / kRate));
  }
  return sound;
}

std::shared_ptr<const SoundData> OggSound(std::string* error) {
  const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fuzz" /
                    "corpus" / "sound" / "stereo44k.ogg";
  return platform::internal::LoadSoundData(path.string(), error);
}

// The baseline: buffers times kVolume summed into out.
void PlainAdd(const std::vector<std::vector<float>>& buffers, std::vector<float>* out) {
  std::fill(out->begin(), out->end(), 0.0f);
  for (const std::vector<float>& buffer : buffers) {
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] += buffer[i] * kVolume;
  }
}

void BM_Mix(benchmark::State& state) {
  const bool ogg = state.range(0) == 1;
  const float pitch = static_cast<float>(state.range(1)) / 10;
  const int channels = static_cast<int>(state.range(2));
  std::string error;
  const auto sound = ogg ? OggSound(&error) : WavSound();
  if (!sound || sound->rate != kRate || sound->channels != 2) {
    state.SkipWithError(("no 44.1 kHz stereo sound: " + error).c_str());
    return;
  }
  Mixer mixer(kRate);
  for (int c = 0; c < channels; ++c) {
    const int channel = mixer.AllocChannel();
    mixer.SetVolume(channel, kVolume);
    mixer.SetPitch(channel, pitch);
    mixer.Start(channel, platform::internal::MakePlayback(sound, true, kRate));
  }
  std::vector<float> out(2 * kFrames);
  mixer.Mix(out.data(), kFrames);  // past the fade-in
  // The baseline's buffers hold what the mixer heard, a block per channel.
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels));
  for (auto& buffer : buffers) {
    mixer.Mix(out.data(), kFrames);
    buffer = out;
  }
  std::vector<float> plain(out.size());

  double mixed = 0, added = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    mixer.Mix(out.data(), kFrames);
    const double t1 = ThreadSeconds();
    state.PauseTiming();
    PlainAdd(buffers, &plain);
    const double t2 = ThreadSeconds();
    state.ResumeTiming();
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(plain.data());
    benchmark::ClobberMemory();
    mixed += t1 - t0;
    added += t2 - t1;
  }
  const double channel_frames = static_cast<double>(channels) * kFrames * state.iterations();
  state.counters["ns_per_channel_frame"] = mixed * 1e9 / channel_frames;
  state.counters["plain_ns_per_channel_frame"] = added * 1e9 / channel_frames;
  state.counters["vs_plain_add"] = mixed / added;
  state.SetLabel(std::string(ogg ? "Ogg" : "WAV") + ", pitch " + (pitch == 1 ? "1.0" : "1.3") +
                 ", " + std::to_string(channels) + " channels");
}
BENCHMARK(BM_Mix)->ArgsProduct({{0, 1}, {10, 13}, {8, 32}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
