// Near-equality checks for vectors and matrices, shared by the core tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/math.h"

struct Vec3 {
  float x, y, z;
};

inline void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline void ExpectMatrixNear(const TMatrix& a, const TMatrix& b, float tol = 1e-4f) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.grid[i][j], b.grid[i][j], tol) << i << "," << j;
  }
}
