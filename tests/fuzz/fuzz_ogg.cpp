// libFuzzer target: the sound loader and the mixer on arbitrary bytes. A sound that loads is
// played looped and once through the mixer for a few seconds of output, so every decoded
// sample passes the sanitizers and a stream that never ends or never yields cannot hang.
// With -DOGG_SEED_MAKER it is instead a program that writes small valid Ogg Vorbis seeds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/sdl_window.h"
#include "platform/window.h"

// The fuzz build links the mixer with files.cpp and log.cpp only; the log asks whether a window
// is open, and here there never is one.
namespace platform {
bool WindowIsOpen() { return false; }
const std::string& AppTitle() {
  static const std::string title;
  return title;
}
namespace internal {
SDL_Window* CurrentSdlWindow() { return nullptr; }
}  // namespace internal
}  // namespace platform

#ifndef OGG_SEED_MAKER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::internal;
  std::string error;
  auto sound = MakeSoundData(std::vector<std::uint8_t>(data, data + size), "fuzz", &error);
  if (!sound) {
    if (error.empty()) std::abort();  // a refusal must say why
    return 0;
  }
  for (bool loop : {false, true}) {
    Mixer mixer(44100);
    const int channel = mixer.AllocChannel();
    mixer.Start(channel, MakePlayback(sound, loop, 44100));
    std::vector<float> out(2 * 4096);
    for (int block = 0; block < 32; ++block) {
      mixer.Mix(out.data(), 4096);
      for (float sample : out) {
        if (std::isnan(sample)) std::abort();
      }
    }
  }
  return 0;
}

#else

#include <filesystem>
#include <fstream>

#include "tests/platform/ogg_encode.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::filesystem::create_directories(argv[1]);
  struct Seed {
    const char* name;
    int channels, rate;
    double seconds;
  } seeds[] = {{"mono22k", 1, 22050, 0.2}, {"stereo44k", 2, 44100, 0.1}, {"mono8k", 1, 8000, 0.5}};
  for (const Seed& seed : seeds) {
    const auto ogg = testing_audio::EncodeOgg(
        testing_audio::Tone(seed.seconds, seed.rate, 441, 0.5, seed.channels), seed.channels,
        seed.rate);
    std::ofstream(std::string(argv[1]) + "/" + seed.name + ".ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.bytes.data()),
               static_cast<std::streamsize>(ogg.bytes.size()));
  }
  return 0;
}

#endif
