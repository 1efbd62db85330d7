// Ogg Vorbis decoding from memory (libvorbisfile with memory callbacks) and the channel mixer.
// Each playback pulls stereo frames at its sound's rate from its source (the Ogg decoder or
// the WAV samples), which starts over at the end when it loops, so the loop has no gap; a
// resampler of its own reads them at a fractional position that advances by the sound's rate
// over the output rate times the pitch.
#include "platform/audio_mixer.h"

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

constexpr long kInputFrames = 1024;  // resampler input held at once
constexpr int kHistoryFrames = 1;    // cubic interpolation reads one frame before the position
constexpr int kAheadFrames = 2;      // and two after it
constexpr int kBlockFrames = 1024;   // the most the mixer mixes in one go

// Fades (start, stop, pause, resume) last 5 ms.
int FadeFrames(int output_rate) {
  return std::max(1, static_cast<int>(std::lround(output_rate * 0.005)));
}

// Catmull-Rom cubic through p1 (t = 0) and p2 (t = 1); at t = 0 it gives p1 itself.
float Cubic(float p0, float p1, float p2, float p3, float t) {
  const float c1 = 0.5f * (p2 - p0);
  const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
  return ((c3 * t + c2) * t + c1) * t + p1;
}

}  // namespace

void Ramp::Go(float to, int frames) {
  target = to;
  left = std::max(frames, 1);
  step = (to - value) / static_cast<float>(left);
}

void Ramp::Snap(float to) {
  value = target = to;
  step = 0;
  left = 0;
}

// The value is worked out from the target and the frames left, so Next and Skip agree and
// the last frame lands on the target exactly.
float Ramp::Next() {
  if (left > 0) value = --left == 0 ? target : target - step * static_cast<float>(left);
  return value;
}

void Ramp::Skip(int frames) {
  left = std::max(0, left - frames);
  value = left == 0 ? target : target - step * static_cast<float>(left);
}

class Playback {
 public:
  Playback(std::shared_ptr<const SoundData> data, bool loop, int output_rate)
      : sound_(std::move(data)),
        loop_(loop),
        rate_ratio_(static_cast<double>(sound_->rate) / output_rate),
        fade_frames_(FadeFrames(output_rate)),
        input_(static_cast<std::size_t>(kInputFrames + kAheadFrames) * 2, 0.0f) {
    fade_.Go(1, fade_frames_);
  }

  bool OpenSource() { return sound_->kind != SoundData::kOgg || decoder_.Open(sound_->bytes) == 0; }

  const SoundData* sound() const { return sound_.get(); }
  bool Playing() const { return !finished_ && !stopped_; }
  bool Finished() const { return finished_; }
  bool Heard() const { return !finished_ && fade_.value > 0; }
  void SetLoop(bool loop) { loop_ = loop; }

  void Pause() {
    if (Playing()) FadeTo(0);
  }
  void Resume() {
    if (Playing() && fade_.target == 0) FadeTo(1);
  }
  // A playback not heard yet (or paused) ends at once; otherwise when its fade reaches 0.
  void Stop() {
    if (finished_) return;
    stopped_ = true;
    FadeTo(0);
    finished_ = fade_.value == 0 && !fade_.Moving();
  }

  // Adds frames of this playback into out (interleaved stereo), each side times its ramp and
  // the fade. pitch scales the rate it is read at.
  void MixInto(float* out, int frames, float pitch, Ramp left, Ramp right, float* scratch) {
    if (finished_) return;
    int wanted = frames;
    if (fade_.target == 0) wanted = std::min(wanted, fade_.left);  // pausing or stopping
    if (wanted == 0) return;                                       // paused
    const int got = Resample(scratch, wanted, rate_ratio_ * pitch);
    AddWithGains(out, scratch, got, left, right);
    finished_ = got < wanted || (stopped_ && !fade_.Moving());
  }

 private:
  void FadeTo(float to) {
    const int frames = static_cast<int>(std::lround(std::fabs(to - fade_.value) * fade_frames_));
    if (frames == 0) {
      fade_.Snap(to);
    } else {
      fade_.Go(to, frames);
    }
  }

