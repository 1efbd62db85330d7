// libFuzzer target: the B3D reader on arbitrary bytes. Every input ends in a model or a
// TModelError; either way nothing may stay in the world and the directory is unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/b3d.h"
#include "platform/stream.h"
#include "tests/fuzz/models/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string start_dir = platform::CurrentDir();
  platform::ReadStream stream;
  stream.OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz.b3d");
  TMesh* mesh = nullptr;
  bool rejected = false;
  try {
    mesh = TModel::LoadAnimB3DFromStream(stream, "fuzz.b3d", nullptr);
  } catch (const TModelError&) {
    rejected = true;
  }
  model_fuzz::CheckDirectory(start_dir);
  model_fuzz::CheckAndFree(mesh, rejected);
  return 0;
}
