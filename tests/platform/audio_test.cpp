// Audio: WAV and Ogg Vorbis sounds in the mixer, driven directly (levels, lengths, rates, pitch,
// pan, loops, fades, the pool of free channels, clipping, damaged files); and the public calls
// with SDL's dummy driver, with the loopback and with no usable driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ogg_encode.h"
#include "platform/audio.h"
#include "platform/audio_mixer.h"
#include "platform/log.h"
#include "wav_build.h"

namespace {

using platform::internal::MakePlayback;
using platform::internal::MakeSoundData;
using platform::internal::Mixer;
using platform::internal::SoundData;
using testing_audio::Bytes;
using testing_audio::Chunk;
using testing_audio::EncodeOgg;
using testing_audio::EncodeWav;
using testing_audio::FmtBody;
using testing_audio::PcmBody;
using testing_audio::Riff;
using testing_audio::Tone;
using testing_audio::WavFormat;

// Mixers in the mixer tests run at this output rate, and Frames() converts seconds with it.
// Windows written as plain frame numbers rest on it too: [4410, 39690) is 0.1 s to 0.9 s, clear of
// the fades at both ends of a one-second sound.
constexpr int kRate = 44100;
// A sine's RMS is its amplitude over the square root of 2, so this is about 0.354.
const double kSineRms = 0.5 / std::sqrt(2.0);  // of a tone at amplitude 0.5
// The largest step from one sample to the next of a 441 Hz tone at amplitude 0.5.
const double kToneStep = 0.5 * 2 * M_PI * 441 / kRate;

// A refused file is only a non-fatal failure here, since gtest's ASSERT macros need a function
// returning void. The result can therefore be null, and a test that dereferences it must check it
// first.
std::shared_ptr<const SoundData> Sound(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  auto sound = MakeSoundData(bytes, "test sound", &error);
  EXPECT_TRUE(sound) << error;
  return sound;
}

// One second of 441 Hz: exactly 441 whole cycles, so the end joins the start smoothly.
std::shared_ptr<const SoundData> OneSecondTone(int rate, double amplitude, int channels) {
  return Sound(EncodeOgg(Tone(1.0, rate, 441, amplitude, channels), channels, rate).bytes);
}

// seconds of 441 Hz at amplitude 0.5 as a WAV in the format (stereo: the right side silent).
std::shared_ptr<const SoundData> WavTone(double seconds, const WavFormat& format) {
  return Sound(EncodeWav(Tone(seconds, format.rate, 441, 0.5, format.channels), format));
}

// seconds of a mono 441 Hz cosine at amplitude 0.5: it starts at its peak, so starting,
// stopping or looping it without a fade jumps by half the full scale.
std::vector<float> PeakTone(double seconds, int rate) {
  std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(0.5 * std::cos(2 * M_PI * 441 * double(i) / rate));
  }
  return samples;
}

// Rounds instead of truncating, because a product such as 0.7 * 44100 can land just below the
// whole number 30870 and would lose a frame.
std::size_t Frames(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// Mixes frames of output, block frames at a time.
std::vector<float> Render(Mixer& mixer, std::size_t frames, int block = 1024) {
  // Two floats per frame, left then right, so frame n starts at index 2 * n. The last block is cut
  // to what remains: 2500 frames in blocks of 1024 are mixed as 1024, 1024 and 452.
  std::vector<float> out(frames * 2);
  for (std::size_t frame = 0; frame < frames; frame += block) {
    mixer.Mix(out.data() + frame * 2,
              static_cast<int>(std::min<std::size_t>(block, frames - frame)));
  }
  return out;
}

// Mixes seconds of output from a mixer with one channel playing sound.
std::vector<float> Play(std::shared_ptr<const SoundData> sound, bool loop, double seconds,
                        float volume = 1, Mixer* mixer_out = nullptr) {
  // The local mixer is used only when the caller passes none. A caller passes its own to ask about
  // the channel afterwards, or to add this sound to others already playing. On a new mixer the
  // allocated channel is number 1, which is the number the tests then query.
  Mixer local(kRate);
  Mixer& mixer = mixer_out ? *mixer_out : local;
  const int channel = mixer.AllocChannel();
  mixer.SetVolume(channel, volume);
  mixer.Start(channel, MakePlayback(sound, loop, kRate));
  return Render(mixer, Frames(seconds));
}

// Root mean square of one side (0 left, 1 right) over output frames [from, to).
double Rms(const std::vector<float>& stereo, std::size_t from, std::size_t to, int side = 0) {
  // The range must not be empty, as its length is the divisor, and it must lie inside the buffer,
  // as nothing checks it. Summing in double keeps the error small over tens of thousands of
  // samples.
  double sum = 0;
  for (std::size_t i = from; i < to; ++i)
    sum += double(stereo[i * 2 + side]) * stereo[i * 2 + side];
  return std::sqrt(sum / double(to - from));
}

// Upward zero crossings of one side over output frames [from, to).
int UpCrossings(const std::vector<float>& stereo, std::size_t from, std::size_t to, int side = 0) {
  // Counts steps from below zero to zero or above, one per cycle of a tone. A side holding only
  // zeros counts none, because the earlier sample has to be strictly negative.
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    crossings += stereo[(i - 1) * 2 + side] < 0 && stereo[i * 2 + side] >= 0;
  }
  return crossings;
}

// The largest step from one sample to the next, on either side.
double MaxStep(const std::vector<float>& stereo) {
  // The samples are interleaved, so index i - 2 is the previous sample of the same side. Comparing
  // with i - 1 would measure the difference between left and right instead.
  double step = 0;
  for (std::size_t i = 2; i < stereo.size(); ++i) {
    step = std::max(step, double(std::fabs(stereo[i] - stereo[i - 2])));
  }
  return step;
}

// Output frames up to the last one that is heard.
std::size_t SoundLength(const std::vector<float>& stereo) {
  // Trims quiet frames from the back only, so silence inside the sound still counts, and an
  // all-silent buffer gives 0. A tone ending near a zero crossing or in a fade can lose a few
  // frames, so callers compare with a tolerance.
  std::size_t frames = stereo.size() / 2;
  while (frames > 0 && std::fabs(stereo[frames * 2 - 2]) < 1e-3 &&
         std::fabs(stereo[frames * 2 - 1]) < 1e-3) {
    --frames;
  }
  return frames;
}

