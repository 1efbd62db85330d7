// The SDL audio device: 44.1 kHz 16-bit stereo, filled by the mixer in SDL's audio callback.
// The device is opened on first use. Without one (no driver, no device) every call is a quiet
// no-op after one debug-log line, and the program runs on silent. The loopback puts a mixer
// in its place that only RenderAudio drives, on the caller's thread, so it takes no lock.
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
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

using internal::Mixer;

struct AudioState {
  bool tried = false;  // the device was tried, or the loopback opened
  SDL_AudioDeviceID device = 0;
  std::unique_ptr<Mixer> mixer;  // with the device or the loopback
  std::vector<float> mix_buffer;
  bool render_warned = false;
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

// Holds the device lock, when there is a device, while it lives.
class MixerLock {
 public:
  explicit MixerLock(const AudioState& state) : device_(state.device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~MixerLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

bool AudioReady() {
  AudioState& s = State();
  if (s.mixer) return true;
  if (s.tried) return false;
  s.tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    DebugLog(std::string("No audio (") + SDL_GetError() + "): sound is off");
    return false;
  }
  s.mixer = std::make_unique<Mixer>(kOutputRate);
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

// Runs call on the mixer, under the lock, when channel is one of its channels; logs when it is
// not. Channel 0 is what AllocChannel gives without audio: quietly nothing.
template <typename Call>
void OnChannel(int channel, const char* caller, Call call) {
  AudioState& s = State();
  if (!s.mixer || channel == 0) return;
  bool found = false;
  {
    MixerLock lock(s);
    found = s.mixer->HasChannel(channel);
    if (found) call(*s.mixer);
  }
  if (!found) DebugLog(std::string(caller) + ": no audio channel " + std::to_string(channel));
}

// A playback of sound with its decoder, set up outside the lock; nullptr (logged) on failure.
internal::PlaybackPtr NewPlayback(const Sound& sound) {
  auto playback = internal::MakePlayback(sound.data, sound.loop, State().mixer->output_rate());
  if (!playback) DebugLog("Cannot play sound " + sound.data->name);
  return playback;
}

}  // namespace

int AllocChannel() {
  if (!AudioReady()) return 0;
  AudioState& s = State();
  MixerLock lock(s);
  return s.mixer->AllocChannel();
}

Sound* LoadSound(const std::string& path, int flags) {
  AudioReady();  // reports a missing device before any sound problem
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
  if (s.mixer) {
    internal::Released stopped;  // freed once the lock is let go
    MixerLock lock(s);
    stopped = s.mixer->StopSound(sound->data.get());
  }
  delete sound;
}

void PlaySound(Sound* sound, int channel) {
  if (!sound || !State().mixer || channel == 0) return;
  internal::Released released;  // freed, like an unused playback, once the lock is let go
  auto playback = NewPlayback(*sound);
  if (!playback) return;
  OnChannel(channel, "PlaySound",
            [&](Mixer& mixer) { released = mixer.Start(channel, std::move(playback)); });
}

int PlaySoundOnFreeChannel(Sound* sound) {
  AudioState& s = State();
  if (!sound || !s.mixer) return 0;
  internal::Released released;
  auto playback = NewPlayback(*sound);
  if (!playback) return 0;
  int channel = 0;
  {
    MixerLock lock(s);
    channel = s.mixer->FindFreeChannel();
    if (channel) released = s.mixer->Start(channel, std::move(playback));
  }
  if (!channel) {
    DebugLog("PlaySoundOnFreeChannel: all " + std::to_string(internal::kMaxPoolChannels) +
             " channels are busy, " + sound->data->name + " not played");
  }
  return channel;
}

void SetChannelVolume(int channel, float volume) {
  OnChannel(channel, "SetChannelVolume", [&](Mixer& mixer) { mixer.SetVolume(channel, volume); });
}

void SetChannelPan(int channel, float pan) {
  OnChannel(channel, "SetChannelPan", [&](Mixer& mixer) { mixer.SetPan(channel, pan); });
}

void SetChannelPitch(int channel, float pitch) {
  OnChannel(channel, "SetChannelPitch", [&](Mixer& mixer) { mixer.SetPitch(channel, pitch); });
}

void SetChannelLoop(int channel, bool loop) {
  OnChannel(channel, "SetChannelLoop", [&](Mixer& mixer) { mixer.SetLoop(channel, loop); });
}

void PauseChannel(int channel) {
  OnChannel(channel, "PauseChannel", [&](Mixer& mixer) { mixer.Pause(channel); });
}

void ResumeChannel(int channel) {
  OnChannel(channel, "ResumeChannel", [&](Mixer& mixer) { mixer.Resume(channel); });
}

void StopChannel(int channel) {
  OnChannel(channel, "StopChannel", [&](Mixer& mixer) { mixer.Stop(channel); });
}

bool ChannelPlaying(int channel) {
  bool playing = false;
  OnChannel(channel, "ChannelPlaying", [&](Mixer& mixer) { playing = mixer.IsPlaying(channel); });
  return playing;
}

bool ChannelExists(int channel) {
  AudioState& s = State();
  if (!s.mixer || channel == 0) return false;
  MixerLock lock(s);
  return s.mixer->HasChannel(channel);
}

void OpenAudioLoopback(int rate) {
  ShutdownAudio();
  AudioState& s = State();
  s.tried = true;  // no device while the loopback is open
  if (rate < internal::kMinSoundRate || rate > internal::kMaxSoundRate) {
    DebugLog("OpenAudioLoopback: rate " + std::to_string(rate) +
             " Hz is out of range: sound is off");
    return;
  }
  s.mixer = std::make_unique<Mixer>(rate);
}

void RenderAudio(float* stereo, int frames) {
  if (!stereo || frames <= 0) return;
  AudioState& s = State();
  if (s.mixer && !s.device) {
    s.mixer->Mix(stereo, frames);
    return;
  }
  std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
  if (!s.render_warned) {
    s.render_warned = true;
    DebugLog("RenderAudio: no loopback open (OpenAudioLoopback), only silence");
  }
}

void ShutdownAudio() {
  AudioState& s = State();
  if (s.device) {
    SDL_CloseAudioDevice(s.device);  // waits for the callback to finish
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.mixer.reset();
  s.tried = false;
  s.render_warned = false;
}

}  // namespace platform
