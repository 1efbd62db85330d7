// Ogg Vorbis decoding from memory (libvorbisfile with memory callbacks) and the channel mixer.
// Each playback decodes one packet at a time into an SDL_AudioStream, which converts the
// sound's rate to the output rate; a looping playback seeks back to sample 0 when the decoder
// runs dry and keeps feeding the same converter, so the loop has no gap.
#include "platform/audio_mixer.h"

#include <SDL.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace platform {
namespace internal {
namespace {

constexpr long kChunkFrames = 1024;
// Bounds the decoding done for one request, so a stream that keeps yielding nothing can never
// hold up the audio thread.
constexpr int kMaxDecodeCalls = 1024;
// Holes (lost or corrupt pages) skipped in a row before the stream counts as broken.
constexpr int kMaxHoles = 64;

struct MemoryReader {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
};

std::size_t MemoryRead(void* dst, std::size_t size, std::size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (reader->size - reader->pos) / size);
  if (items == 0) return 0;
  std::memcpy(dst, reader->data + reader->pos, items * size);
  reader->pos += items * size;
  return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(reader->pos);
  if (whence == SEEK_END) base = static_cast<ogg_int64_t>(reader->size);
  const ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(reader->size)) return -1;
  reader->pos = static_cast<std::size_t>(target);
  return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// libvorbisfile over a buffer that outlives the decoder.
class Decoder {
 public:
  Decoder() = default;
  ~Decoder() {
    if (open_) ov_clear(&file_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  int Open(const std::vector<std::uint8_t>& bytes) {
    reader_ = MemoryReader{bytes.data(), bytes.size(), 0};
    const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
    const int result = ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks);
    open_ = result == 0;
    return result;
  }

  OggVorbis_File* file() { return &file_; }

  // Up to max_frames stereo frames (mono is doubled); 0 at the end, negative on an error.
  long Read(float* stereo, long max_frames) {
    for (int holes = 0; holes < kMaxHoles; ++holes) {
      float** pcm = nullptr;
      int link = 0;
      const long frames = ov_read_float(&file_, &pcm, static_cast<int>(max_frames), &link);
      if (frames == OV_HOLE) continue;
      if (frames <= 0) return frames;
      const vorbis_info* info = ov_info(&file_, link);
      if (!info || info->channels < 1) return OV_EBADLINK;
      const float* right = pcm[info->channels > 1 ? 1 : 0];
      for (long i = 0; i < frames; ++i) {
        stereo[2 * i] = pcm[0][i];
        stereo[2 * i + 1] = right[i];
      }
      return frames;
    }
    return OV_HOLE;
  }

  bool Rewind() { return ov_pcm_seek(&file_, 0) == 0; }

 private:
  MemoryReader reader_;
  OggVorbis_File file_{};
  bool open_ = false;
};

std::string OpenErrorText(int code) {
  switch (code) {
    case OV_ENOTVORBIS:
      return "not an Ogg Vorbis file";
    case OV_EVERSION:
      return "unsupported Vorbis version";
    case OV_EREAD:
      return "read error";
    default:
      return "damaged Ogg Vorbis headers";
  }
}

}  // namespace

class Playback {
 public:
  explicit Playback(std::shared_ptr<const SoundData> data, bool looping)
      : sound(std::move(data)), loop(looping), chunk(kChunkFrames * 2) {}
  ~Playback() {
    if (stream) SDL_FreeAudioStream(stream);
  }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Adds frames of this playback, times volume, into out (interleaved stereo).
  void MixInto(float* out, int frames, float volume, float* scratch) {
    const int wanted = frames * 2 * static_cast<int>(sizeof(float));
    for (int calls = 0; !input_ended && calls < kMaxDecodeCalls &&
                        SDL_AudioStreamAvailable(stream) < wanted;
         ++calls) {
      const long decoded = decoder.Read(chunk.data(), kChunkFrames);
      if (decoded > 0) {
        produced_since_rewind = true;
        const int bytes = static_cast<int>(decoded * 2 * sizeof(float));
        if (SDL_AudioStreamPut(stream, chunk.data(), bytes) == 0) continue;
      } else if (decoded == 0 && loop && produced_since_rewind && decoder.Rewind()) {
        // A stream that gave nothing since the last rewind would loop for ever: it ends instead.
        produced_since_rewind = false;
        continue;
      }
      input_ended = true;  // the end, a decode error or a converter failure
      SDL_AudioStreamFlush(stream);
    }
    const int got = std::max(0, SDL_AudioStreamGet(stream, scratch, wanted));
    const int samples = got / static_cast<int>(sizeof(float));
    for (int i = 0; i < samples; ++i) out[i] += scratch[i] * volume;
    if (input_ended && SDL_AudioStreamAvailable(stream) == 0) finished = true;
  }

