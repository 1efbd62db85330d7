// libFuzzer target: the PNG decoder on arbitrary bytes, and the 16-bit one (height maps) on the
// inputs whose header says 16-bit samples.
#include <cstddef>
#include <cstdint>

#include "platform/image_codecs.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckDecode(platform::image::DecodePng, data, size);
  if (platform::IsPng16(data, size)) {
    std::string error;
    const auto image = platform::DecodePng16(data, size, &error);
    if (!image) {
      FUZZ_CHECK(!error.empty());
    } else {
      FUZZ_CHECK(image->width >= 1 && image->height >= 1);
      FUZZ_CHECK(std::int64_t{image->width} * image->height <= platform::image::kMaxPixels);
      FUZZ_CHECK(image->samples.size() == static_cast<std::size_t>(image->width) * image->height);
      fuzz::ReadAll(reinterpret_cast<const std::uint8_t*>(image->samples.data()),
                    image->samples.size() * 2);
    }
  }
  return 0;
}
