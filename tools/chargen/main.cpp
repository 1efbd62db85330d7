// chargen: writes the character model (character.h) as binary glTF.
//
//   chargen FILE.glb
#include <cstdio>
#include <fstream>

#include "tools/chargen/character.h"
#include "tools/chargen/glb.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chargen FILE.glb\n");
    return 2;
  }
  const std::vector<std::uint8_t> bytes = chargen::WriteGlb(chargen::MakeCharacter());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "chargen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
