// libFuzzer target: the 3DS reader on arbitrary bytes. The reader takes a file name, so each
// input is written to a scratch file first, with the main chunk's length set to the input's
// size so that inputs get past the header test. Every input ends in a mesh, none or a
// TModelError; nothing may stay in the world and the directory is unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/b3d.h"
#include "engine/model/loader_3ds.h"
#include "tests/fuzz/models/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string start_dir = platform::CurrentDir();
  static const std::string path = start_dir + "/fuzz_input.3ds";
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= 6) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  TMesh* mesh = nullptr;
  bool rejected = false;
  try {
    mesh = T3DSLoader::Load(path);
  } catch (const TModelError&) {
    rejected = true;
  }
  model_fuzz::CheckDirectory(start_dir);
  model_fuzz::CheckAndFree(mesh, rejected);
  return 0;
}
