// Internal to the platform library: the audio mixer behind audio.h, separate from the output
// (the SDL device or the loopback) so it can be driven directly. WAV sounds are decoded once
// into floats; Ogg Vorbis sounds stay compressed and each playback decodes its own copy a
// little at a time as the mixer asks for samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace internal {

// Sample rates a sound (or the output) may have.
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 192000;
// Channels PlaySoundOnFreeChannel may use at once.
constexpr int kMaxPoolChannels = 64;
// Pitch factors are clamped to 1/kMaxPitch .. kMaxPitch.
constexpr float kMaxPitch = 16;

// One sound, shared by every playback of it.
struct SoundData {
  enum Kind { kWav, kOgg };
  std::string name;
  Kind kind = kOgg;
  std::vector<std::uint8_t> bytes;  // kOgg: the file, decoded as it plays
  std::vector<float> samples;       // kWav: interleaved by channel, full scale -1..1
  int rate = 0;                     // samples per second
  int channels = 0;                 // 1 or 2
};

// A WAV (RIFF/WAVE) or an Ogg Vorbis stream, told apart by content, that decodes, with one or
// two channels at a rate the mixer plays. nullptr with *error set otherwise.
std::shared_ptr<const SoundData> MakeSoundData(std::vector<std::uint8_t> bytes,
                                               const std::string& name, std::string* error);
std::shared_ptr<const SoundData> LoadSoundData(const std::string& path, std::string* error);

// RIFF/WAVE at the start of bytes.
bool IsWav(const std::vector<std::uint8_t>& bytes);
// Fills sound's samples, rate and channels from a PCM WAV (audio_wav.cpp); false with *error
// set when the file is damaged or in a format the mixer does not play.
bool DecodeWav(const std::vector<std::uint8_t>& bytes, SoundData* sound, std::string* error);
// False with *error set unless the channel count and the rate are ones the mixer plays.
bool CheckSoundFormat(long rate, int channels, std::string* error);

// Mixed samples (full scale -1..1) to 16-bit, saturating: louder samples stick at the ends
// of the range instead of wrapping round to the other sign.
void FloatToS16(const float* in, std::int16_t* out, std::size_t count);

// A sound being played: its source (decoder or decoded samples), its resampler and its fade.
// Made outside the audio lock, then handed to the mixer.
class Playback;
struct PlaybackDeleter {
  void operator()(Playback* playback) const;
};
using PlaybackPtr = std::unique_ptr<Playback, PlaybackDeleter>;
PlaybackPtr MakePlayback(std::shared_ptr<const SoundData> sound, bool loop, int output_rate);
// Playbacks the mixer let go of, to be freed once the lock is released.
using Released = std::vector<PlaybackPtr>;

// A gain that moves in a straight line to its target over a number of frames.
struct Ramp {
  float value = 0;
  float target = 0;
  float step = 0;
  int left = 0;  // frames until value reaches target

  void Go(float to, int frames);
  void Snap(float to);
  float Next();           // one frame on; the value for that frame
  void Skip(int frames);  // frames on at once
  bool Moving() const { return left > 0; }
};

// Channels mixed into interleaved stereo floats. Not thread-safe: the owner holds the audio
// device lock around every call. Channels are numbered from 1; calls on a number that is not
// a channel do nothing.
class Mixer {
 public:
  explicit Mixer(int output_rate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int output_rate() const { return output_rate_; }
  int AllocChannel();  // a channel of the caller's own, never given out by FindFreeChannel
  bool HasChannel(int channel) const;
  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  // A pool channel with nothing on it (or only sounds that ended), its settings back to
  // volume 1, centre, pitch 1; the pool grows while it has fewer than kMaxPoolChannels.
  // 0 when every one is busy.
  int FindFreeChannel();
  // Starts playback on a channel; a sound still heard there fades out. Returns what the
  // channel no longer needs.
  Released Start(int channel, PlaybackPtr playback);
  void SetVolume(int channel, float volume);  // clamped to 0 and above; non-finite ignored
  void SetPan(int channel, float pan);        // clamped to -1..1; non-finite ignored
  void SetPitch(int channel, float pitch);  // clamped to 1/kMaxPitch..kMaxPitch; non-finite ignored
  void SetLoop(int channel, bool loop);     // for the playback on it now
  void Pause(int channel);
  void Resume(int channel);
  void Stop(int channel);
  bool IsPlaying(int channel) const;  // on it, not ended, not stopped (paused counts)
  // Stops every channel playing sound at once; returns the playbacks to be freed unlocked.
  Released StopSound(const SoundData* sound);
  // Writes frames x 2 interleaved samples: the sum of the channels, each with its gains.
  void Mix(float* out, int frames);

 private:
  struct Settings {
    float volume = 1;
    float pan_left = 1;  // pan gains, constant power: 1 each at the centre
    float pan_right = 1;
    float pitch = 1;
  };
  struct Channel {
    PlaybackPtr playback;
    PlaybackPtr outgoing;  // replaced by Start, fading out
    Settings settings;
    Ramp left, right;  // volume times pan, per side, smoothed across blocks
    bool pooled = false;
  };
  Channel* Find(int channel);
  const Channel* Find(int channel) const;
  void MixBlock(float* out, int frames);

  int output_rate_;
  int fade_frames_;
  std::vector<Channel> channels_;
  std::vector<float> scratch_;
};

}  // namespace internal
}  // namespace platform
