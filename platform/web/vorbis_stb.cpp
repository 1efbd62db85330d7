// The mixer's Ogg Vorbis reading interface (include/vorbis/vorbisfile.h) over stb_vorbis: the
// file is read whole through the caller's callbacks, then decoded from memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <memory>
#include <vector>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace {

// Checked before each chunk is appended, so memory use stays bounded whatever the source delivers.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// stb_vorbis reads from bytes without copying them, so they must stay unchanged while vorbis is
// open. The destructor closes vorbis before the members are freed.
struct Decoder {
  std::vector<unsigned char> bytes;
  stb_vorbis* vorbis = nullptr;
  vorbis_info info{};
  std::vector<std::vector<float>> channels;
  std::vector<float*> pointers;

  ~Decoder() {
    if (vorbis) stb_vorbis_close(vorbis);
  }
};

Decoder* Get(OggVorbis_File* file) {
  return file ? static_cast<Decoder*>(file->decoder) : nullptr;
}

}  // namespace

int ov_open_callbacks(void* source, OggVorbis_File* file, const char* initial, long initial_bytes,
                      ov_callbacks callbacks) {
  if (!file) return OV_EREAD;
  file->decoder = nullptr;
  auto decoder = std::make_unique<Decoder>();
  // Bytes the caller has already taken from the source come first, so the decoder sees the file
  // from its beginning.
  if (initial && initial_bytes > 0) decoder->bytes.assign(initial, initial + initial_bytes);
  unsigned char chunk[16384];
  for (;;) {
    const std::size_t got = callbacks.read_func(chunk, 1, sizeof(chunk), source);
    if (got == 0) break;
    if (decoder->bytes.size() + got > kMaxFileBytes) return OV_EREAD;
    decoder->bytes.insert(decoder->bytes.end(), chunk, chunk + got);
  }
  if (decoder->bytes.size() > static_cast<std::size_t>(INT32_MAX)) return OV_EREAD;
  int error = 0;
  decoder->vorbis = stb_vorbis_open_memory(decoder->bytes.data(),
                                           static_cast<int>(decoder->bytes.size()), &error,
                                           nullptr);
  if (!decoder->vorbis) {
    // These two errors mean the data does not begin as an Ogg Vorbis stream; every other failure
    // to open is reported as OV_EVERSION.
    return error == VORBIS_invalid_first_page || error == VORBIS_missing_capture_pattern
               ? OV_ENOTVORBIS
               : OV_EVERSION;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(decoder->vorbis);
  decoder->info.channels = info.channels;
  decoder->info.rate = static_cast<long>(info.sample_rate);
  // Ownership passes to file only on full success. Each earlier return frees the decoder and
  // leaves file->decoder null, so the other calls treat the file as not open.
  file->decoder = decoder.release();
  return 0;
}

// Resetting the pointer makes a second call harmless; a null or unopened file is accepted too.
int ov_clear(OggVorbis_File* file) {
  delete Get(file);
  if (file) file->decoder = nullptr;
  return 0;
}

long ov_streams(OggVorbis_File* file) { return Get(file) ? 1 : 0; }

// With a single stream, link 0 and -1 (the current one) mean the same. The result points into the
// decoder and ends with ov_clear.
vorbis_info* ov_info(OggVorbis_File* file, int link) {
  Decoder* decoder = Get(file);
  return decoder && (link == 0 || link == -1) ? &decoder->info : nullptr;
}

long ov_read_float(OggVorbis_File* file, float*** pcm, int samples, int* link) {
  Decoder* decoder = Get(file);
  if (!decoder || !pcm || samples <= 0) return OV_EREAD;
  if (link) *link = 0;
  const int channels = std::max(1, decoder->info.channels);
  decoder->channels.resize(static_cast<std::size_t>(channels));
  decoder->pointers.resize(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    decoder->channels[c].resize(static_cast<std::size_t>(samples));
    // Pointers are taken again on every call because resize may have moved the samples.
    decoder->pointers[c] = decoder->channels[c].data();
  }
  const int got = stb_vorbis_get_samples_float(decoder->vorbis, channels, decoder->pointers.data(),
                                               samples);
  *pcm = decoder->pointers.data();
  // Counts frames, not single values: 1024 frames of stereo return 1024, with 1024 floats in each
  // of the two arrays.
  return got;
}

int ov_pcm_seek(OggVorbis_File* file, ogg_int64_t pos) {
  Decoder* decoder = Get(file);
  if (!decoder) return OV_EREAD;
  if (pos == 0) return stb_vorbis_seek_start(decoder->vorbis) ? 0 : OV_EREAD;
  // stb_vorbis takes a 32-bit sample number; without this check 0x100000000 would wrap to 0 and
  // seek to the start.
  if (pos < 0 || pos > 0xFFFFFFFFll) return OV_EREAD;
  return stb_vorbis_seek(decoder->vorbis, static_cast<unsigned>(pos)) ? 0 : OV_EREAD;
}
