// The web's sound output: the mixer's output queued on an OpenAL source of the toolchain (Web
// Audio underneath), 16-bit stereo. The page has one thread, so the mixer runs in Flip
// (PumpAudio), which keeps a few blocks queued ahead, and the lock has nothing to hold off.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/log.h"
#include "platform/web/web_internal.h"

namespace platform {
namespace internal {

namespace {

constexpr int kBlockFrames = 1024;  // about 23 ms per queued block
constexpr int kQueuedBlocks = 6;    // about 140 ms ahead: a late frame does not starve the output

struct Output {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::vector<ALuint> free_buffers;
  Mixer* mixer = nullptr;
  std::vector<float> mix_buffer;
  std::vector<std::int16_t> samples;
};

Output& TheOutput() {
  static Output* output = new Output;
  return *output;
}

}  // namespace

void CloseAudioOutput() {
  Output& o = TheOutput();
  if (o.source) {
    alSourceStop(o.source);
    alSourcei(o.source, AL_BUFFER, 0);
    alDeleteSources(1, &o.source);
    o.source = 0;
  }
  if (!o.free_buffers.empty()) {
    alDeleteBuffers(static_cast<ALsizei>(o.free_buffers.size()), o.free_buffers.data());
    o.free_buffers.clear();
  }
  if (o.context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(o.context);
    o.context = nullptr;
  }
  if (o.device) {
    alcCloseDevice(o.device);
    o.device = nullptr;
  }
  o.mixer = nullptr;
}

bool OpenAudioOutput(Mixer& mixer) {
  Output& o = TheOutput();
  o.device = alcOpenDevice(nullptr);
  if (o.device) o.context = alcCreateContext(o.device, nullptr);
  if (!o.context || !alcMakeContextCurrent(o.context)) {
    DebugLog("No audio output on this page: sound is off");
    CloseAudioOutput();
    return false;
  }
  alGenSources(1, &o.source);
  o.free_buffers.assign(kQueuedBlocks, 0);
  alGenBuffers(kQueuedBlocks, o.free_buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    DebugLog("No audio source on this page: sound is off");
    CloseAudioOutput();
    return false;
  }
  o.mixer = &mixer;
  o.mix_buffer.assign(static_cast<std::size_t>(kBlockFrames) * 2, 0.0f);
  o.samples.assign(static_cast<std::size_t>(kBlockFrames) * 2, 0);
  return true;
}

void DescribeAudioOutput(AudioInfo& info) {
  const Output& o = TheOutput();
  info.driver = "Web Audio (OpenAL)";
  const ALCchar* name = o.device ? alcGetString(o.device, ALC_DEVICE_SPECIFIER) : nullptr;
  info.device = name ? name : "default";
  info.block_frames = kBlockFrames;
}

void LockAudioOutput() {}
void UnlockAudioOutput() {}

void PumpAudio() {
  Output& o = TheOutput();
  if (!o.mixer || !o.source) return;
  ALint processed = 0;
  alGetSourcei(o.source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(o.source, 1, &buffer);
    o.free_buffers.push_back(buffer);
  }
  while (!o.free_buffers.empty()) {
    const ALuint buffer = o.free_buffers.back();
    o.free_buffers.pop_back();
    o.mixer->Mix(o.mix_buffer.data(), kBlockFrames);
    FloatToS16(o.mix_buffer.data(), o.samples.data(), o.samples.size());
    alBufferData(buffer, AL_FORMAT_STEREO16, o.samples.data(),
                 static_cast<ALsizei>(o.samples.size() * sizeof(std::int16_t)), kOutputRate);
    alSourceQueueBuffers(o.source, 1, &buffer);
  }
  ALint state = 0;
  alGetSourcei(o.source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(o.source);  // first block, or after running dry
}

}  // namespace internal
}  // namespace platform
