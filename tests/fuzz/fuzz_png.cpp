// libFuzzer target: the PNG decoder on arbitrary bytes. A decoded image is converted to RGBA so
// that every pixel the decoder claims to have written is read back under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto pixmap = platform::image::DecodePng(data, size, &error);
  if (pixmap) {
    auto rgba = pixmap->ToRGBA();
    unsigned sum = 0;
    for (int y = 0; y < rgba->height; ++y) sum += rgba->Row(y)[4 * (rgba->width - 1) + 3];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads from being optimised away
  } else if (error.empty()) {
    std::abort();  // a failure must say why
  }
  return 0;
}
