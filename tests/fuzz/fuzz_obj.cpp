// libFuzzer target: the OBJ reader on arbitrary text, from memory. The bytes before the first
// zero byte are the model; the bytes after it, when there is one, its material library.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/model/obj.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string obj = input.substr(0, split);
  std::optional<std::string> mtl;
  if (split != std::string::npos) mtl = input.substr(split + 1);
  fuzz::CheckModelLoad([&] { return TModelObj::LoadObjText(obj, mtl, "fuzz.obj", nullptr); });
  return 0;
}
