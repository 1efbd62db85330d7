// libFuzzer target: the sound loader (WAV and Ogg Vorbis) and the mixer on arbitrary bytes. A
// sound that loads plays on two channels, one looped, while pitch, pan, volume and the loop
// change between blocks and the looped one is paused, resumed and stopped; every mixed sample
// passes the sanitizers, and a stream that never ends or never yields cannot hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::internal;
  std::string error;
  auto sound = MakeSoundData(std::vector<std::uint8_t>(data, data + size), "fuzz", &error);
  if (!sound) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  constexpr int kRate = 44100;
  constexpr int kFrames = 2048;
  const struct {
    float pitch, pan, volume;
    bool loop;
  } steps[] = {{1.0f, 0.0f, 1.0f, false},      {1.3f, -1.0f, 2.0f, true},
               {0.5f, 1.0f, 0.5f, true},       {16.0f, 0.3f, 1.0f, false},
               {1.0f / 16, -0.7f, 1.0f, true}, {1.0f, 0.0f, 1.0f, true}};
  Mixer mixer(kRate);
  const int once = mixer.AllocChannel();
  const int looped = mixer.FindFreeChannel();
  mixer.Start(once, MakePlayback(sound, false, kRate));
  mixer.Start(looped, MakePlayback(sound, true, kRate));
  std::vector<float> out(2 * kFrames);
  std::vector<std::int16_t> pcm(out.size());
  auto mix = [&]() {
    mixer.Mix(out.data(), kFrames);
    fuzz::ReadSamples(out.data(), out.size());
    FloatToS16(out.data(), pcm.data(), out.size());
  };
  for (const auto& step : steps) {
    for (int channel : {once, looped}) {
      mixer.SetPitch(channel, step.pitch);
      mixer.SetPan(channel, step.pan);
      mixer.SetVolume(channel, step.volume);
    }
    mixer.SetLoop(once, step.loop);
    mix();
  }
  mixer.Pause(looped);
  mix();
  mixer.Resume(looped);
  mix();
  mixer.Stop(looped);
  mix();
  FUZZ_CHECK(!mixer.IsPlaying(looped));
  return 0;
}