// libvorbisfile's reading callbacks over bytes in memory.
struct MemoryFile {
  const Bytes* bytes;
  std::size_t pos = 0;
};
std::size_t MemoryRead(void* out, std::size_t size, std::size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  const std::size_t n = std::min(size * count, file->bytes->size() - file->pos);
  std::memcpy(out, file->bytes->data() + file->pos, n);
  file->pos += n;
  return size == 0 ? 0 : n / size;
}
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file->pos)
                                                : static_cast<ogg_int64_t>(file->bytes->size());
  if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(file->bytes->size())) return -1;
  file->pos = static_cast<std::size_t>(base + offset);
  return 0;
}
long MemoryTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// Every frame libvorbisfile decodes from an Ogg Vorbis file, as stereo (mono doubled).
std::vector<float> DecodeOgg(const Bytes& bytes) {
  MemoryFile file{&bytes};
  const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
  OggVorbis_File vorbis;
  std::vector<float> out;
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) {
    ADD_FAILURE() << "the reference decoder cannot open the file";
    return out;
  }
  float** pcm = nullptr;
  int link = 0;
  for (long got; (got = ov_read_float(&vorbis, &pcm, 4096, &link)) > 0;) {
    const int right = ov_info(&vorbis, link)->channels - 1;
    for (long i = 0; i < got; ++i) {
      out.push_back(pcm[0][i]);
      out.push_back(pcm[right][i]);
    }
  }
  ov_clear(&vorbis);
  return out;
}

// The second window starts at frame 46000, 1900 frames after the one-second sound ends at 44100,
// so neither the codec's tail nor a fade can reach it.
TEST(AudioMixer, ANonLoopingSoundPlaysOnceThenFallsSilent) {
  Mixer mixer(kRate);
  const auto out = Play(OneSecondTone(kRate, 0.5, 1), false, 1.5, 1, &mixer);
  EXPECT_NEAR(Rms(out, 4410, 39690), kSineRms, 0.03);
  EXPECT_NEAR(Rms(out, 4410, 39690, 1), kSineRms, 0.03);  // mono is heard on both sides
  EXPECT_LT(Rms(out, 46000, 66150), 1e-6);
  EXPECT_FALSE(mixer.IsPlaying(1));
}

// The tone is on the left only. The right side gets a limit of 0.02 rather than zero because
// Vorbis is lossy and may leave a trace there.
TEST(AudioMixer, StereoChannelsStaySeparate) {
  const auto out = Play(OneSecondTone(kRate, 0.5, 2), false, 1.0);
  EXPECT_NEAR(Rms(out, 4410, 39690, 0), kSineRms, 0.03);
  EXPECT_LT(Rms(out, 4410, 39690, 1), 0.02);
}

TEST(AudioMixer, ASoundAtAnotherRateKeepsItsPitchAndLength) {
  const auto out = Play(OneSecondTone(22050, 0.5, 1), false, 1.5);
  EXPECT_NEAR(Rms(out, 4410, 39690), kSineRms, 0.03);
  EXPECT_LT(Rms(out, 46000, 66150), 1e-3);  // one second long at the output rate too
  // Integer division makes the expected count 220 for the 220.5 cycles of half a second, well
  // inside the tolerance of 3. Playing 22050 Hz data without conversion would double the pitch and
  // give about 441.
  EXPECT_NEAR(UpCrossings(out, 4410, 4410 + kRate / 2), 441 / 2, 3);  // 441 a second
}

TEST(AudioMixer, WavFilesOfEachKindPlayAtTheirLevelAndLength) {
  const struct {
    const char* what;
    // The initialisers run in this order: channels, rate, bits per sample, extensible or not,
    // format tag, block align. Members left out keep their defaults.
    WavFormat format;
  } cases[] = {
      {"16-bit mono", {1, kRate, 16}},
      {"16-bit stereo", {2, kRate, 16}},
      {"8-bit mono", {1, kRate, 8}},
      {"8-bit stereo at 22.05 kHz", {2, 22050, 8}},
      {"16-bit mono at 48 kHz", {1, 48000, 16}},
      {"16-bit mono at 8 kHz", {1, 8000, 16}},
      {"extensible 16-bit stereo", {2, kRate, 16, true}},
      {"extensible 8-bit mono at 11.025 kHz", {1, 11025, 8, true}},
  };
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const auto out = Play(WavTone(0.5, c.format), false, 0.7, 1, &mixer);
    EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.45)), kSineRms, 0.01) << c.what;
    // Mono must come out equally on both sides, while the right side of the stereo files is silent
    // and must stay so.
    EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.45), 1), c.format.channels == 1 ? kSineRms : 0,
                0.01)
        << c.what;
    // The window of 0.4 s holds 441 * 0.4 = 176.4 cycles whatever the file's own rate, so a
    // missing rate conversion shows here and in the length check below, which allows 88 frames
    // either way.
    EXPECT_NEAR(UpCrossings(out, Frames(0.05), Frames(0.45)), 441 * 0.4, 2) << c.what;
    EXPECT_NEAR(double(SoundLength(out)), Frames(0.5), 0.002 * kRate) << c.what;
    EXPECT_FALSE(mixer.IsPlaying(1)) << c.what;
  }
}

