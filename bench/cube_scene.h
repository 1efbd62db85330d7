// The benchmarks' scene of lit cubes, shared by bench_render and bench_backends.
#pragma once

#include "engine/engine.h"

// n cubes in a square grid filling the view at depth 60 .. 100 (about 15 pixels each).
inline void BuildVisibleCubes(int n) {
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 0; i < n; ++i) {
    TMesh* cube = CreateCube(nullptr);
    const float x = (static_cast<float>(i % side) / static_cast<float>(side) - 0.5f) * 100.0f;
    const float y = (static_cast<float>(i / side) / static_cast<float>(side) - 0.5f) * 70.0f;
    PositionEntity(cube, x, y, 60.0f + static_cast<float>(i % 7) * 6.0f, 0);
    EntityColor(cube, 200, static_cast<float>(i % 255), 80);
  }
}
