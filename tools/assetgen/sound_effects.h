// The game's sound effects, synthesised like the music: a start cue, a footstep, a fall whoosh
// and a win chime. Each is a short mono clip written as 16-bit PCM WAV, peaking at kEffectPeak,
// so the game sets their level in the mix with the channel volume alone.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

constexpr int kEffectRate = 22050;
constexpr double kEffectPeak = 0.5;

struct Effect {
  const char* file;
  std::vector<float> samples;  // mono, full scale -1..1
};

// The four effects, in the order start, step, fall, win.
std::vector<Effect> BuildSoundEffects();

// Mono 16-bit PCM WAV; false when the file cannot be written.
bool WriteWav(const std::vector<float>& samples, int rate, const std::string& path);

}  // namespace assetgen