TEST(AudioMixer, UnusualButSoundWavLayoutsLoad) {
  const auto tone = Tone(0.1, kRate, 441, 0.5, 1);
  const Bytes fmt = Chunk("fmt ", FmtBody({}));
  const Bytes data = Chunk("data", PcmBody(tone, 16));
  const Bytes odd = Chunk("LIST", {'a', 'b', 'c'});  // padded to an even size
  // Overwrites the low byte of the little-endian size at offset 4 of the RIFF header. The sizes of
  // the chunks inside stay right, so the file loads only if the loader goes by those.
  Bytes wrong_riff_size = Riff({fmt, data});
  wrong_riff_size[4] = 4;
  Bytes trailing = Riff({fmt, data});
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0xFF});
  Bytes fmt_18 = FmtBody({});
  fmt_18.insert(fmt_18.end(), {0, 0});  // a plain fmt with an empty extension, as many writers do
  // The extra byte belongs to no whole sample, so the expected count stays at tone.size(): the
  // loader has to drop it, neither refusing the file nor reading past the end.
  Bytes partial_frame = PcmBody(tone, 16);
  partial_frame.push_back(0x7F);  // half a 16-bit frame
  const WavFormat eight{1, kRate, 8};
  // 4411 samples of 8 bits fill an odd number of bytes, so a pad byte follows the data chunk. A
  // reader that forgets the pad looks for the fmt chunk one byte too early and misses it.
  const auto odd_tone = Tone(4411.0 / kRate, kRate, 441, 0.5, 1);
  const struct {
    const char* what;
    Bytes bytes;
    std::size_t samples;
  } cases[] = {
      {"an odd-sized chunk first", Riff({odd, fmt, data}), tone.size()},
      {"data before fmt", Riff({data, fmt}), tone.size()},
      {"a wrong RIFF size", wrong_riff_size, tone.size()},
      {"bytes after the RIFF chunk", trailing, tone.size()},
      {"an 18-byte fmt", Riff({Chunk("fmt ", fmt_18), data}), tone.size()},
      {"odd-sized data, then fmt",
       Riff({Chunk("data", PcmBody(odd_tone, 8)), Chunk("fmt ", FmtBody(eight))}), odd_tone.size()},
      {"a partial frame at the end", Riff({fmt, Chunk("data", partial_frame)}), tone.size()},
  };
  for (const auto& c : cases) {
    const auto sound = Sound(c.bytes);
    // Stops the test on a refused file, before the lines below dereference a null pointer.
    ASSERT_TRUE(sound) << c.what;
    EXPECT_EQ(sound->kind, SoundData::kWav) << c.what;
    EXPECT_EQ(sound->samples.size(), c.samples) << c.what;
    EXPECT_NEAR(Rms(Play(sound, false, 0.1), Frames(0.01), Frames(0.09)), kSineRms, 0.01) << c.what;
  }
}

TEST(AudioMixer, WavFilesThatCannotBePlayedAreRefusedWithAReason) {
  const Bytes fmt = Chunk("fmt ", FmtBody({}));
  const Bytes data = Chunk("data", PcmBody(Tone(0.01, kRate, 441, 0.5, 1), 16));
  // The cut-short cases slice this file. Its first 30 bytes are the 12-byte RIFF header, the
  // 8-byte chunk header and only 10 bytes of the fmt body. Dropping the last 10 bytes leaves the
  // data chunk shorter than it declares.
  const Bytes good = Riff({fmt, data});
  // Only the header varies and the data chunk stays the same valid one, so a refusal must come
  // from the fmt fields.
  auto with_format = [&data](const WavFormat& format) {
    return Riff({Chunk("fmt ", FmtBody(format)), data});
  };
  Bytes short_fmt = FmtBody({});
  // A PCM fmt body needs 16 bytes, so 14 cut off its last field, the bits per sample.
  short_fmt.resize(14);
  Bytes short_extensible = FmtBody({2, kRate, 16, true});
  // A complete extensible body takes 40 bytes. At 24 it still holds the basic fields but not the
  // subformat that tells what the samples are.
  short_extensible.resize(24);
  const struct {
    const char* what;
    Bytes bytes;
    // Text that must occur somewhere in the error. Checking it proves that the file was refused
    // for the intended defect and not for another one met earlier.
    const char* reason;
  } cases[] = {
      {"RIFF and WAVE alone", Riff({}), "no fmt chunk"},
      {"no fmt chunk", Riff({data}), "no fmt chunk"},
      {"no data chunk", Riff({fmt}), "no data chunk"},
      {"fmt cut short", Bytes(good.begin(), good.begin() + 30), "fmt chunk cut short"},
      {"data cut short", Bytes(good.begin(), good.end() - 10), "data chunk cut short"},
      {"an absurd data size", Riff({fmt, Chunk("data", {1, 2, 3, 4}, 0xFFFFFFF0)}),
       "data chunk cut short"},
      {"fmt too short", Riff({Chunk("fmt ", short_fmt), data}), "fmt chunk too short"},
      {"ADPCM", with_format({1, kRate, 4, false, 2}), "format 2"},
      {"float samples", with_format({1, kRate, 32, false, 3}), "format 3"},
      {"24-bit PCM", with_format({1, kRate, 24}), "24-bit"},
      {"32-bit PCM", with_format({2, kRate, 32}), "32-bit"},
      {"three channels", with_format({3, kRate, 16}), "3 channels"},
      {"no channels", with_format({0, kRate, 16}), "0 channels"},
      {"rate 0", with_format({1, 0, 16}), "sample rate 0"},
      {"rate of a million", with_format({1, 1000000, 16}), "sample rate 1000000"},
      {"a wrong block align", with_format({2, kRate, 16, false, 1, 3}), "block align 3"},
      {"extensible float", with_format({2, kRate, 32, true, 3}), "subformat"},
      {"extensible cut short", Riff({Chunk("fmt ", short_extensible), data}),
       "extensible fmt chunk too short"},
      {"an empty data chunk", Riff({fmt, Chunk("data", {})}), "no samples"},
      {"RIFF but not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "neither"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(MakeSoundData(c.bytes, c.what, &error), nullptr) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(AudioMixer, AtTheOutputRateAndPitchOneSamplesPassUnchanged) {
  std::vector<float> chirp(Frames(0.5) * 2);
  // The frequency rises along the buffer and left and right take alternate samples, so a shift, a
  // repeat or swapped sides would not match. A steady tone could hide an error of one whole cycle.
  for (std::size_t i = 0; i < chirp.size(); ++i) chirp[i] = 0.9f * std::sin(1e-5f * float(i * i));
  std::vector<float> wav_reference;  // what the 16-bit file holds
  // The comparison below is exact, so the reference must go through the same steps: scale by
  // 32767, round, then divide by 32768. A sample of 0.9 becomes 29490 and comes back as about
  // 0.89996.
  for (float sample : chirp) wav_reference.push_back(float(std::lround(sample * 32767)) / 32768.0f);
  const Bytes ogg = EncodeOgg(Tone(0.5, kRate, 441, 0.5, 2), 2, kRate).bytes;
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<float> reference;
  } cases[] = {{"WAV", EncodeWav(chirp, {2, kRate, 16}), wav_reference},
               {"Ogg", ogg, DecodeOgg(ogg)}};
  for (const auto& c : cases) {
    const auto out = Play(Sound(c.bytes), false, 0.6);
    // Without this, an empty or short reference, as from a failed decode, would leave only silence
    // to compare. The 2048 floats are 1024 stereo frames.
    ASSERT_GT(c.reference.size(), 2048u);
    // After the fade-in, every sample is the decoder's own; after the end, silence.
    for (std::size_t i = 2048; i < out.size(); ++i) {
      // Exact equality is meant: any interpolation, or a gain that is not precisely 1, would
      // change the low bits. The output lasts 0.6 s and the sounds 0.5 s, so the last 0.1 s must
      // be exactly zero.
      ASSERT_EQ(out[i], i < c.reference.size() ? c.reference[i] : 0.0f)
          << c.what << " sample " << i;
    }
  }
}

TEST(AudioMixer, PanPutsAMonoToneWhereItIsAsked) {
  const auto sound = WavTone(0.5, {});
  // With the angle (pan + 1) * pi / 4, the left gain is side * cos and the right gain side * sin.
  // At pan -0.5 the angle is pi / 8, giving about 1.307 and 0.541. The squares add up to 2 at
  // every pan, and the centre gives 1 and 1.
  const double side = std::sqrt(2.0);  // constant power: one side alone carries both
  const struct {
    float pan;
    double left, right;  // level relative to the tone's
  } cases[] = {
      {-1, side, 0},
      {-0.5f, side * std::cos(M_PI / 8), side * std::sin(M_PI / 8)},
      {0, 1, 1},
      {0.5f, side * std::sin(M_PI / 8), side * std::cos(M_PI / 8)},
      {1, 0, side},
      {7, 0, side},  // clamped
      {NAN, 1, 1},   // ignored
  };
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const int channel = mixer.AllocChannel();
    mixer.SetPan(channel, c.pan);
    mixer.Start(channel, MakePlayback(sound, false, kRate));
    const auto out = Render(mixer, Frames(0.5));
    EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.45), 0), kSineRms * c.left, 0.005)
        << "pan " << c.pan;
    EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.45), 1), kSineRms * c.right, 0.005)
        << "pan " << c.pan;
  }
}

