// Shared by the picking and collision tests: a world that starts and ends empty (entities,
// rules, last pick), and builders for flat meshes.
#pragma once

#include <gtest/gtest.h>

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
