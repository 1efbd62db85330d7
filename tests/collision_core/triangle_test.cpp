// Swept sphere against one triangle, its edges and corners, and the acceptance rule.
#include "tests/collision_core/core_fixtures.h"

namespace {

// A large floor triangle at y = 0 facing up.
const ColVec kF0{-10, 0, -10}, kF1{-10, 0, 20}, kF2{20, 0, -10};
// A unit right triangle at y = 0 facing up: edge x = 0 (p0 to p1) and edge z = 0 (p2 to p0).
const ColVec kT0{0, 0, 0}, kT1{0, 0, 1}, kT2{1, 0, 0};

TEST(SweepTriangle, RayAndSphereOntoFloor) {
  struct Case {
    float radius, time;
  } cases[] = {{0, 0.5f}, {1, 0.45f}, {2.5f, 0.375f}};
  for (const Case& c : cases) {
    ColHit hit;
    ASSERT_TRUE(SweepTriangle(hit, {{0, 10, 0}, {0, -20, 0}}, c.radius, kF0, kF1, kF2))
        << c.radius;
    EXPECT_FLOAT_EQ(hit.time, c.time);
    ExpectVec(hit.normal, 0, 1, 0);
  }
}

TEST(SweepTriangle, BackFacesAndParallelLinesAreNotHit) {
  ColHit hit;
  EXPECT_FALSE(SweepTriangle(hit, {{0, -10, 0}, {0, 20, 0}}, 0, kF0, kF1, kF2));
  EXPECT_FALSE(SweepTriangle(hit, {{0, -10, 0}, {0, 20, 0}}, 1, kF0, kF1, kF2));
  EXPECT_FALSE(SweepTriangle(hit, {{0, 0.5f, 0}, {5, 0, 0}}, 1, kF0, kF1, kF2));
  // The reversed winding faces down and is hit from below.
  EXPECT_TRUE(SweepTriangle(hit, {{0, -10, 0}, {0, 20, 0}}, 0, kF0, kF2, kF1));
  ExpectVec(hit.normal, 0, -1, 0);
  EXPECT_EQ(hit.time, 0.5f);
}

TEST(SweepTriangle, RayThroughAnEdgeCountsAsInside) {
  ColHit hit;
  EXPECT_TRUE(SweepTriangle(hit, {{0, 1, 0.5f}, {0, -2, 0}}, 0, kT0, kT1, kT2));
  EXPECT_EQ(hit.time, 0.5f);
  ColHit outside;
  EXPECT_FALSE(SweepTriangle(outside, {{-0.001f, 1, 0.5f}, {0, -2, 0}}, 0, kT0, kT1, kT2));
}

TEST(SweepTriangle, EdgeAndCornerContactsWithARadius) {
  struct Case {
    const char* what;
    ColVec start;
    float radius;
    float time;
    ColVec normal;
  } cases[] = {
      // Beside edge x = 0: the centre meets the edge's cylinder at height 0.4.
      {"edge", {-0.3f, 2, 0.5f}, 0.5f, 0.4f, {-0.6f, 0.8f, 0}},
      // Beside corner p0: distance 1 from (0, 0, 0) at height sqrt(0.75).
      {"corner", {-0.3f, 2, -0.4f}, 1, (2 - std::sqrt(0.75f)) / 4,
       {-0.3f, std::sqrt(0.75f), -0.4f}},
      // Beside edge z = 0, from the far side of the triangle.
      {"edge 3", {0.5f, 2, -0.6f}, 1, (2 - 0.8f) / 4, {0, 0.8f, -0.6f}},
  };
  for (const Case& c : cases) {
    ColHit hit;
    ASSERT_TRUE(SweepTriangle(hit, {c.start, {0, -4, 0}}, c.radius, kT0, kT1, kT2)) << c.what;
    EXPECT_NEAR(hit.time, c.time, 1e-5f) << c.what;
    ExpectVec(hit.normal, c.normal.x, c.normal.y, c.normal.z);
    // The normal is perpendicular to the edge (or points from the corner) and unit length.
    EXPECT_NEAR(Length(hit.normal), 1, 1e-6f) << c.what;
  }
  // Passing further away than the radius misses.
  ColHit miss;
  EXPECT_FALSE(SweepTriangle(miss, {{-0.6f, 2, 0.5f}, {0, -4, 0}}, 0.5f, kT0, kT1, kT2));
}

TEST(SweepEdge, MotionParallelToTheEdgeSkipsItsCylinderAndCorner) {
  ColVec n{0, 1, 0}, e{1, 0, 0};
  ColHit hit;
  // Moving along z right next to the edge x = 0 (well inside the radius).
  EXPECT_FALSE(SweepEdge(hit, {{-0.1f, 0.1f, -3}, {0, 0, 6}}, 0.5f, kT0, kT1, n, e));
  EXPECT_EQ(hit.time, 1.0f);
  // The same edge approached across it is hit.
  EXPECT_TRUE(SweepEdge(hit, {{-2, 0.3f, 0.5f}, {4, -0.3f, 0}}, 0.5f, kT0, kT1, n, e));
}

TEST(AcceptHit, StartBehindTheContactPlaneWithinTolerance) {
  // Sphere of radius 1 over the floor: the contact position has its centre at y = 1.
  struct Case {
    float start_y;
    bool accepted;
  } cases[] = {{1.0f, true}, {0.9995f, true}, {0.9985f, false}, {0.998f, false}};
  for (const Case& c : cases) {
    ColHit hit;
    bool got = SweepTriangle(hit, {{0, c.start_y, 0}, {0, -2, 0}}, 1, kF0, kF1, kF2);
    EXPECT_EQ(got, c.accepted) << c.start_y;
    if (got) {
      EXPECT_LE(hit.time, 0.0f);
    }
  }
}

TEST(AcceptHit, EqualTimeReplacesLaterTimeDoesNot) {
  ColLine line{{0, 1, 0}, {0, -2, 0}};
  ColHit hit;
  hit.time = 0.5f;
  EXPECT_TRUE(AcceptHit(hit, line, 0.5f, {0, 1, 0}));
  EXPECT_FALSE(AcceptHit(hit, line, 0.50001f, {0, 1, 0}));
  EXPECT_FALSE(AcceptHit(hit, line, 0.25f, {0, -1, 0}));  // moving along the normal
  EXPECT_TRUE(AcceptHit(hit, line, 0.25f, {1, 1, 0}));
  EXPECT_EQ(hit.time, 0.25f);
}

TEST(SweepTriangle, DegenerateTriangleIsNeverHit) {
  ColHit hit;
  EXPECT_FALSE(SweepTriangle(hit, {{0.5f, 1, 0}, {0, -2, 0}}, 0, kT0, kT2, kT2));
  EXPECT_FALSE(SweepTriangle(hit, {{0.5f, 1, 0}, {0, -2, 0}}, 0.5f, kT0, {2, 0, 0}, kT2));
  EXPECT_EQ(hit.time, 1.0f);
}

}  // namespace