TEST(AudioMixer, PitchScalesTheFrequencyAndTheLength) {
  const struct {
    int rate;
    float pitch;
    // Differs from the pitch where that is out of range: 100 is held to 16, 0 is raised to 1/16
    // and NaN leaves the pitch at 1. The file's own rate must not enter into it.
    double factor;  // what the pitch comes to
  } cases[] = {{kRate, 2, 2},    {kRate, 0.5f, 0.5},   {22050, 2, 2},  {48000, 1.3f, 1.3},
               {kRate, 100, 16}, {kRate, 0, 1.0 / 16}, {kRate, NAN, 1}};
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const int channel = mixer.AllocChannel();
    mixer.SetPitch(channel, c.pitch);
    mixer.Start(channel, MakePlayback(WavTone(1.0, {1, c.rate, 16}), false, kRate));
    const auto out = Render(mixer, Frames(1 / c.factor + 0.2));
    // At factor 16 the one-second sound lasts only 0.0625 s, so the window shrinks to 0.05 s and
    // holds 441 * 16 * 0.05, about 353 cycles. At factors up to 1.6 it stays at 0.5 s.
    const double window = std::min(0.5, 0.8 / c.factor);  // seconds, inside the sound
    EXPECT_NEAR(UpCrossings(out, Frames(0.01), Frames(0.01 + window)), 441 * c.factor * window, 2)
        << "rate " << c.rate << ", pitch " << c.pitch;
    EXPECT_NEAR(double(SoundLength(out)), kRate / c.factor, 0.002 * kRate)
        << "rate " << c.rate << ", pitch " << c.pitch;
  }
}

TEST(AudioMixer, LoopedSoundsStartAgainWithoutAGap) {
  const auto ogg = OneSecondTone(kRate, 0.5, 1);
  const auto ogg_peak = Sound(EncodeOgg(PeakTone(1.0, kRate), 1, kRate).bytes);
  // Starting at its peak, a gap of a single frame at the loop point would jump by 0.5; the
  // sine starts where it is steepest, so a frame left out would double the step.
  const auto wav = Sound(EncodeWav(PeakTone(1.0, kRate), {}));
  const auto wav_sine = WavTone(1.0, {});
  // One step of an 8-bit sample is 1/128, about 0.008 of full scale, so this sound needs a wider
  // limit than the 16-bit ones.
  const auto wav_8bit = Sound(EncodeWav(PeakTone(1.0, 22050), {1, 22050, 8}));
  const struct {
    const char* what;
    std::shared_ptr<const SoundData> sound;
    float pitch;
    double max_step;  // the tone's own, and the codec's error for Ogg
  } cases[] = {
      {"Ogg", ogg, 1, kToneStep + 0.02},
      {"Ogg starting at its peak", ogg_peak, 1, kToneStep + 0.05},
      {"Ogg at pitch 1.3", ogg, 1.3f, 1.3 * kToneStep + 0.02},
      {"WAV", wav, 1, kToneStep + 0.002},
      {"WAV of a sine", wav_sine, 1, kToneStep + 0.002},
      {"WAV at pitch 1.3", wav, 1.3f, 1.3 * kToneStep + 0.002},
      {"8-bit WAV at 22.05 kHz", wav_8bit, 1, kToneStep + 0.01},
  };
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const int channel = mixer.AllocChannel();
    mixer.SetPitch(channel, c.pitch);
    mixer.Start(channel, MakePlayback(c.sound, true, kRate));
    // 3.2 s take a one-second sound past its loop point three times at pitch 1 and four times at
    // pitch 1.3.
    const auto out = Render(mixer, Frames(3.2));
    // Every 1000 frames (10 to 13 cycles) across the loop points has the tone's level.
    for (std::size_t start = 1000; start + 1000 <= out.size() / 2; start += 1000) {
      ASSERT_NEAR(Rms(out, start, start + 1000), kSineRms, 0.05) << c.what << " at frame " << start;
    }
    // The tone's own step is about 0.031. The sounds that begin at their peak also test the
    // fade-in, without which the first passage would already jump.
    EXPECT_LT(MaxStep(out), c.max_step) << c.what;
    EXPECT_TRUE(mixer.IsPlaying(channel)) << c.what;
  }
}

