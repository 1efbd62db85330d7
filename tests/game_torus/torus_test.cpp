// The game's torus builder: counts, clamps, the first ring, seams, winding and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "game/torus.h"

namespace {

struct TorusTest : ::testing::Test {
  // The tests don't free the meshes they build, so the world is cleared after each one.
  void TearDown() override { ClearWorld(1, 0, 0); }
};

TEST_F(TorusTest, CountsAndClamps) {
  struct Case {
    int ring_points, sweeps;
    int used_ring_points, used_sweeps;
  };
  // Counts below 3 fall back to 8, not to 3, while large ones are capped at 64 ring points and 120
  // sweeps.
  const std::vector<Case> cases = {
      {8, 16, 8, 16},     // the level's decoration
      {2, 16, 8, 16},     {3, 3, 3, 3},   {100, 16, 64, 16}, {64, 120, 64, 120},
      {8, 200, 8, 120},   {8, 2, 8, 8},   {-1, -1, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ring_points << " x " << c.sweeps);
    TMesh* torus = createTorus(c.ring_points, c.sweeps, 0.1f, 0.1f, 0.5f, nullptr);
    ASSERT_NE(torus, nullptr);
    ASSERT_EQ(CountSurfaces(torus), 1);
    TSurface* s = GetSurface(torus, 1);
    // Both directions carry one extra point to close the seam, so 8 x 16 gives 9 * 17 = 153
    // vertices, but only 8 * 16 quads of two triangles, 256.
    EXPECT_EQ(CountVertices(s), (c.used_ring_points + 1) * (c.used_sweeps + 1));
    EXPECT_EQ(CountTriangles(s), 2 * c.used_ring_points * c.used_sweeps);
  }
  EXPECT_EQ(CountVertices(GetSurface(createTorus(8, 16, 0.1f, 0.1f, 0.5f, nullptr), 1)), 153);
  EXPECT_EQ(CountTriangles(GetSurface(createTorus(8, 16, 0.1f, 0.1f, 0.5f, nullptr), 1)), 256);
}

TEST_F(TorusTest, FirstVertexSeamsAndTextureCoordinates) {
  // Unequal radii expose a swap of the horizontal and the vertical one.
  const float rx = 0.3f, ry = 0.2f, ring = 2.0f;
  TMesh* torus = createTorus(8, 16, rx, ry, ring, nullptr);
  TSurface* s = GetSurface(torus, 1);
  // Sine and cosine of 45 degrees, where the cross-section starts: vertex 0 has x = 2 + 0.3 *
  // 0.7071 = 2.212 and y = 0.141.
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(VertexX(s, 0), ring + rx * h, 1e-6f);
  EXPECT_NEAR(VertexY(s, 0), ry * h, 1e-6f);
  EXPECT_EQ(VertexZ(s, 0), 0.0f);
  EXPECT_EQ(VertexU(s, 0, 0), 0.0f);
  EXPECT_EQ(VertexV(s, 0, 0), 0.0f);
  // The cross-section's last point repeats its first; the last ring repeats the first ring.
  EXPECT_NEAR(VertexX(s, 8), VertexX(s, 0), 1e-5f);
  EXPECT_NEAR(VertexY(s, 8), VertexY(s, 0), 1e-5f);
  // The repeated point differs from the first only in its texture coordinate, so a texture can run
  // from 0 to 1 without jumping back across the last face.
  EXPECT_EQ(VertexV(s, 8, 0), 1.0f);
  const int last_ring = 9 * 16;
  for (int k = 0; k <= 8; ++k) {
    EXPECT_NEAR(VertexX(s, last_ring + k), VertexX(s, k), 1e-5f);
    EXPECT_NEAR(VertexZ(s, last_ring + k), VertexZ(s, k), 1e-5f);
    EXPECT_EQ(VertexU(s, last_ring + k, 0), 1.0f);
  }
  // A quarter sweep (h = 90) turns the cross-section towards -z.
  EXPECT_NEAR(VertexZ(s, 9 * 4), -(ring + rx * h), 1e-5f);
  // With nine vertices to a ring, 9 is the second ring's first point and 1 is the first ring's
  // second, which pins the corner order and so the winding.
  EXPECT_EQ(TriangleVertex(s, 0, 1), 9);
  EXPECT_EQ(TriangleVertex(s, 1, 2), 1);
}

// Faces and smoothed normals point away from the ring's core circle.
TEST_F(TorusTest, FacesAndNormalsPointOutOfTheTube) {
  const float ring = 1.0f;
  TMesh* torus = createTorus(12, 24, 0.25f, 0.2f, ring, nullptr);
  TSurface* s = GetSurface(torus, 1);
  // Scaling (x, z) to length ring gives the nearest point on the core circle, and subtracting that
  // leaves the outward direction: (1.25, 0, 0) gives (0.25, 0, 0). A point on the y axis would
  // divide by zero, but this tube stays clear of it.
  auto away_from_core = [&](float x, float y, float z) {
    const float r = std::sqrt(x * x + z * z);
    return std::vector<float>{x - ring * x / r, y, z - ring * z / r};
  };
  for (int t = 0; t < CountTriangles(s); ++t) {
    float c[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const int v = TriangleVertex(s, t, k);
      c[0] += VertexX(s, v) / 3;
      c[1] += VertexY(s, v) / 3;
      c[2] += VertexZ(s, v) / 3;
    }
    const std::vector<float> out = away_from_core(c[0], c[1], c[2]);
    EXPECT_GT(s->TriangleNX(t) * out[0] + s->TriangleNY(t) * out[1] + s->TriangleNZ(t) * out[2],
              0.0f)
        << "triangle " << t;
  }
  for (int v = 0; v < CountVertices(s); ++v) {
    const std::vector<float> out = away_from_core(VertexX(s, v), VertexY(s, v), VertexZ(s, v));
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    const float dot = VertexNX(s, v) * out[0] + VertexNY(s, v) * out[1] + VertexNZ(s, v) * out[2];
    // For a unit normal this is the cosine of its angle to the outward direction. The limit is
    // below 1 because the cross-section is an ellipse, whose normals don't point straight away
    // from its centre.
    EXPECT_GT(dot / len, 0.9f) << "vertex " << v;
  }
}

}  // namespace