  std::shared_ptr<const SoundData> sound;
  Decoder decoder;
  SDL_AudioStream* stream = nullptr;
  bool loop;
  bool input_ended = false;
  bool finished = false;
  bool produced_since_rewind = false;
  std::vector<float> chunk;
};

std::shared_ptr<const SoundData> MakeSoundData(std::vector<std::uint8_t> bytes,
                                               const std::string& name, std::string* error) {
  auto data = std::make_shared<SoundData>();
  data->name = name;
  data->bytes = std::move(bytes);
  Decoder decoder;
  const int opened = decoder.Open(data->bytes);
  if (opened != 0) {
    *error = OpenErrorText(opened);
    return nullptr;
  }
  OggVorbis_File* file = decoder.file();
  const long links = ov_streams(file);
  for (long link = 0; link < links; ++link) {
    const vorbis_info* info = ov_info(file, static_cast<int>(link));
    if (!info || info->rate <= 0) {
      *error = "damaged Ogg Vorbis headers";
      return nullptr;
    }
    if (info->channels < 1 || info->channels > 2) {
      *error = std::to_string(info->channels) + " channels (only mono and stereo are played)";
      return nullptr;
    }
    if (link == 0) {
      data->rate = static_cast<int>(info->rate);
      data->channels = info->channels;
    } else if (info->rate != data->rate || info->channels != data->channels) {
      *error = "its parts differ in rate or channels";
      return nullptr;
    }
  }
  std::vector<float> first(kChunkFrames * 2);
  if (decoder.Read(first.data(), kChunkFrames) < 0) {
    *error = "the audio data cannot be decoded";
    return nullptr;
  }
  return data;
}

std::shared_ptr<const SoundData> LoadSoundData(const std::string& path, std::string* error) {
  if (FileType(path) != kRegularFile) {
    *error = "file not found";
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  if (!file && !file.eof()) {
    *error = "cannot read the file";
    return nullptr;
  }
  return MakeSoundData(std::move(bytes), path, error);
}

void FloatToS16(const float* in, std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    float v = in[i];
    if (!(v == v)) v = 0;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    out[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
  }
}

PlaybackPtr MakePlayback(std::shared_ptr<const SoundData> sound, bool loop,
                                       int output_rate) {
  if (!sound) return nullptr;
  PlaybackPtr playback(new Playback(sound, loop));
  if (playback->decoder.Open(sound->bytes) != 0) return nullptr;
  playback->stream =
      SDL_NewAudioStream(AUDIO_F32SYS, 2, sound->rate, AUDIO_F32SYS, 2, output_rate);
  if (!playback->stream) return nullptr;
  return playback;
}

void PlaybackDeleter::operator()(Playback* playback) const { delete playback; }

Mixer::Mixer(int output_rate) : output_rate_(output_rate) {}
Mixer::~Mixer() = default;

int Mixer::AllocChannel() {
  channels_.emplace_back();
  return static_cast<int>(channels_.size());
}

bool Mixer::HasChannel(int channel) const {
  return channel >= 1 && channel <= static_cast<int>(channels_.size());
}

PlaybackPtr Mixer::Start(int channel, PlaybackPtr playback) {
  if (!HasChannel(channel)) return playback;
  std::swap(channels_[channel - 1].playback, playback);
  return playback;
}

void Mixer::SetVolume(int channel, float volume) {
  if (HasChannel(channel)) channels_[channel - 1].volume = volume > 0 ? volume : 0;
}

bool Mixer::IsPlaying(int channel) const {
  if (!HasChannel(channel)) return false;
  const Playback* playback = channels_[channel - 1].playback.get();
  return playback && !playback->finished;
}

std::vector<PlaybackPtr> Mixer::StopSound(const SoundData* sound) {
  std::vector<PlaybackPtr> stopped;
  for (Channel& channel : channels_) {
    if (channel.playback && channel.playback->sound.get() == sound) {
      stopped.push_back(std::move(channel.playback));
    }
  }
  return stopped;
}

void Mixer::Mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
  if (scratch_.size() < static_cast<std::size_t>(frames) * 2) scratch_.resize(frames * 2);
  for (Channel& channel : channels_) {
    if (channel.playback && !channel.playback->finished) {
      channel.playback->MixInto(out, frames, channel.volume, scratch_.data());
    }
  }
}

}  // namespace internal
}  // namespace platform