TEST(AudioMixer, StartsStopsPausesAndChangesDoNotClick) {
  const auto sound = Sound(EncodeWav(PeakTone(1.0, kRate), {}));
  using Action = std::function<void(Mixer&, int)>;
  const Action stop = [](Mixer& m, int ch) { m.Stop(ch); };
  const Action pause = [](Mixer& m, int ch) { m.Pause(ch); };
  const Action resume = [](Mixer& m, int ch) { m.Resume(ch); };
  // Starts the sound on a channel where it is already playing, so the old playback has to give way
  // to the new one without a jump.
  const Action restart = [&sound](Mixer& m, int ch) {
    m.Start(ch, MakePlayback(sound, true, kRate));
  };
  // Blocks of 50 frames: every change lands on a peak or a trough of the tone, where a jump
  // would be largest. Changes at frame 2050 and 4050; the level heard from frame 5000 on.
  const struct {
    const char* what;
    Action at_start, at_2050, at_4050;
    double left, right;  // level relative to the tone's at the end
    double peak;         // the loudest the tone gets on either side
    // A paused channel still counts as playing and a stopped one does not, though both are silent
    // by the end.
    bool playing;
  } cases[] = {
      {"start", nullptr, nullptr, nullptr, 1, 1, 0.5, true},
      {"stop", nullptr, stop, nullptr, 0, 0, 0.5, false},
      {"pause", nullptr, pause, nullptr, 0, 0, 0.5, true},
      {"pause and resume", nullptr, pause, resume, 1, 1, 0.5, true},
      {"restart on the same channel", nullptr, restart, nullptr, 1, 1, 0.5, true},
      {"volume 0.2 to 1", [](Mixer& m, int ch) { m.SetVolume(ch, 0.2f); },
       [](Mixer& m, int ch) { m.SetVolume(ch, 1); }, nullptr, 1, 1, 0.5, true},
      {"pan left to right", [](Mixer& m, int ch) { m.SetPan(ch, -1); },
       [](Mixer& m, int ch) { m.SetPan(ch, 1); }, nullptr, 0, std::sqrt(2.0), 0.5 * std::sqrt(2.0),
       true},
  };
  for (const auto& c : cases) {
    Mixer mixer(kRate);
    const int channel = mixer.AllocChannel();
    // The nullptr entries become empty std::function objects. Calling one would throw, hence the
    // test before each call.
    if (c.at_start) c.at_start(mixer, channel);
    mixer.Start(channel, MakePlayback(sound, true, kRate));
    std::vector<float> out(12000), block(100);
    for (std::size_t frame = 0; frame < 6000; frame += 50) {
      // A cycle lasts 100 frames, so frame 2050 is 20.5 cycles in, at the trough of -0.5. Cutting
      // there without a fade would step by 0.5, against a limit of about 0.041 below.
      if (frame == 2050 && c.at_2050) c.at_2050(mixer, channel);
      if (frame == 4050 && c.at_4050) c.at_4050(mixer, channel);
      mixer.Mix(out.data() + 2 * frame, 50);
    }
    EXPECT_LT(MaxStep(out), c.peak * 2 * M_PI * 441 / kRate + 0.01) << c.what;
    EXPECT_NEAR(Rms(out, 5000, 6000, 0), kSineRms * c.left, 0.01) << c.what;
    EXPECT_NEAR(Rms(out, 5000, 6000, 1), kSineRms * c.right, 0.01) << c.what;
    EXPECT_EQ(mixer.IsPlaying(channel), c.playing) << c.what;
  }
}

TEST(AudioMixer, ChannelPlayingFollowsTheSound) {
  const auto short_sound = WavTone(0.1, {});
  Mixer mixer(kRate);
  const int channel = mixer.AllocChannel();
  // A channel that is only allocated does not count as playing.
  EXPECT_FALSE(mixer.IsPlaying(channel));  // nothing on it yet
  mixer.Start(channel, MakePlayback(short_sound, false, kRate));
  EXPECT_TRUE(mixer.IsPlaying(channel));
  Render(mixer, Frames(0.05));
  EXPECT_TRUE(mixer.IsPlaying(channel));
  Render(mixer, Frames(0.1));
  EXPECT_FALSE(mixer.IsPlaying(channel)) << "a one-shot that ended";

  mixer.Start(channel, MakePlayback(short_sound, false, kRate));
  Render(mixer, Frames(0.05));
  mixer.Pause(channel);
  // The pause lasts five times as long as the sound, so if a paused channel used up its data,
  // nothing would be left to resume.
  Render(mixer, Frames(0.5));
  EXPECT_TRUE(mixer.IsPlaying(channel)) << "paused";
  mixer.Resume(channel);
  // About 0.05 s were played before the pause. These 0.03 s reach 0.08 s of the 0.1 s sound, and
  // the next 0.03 s pass its end.
  Render(mixer, Frames(0.03));
  EXPECT_TRUE(mixer.IsPlaying(channel)) << "the rest of the sound, after the pause";
  Render(mixer, Frames(0.03));
  EXPECT_FALSE(mixer.IsPlaying(channel));

  mixer.Start(channel, MakePlayback(short_sound, false, kRate));
  mixer.SetLoop(channel, true);
  // 0.35 s are three and a half passes of the sound. Once the loop is switched off about half a
  // pass remains, which the next 0.15 s more than cover.
  Render(mixer, Frames(0.35));
  EXPECT_TRUE(mixer.IsPlaying(channel)) << "looped by SetLoop";
  mixer.SetLoop(channel, false);
  Render(mixer, Frames(0.15));
  EXPECT_FALSE(mixer.IsPlaying(channel)) << "ended at the end of the loop once SetLoop(false)";

  mixer.Start(channel, MakePlayback(short_sound, true, kRate));
  Render(mixer, Frames(0.05));
  mixer.Stop(channel);
  // No block is mixed after Stop, so the change must show at once and not wait for the fade to
  // finish.
  EXPECT_FALSE(mixer.IsPlaying(channel)) << "stopped, though still fading out";
  mixer.Resume(channel);
  EXPECT_FALSE(mixer.IsPlaying(channel)) << "a stopped sound does not resume";
}

