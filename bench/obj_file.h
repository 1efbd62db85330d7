// A generated OBJ file for the load benchmarks (bench/model_load.cpp and the peer benchmark's
// load task): a grid of quads on a wave, positions and four-corner faces, as exporters write
// large terrain and scan meshes.
#pragma once

#include <cstdio>
#include <string>

namespace bench_obj {

// Writes a grid of quads x quads faces at path; false when it cannot be written.
inline bool WriteGrid(int quads, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  for (int y = 0; y <= quads; ++y) {
    for (int x = 0; x <= quads; ++x) {
      std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.01, 0.1 * ((x * 7 + y * 3) % 5), y * 0.01);
    }
  }
  const int stride = quads + 1;
  for (int y = 0; y < quads; ++y) {
    for (int x = 0; x < quads; ++x) {
      const int a = y * stride + x + 1;
      std::fprintf(f, "f %d %d %d %d\n", a, a + stride, a + stride + 1, a + 1);
    }
  }
  return std::fclose(f) == 0;
}

}  // namespace bench_obj
