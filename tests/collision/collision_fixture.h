// Shared by the picking and collision tests: a world that starts and ends empty (entities,
// rules, last pick), and builders for flat meshes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/engine.h"

class CollisionWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    ClearWorld(1, 0, 0);
    g_world.picked = TPickResult();
  }

  // A mesh holding one quad with corners a, b, c, d (in the program's order), made of the
  // triangles (a, b, c) and (a, c, d); its front side is the one (b - a) x (c - a) points to.
  static TMesh* Quad(const float (&a)[3], const float (&b)[3], const float (&c)[3],
                     const float (&d)[3]) {
    TMesh* m = CreateMesh(nullptr);
    TSurface* s = CreateSurface(m, nullptr);
    AddQuad(s, a, b, c, d);
    return m;
  }
  static void AddQuad(TSurface* s, const float (&a)[3], const float (&b)[3], const float (&c)[3],
                      const float (&d)[3]) {
    int base = CountVertices(s);
    for (const float* p : {a, b, c, d}) AddVertex(s, p[0], p[1], p[2], 0, 0, 0);
    AddTriangle(s, base, base + 1, base + 2);
    AddTriangle(s, base, base + 2, base + 3);
  }
  // The square [-size, size]^2 at height y facing up.
  static TMesh* Ground(float y, float size) {
    return Quad({-size, y, -size}, {-size, y, size}, {size, y, size}, {size, y, -size});
  }
  // A square of half-size size centred on c, facing along the unit vector n.
  static TMesh* Plane(const float (&c)[3], const float (&n)[3], float size) {
    // Tangents u, v with v x u = n, so the quad's corners turn the right way.
    float h[3] = {0, 1, 0};
    if (std::fabs(n[1]) > 0.9f) h[0] = 1, h[1] = 0;
    float u[3] = {h[1] * n[2] - h[2] * n[1], h[2] * n[0] - h[0] * n[2], h[0] * n[1] - h[1] * n[0]};
    float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& x : u) x *= size / len;
    float v[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
    float a[3], b[3], cc[3], d[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = c[k] - u[k] - v[k];
      b[k] = c[k] - u[k] + v[k];
      cc[k] = c[k] + u[k] + v[k];
      d[k] = c[k] + u[k] - v[k];
    }
    return Quad(a, b, cc, d);
  }
};

inline void ExpectPicked(float x, float y, float z, float nx, float ny, float nz, float time,
                         float tol = 1e-4f) {
  EXPECT_NEAR(PickedX(), x, tol);
  EXPECT_NEAR(PickedY(), y, tol);
  EXPECT_NEAR(PickedZ(), z, tol);
  EXPECT_NEAR(PickedNX(), nx, tol);
  EXPECT_NEAR(PickedNY(), ny, tol);
  EXPECT_NEAR(PickedNZ(), nz, tol);
  EXPECT_NEAR(PickedTime(), time, tol);
}