TEST(AudioMixer, APoolChannelIsFreeAgainOnlyOnceItsSoundHasFadedOut) {
  const auto sound = WavTone(1.0, {});
  Mixer mixer(kRate);
  // A channel from AllocChannel belongs to its caller, so the search for a free one must never
  // return it, even while nothing plays on it.
  const int own = mixer.AllocChannel();
  const int first = mixer.FindFreeChannel();
  EXPECT_NE(first, own);
  mixer.Start(first, MakePlayback(sound, true, kRate));
  Render(mixer, 1000);
  mixer.Stop(first);
  // Nothing has been mixed since Stop, so the fade has not run yet. Handing out the first channel
  // now would cut it off with a click.
  const int second = mixer.FindFreeChannel();
  EXPECT_NE(second, first) << "still fading out";
  EXPECT_NE(second, own);
  // 441 frames are enough for the fade to end, after which the search comes back to the first
  // channel.
  Render(mixer, Frames(0.01));
  EXPECT_EQ(mixer.FindFreeChannel(), first);
}

TEST(AudioMixer, VolumeScalesEachChannelAndChannelsAdd) {
  const auto sound = OneSecondTone(kRate, 0.25, 1);
  // Measured, not calculated, so that whatever the codec does to the level cancels out of the
  // ratios.
  const double base = Rms(Play(sound, false, 1.0, 1.0f), 4410, 39690);
  const struct {
    float volume;
    // A negative volume counts as 0, and NaN is ignored and leaves the channel at its initial
    // volume of 1.
    double ratio;
  } cases[] = {{0.0f, 0.0}, {0.5f, 0.5}, {2.0f, 2.0}, {-1.0f, 0.0}, {NAN, 1.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Rms(Play(sound, false, 1.0, c.volume), 4410, 39690), base * c.ratio, 0.01)
        << "volume " << c.volume;
  }
  Mixer mixer(kRate);
  // Takes channel 1, so Play below gets channel 2 on the same mixer. Both copies start in the same
  // block, so they are in phase and their amplitudes add up.
  mixer.AllocChannel();
  mixer.Start(1, MakePlayback(sound, false, kRate));
  const auto both = Play(sound, false, 1.0, 1.0f, &mixer);  // the same sound on channel 2
  EXPECT_NEAR(Rms(both, 4410, 39690), 2 * base, 0.01);
}

TEST(AudioMixer, LoudMixesSaturateInsteadOfWrapping) {
  const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.6f, -1.6f, 100.0f, -100.0f, NAN};
  // The tolerance of 1 allows scaling by either 32767 or 32768, and -32768 as the lowest value.
  // NaN has to become 0, since converting it to an integer is undefined.
  const std::int16_t expected[] = {0,     16384,  -16384, 32767,  -32767,
                                   32767, -32767, 32767,  -32767, 0};
  std::int16_t out[10];
  platform::internal::FloatToS16(in, out, 10);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], expected[i], 1) << "sample " << in[i];

  // A tone peaking at 0.8 played at volume 2.0: the peaks clip, no sample changes sign.
  const auto mixed = Play(OneSecondTone(kRate, 0.8, 1), false, 1.0, 2.0f);
  // The mix peaks at 0.8 * 2 = 1.6. Samples closer to zero than 0.01 are left out of the sign
  // check, as the smallest of them may round to 0.
  std::vector<std::int16_t> pcm(mixed.size());
  platform::internal::FloatToS16(mixed.data(), pcm.data(), mixed.size());
  int clipped = 0;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    if (mixed[i] > 0.01f) {
      ASSERT_GT(pcm[i], 0) << "wrapped at " << i;
    } else if (mixed[i] < -0.01f) {
      ASSERT_LT(pcm[i], 0) << "wrapped at " << i;
    }
    clipped += pcm[i] == 32767;
  }
  // A sine peaking at 1.6 is above 1 for about 28% of each cycle, or roughly 25000 of the 88200
  // samples, so 1000 is an easy lower bound.
  EXPECT_GT(clipped, 1000);
}

