// Small helpers shared by the decoder tests.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/pixmap.h"
#include "tests/image/image_builders.h"

namespace imagetest {

using platform::PixelFormat;
using platform::Pixmap;
using Rgba = std::array<int, 4>;

struct Decoded {
  std::shared_ptr<Pixmap> pixmap;
  std::string error;
};

inline Decoded Decode(const Bytes& bytes) {
  Decoded d;
  d.pixmap = platform::DecodePixmap(bytes.data(), bytes.size(), &d.error);
  return d;
}

// The pixel at (x, y) as RGBA, whatever the pixmap's format.
inline Rgba PixelAt(const Pixmap& p, int x, int y) {
  auto rgba = p.ToRGBA();
  const std::uint8_t* px = rgba->Row(y) + 4 * x;
  return {px[0], px[1], px[2], px[3]};
}

// A fresh folder under the test temporary directory, removed with the object. The name carries
// the process id: CTest runs the tests of one binary in parallel processes, and two of them may
// ask for the same folder.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("stay_aboard_" + name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace imagetest