// Two triangles share every edge that lies in the plane x = 0, like the triangles either side of
// a meridian of a round level. A ray that runs exactly in that plane meets the shared edge; it
// must hit one of the two triangles instead of slipping through the crack between them.
TEST(SweepTriangle, RaysAlongASharedEdgeDoNotSlipThrough) {
  const float radius = 1.5f;
  int misses = 0, rays = 0;
  for (int k = 0; k < 40; ++k) {
    // A strip of triangle pairs down the meridian, each pair sharing the edge (a, b).
    const float a0 = -0.4f + 0.02f * static_cast<float>(k), a1 = a0 + 0.02f;
    const ColVec a{0, radius * std::sin(a0), radius * std::cos(a0)};
    const ColVec b{0, radius * std::sin(a1), radius * std::cos(a1)};
    const ColVec west{-0.03f, radius * std::sin(a0 + 0.01f), radius * std::cos(a0 + 0.01f)};
    const ColVec east{0.03f, radius * std::sin(a0 + 0.01f), radius * std::cos(a0 + 0.01f)};
    for (int j = 0; j < 40; ++j) {
      const float angle = a0 + 0.02f * (static_cast<float>(j) + 0.5f) / 40.0f;
      ColLine line;
      line.o = {0, 1.95f * std::sin(angle), 1.95f * std::cos(angle)};
      line.d = {0, -line.o.y, -line.o.z};
      ColHit hit;
      // Both windings face outwards, away from the centre the ray runs to.
      const bool west_hit = SweepTriangle(hit, line, 0, a, b, west);
      const bool east_hit = SweepTriangle(hit, line, 0, a, east, b);
      ++rays;
      if (!west_hit && !east_hit) ++misses;
    }
  }
  EXPECT_EQ(misses, 0) << "of " << rays << " rays";
}
