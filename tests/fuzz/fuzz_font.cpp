// libFuzzer target: the web's font module (platform/web/text_stb.cpp) on arbitrary bytes, as
// LoadFont hands it a file: the check, then stb_truetype measuring and drawing a line that
// reaches plain, accented and unmapped characters at two sizes. Built on the desktop, where the
// sanitizers see every read stb_truetype makes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_cache.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  platform::internal::FontFace* face =
      platform::internal::OpenFontFace(std::vector<std::uint8_t>(data, data + size), &error);
  if (face == nullptr) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const std::string text = "ABC Stay Aboard! 00:23 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  for (int pixels : {16, 61}) {
    int width = -1, height = -1;
    FUZZ_CHECK(platform::internal::MeasureText(face, text, pixels, &width, &height));
    FUZZ_CHECK(width >= 0 && height >= 1);
    platform::internal::TextPixels image;
    if (platform::internal::RasterizeText(face, text, pixels, &image)) {
      FUZZ_CHECK(image.width >= 1 && image.height >= 1);
      FUZZ_CHECK(image.rgba.size() == 4u * image.width * image.height);
      fuzz::ReadAll(image.rgba.data(), image.rgba.size());
    }
  }
  platform::internal::CloseFontFace(face);
  return 0;
}
