// Test helper: encodes float samples as Ogg Vorbis in memory with libvorbisenc, so the audio
// tests make their own sound files.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_audio {

// Turns interleaved float samples into a complete Ogg Vorbis stream in memory, and makes sine
// tones to feed it. EncodeOgg writes the header pages, passes the audio to the encoder in chunks,
// collects finished pages after each one, then signals the end and flushes the rest. The size of
// the headers is kept so that a caller can find where the audio pages begin.
struct EncodedOgg {
  std::vector<std::uint8_t> bytes;
  std::size_t header_bytes = 0;  // the three header packets' pages come first
};

// samples are interleaved, channels per frame; full scale is -1..1.
inline EncodedOgg EncodeOgg(const std::vector<float>& samples, int channels, int rate) {
  EncodedOgg out;
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.5f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  // A page points into storage owned by the stream, so its bytes are copied out before the next
  // libogg call.
  auto append = [&out](const ogg_page& page) {
    out.bytes.insert(out.bytes.end(), page.header, page.header + page.header_len);
    out.bytes.insert(out.bytes.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append(page);
  // The flush above forces the headers out even if their page is not full, so audio starts on a
  // new page and this offset is exact.
  out.header_bytes = out.bytes.size();

  const long frames = static_cast<long>(samples.size()) / channels;
  const long kChunk = 4096;
  // Moves data on one stage at a time: blocks to packets to pages. Each loop runs until its stage
  // has nothing ready.
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
  };
  for (long start = 0; start < frames; start += kChunk) {
    // The last chunk may be short: 10000 frames go in as 4096, 4096 and 1808.
    const long count = std::min(kChunk, frames - start);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (long i = 0; i < count; ++i) {
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(start + i) * channels + c];
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    drain();
  }
  // A count of zero tells the encoder that the input has ended; without it the last samples would
  // stay buffered.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) append(page);

  // Cleared in reverse order of setup, with info last because the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// seconds of a sine at frequency hz and the given amplitude; right channel silent in stereo.
inline std::vector<float> Tone(double seconds, int rate, double hz, double amplitude, int channels) {
  // Rounding keeps a product just below a whole number from losing a frame.
  const long frames = std::lround(seconds * rate);
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels, 0.0f);
  for (long i = 0; i < frames; ++i) {
    samples[static_cast<std::size_t>(i) * channels] =
        static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
  }
  return samples;
}

}  // namespace testing_audio
