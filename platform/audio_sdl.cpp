// The desktop's sound output: an SDL audio device, 16-bit stereo, filled by the mixer in SDL's
// audio callback on SDL's audio thread.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/log.h"

namespace platform {
namespace internal {

namespace {

constexpr Uint16 kCallbackFrames = 1024;  // about 23 ms per callback

struct Output {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec obtained{};
  Mixer* mixer = nullptr;
  std::vector<float> mix_buffer;
};

Output& TheOutput() {
  static Output* output = new Output;  // never destroyed: the callback may outlive exit
  return *output;
}

// Runs on SDL's audio thread with the device lock held.
void AudioCallback(void* userdata, Uint8* stream, int length) {
  auto* output = static_cast<Output*>(userdata);
  const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
  if (output->mix_buffer.size() < static_cast<std::size_t>(frames) * 2) {
    output->mix_buffer.resize(static_cast<std::size_t>(frames) * 2);
  }
  output->mixer->Mix(output->mix_buffer.data(), frames);
  FloatToS16(output->mix_buffer.data(), reinterpret_cast<std::int16_t*>(stream),
             static_cast<std::size_t>(frames) * 2);
}

}  // namespace

bool OpenAudioOutput(Mixer& mixer) {
  Output& o = TheOutput();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    DebugLog(std::string("No audio (") + SDL_GetError() + "): sound is off");
    return false;
  }
  o.mixer = &mixer;
  o.mix_buffer.assign(static_cast<std::size_t>(kCallbackFrames) * 2, 0.0f);
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kCallbackFrames;
  wanted.callback = AudioCallback;
  wanted.userdata = &o;
  SDL_AudioSpec obtained{};
  // No format changes allowed: SDL converts our 16-bit stereo for the hardware if it must.
  o.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!o.device) {
    DebugLog(std::string("No audio device (") + SDL_GetError() + "): sound is off");
    o.mixer = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  o.obtained = obtained;
  SDL_PauseAudioDevice(o.device, 0);
  return true;
}

void DescribeAudioOutput(AudioInfo& info) {
  const Output& o = TheOutput();
  const char* driver = SDL_GetCurrentAudioDriver();
  info.driver = driver ? driver : "SDL";
  info.device = "default";  // opened as the driver's default device
  info.output_channels = o.obtained.channels;
  info.block_frames = o.obtained.samples;
}

void CloseAudioOutput() {
  Output& o = TheOutput();
  if (!o.device) return;
  SDL_CloseAudioDevice(o.device);  // waits for the callback to finish
  o.device = 0;
  o.mixer = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LockAudioOutput() {
  if (TheOutput().device) SDL_LockAudioDevice(TheOutput().device);
}

void UnlockAudioOutput() {
  if (TheOutput().device) SDL_UnlockAudioDevice(TheOutput().device);
}

}  // namespace internal
}  // namespace platform