  void AddWithGains(float* out, const float* in, int frames, Ramp left, Ramp right) {
    if (!fade_.Moving() && !left.Moving() && !right.Moving()) {
      const float gain_left = fade_.value * left.value;
      const float gain_right = fade_.value * right.value;
      for (int i = 0; i < 2 * frames; i += 2) {
        out[i] += in[i] * gain_left;
        out[i + 1] += in[i + 1] * gain_right;
      }
      return;
    }
    for (int i = 0; i < 2 * frames; i += 2) {
      const float fade = fade_.Next();
      out[i] += in[i] * fade * left.Next();
      out[i + 1] += in[i + 1] * fade * right.Next();
    }
  }

  // Up to frames output frames read from the input at a position that advances by step;
  // fewer once the sound has ended.
  int Resample(float* out, int frames, double step) {
    int done = 0;
    while (done < frames) {
      const double limit = have_ - kAheadFrames;  // from here on, frames not pulled yet are needed
      if (pos_ >= limit) {
        if (ended_) break;
        Refill();
        continue;
      }
      const float* in = input_.data();
      if (step == 1.0 && pos_ == std::floor(pos_)) {  // same rate: the frames pass unchanged
        const int first = static_cast<int>(pos_);
        const int count = std::min(frames - done, have_ - kAheadFrames - first);
        std::copy(in + 2 * first, in + 2 * (first + count), out + 2 * done);
        done += count;
        pos_ += count;
        continue;
      }
      for (; done < frames && pos_ < limit; ++done, pos_ += step) {
        const int i = static_cast<int>(pos_);
        const float t = static_cast<float>(pos_ - i);
        const float* p = in + 2 * (i - kHistoryFrames);
        out[2 * done] = Cubic(p[0], p[2], p[4], p[6], t);
        out[2 * done + 1] = Cubic(p[1], p[3], p[5], p[7], t);
      }
    }
    return done;
  }

  // Drops the input the position has passed (but the frame before it) and pulls more; at the
  // end of the sound, adds silence for the interpolation to run into.
  void Refill() {
    const int drop = std::min(have_, static_cast<int>(pos_) - kHistoryFrames);
    if (drop > 0) {
      std::copy(input_.begin() + 2 * drop, input_.begin() + 2 * have_, input_.begin());
      have_ -= drop;
      pos_ -= drop;
    }
    const long got = Pull(input_.data() + 2 * have_, kInputFrames - have_);
    have_ += static_cast<int>(got);
    if (got == 0) {
      std::fill(input_.begin() + 2 * have_, input_.begin() + 2 * (have_ + kAheadFrames), 0.0f);
      have_ += kAheadFrames;
      ended_ = true;
    }
  }

  // Up to max_frames stereo frames at the sound's rate (mono doubled), from the start again
  // at the end when looping; 0 only at the end.
  long Pull(float* stereo, long max_frames) {
    return sound_->kind == SoundData::kWav ? PullSamples(stereo, max_frames)
                                           : PullDecoded(stereo, max_frames);
  }

  long PullSamples(float* stereo, long max_frames) {
    const int channels = sound_->channels;
    const long total = static_cast<long>(sound_->samples.size()) / channels;
    long done = 0;
    while (done < max_frames && total > 0) {
      if (next_frame_ == total) {
        if (!loop_) break;
        next_frame_ = 0;
      }
      const long count = std::min(max_frames - done, total - next_frame_);
      const float* src = sound_->samples.data() + next_frame_ * channels;
      for (long i = 0; i < count; ++i) {
        stereo[2 * (done + i)] = src[i * channels];
        stereo[2 * (done + i) + 1] = src[i * channels + channels - 1];
      }
      done += count;
      next_frame_ += count;
    }
    return done;
  }

  long PullDecoded(float* stereo, long max_frames) {
    long done = 0;
    for (int calls = 0; done < max_frames && calls < kMaxDecodeCalls; ++calls) {
      const long decoded = decoder_.Read(stereo + 2 * done, max_frames - done);
      if (decoded > 0) {
        done += decoded;
        produced_since_rewind_ = true;
      } else if (decoded == 0 && loop_ && produced_since_rewind_ && decoder_.Rewind()) {
        // A stream that gave nothing since the last rewind would loop for ever: it ends instead.
        produced_since_rewind_ = false;
      } else {
        break;  // the end or a decode error
      }
    }
    return done;
  }

