// The SDL audio device: 44.1 kHz 16-bit stereo, filled by the mixer in SDL's audio callback.
// The device is opened on first use. Without one (no driver, no device) every call is a quiet
// no-op after one debug-log line, and the program runs on silent.
#include "platform/audio.h"

#include <SDL.h>

#include <utility>

#include "platform/audio_mixer.h"
#include "platform/log.h"

namespace platform {

struct Sound {
  std::shared_ptr<const internal::SoundData> data;
  bool loop = false;
};

namespace {

constexpr int kOutputRate = 44100;
constexpr Uint16 kCallbackFrames = 1024;  // about 23 ms per callback

struct AudioState {
  bool tried = false;
  SDL_AudioDeviceID device = 0;
  std::unique_ptr<internal::Mixer> mixer;
  std::vector<float> mix_buffer;
};

AudioState& State() {
  static AudioState* state = new AudioState;  // never destroyed: the callback may outlive exit
  return *state;
}

// Runs on SDL's audio thread with the device lock held.
void AudioCallback(void* userdata, Uint8* stream, int length) {
  auto* state = static_cast<AudioState*>(userdata);
  const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
  if (state->mix_buffer.size() < static_cast<std::size_t>(frames) * 2) {
    state->mix_buffer.resize(static_cast<std::size_t>(frames) * 2);
  }
  state->mixer->Mix(state->mix_buffer.data(), frames);
  internal::FloatToS16(state->mix_buffer.data(), reinterpret_cast<std::int16_t*>(stream),
                       static_cast<std::size_t>(frames) * 2);
}

bool DeviceReady() {
  AudioState& s = State();
  if (s.device) return true;
  if (s.tried) return false;
  s.tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    DebugLog(std::string("No audio (") + SDL_GetError() + "): sound is off");
    return false;
  }
  s.mixer = std::make_unique<internal::Mixer>(kOutputRate);
  s.mix_buffer.assign(static_cast<std::size_t>(kCallbackFrames) * 2, 0.0f);
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kCallbackFrames;
  wanted.callback = AudioCallback;
  wanted.userdata = &s;
  SDL_AudioSpec obtained{};
  // No format changes allowed: SDL converts our 16-bit stereo for the hardware if it must.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (!s.device) {
    DebugLog(std::string("No audio device (") + SDL_GetError() + "): sound is off");
    s.mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

bool CheckChannel(int channel, const char* caller) {
  if (State().mixer->HasChannel(channel)) return true;
  DebugLog(std::string(caller) + ": no audio channel " + std::to_string(channel));
  return false;
}

}  // namespace

int AllocChannel() {
  if (!DeviceReady()) return 0;
  AudioState& s = State();
  SDL_LockAudioDevice(s.device);
  const int channel = s.mixer->AllocChannel();
  SDL_UnlockAudioDevice(s.device);
  return channel;
}

Sound* LoadSound(const std::string& path, int flags) {
  DeviceReady();  // reports a missing device before any sound problem
  std::string error;
  auto data = internal::LoadSoundData(path, &error);
  if (!data) {
    DebugLog("Cannot load sound " + path + ": " + error);
    return nullptr;
  }
  return new Sound{std::move(data), (flags & kSoundLoop) != 0};
}

void FreeSound(Sound* sound) {
  if (!sound) return;
  AudioState& s = State();
  if (s.device) {
    SDL_LockAudioDevice(s.device);
    auto stopped = s.mixer->StopSound(sound->data.get());
    SDL_UnlockAudioDevice(s.device);
  }
  delete sound;
}

void SetChannelVolume(int channel, float volume) {
  AudioState& s = State();
  // Channel 0 is what AllocChannel gives without audio: quietly nothing.
  if (!s.device || channel == 0 || !CheckChannel(channel, "SetChannelVolume")) return;
  SDL_LockAudioDevice(s.device);
  s.mixer->SetVolume(channel, volume);
  SDL_UnlockAudioDevice(s.device);
}

void PlaySound(Sound* sound, int channel) {
  AudioState& s = State();
  if (!sound || !s.device || channel == 0 || !CheckChannel(channel, "PlaySound")) return;
  // The decoder is set up outside the lock; the one replaced is freed outside it too.
  auto playback = internal::MakePlayback(sound->data, sound->loop, s.mixer->output_rate());
  if (!playback) {
    DebugLog("Cannot play sound " + sound->data->name);
    return;
  }
  SDL_LockAudioDevice(s.device);
  auto replaced = s.mixer->Start(channel, std::move(playback));
  SDL_UnlockAudioDevice(s.device);
}

void ShutdownAudio() {
  AudioState& s = State();
  if (s.device) {
    SDL_CloseAudioDevice(s.device);  // waits for the callback to finish
    s.device = 0;
    s.mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.tried = false;
}

}  // namespace platform
