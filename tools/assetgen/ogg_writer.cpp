/*
 * Encodes a stereo track to Vorbis packets, packs them into Ogg pages and writes those to disk.
 * Three header packets go first, then the samples in blocks, then an end marker, and full pages
 * are written as they form. The file wrapper remembers a failed write, so the encoding loop runs
 * on unchecked and the failure shows in the final result.
 */
#include "tools/assetgen/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace assetgen {

namespace {

constexpr int kStreamSerial = 0x5CA7;
constexpr long kBlockFrames = 4096;

class OggFile {
 public:
  explicit OggFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~OggFile() {
    if (file_) std::fclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  // Once a write comes up short, ok_ stays false and later writes are skipped.
  void Put(const ogg_page& page) {
    ok_ = ok_ && std::fwrite(page.header, 1, page.header_len, file_) == std::size_t(page.header_len);
    ok_ = ok_ && std::fwrite(page.body, 1, page.body_len, file_) == std::size_t(page.body_len);
  }
  bool Close() {
    const bool closed = std::fclose(file_) == 0;
    // Null stops the destructor from closing the file a second time.
    file_ = nullptr;
    return ok_ && closed;
  }

 private:
  FILE* file_;
  bool ok_ = true;
};

}  // namespace

bool WriteOggVorbis(const StereoTrack& track, float quality, const std::string& title, const std::string& path) {
  OggFile file(path);
  if (!file.IsOpen()) return false;

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, track.rate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kStreamSerial);

  ogg_packet identification, comments, codebooks;
  // A decoder needs these three headers, in this order, before any audio packet.
  vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&stream, &identification);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) file.Put(page);  // audio starts on a fresh page

  // Blocks of analysed audio become packets, packets become pages.
  auto drain = [&] {
    // The encoder buffers input, so one call may yield no block or several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) file.Put(page);
      }
    }
  };
  // The shorter channel sets the length; 10000 frames go in as 4096, 4096 and 1808.
  const long frames = static_cast<long>(std::min(track.left.size(), track.right.size()));
  for (long at = 0; at < frames; at += kBlockFrames) {
    const long n = std::min(kBlockFrames, frames - at);
    // Ask for the buffer on each pass, since libvorbis may move its storage.
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    std::copy_n(track.left.begin() + at, n, buffer[0]);
    std::copy_n(track.right.begin() + at, n, buffer[1]);
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);  // end of stream: the last page carries the exact length
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) file.Put(page);

  // The block goes before the dsp state it belongs to, and info last because the encoder state
  // refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return file.Close();
}

}  // namespace assetgen
