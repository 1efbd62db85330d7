// Test helper: WAV files in memory, put together chunk by chunk, so the audio tests (and the
// fuzz seeds) can write good files and damaged ones alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_audio {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes* out, std::uint32_t value) {
  out->push_back(static_cast<std::uint8_t>(value & 0xFF));
  out->push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void PutU32(Bytes* out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

struct WavFormat {
  int channels = 1;
  int rate = 44100;
  int bits = 16;
  bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE, with format as its subformat
  int format = 1;           // 1 = PCM
  int block_align = 0;      // 0: channels * bits / 8
};

// id, size, body and the pad byte of an odd size. declared_size, when given, is written in
// place of the body's size (for damaged files).
inline Bytes Chunk(const char* id, const Bytes& body, std::int64_t declared_size = -1) {
  Bytes out(id, id + 4);
  PutU32(&out, static_cast<std::uint32_t>(declared_size >= 0 ? declared_size : std::int64_t(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
  return out;
}

inline Bytes FmtBody(const WavFormat& f) {
  const int block_align = f.block_align ? f.block_align : f.channels * f.bits / 8;
  Bytes out;
  PutU16(&out, f.extensible ? 0xFFFE : static_cast<std::uint32_t>(f.format));
  PutU16(&out, static_cast<std::uint32_t>(f.channels));
  PutU32(&out, static_cast<std::uint32_t>(f.rate));
  PutU32(&out, static_cast<std::uint32_t>(f.rate * block_align));
  PutU16(&out, static_cast<std::uint32_t>(block_align));
  PutU16(&out, static_cast<std::uint32_t>(f.bits));
  if (f.extensible) {
    PutU16(&out, 22);                                  // extension size
    PutU16(&out, static_cast<std::uint32_t>(f.bits));  // valid bits
    PutU32(&out, f.channels == 1 ? 4 : 3);             // speakers: centre, or front left and right
    PutU16(&out, static_cast<std::uint32_t>(f.format));
    const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.insert(out.end(), rest, rest + 14);
  }
  return out;
}

// Interleaved samples, full scale -1..1, as 8-bit unsigned or 16-bit signed PCM.
inline Bytes PcmBody(const std::vector<float>& samples, int bits) {
  Bytes out;
  for (float sample : samples) {
    if (bits == 8) {
      out.push_back(static_cast<std::uint8_t>(std::lround(128 + sample * 127)));
    } else {
      PutU16(&out,
             static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32767))));
    }
  }
  return out;
}

// RIFF/WAVE around the chunks.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  Bytes out{'R', 'I', 'F', 'F'};
  PutU32(&out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes EncodeWav(const std::vector<float>& samples, const WavFormat& format) {
  return Riff({Chunk("fmt ", FmtBody(format)), Chunk("data", PcmBody(samples, format.bits))});
}

}  // namespace testing_audio
