// libFuzzer target: the glTF reader on arbitrary bytes, from memory and reading no file (a
// buffer or image that names one is refused). The first byte chooses the form of the rest:
// even, the file as it is (JSON text, or binary glTF with its own header); odd, the JSON chunk
// up to the first zero byte and the BIN chunk after it, put in a binary container here, so
// that mutations reach the buffers without having to keep the container's lengths right.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/gltf.h"
#include "tests/fuzz/harness.h"

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::size_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Container(const std::uint8_t* data, std::size_t size) {
  std::size_t json = 0;
  while (json < size && data[json] != 0) ++json;
  const std::size_t bin = json < size ? size - json - 1 : 0;
  const std::size_t json_padded = (json + 3) / 4 * 4, bin_padded = (bin + 3) / 4 * 4;
  std::vector<std::uint8_t> out = {'g', 'l', 'T', 'F'};
  PutU32(out, 2);
  PutU32(out, 20 + json_padded + (bin > 0 ? 8 + bin_padded : 0));
  PutU32(out, json_padded);
  PutU32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), data, data + json);
  out.resize(20 + json_padded, ' ');
  if (bin > 0) {
    PutU32(out, bin_padded);
    PutU32(out, 0x004E4942);  // "BIN\0"
    out.insert(out.end(), data + json + 1, data + size);
    out.resize(out.size() + bin_padded - bin, 0);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> bytes = data[0] % 2 == 0
                                              ? std::vector<std::uint8_t>(data + 1, data + size)
                                              : Container(data + 1, size - 1);
  fuzz::CheckModelLoad(
      [&] { return TModelGltf::LoadAnimGltfFromMemory(bytes, "fuzz.gltf", nullptr, false); });
  return 0;
}
