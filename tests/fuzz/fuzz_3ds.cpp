// libFuzzer target: the 3DS reader on arbitrary bytes. The reader takes a file name, so each
// input is written to a scratch file in the current directory first, with the main chunk's
// length set to the input's size so that inputs get past the header test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/loader_3ds.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = platform::CurrentDir() + "/fuzz_input.3ds";
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= 6) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  fuzz::CheckModelLoad([] { return T3DSLoader::Load(path); });
  return 0;
}
