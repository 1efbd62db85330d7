// Internal to the platform library: the audio mixer behind audio.h, separate from the SDL
// device so it can be driven directly. Sounds stay compressed in memory; each playback has its
// own Ogg Vorbis decoder and is decoded a little at a time as the mixer asks for samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace internal {

// One sound's Ogg Vorbis bytes, shared by every playback of it.
struct SoundData {
  std::string name;
  std::vector<std::uint8_t> bytes;
  int rate = 0;      // samples per second
  int channels = 0;  // 1 or 2
};

// Checks that bytes are an Ogg Vorbis stream that decodes, with one or two channels and the
// same format in every link. nullptr with *error set otherwise.
std::shared_ptr<const SoundData> MakeSoundData(std::vector<std::uint8_t> bytes,
                                               const std::string& name, std::string* error);
std::shared_ptr<const SoundData> LoadSoundData(const std::string& path, std::string* error);

// Mixed samples (full scale -1..1) to 16-bit, saturating: louder samples stick at the ends
// of the range instead of wrapping round to the other sign.
void FloatToS16(const float* in, std::int16_t* out, std::size_t count);

// A sound being played: its decoder and the converter to the mixer's rate. Made outside the
// audio lock, then handed to the mixer.
class Playback;
struct PlaybackDeleter {
  void operator()(Playback* playback) const;
};
using PlaybackPtr = std::unique_ptr<Playback, PlaybackDeleter>;
PlaybackPtr MakePlayback(std::shared_ptr<const SoundData> sound, bool loop,
                                       int output_rate);

// Channels mixed into interleaved stereo floats. Not thread-safe: the owner holds the audio
// device lock around every call.
class Mixer {
 public:
  explicit Mixer(int output_rate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int output_rate() const { return output_rate_; }
  int AllocChannel();  // channels are numbered from 1
  bool HasChannel(int channel) const;
  // Starts playback on a channel, returning what it played before (to be freed unlocked).
  PlaybackPtr Start(int channel, PlaybackPtr playback);
  void SetVolume(int channel, float volume);  // clamped to 0 and above
  bool IsPlaying(int channel) const;
  // Stops every channel playing sound; returns the playbacks to be freed unlocked.
  std::vector<PlaybackPtr> StopSound(const SoundData* sound);
  // Writes frames x 2 interleaved samples: the sum of the channels, each times its volume.
  void Mix(float* out, int frames);

 private:
  struct Channel {
    PlaybackPtr playback;
    float volume = 1;
  };
  int output_rate_;
  std::vector<Channel> channels_;
  std::vector<float> scratch_;
};

}  // namespace internal
}  // namespace platform
