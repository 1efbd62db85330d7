// Sound on the web: the same mixer as on the desktop (audio.cpp), its output queued on an OpenAL
// source of the toolchain (Web Audio underneath), 44.1 kHz 16-bit stereo. The page has one
// thread, so the mixer runs in Flip (PumpAudio), which keeps a few blocks queued ahead, and no
// lock is needed. Without audio every call is a quiet no-op after one debug-log line. The
// loopback puts a mixer in place of the output that only RenderAudio drives.
#include <AL/al.h>
#include <AL/alc.h>

#include "platform/audio.h"

#include <algorithm>
#include <utility>

#include "platform/audio_mixer.h"
#include "platform/log.h"
#include "platform/web/web_internal.h"

namespace platform {

struct Sound {
  std::shared_ptr<const internal::SoundData> data;
  bool loop = false;
};

namespace {

constexpr int kOutputRate = 44100;
constexpr int kBlockFrames = 1024;  // about 23 ms per queued block
constexpr int kQueuedBlocks = 6;    // about 140 ms ahead: a late frame does not starve the output

using internal::Mixer;

struct AudioState {
  bool tried = false;  // the output was tried, or the loopback opened
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::vector<ALuint> free_buffers;
  std::unique_ptr<Mixer> mixer;  // with the output or the loopback
  std::vector<float> mix_buffer;
  std::vector<std::int16_t> samples;
  bool render_warned = false;
};

AudioState& State() {
  static AudioState* state = new AudioState;
  return *state;
}

// One thread: the mixer needs no lock (kept for the shape of the calls below).
class MixerLock {
 public:
  explicit MixerLock(const AudioState&) {}
};

void CloseOutput(AudioState& s) {
  if (s.source) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
    s.source = 0;
  }
  if (!s.free_buffers.empty()) {
    alDeleteBuffers(static_cast<ALsizei>(s.free_buffers.size()), s.free_buffers.data());
    s.free_buffers.clear();
  }
  if (s.context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    s.context = nullptr;
  }
  if (s.device) {
    alcCloseDevice(s.device);
    s.device = nullptr;
  }
}

bool AudioReady() {
  AudioState& s = State();
  if (s.mixer) return true;
  if (s.tried) return false;
  s.tried = true;
  s.device = alcOpenDevice(nullptr);
  if (s.device) s.context = alcCreateContext(s.device, nullptr);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    DebugLog("No audio output on this page: sound is off");
    CloseOutput(s);
    return false;
  }
  alGenSources(1, &s.source);
  s.free_buffers.assign(kQueuedBlocks, 0);
  alGenBuffers(kQueuedBlocks, s.free_buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    DebugLog("No audio source on this page: sound is off");
    CloseOutput(s);
    return false;
  }
  s.mixer = std::make_unique<Mixer>(kOutputRate);
  s.mix_buffer.assign(static_cast<std::size_t>(kBlockFrames) * 2, 0.0f);
  s.samples.assign(static_cast<std::size_t>(kBlockFrames) * 2, 0);
  return true;
}

}  // namespace

namespace internal {

void PumpAudio() {
  AudioState& s = State();
  if (!s.mixer || !s.source) return;
  ALint processed = 0;
  alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(s.source, 1, &buffer);
    s.free_buffers.push_back(buffer);
  }
  while (!s.free_buffers.empty()) {
    const ALuint buffer = s.free_buffers.back();
    s.free_buffers.pop_back();
    s.mixer->Mix(s.mix_buffer.data(), kBlockFrames);
    FloatToS16(s.mix_buffer.data(), s.samples.data(), s.samples.size());
    alBufferData(buffer, AL_FORMAT_STEREO16, s.samples.data(),
                 static_cast<ALsizei>(s.samples.size() * sizeof(std::int16_t)), kOutputRate);
    alSourceQueueBuffers(s.source, 1, &buffer);
  }
  ALint state = 0;
  alGetSourcei(s.source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(s.source);  // first block, or after running dry
}

}  // namespace internal

namespace {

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
  if (s.mixer && !s.source) {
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
  CloseOutput(s);
  s.mixer.reset();
  s.tried = false;
  s.render_warned = false;
}

}  // namespace platform
