#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/assetgen/noise.h"
#include "tools/assetgen/vec3.h"

namespace assetgen {

namespace {

// One loop of stereo samples written modulo its length.
class LoopBuffer {
 public:
  explicit LoopBuffer(long frames) : left_(frames), right_(frames) {}
  long Frames() const { return static_cast<long>(left_.size()); }
  void Add(long at, double value, double pan) {
    const long n = Frames();
    const long i = ((at % n) + n) % n;
    // Equal-power pan: 0 left, 0.5 centre, 1 right.
    left_[i] += value * std::cos(pan * kPi / 2);
    right_[i] += value * std::sin(pan * kPi / 2);
  }
  std::vector<double>& Left() { return left_; }
  std::vector<double>& Right() { return right_; }

 private:
  std::vector<double> left_, right_;
};

struct Voice {
  Instrument instrument;
  double level;
  double pan;
};

constexpr Voice kVoices[] = {
    {Instrument::kMelody, 0.30, 0.58}, {Instrument::kChord, 0.10, 0.38}, {Instrument::kBass, 0.42, 0.5},
    {Instrument::kKick, 0.40, 0.5},    {Instrument::kBrush, 0.09, 0.42}, {Instrument::kRide, 0.05, 0.7},
};

double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Short linear fade-in so no note starts with a step.
double Attack(double t, double seconds) { return t < seconds ? t / seconds : 1.0; }

// Struck string: slightly stretched partials that die away faster the higher they are, a damper
// when the key is released, and two strings a few cents apart for a honky-tonk shimmer.
void Piano(LoopBuffer& out, long start, double seconds, int midi, double gain, double pan, int rate, double brightness) {
  const double f0 = Frequency(midi);
  const double release = 0.08;
  const long frames = static_cast<long>((seconds + 5 * release) * rate);
  std::vector<double> sound(frames, 0.0);
  for (double detune : {-0.0025, 0.0025}) {
    for (int h = 1; h <= 8; ++h) {
      const double f = h * f0 * (1 + detune) * std::sqrt(1 + 0.0004 * h * h);
      if (f > 12000) break;
      const double amp = std::pow(h, -1.0 - (1.0 - brightness)) * (h == 1 ? 1.0 : 0.8);
      const double decay = (1.2 + 0.5 * h) * std::pow(f0 / 262.0, 0.3);
      // Rotate a phasor rather than call sin per sample.
      const double w = 2 * kPi * f / rate;
      const double cw = std::cos(w), sw = std::sin(w);
      double c = 1, s = 0;
      for (long i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        sound[i] += amp * s * std::exp(-decay * t);
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
      }
    }
  }
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double damper = t < seconds ? 1.0 : std::exp(-(t - seconds) / release);
    out.Add(start + i, 0.5 * gain * sound[i] * Attack(t, 0.003) * damper, pan);
  }
}

// Plucked bass string: a warm tone with a quick decay.
void Bass(LoopBuffer& out, long start, double seconds, int midi, double gain, double pan, int rate) {
  const double f0 = Frequency(midi);
  const long frames = static_cast<long>((seconds + 0.3) * rate);
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * kPi * h * f0 * t) * std::exp(-(2.0 + 1.5 * h) * t) / (h * h);
    const double damper = t < seconds ? 1.0 : std::exp(-(t - seconds) / 0.06);
    out.Add(start + i, gain * v * Attack(t, 0.004) * damper, pan);
  }
}

// Soft kick: a sine swept down from about 115 Hz to 45 Hz.
void Kick(LoopBuffer& out, long start, double gain, double pan, int rate) {
  const long frames = static_cast<long>(0.45 * rate);
  double phase = 0;
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    phase += 2 * kPi * (45 + 70 * std::exp(-t / 0.03)) / rate;
    out.Add(start + i, gain * std::sin(phase) * std::exp(-t / 0.12) * Attack(t, 0.001), pan);
  }
}

// Brush on the snare and the ride cymbal: noise through a one-pole band, with a sweep-like
// attack for the brush and a short ping plus a hiss tail for the ride.
void NoiseHit(LoopBuffer& out, long start, Instrument kind, double gain, double pan, int rate, std::uint32_t seed) {
  const bool ride = kind == Instrument::kRide;
  const long frames = static_cast<long>((ride ? 0.5 : 0.35) * rate);
  Noise noise(seed);
  double low = 0, lower = 0;
  const double a_low = ride ? 0.6 : 0.35, a_lower = ride ? 0.25 : 0.05;
  for (long i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double x = noise.Next();
    low += a_low * (x - low);
    lower += a_lower * (x - lower);
    const double band = ride ? x - lower : low - lower;
    const double envelope = ride ? std::exp(-t / 0.05) + 0.15 * std::exp(-t / 0.35) : std::exp(-t / 0.09);
    const double ping = ride ? 0.3 * std::sin(2 * kPi * 5100 * t) * std::exp(-t / 0.08) : 0.0;
    out.Add(start + i, gain * (band + ping) * envelope * Attack(t, ride ? 0.001 : 0.006), pan);
  }
}

// Two short early echoes crossing between the channels, for a little room; periodic like the rest.
void AddRoom(LoopBuffer& buffer, int rate) {
  const std::vector<double> dry_left = buffer.Left(), dry_right = buffer.Right();
  const long n = buffer.Frames();
  const long d1 = static_cast<long>(0.023 * rate), d2 = static_cast<long>(0.031 * rate);
  for (long i = 0; i < n; ++i) {
    buffer.Left()[i] += 0.2 * dry_right[(i - d1 + n) % n];
    buffer.Right()[i] += 0.2 * dry_left[(i - d2 + n) % n];
  }
}

}  // namespace

StereoTrack RenderLoop(const Score& score, int rate, double peak) {
  const double beat = 60.0 / score.beats_per_minute;
  LoopBuffer buffer(std::lround(score.beats * beat * rate));
  std::uint32_t note_number = 0;
  for (const NoteEvent& e : score.notes) {
    const Voice& voice = *std::find_if(std::begin(kVoices), std::end(kVoices),
                                       [&](const Voice& v) { return v.instrument == e.instrument; });
    const long start = std::lround(e.start * beat * rate);
    const double seconds = e.length * beat, gain = voice.level * e.velocity;
    switch (e.instrument) {
      case Instrument::kMelody: Piano(buffer, start, seconds, e.midi, gain, voice.pan, rate, 0.8); break;
      case Instrument::kChord: Piano(buffer, start, seconds, e.midi, gain, voice.pan, rate, 0.4); break;
      case Instrument::kBass: Bass(buffer, start, seconds, e.midi, gain, voice.pan, rate); break;
      case Instrument::kKick: Kick(buffer, start, gain, voice.pan, rate); break;
      case Instrument::kBrush:
      case Instrument::kRide: NoiseHit(buffer, start, e.instrument, gain, voice.pan, rate, ++note_number); break;
    }
  }
  AddRoom(buffer, rate);

  double loudest = 0;
  for (double v : buffer.Left()) loudest = std::max(loudest, std::abs(v));
  for (double v : buffer.Right()) loudest = std::max(loudest, std::abs(v));
  const double scale = loudest > 0 ? peak / loudest : 0;
  StereoTrack track;
  track.rate = rate;
  for (double v : buffer.Left()) track.left.push_back(static_cast<float>(v * scale));
  for (double v : buffer.Right()) track.right.push_back(static_cast<float>(v * scale));
  return track;
}

}  // namespace assetgen
