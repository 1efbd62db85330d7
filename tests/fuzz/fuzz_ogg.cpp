// libFuzzer target: the sound loader and the mixer on arbitrary bytes. A sound that loads is
// played once and looped through the mixer for a few seconds of output, so every decoded
// sample passes the sanitizers and a stream that never ends or never yields cannot hang.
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
  constexpr int kFrames = 4096;
  std::vector<float> out(2 * kFrames);
  std::vector<std::int16_t> pcm(out.size());
  for (bool loop : {false, true}) {
    Mixer mixer(44100);
    mixer.Start(mixer.AllocChannel(), MakePlayback(sound, loop, 44100));
    for (int block = 0; block < 32; ++block) {
      mixer.Mix(out.data(), kFrames);
      fuzz::ReadSamples(out.data(), out.size());
      FloatToS16(out.data(), pcm.data(), out.size());
    }
  }
  return 0;
}