  std::shared_ptr<const SoundData> sound_;
  bool loop_;
  double rate_ratio_;  // the sound's rate over the output rate
  int fade_frames_;
  Ramp fade_;
  bool stopped_ = false;
  bool finished_ = false;
  // Source
  Decoder decoder_;
  bool produced_since_rewind_ = false;
  long next_frame_ = 0;  // WAV frame pulled next
  // Resampler: frames [0, have_) of input_, stereo; the read position pos_ counts from frame 0.
  std::vector<float> input_;
  int have_ = kHistoryFrames;  // silence before the first frame
  double pos_ = kHistoryFrames;
  bool ended_ = false;
};

bool CheckSoundFormat(long rate, int channels, std::string* error) {
  if (channels < 1 || channels > 2) {
    *error = std::to_string(channels) + " channels (only mono and stereo are played)";
    return false;
  }
  if (rate < kMinSoundRate || rate > kMaxSoundRate) {
    *error = "sample rate " + std::to_string(rate) + " Hz (" + std::to_string(kMinSoundRate) +
             " to " + std::to_string(kMaxSoundRate) + " are played)";
    return false;
  }
  return true;
}

std::shared_ptr<const SoundData> MakeSoundData(std::vector<std::uint8_t> bytes,
                                               const std::string& name, std::string* error) {
  auto data = std::make_shared<SoundData>();
  data->name = name;
  if (IsWav(bytes)) {
    data->kind = SoundData::kWav;
    if (!DecodeWav(bytes, data.get(), error)) return nullptr;
    return data;
  }
  static const char kOggMagic[4] = {'O', 'g', 'g', 'S'};
  if (bytes.size() < 4 || !std::equal(kOggMagic, kOggMagic + 4, bytes.begin())) {
    *error =
        bytes.empty() ? "empty file" : "neither a WAV (RIFF/WAVE) nor an Ogg Vorbis (OggS) file";
    return nullptr;
  }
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
    if (!info) {
      *error = "damaged Ogg Vorbis headers";
      return nullptr;
    }
    if (!CheckSoundFormat(info->rate, info->channels, error)) return nullptr;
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
  std::optional<std::vector<std::uint8_t>> bytes =
      ReadFileBytes(path, kMaxSoundFileBytes, error);
  if (!bytes) return nullptr;
  return MakeSoundData(std::move(*bytes), path, error);
}

void FloatToS16(const float* in, std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    float v = in[i];
    if (!(v == v)) v = 0;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    out[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
  }
}

PlaybackPtr MakePlayback(std::shared_ptr<const SoundData> sound, bool loop, int output_rate) {
  if (!sound) return nullptr;
  PlaybackPtr playback(new Playback(std::move(sound), loop, output_rate));
  if (!playback->OpenSource()) return nullptr;
  return playback;
}

void PlaybackDeleter::operator()(Playback* playback) const { delete playback; }

Mixer::Mixer(int output_rate)
    : output_rate_(output_rate),
      fade_frames_(FadeFrames(output_rate)),
      scratch_(static_cast<std::size_t>(kBlockFrames) * 2) {}
Mixer::~Mixer() = default;

Mixer::Channel* Mixer::Find(int channel) {
  return HasChannel(channel) ? &channels_[channel - 1] : nullptr;
}

const Mixer::Channel* Mixer::Find(int channel) const {
  return HasChannel(channel) ? &channels_[channel - 1] : nullptr;
}

int Mixer::AllocChannel() {
  channels_.emplace_back();
  return static_cast<int>(channels_.size());
}

bool Mixer::HasChannel(int channel) const {
  return channel >= 1 && channel <= static_cast<int>(channels_.size());
}

