// The part of the Ogg Vorbis file-reading interface the mixer uses (platform/audio_mixer.cpp),
// for the web build, where it runs over stb_vorbis (vorbis_stb.cpp) instead of libvorbisfile.
// One logical stream per file; the whole file is read into memory when it is opened.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int64_t ogg_int64_t;

#define OV_HOLE -3
#define OV_EREAD -128
#define OV_ENOTVORBIS -132
#define OV_EVERSION -134
#define OV_EBADLINK -137

struct vorbis_info {
  int version;
  int channels;
  long rate;
};

struct ov_callbacks {
  std::size_t (*read_func)(void* ptr, std::size_t size, std::size_t count, void* source);
  int (*seek_func)(void* source, ogg_int64_t offset, int whence);
  int (*close_func)(void* source);
  long (*tell_func)(void* source);
};

struct OggVorbis_File {
  void* decoder;  // the stb_vorbis decoder with its buffers; nullptr when not open
};

int ov_open_callbacks(void* source, OggVorbis_File* file, const char* initial, long initial_bytes,
                      ov_callbacks callbacks);
int ov_clear(OggVorbis_File* file);
long ov_streams(OggVorbis_File* file);
vorbis_info* ov_info(OggVorbis_File* file, int link);
// Up to samples frames, one array per channel in *pcm (valid until the next call); 0 at the end.
long ov_read_float(OggVorbis_File* file, float*** pcm, int samples, int* link);
int ov_pcm_seek(OggVorbis_File* file, ogg_int64_t pos);