TEST(AudioMixer, MalformedFilesAreRefusedWithAReason) {
  const auto valid = EncodeOgg(Tone(0.5, kRate, 441, 0.5, 1), 1, kRate);
  std::vector<std::uint8_t> garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint8_t> header_cut(valid.bytes.begin(),
                                       valid.bytes.begin() + valid.header_bytes / 2);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"garbage", garbage}, {"cut inside the headers", header_cut}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(MakeSoundData(c.bytes, c.what, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_EQ(platform::internal::LoadSoundData("/no/such/music.ogg", &error), nullptr);
  EXPECT_EQ(error, "file not found: /no/such/music.ogg");
}

TEST(AudioMixer, DamagedAudioDataEndsPlaybackWithoutHanging) {
  const auto valid = EncodeOgg(Tone(1.0, kRate, 441, 0.5, 1), 1, kRate);
  std::vector<std::uint8_t> truncated(valid.bytes.begin(),
                                      valid.bytes.begin() + valid.bytes.size() / 2);
  std::vector<std::uint8_t> headers_only(valid.bytes.begin(),
                                         valid.bytes.begin() + valid.header_bytes);
  std::vector<std::uint8_t> scrambled = valid.bytes;
  // The damage starts 200 bytes after the headers, so the file can still be opened and the errors
  // turn up while decoding. XOR with a non-zero value is sure to change each byte it touches.
  for (std::size_t i = valid.header_bytes + 200; i < scrambled.size(); i += 97)
    scrambled[i] ^= 0x5A;
  const struct {
    const char* what;
    // A reference, so the vectors declared above must outlive the table.
    const std::vector<std::uint8_t>& bytes;
  } cases[] = {{"truncated", truncated}, {"headers only", headers_only}, {"scrambled", scrambled}};
  for (const auto& c : cases) {
    std::string error;
    auto sound = MakeSoundData(c.bytes, c.what, &error);
    if (!sound) continue;  // refusing it is fine too
    for (bool loop : {false, true}) {
      Mixer mixer(kRate);
      const auto out = Play(sound, loop, 2.5, 1, &mixer);
      for (float sample : out) ASSERT_TRUE(std::isfinite(sample)) << c.what;
      // A damaged loop may either go on or give up, so only the one-shot is required to have ended
      // within the 2.5 s.
      if (!loop) {
        EXPECT_FALSE(mixer.IsPlaying(1)) << c.what;
      }
    }
  }
}

TEST(AudioMixer, StoppingASoundFreesItsChannels) {
  const auto sound = OneSecondTone(kRate, 0.5, 1);
  Mixer mixer(kRate);
  mixer.AllocChannel();
  mixer.AllocChannel();
  mixer.Start(1, MakePlayback(sound, true, kRate));
  mixer.Start(2, MakePlayback(sound, true, kRate));
  std::vector<float> out(2048);
  mixer.Mix(out.data(), 1024);
  // StopSound finds the channels by the address of the sound data and returns one element for each
  // channel it stopped.
  EXPECT_EQ(mixer.StopSound(sound.get()).size(), 2u);
  EXPECT_FALSE(mixer.IsPlaying(1));
  mixer.Mix(out.data(), 1024);
  // The very next block must be silent from its first frame: unlike Stop, StopSound leaves no
  // fade-out that would still read the sound's data.
  EXPECT_LT(Rms(out, 0, 1024), 1e-9);
  // Channel numbers start at 1, so with two allocated, 0 and 3 are the nearest invalid ones.
  EXPECT_FALSE(mixer.HasChannel(0));
  EXPECT_FALSE(mixer.HasChannel(3));
  mixer.SetVolume(7, 1.0f);  // out of range: ignored
}

// The public calls, through SDL's audio device.
class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("platform_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    platform::ShutdownAudio();
    std::filesystem::remove_all(dir_);
  }
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void UseDriver(const char* driver) {
    platform::ShutdownAudio();
    SDL_setenv("SDL_AUDIODRIVER", driver, 1);  // SDL reads it through SDL_getenv
  }
  std::filesystem::path dir_;
  std::vector<std::string> log_;
};

TEST_F(AudioDevice, MissingAndGarbageFilesGiveNoSoundAndOneLogLineEach) {
  UseDriver("dummy");
  const int channel = platform::AllocChannel();
  ASSERT_GT(channel, 0) << "the dummy driver should open";
  const std::string garbage = WriteFile("garbage.ogg", std::vector<std::uint8_t>(3000, 0xAB));
  // Drops anything logged while the device was opened, so that the count below covers the two
  // loads alone.
  log_.clear();
  EXPECT_EQ(platform::LoadSound((dir_ / "missing.ogg").string(), platform::kSoundLoop), nullptr);
  EXPECT_EQ(platform::LoadSound(garbage, 0), nullptr);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("missing.ogg"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("garbage.ogg"), std::string::npos) << log_[1];
  // The program goes on: a failed load is simply nothing to play.
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(nullptr, channel);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(AudioDevice, AValidSoundPlaysLoopedOnTheDummyDevice) {
  UseDriver("dummy");
  const std::string path =
      WriteFile("tone.ogg", EncodeOgg(Tone(0.3, kRate, 441, 0.5, 2), 2, kRate).bytes);
  const int channel = platform::AllocChannel();
  ASSERT_GT(channel, 0);
  platform::Sound* sound = platform::LoadSound(path, platform::kSoundLoop);
  ASSERT_NE(sound, nullptr);
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(sound, channel);
  const int effect = platform::PlaySoundOnFreeChannel(sound);
  // The effect's channel comes from the pool, whose numbers lie above the allocated channel. This
  // also rules out 0, the answer when no channel is available.
  EXPECT_GT(effect, channel);
  platform::SetChannelPan(effect, -0.5f);
  platform::SetChannelPitch(effect, 1.5f);
  SDL_Delay(50);  // let the device's thread mix a few blocks
  // The sound lasts 0.3 s but loops, so the check holds even if the delay runs much longer than
  // asked.
  EXPECT_TRUE(platform::ChannelPlaying(effect));
  platform::StopChannel(effect);
  EXPECT_FALSE(platform::ChannelPlaying(effect));
  EXPECT_TRUE(platform::ChannelPlaying(channel));
  log_.clear();
  platform::PlaySound(sound, channel + 5);  // no such channel
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("channel"), std::string::npos);
  platform::FreeSound(sound);
}

TEST_F(AudioDevice, WithoutADeviceTheProgramRunsSilentAfterOneLogLine) {
  UseDriver("no_such_driver");
  const std::string path =
      WriteFile("tone.ogg", EncodeOgg(Tone(0.3, kRate, 441, 0.5, 1), 1, kRate).bytes);
  log_.clear();
  const int channel = platform::AllocChannel();
  EXPECT_EQ(channel, 0);
  // The result is not checked: with no device it may or may not be null, and the calls below have
  // to accept either, along with channel 0.
  platform::Sound* sound = platform::LoadSound(path, platform::kSoundLoop);
  platform::SetChannelVolume(channel, 2.0f);
  platform::PlaySound(sound, channel);
  EXPECT_EQ(platform::PlaySoundOnFreeChannel(sound), 0);
  platform::SetChannelPan(channel, 1);
  platform::SetChannelPitch(channel, 2);
  platform::SetChannelLoop(channel, false);
  platform::PauseChannel(channel);
  platform::ResumeChannel(channel);
  platform::StopChannel(channel);
  EXPECT_FALSE(platform::ChannelPlaying(channel));
  EXPECT_EQ(platform::AllocChannel(), 0);
  // One line for the whole sequence: the failure to open is reported once, and neither the calls
  // on channel 0 nor the second AllocChannel repeat it.
  EXPECT_EQ(log_.size(), 1u);
  platform::FreeSound(sound);
}

