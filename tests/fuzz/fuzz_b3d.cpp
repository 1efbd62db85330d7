// libFuzzer target: the B3D reader on arbitrary bytes, read from memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/b3d.h"
#include "platform/stream.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CheckModelLoad([&] {
    platform::ReadStream stream;
    stream.OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz.b3d");
    return TModel::LoadAnimB3DFromStream(stream, "fuzz.b3d", nullptr);
  });
  return 0;
}
