// Helpers shared by the mesh tests: a fixture that frees every entity a test made, and
// geometric checks on surfaces.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/engine.h"

struct MeshTest : ::testing::Test {
  void TearDown() override { ClearWorld(1, 0, 0); }
};

using Vec3 = std::array<float, 3>;

inline Vec3 PublicPosition(TSurface* s, int v) {
  return {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
}
inline Vec3 PublicNormal(TSurface* s, int v) {
  return {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
}
inline Vec3 FaceNormal(TSurface* s, int t) {
  return {s->TriangleNX(t), s->TriangleNY(t), s->TriangleNZ(t)};
}
inline float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Centroid(TSurface* s, int t) {
  Vec3 c{0, 0, 0};
  for (int corner = 0; corner < 3; ++corner) {
    const Vec3 p = PublicPosition(s, s->TriangleVertex(t, corner));
    for (int k = 0; k < 3; ++k) c[k] += p[k] / 3;
  }
  return c;
}
