// Internal to the platform library: the sound output a build provides for the mixer. The
// channel and sound commands (audio.cpp) are the same everywhere; the desktop's output is an
// SDL audio device (audio_sdl.cpp), the web's an OpenAL source (web/audio_web.cpp).
#pragma once

#include "platform/audio.h"

namespace platform {
namespace internal {

class Mixer;

constexpr int kOutputRate = 44100;  // 16-bit stereo at this rate

// Opens the output, fed by mixer (which outlives it); false, with one debug-log line, when
// there is none.
bool OpenAudioOutput(Mixer& mixer);
// Closes it; no mixer call runs after this returns.
void CloseAudioOutput();
// The open output's driver, device, channels and block size (rate and mixer left as they are).
void DescribeAudioOutput(AudioInfo& info);
// Keep the output from mixing while held (where it mixes on a thread of its own).
void LockAudioOutput();
void UnlockAudioOutput();

}  // namespace internal
}  // namespace platform
