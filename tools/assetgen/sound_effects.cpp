#include "tools/assetgen/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/noise.h"
#include "tools/assetgen/vec3.h"

namespace assetgen {

namespace {

std::vector<double> Silence(double seconds) { return std::vector<double>(std::lround(seconds * kEffectRate), 0.0); }

// Adds a bell-like note: a few inharmonic partials, each dying away faster the higher it is.
void Bell(std::vector<double>& out, double at, double hz, double gain, double decay) {
  constexpr double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.45}, {2.76, 0.3}, {5.4, 0.12}};
  const long start = std::lround(at * kEffectRate);
  for (long i = start; i < static_cast<long>(out.size()); ++i) {
    const double t = double(i - start) / kEffectRate;
    const double attack = std::min(1.0, t / 0.004);
    double v = 0;
    for (const auto& p : kPartials) v += p[1] * std::sin(2 * kPi * hz * p[0] * t) * std::exp(-t * decay * p[0]);
    out[i] += gain * attack * v;
  }
}

// Start cue: two quick rising notes, G5 then C6.
std::vector<double> StartCue() {
  std::vector<double> out = Silence(0.7);
  Bell(out, 0.0, 784.0, 0.8, 7.0);
  Bell(out, 0.11, 1046.5, 1.0, 5.0);
  return out;
}

// Footstep: a soft low thump with a short tick of filtered noise on top.
std::vector<double> Footstep() {
  std::vector<double> out = Silence(0.09);
  Noise noise(71);
  double low = 0, lower = 0, phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kEffectRate;
    const double x = noise.Next();
    low += 0.5 * (x - low);
    lower += 0.08 * (x - lower);
    phase += 2 * kPi * (150 + 90 * std::exp(-t / 0.01)) / kEffectRate;
    const double attack = std::min(1.0, t / 0.002);
    out[i] = attack * (0.9 * std::sin(phase) * std::exp(-t / 0.022) + 0.5 * (low - lower) * std::exp(-t / 0.012));
  }
  return out;
}

// Fall whoosh: noise through a resonant band that sweeps down, under a falling whistle, swelling
// and then fading as the cone drops away.
std::vector<double> FallWhoosh() {
  std::vector<double> out = Silence(1.1);
  Noise noise(83);
  double band = 0, velocity = 0, phase = 0;
  const double seconds = double(out.size()) / kEffectRate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kEffectRate;
    const double f = 1400 * std::exp(-2.2 * t) + 120;  // band centre, Hz
    // Two-pole resonator (state-variable form) at f.
    const double w = 2 * std::sin(kPi * f / kEffectRate);
    const double x = noise.Next();
    band += w * velocity;
    velocity += w * (x - band - 0.35 * velocity);
    phase += 2 * kPi * (700 * std::exp(-1.8 * t) + 90) / kEffectRate;
    const double swell = std::sin(kPi * std::min(1.0, t / seconds)) * std::min(1.0, t / 0.05);
    out[i] = swell * (0.35 * velocity + 0.25 * std::sin(phase));
  }
  return out;
}

// Win chime: a bright arpeggio up C6 E6 G6 C7, the last note left to ring.
std::vector<double> WinChime() {
  std::vector<double> out = Silence(1.8);
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int k = 0; k < 4; ++k) Bell(out, 0.09 * k, notes[k], k == 3 ? 1.0 : 0.7, k == 3 ? 2.2 : 4.0);
  return out;
}

std::vector<float> Master(const std::vector<double>& sound) {
  double loudest = 0;
  for (double v : sound) loudest = std::max(loudest, std::abs(v));
  const double scale = loudest > 0 ? kEffectPeak / loudest : 0;
  std::vector<float> out;
  out.reserve(sound.size());
  for (std::size_t i = 0; i < sound.size(); ++i) {
    // The last 5 ms fade to silence, so no clip ends on a step.
    const double left = double(sound.size() - i) / (0.005 * kEffectRate);
    out.push_back(static_cast<float>(sound[i] * scale * std::min(1.0, left)));
  }
  return out;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace

std::vector<Effect> BuildSoundEffects() {
  return {{kStartSound, Master(StartCue())},
          {kStepSound, Master(Footstep())},
          {kFallSound, Master(FallWhoosh())},
          {kWinSound, Master(WinChime())}};
}

bool WriteWav(const std::vector<float>& samples, int rate, const std::string& path) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(2 * samples.size());
  std::vector<std::uint8_t> bytes;
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  tag("RIFF");
  PutLittleEndian(bytes, 36 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLittleEndian(bytes, 16, 4);
  PutLittleEndian(bytes, 1, 2);  // PCM
  PutLittleEndian(bytes, 1, 2);  // mono
  PutLittleEndian(bytes, static_cast<std::uint32_t>(rate), 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(rate * 2), 4);
  PutLittleEndian(bytes, 2, 2);   // block align
  PutLittleEndian(bytes, 16, 2);  // bits
  tag("data");
  PutLittleEndian(bytes, data_bytes, 4);
  for (float s : samples) {
    const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xFFFFu, 2);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace assetgen
