// WAV (RIFF/WAVE) decoding: PCM, 8-bit unsigned or 16-bit signed, mono or stereo, in a plain
// fmt chunk or a WAVE_FORMAT_EXTENSIBLE one with the PCM subformat; decoded once to floats.
// The chunks are walked with every size checked against the bytes left, and the RIFF size is
// not trusted (writers often get it wrong): a damaged file is refused, never read past.
#include <algorithm>
#include <cstring>

#include "platform/audio_mixer.h"
#include "platform/sizes.h"

namespace platform {
namespace internal {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kFmtSize = 16;            // the plain fmt fields
constexpr std::size_t kExtensibleFmtSize = 40;  // with the extension that names the subformat
constexpr std::uint16_t kExtensionSize = 22;    // as the extensible fmt declares it
// The subformat GUID of PCM, as stored.
constexpr std::uint8_t kPcmSubformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}

struct Chunk {
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
};

bool Fail(std::string* error, const std::string& reason) {
  *error = "WAV: " + reason;
  return false;
}

}  // namespace

bool IsWav(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool DecodeWav(const std::vector<std::uint8_t>& bytes, SoundData* sound, std::string* error) {
  Chunk fmt, data;
  bool have_fmt = false, have_data = false;
  // Chunks are padded to an even size; unknown ones are skipped, and the first of each kind
  // counts.
  for (std::size_t pos = 12; pos + 8 <= bytes.size() && !(have_fmt && have_data);) {
    const std::uint8_t* header = bytes.data() + pos;
    const std::size_t size = U32(header + 4);
    const std::size_t left = bytes.size() - pos - 8;
    const bool is_fmt = std::memcmp(header, "fmt ", 4) == 0 && !have_fmt;
    const bool is_data = std::memcmp(header, "data", 4) == 0 && !have_data;
    if ((is_fmt || is_data) && size > left) {
      return Fail(error, std::string(is_fmt ? "fmt" : "data") + " chunk cut short (" +
                             std::to_string(size) + " bytes declared, " + std::to_string(left) +
                             " left in the file)");
    }
    if (is_fmt || is_data) {
      (is_fmt ? fmt : data) = Chunk{header + 8, size};
      (is_fmt ? have_fmt : have_data) = true;
    }
    if (size >= left) break;  // the last chunk, or one cut short at the end of the file
    pos += 8 + size + (size & 1);
  }
  if (!have_fmt) return Fail(error, "no fmt chunk");
  if (!have_data) return Fail(error, "no data chunk");
  if (fmt.size < kFmtSize) {
    return Fail(error, "fmt chunk too short (" + std::to_string(fmt.size) + " bytes)");
  }

  const std::uint16_t format = U16(fmt.body);
  const int channels = U16(fmt.body + 2);
  const long rate = static_cast<long>(U32(fmt.body + 4));
  const int block_align = U16(fmt.body + 12);
  const int bits = U16(fmt.body + 14);
  if (format == kFormatExtensible) {
    if (fmt.size < kExtensibleFmtSize || U16(fmt.body + 16) < kExtensionSize) {
      return Fail(error, "extensible fmt chunk too short");
    }
    if (std::memcmp(fmt.body + 24, kPcmSubformat, sizeof kPcmSubformat) != 0) {
      return Fail(error, "extensible format with a subformat other than PCM");
    }
  } else if (format != kFormatPcm) {
    return Fail(error, "format " + std::to_string(format) + " (only PCM is played)");
  }
  if (bits != 8 && bits != 16) {
    return Fail(error, std::to_string(bits) + "-bit samples (only 8 and 16 bits are played)");
  }
  std::string format_error;
  if (!CheckSoundFormat(rate, channels, &format_error)) return Fail(error, format_error);
  const int bytes_per_sample = bits / 8;
  if (block_align != channels * bytes_per_sample) {
    return Fail(error, "block align " + std::to_string(block_align) + " does not match " +
                           std::to_string(channels) + " channels of " + std::to_string(bits) +
                           " bits");
  }

  // A partial frame at the end is left out.
  const std::int64_t frames = static_cast<std::int64_t>(data.size / block_align);
  if (frames == 0) return Fail(error, "no samples in the data chunk");
  if (CheckedProduct({frames, channels, std::int64_t{sizeof(float)}}) < 0) {
    return Fail(error, "too long (" + std::to_string(frames) + " frames)");
  }
  sound->samples.resize(static_cast<std::size_t>(frames * channels));
  const std::uint8_t* in = data.body;
  for (float& sample : sound->samples) {
    sample = bits == 8 ? static_cast<float>(in[0] - 128) / 128.0f
                       : static_cast<float>(static_cast<std::int16_t>(U16(in))) / 32768.0f;
    in += bytes_per_sample;
  }
  sound->rate = static_cast<int>(rate);
  sound->channels = channels;
  return true;
}

}  // namespace internal
}  // namespace platform