TEST_F(AudioDevice, TheLoopbackMixesIntoTheCallersBufferInsteadOfADevice) {
  UseDriver("dummy");
  ASSERT_GT(platform::AllocChannel(), 0) << "the dummy device should open";
  const int rate = 48000;
  platform::OpenAudioLoopback(rate);  // takes the device's place
  platform::Sound* sound =
      platform::LoadSound(WriteFile("tone.wav", EncodeWav(Tone(1.0, kRate, 441, 0.5, 1), {})), 0);
  ASSERT_NE(sound, nullptr);
  const int channel = platform::PlaySoundOnFreeChannel(sound);
  ASSERT_GT(channel, 0);
  // 1.2 s of stereo, or 115200 floats, which leaves 0.2 s after the one-second tone to show where
  // it ends. Whole-number arithmetic keeps the size exact.
  std::vector<float> out(static_cast<std::size_t>(rate) * 12 / 10 * 2);
  platform::RenderAudio(out.data(), static_cast<int>(out.size() / 2));
  EXPECT_NEAR(Rms(out, rate / 10, rate * 9 / 10), kSineRms, 0.01);
  EXPECT_NEAR(UpCrossings(out, rate / 10, rate * 6 / 10), 441 / 2,
              2);  // the tone's pitch at 48 kHz
  // One second must fill 48000 frames here, though the file itself holds 44100.
  EXPECT_NEAR(double(SoundLength(out)), rate, 0.002 * rate);
  EXPECT_FALSE(platform::ChannelPlaying(channel));

  platform::ShutdownAudio();
  log_.clear();
  for (int call = 0; call < 2; ++call) {
    // Filled with ones so that an RMS of 0 proves RenderAudio wrote the silence itself, not that
    // the buffer was left alone. The two calls together may log only one line.
    std::fill(out.begin(), out.end(), 1.0f);
    platform::RenderAudio(out.data(), 1000);
    EXPECT_EQ(Rms(out, 0, 1000), 0) << "silence once the loopback is shut";
  }
  EXPECT_EQ(log_.size(), 1u);
  platform::OpenAudioLoopback(5);
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(platform::AllocChannel(), 0) << "no audio at 5 Hz";
  // The sound was loaded before the shutdown and still belongs to the test, so it is freed here
  // although the audio is gone.
  platform::FreeSound(sound);
}

TEST_F(AudioDevice, TheContentNotTheFileNameTellsWavFromOgg) {
  platform::OpenAudioLoopback(kRate);
  const std::string names[] = {
      WriteFile("wav.ogg", EncodeWav(Tone(0.5, kRate, 441, 0.5, 1), {})),
      WriteFile("ogg.wav", EncodeOgg(Tone(0.5, kRate, 441, 0.5, 1), 1, kRate).bytes)};
  for (const std::string& name : names) {
    platform::Sound* sound = platform::LoadSound(name, 0);
    ASSERT_NE(sound, nullptr) << name;
    platform::PlaySoundOnFreeChannel(sound);
    std::vector<float> out(Frames(0.3) * 2);
    platform::RenderAudio(out.data(), static_cast<int>(Frames(0.3)));
    EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.25)), kSineRms, 0.02) << name;
    // Only 0.3 s of the 0.5 s have been played, so this frees a sound in use. It has to fall
    // silent, or it would add to the level of the next file.
    platform::FreeSound(sound);
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(AudioDevice, ThePoolPlaysManySoundsAtOnceAndRefusesThe65th) {
  platform::OpenAudioLoopback(kRate);
  const int own = platform::AllocChannel();
  // Quiet enough for 32 copies in phase to peak at 0.32, below full scale. Their RMS is then about
  // 0.226.
  const double amplitude = 0.01;
  platform::Sound* sound = platform::LoadSound(
      WriteFile("quiet.wav", EncodeWav(Tone(1.0, kRate, 441, amplitude, 1), {})),
      platform::kSoundLoop);
  ASSERT_NE(sound, nullptr);
  std::set<int> channels;
  // The set drops duplicates, so a size of 32 proves that each call got a channel of its own. A
  // refusal would enter as 0, which is why 0 is looked for separately.
  for (int i = 0; i < 32; ++i) channels.insert(platform::PlaySoundOnFreeChannel(sound));
  EXPECT_EQ(channels.size(), 32u);
  EXPECT_EQ(channels.count(0), 0u);
  EXPECT_EQ(channels.count(own), 0u);
  // Started together, the 32 copies add up in phase.
  std::vector<float> out(Frames(0.2) * 2);
  platform::RenderAudio(out.data(), static_cast<int>(Frames(0.2)));
  EXPECT_NEAR(Rms(out, Frames(0.05), Frames(0.2)), 32 * amplitude / std::sqrt(2.0), 0.005);
  // Looping keeps the first 32 channels busy, so these calls must find 32 others. That fills the
  // pool, and the allocated channel is not counted in it.
  for (int i = 0; i < 32; ++i) channels.insert(platform::PlaySoundOnFreeChannel(sound));
  EXPECT_EQ(channels.size(), 64u);
  EXPECT_EQ(channels.count(0), 0u);
  EXPECT_EQ(channels.count(own), 0u);
  log_.clear();
  EXPECT_EQ(platform::PlaySoundOnFreeChannel(sound), 0);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("64"), std::string::npos) << log_[0];
  // Even with the pool full, the sound must not have been put on the caller's own idle channel.
  EXPECT_FALSE(platform::ChannelPlaying(own));
  platform::FreeSound(sound);
}

}  // namespace
