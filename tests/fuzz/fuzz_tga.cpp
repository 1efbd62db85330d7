// libFuzzer target: the TGA decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "platform/image_codecs.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckDecode(platform::image::DecodeTga, data, size);
  return 0;
}
