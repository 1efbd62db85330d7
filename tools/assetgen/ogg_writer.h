// Ogg Vorbis file writer (libvorbisenc). With the same samples it writes the same bytes: the
// stream serial number is fixed and the encoder draws no random numbers.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct StereoTrack {
  int rate = 44100;
  std::vector<float> left, right;  // full scale is -1..1
};

// quality: libvorbis VBR quality, -0.1 .. 1. False when the file cannot be written.
bool WriteOggVorbis(const StereoTrack& track, float quality, const std::string& title, const std::string& path);

}  // namespace assetgen
