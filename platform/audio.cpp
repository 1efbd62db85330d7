// The channel and sound commands over the mixer, the same on every build; the output the mixer
// feeds is the build's own (audio_output.h). The output is opened on first use. Without one
// (no driver, no device) every call is a quiet no-op after one debug-log line, and the program
// runs on silent. The loopback puts a mixer in its place that only RenderAudio drives, on the
// caller's thread, so it takes no lock.
#include "platform/audio.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/log.h"

namespace platform {

struct Sound {
  std::shared_ptr<const internal::SoundData> data;
  bool loop = false;
};

namespace {

using internal::Mixer;

struct AudioState {
  bool tried = false;  // the output was tried, or the loopback opened
  bool output = false;  // the mixer feeds the output (not the loopback)
  std::unique_ptr<Mixer> mixer;  // with the output or the loopback
  bool render_warned = false;
};

AudioState& State() {
  static AudioState* state = new AudioState;  // never destroyed: the output may outlive exit
  return *state;
}

// Holds the output's lock, when the output is open, while it lives.
class MixerLock {
 public:
  explicit MixerLock(const AudioState& state) : output_(state.output) {
    if (output_) internal::LockAudioOutput();
  }
  ~MixerLock() {
    if (output_) internal::UnlockAudioOutput();
  }
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;

 private:
  bool output_;
};

bool AudioReady() {
  AudioState& s = State();
  if (s.mixer) return true;
  if (s.tried) return false;
  s.tried = true;
  auto mixer = std::make_unique<Mixer>(internal::kOutputRate);
  if (!internal::OpenAudioOutput(*mixer)) return false;
  s.mixer = std::move(mixer);
  s.output = true;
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

AudioInfo GetAudioInfo() {
  AudioReady();
  AudioState& s = State();
  AudioInfo info;
  info.pool_limit = internal::kMaxPoolChannels;
  if (!s.mixer) return info;
  info.open = true;
  info.loopback = !s.output;
  {
    MixerLock lock(s);
    info.rate = s.mixer->output_rate();
    info.channels = s.mixer->ChannelCount();
  }
  info.output_channels = 2;
  if (s.output) {
    internal::DescribeAudioOutput(info);
  } else {
    info.driver = "loopback";
    info.device = "RenderAudio";
  }
  return info;
}

std::string AudioInfoText(const AudioInfo& info) {
  if (!info.open) return "none (sound is off)";
  char block[64] = "";
  if (info.block_frames > 0) std::snprintf(block, sizeof block, ", %d frames a block", info.block_frames);
  char text[512];
  std::snprintf(text, sizeof text,
                "%s, device \"%s\", %d Hz, %s%s; mixer: %d channels made, up to %d for sounds on "
                "free channels",
                info.driver.c_str(), info.device.c_str(), info.rate,
                info.output_channels == 2 ? "stereo" : "mono", block, info.channels,
                info.pool_limit);
  return text;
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
  if (s.mixer && !s.output) {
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
  if (s.output) internal::CloseAudioOutput();
  s.output = false;
  s.mixer.reset();
  s.tried = false;
  s.render_warned = false;
}

}  // namespace platform