int Mixer::FindFreeChannel() {
  int pooled = 0;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    Channel& channel = channels_[i];
    if (!channel.pooled) continue;
    ++pooled;
    // A stopped sound still fading out keeps its channel until the fade is done.
    if ((!channel.playback || channel.playback->Finished()) &&
        (!channel.outgoing || channel.outgoing->Finished())) {
      channel.settings = Settings();
      return static_cast<int>(i) + 1;
    }
  }
  if (pooled >= kMaxPoolChannels) return 0;
  channels_.emplace_back();
  channels_.back().pooled = true;
  return static_cast<int>(channels_.size());
}

Released Mixer::Start(int channel, PlaybackPtr playback) {
  Released released;
  Channel* c = Find(channel);
  if (!c) {
    released.push_back(std::move(playback));
    return released;
  }
  if (c->outgoing) released.push_back(std::move(c->outgoing));
  if (c->playback && c->playback->Heard()) {
    c->playback->Stop();
    c->outgoing = std::move(c->playback);
  } else if (c->playback) {
    released.push_back(std::move(c->playback));
  }
  c->playback = std::move(playback);
  return released;
}

void Mixer::SetVolume(int channel, float volume) {
  Channel* c = Find(channel);
  if (c && std::isfinite(volume)) c->settings.volume = std::max(volume, 0.0f);
}

void Mixer::SetPan(int channel, float pan) {
  Channel* c = Find(channel);
  if (!c || !std::isfinite(pan)) return;
  // Constant power, scaled so that the centre keeps both sides at full level.
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * M_PI / 4;
  c->settings.pan_left = static_cast<float>(std::sqrt(2.0) * std::cos(angle));
  c->settings.pan_right = static_cast<float>(std::sqrt(2.0) * std::sin(angle));
}

void Mixer::SetPitch(int channel, float pitch) {
  Channel* c = Find(channel);
  if (c && std::isfinite(pitch)) c->settings.pitch = std::clamp(pitch, 1 / kMaxPitch, kMaxPitch);
}

void Mixer::SetLoop(int channel, bool loop) {
  Channel* c = Find(channel);
  if (c && c->playback) c->playback->SetLoop(loop);
}

void Mixer::Pause(int channel) {
  Channel* c = Find(channel);
  if (c && c->playback) c->playback->Pause();
}

void Mixer::Resume(int channel) {
  Channel* c = Find(channel);
  if (c && c->playback) c->playback->Resume();
}

void Mixer::Stop(int channel) {
  Channel* c = Find(channel);
  if (c && c->playback) c->playback->Stop();
}

bool Mixer::IsPlaying(int channel) const {
  const Channel* c = Find(channel);
  return c && c->playback && c->playback->Playing();
}

Released Mixer::StopSound(const SoundData* sound) {
  Released stopped;
  for (Channel& channel : channels_) {
    for (PlaybackPtr* playback : {&channel.playback, &channel.outgoing}) {
      if (*playback && (*playback)->sound() == sound) stopped.push_back(std::move(*playback));
    }
  }
  return stopped;
}

void Mixer::Mix(float* out, int frames) {
  for (int done = 0; done < frames; done += kBlockFrames) {
    MixBlock(out + 2 * static_cast<std::size_t>(done), std::min(kBlockFrames, frames - done));
  }
}

void Mixer::MixBlock(float* out, int frames) {
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
  for (Channel& c : channels_) {
    Playback* const playbacks[] = {c.outgoing.get(), c.playback.get()};
    const float to_left = c.settings.volume * c.settings.pan_left;
    const float to_right = c.settings.volume * c.settings.pan_right;
    const bool heard =
        (playbacks[0] && playbacks[0]->Heard()) || (playbacks[1] && playbacks[1]->Heard());
    if (!heard) {  // nothing was heard at the old gains: the new ones apply at once
      c.left.Snap(to_left);
      c.right.Snap(to_right);
    } else if (to_left != c.left.target || to_right != c.right.target) {
      // Across the whole block, and no faster than a fade.
      c.left.Go(to_left, std::max(frames, fade_frames_));
      c.right.Go(to_right, std::max(frames, fade_frames_));
    }
    for (Playback* playback : playbacks) {
      if (playback)
        playback->MixInto(out, frames, c.settings.pitch, c.left, c.right, scratch_.data());
    }
    c.left.Skip(frames);
    c.right.Skip(frames);
  }
}

}  // namespace internal
}  // namespace platform
