// The primitive builders: counts, segment limits, vertex and triangle order, winding (every
// face points away from the centre) and the normals they end with.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "tests/mesh/mesh_test_util.h"

namespace {

struct Shape {
  std::string name;
  std::function<TMesh*()> make;
  std::vector<std::pair<int, int>> surfaces;  // (vertices, triangles) per surface
};

std::vector<Shape> Shapes() {
  return {
      {"cube", [] { return CreateCube(nullptr); }, {{24, 12}}},
      {"sphere 2", [] { return CreateSphere(2, nullptr); }, {{16, 8}}},
      {"sphere 3", [] { return CreateSphere(3, nullptr); }, {{60, 24}}},
      {"sphere 8", [] { return CreateSphere(8, nullptr); }, {{480, 224}}},
      {"cylinder 8 solid", [] { return CreateCylinder(8, 1, nullptr); }, {{18, 16}, {16, 12}}},
      {"cylinder 8 open", [] { return CreateCylinder(8, 0, nullptr); }, {{18, 16}}},
      {"cylinder 8 solid=2", [] { return CreateCylinder(8, 2, nullptr); }, {{18, 16}}},
      {"cylinder 3 solid", [] { return CreateCylinder(3, 1, nullptr); }, {{8, 6}, {6, 2}}},
      {"cone 8 solid", [] { return CreateCone(8, 1, nullptr); }, {{17, 8}, {9, 7}}},
      {"cone 8 open", [] { return CreateCone(8, 0, nullptr); }, {{17, 8}}},
      {"cone 3 solid", [] { return CreateCone(3, 1, nullptr); }, {{7, 3}, {4, 2}}},
  };
}

using PrimitivesTest = MeshTest;

TEST_F(PrimitivesTest, CountsPerSurface) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    TMesh* m = shape.make();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->EntityClass(), "Mesh");
    ASSERT_EQ(CountSurfaces(m), static_cast<int>(shape.surfaces.size()));
    for (int i = 0; i < CountSurfaces(m); ++i) {
      EXPECT_EQ(CountVertices(GetSurface(m, i + 1)), shape.surfaces[i].first) << "surface " << i;
      EXPECT_EQ(CountTriangles(GetSurface(m, i + 1)), shape.surfaces[i].second) << "surface " << i;
    }
  }
}

TEST_F(PrimitivesTest, SegmentsOutsideTheLimitsGiveNone) {
  const std::size_t before = g_world.all_entities.size();
  for (int n : {-5, 0, 1, 101}) EXPECT_EQ(CreateSphere(n, nullptr), nullptr) << n;
  for (int n : {0, 2, 101}) {
    EXPECT_EQ(CreateCylinder(n, 1, nullptr), nullptr) << n;
    EXPECT_EQ(CreateCone(n, 1, nullptr), nullptr) << n;
  }
  EXPECT_EQ(g_world.all_entities.size(), before);
  EXPECT_NE(CreateSphere(100, nullptr), nullptr);
  EXPECT_NE(CreateCylinder(100, 1, nullptr), nullptr);
  EXPECT_NE(CreateCone(100, 1, nullptr), nullptr);
}

// Every triangle with an area faces away from the shape's centre (the origin): the face
// normal of its public corners points the same way as its centroid.
TEST_F(PrimitivesTest, EveryFacePointsOutwards) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    TMesh* m = shape.make();
    for (int i = 1; i <= CountSurfaces(m); ++i) {
      TSurface* s = GetSurface(m, i);
      for (int t = 0; t < CountTriangles(s); ++t) {
        const Vec3 n = FaceNormal(s, t);
        if (Length(n) < 1e-4f) continue;  // the cone base's closing triangle has no area
        EXPECT_GT(Dot(n, Centroid(s, t)), 0.0f) << "surface " << i << " triangle " << t;
      }
    }
  }
}

TEST_F(PrimitivesTest, CubeLayout) {
  TMesh* cube = CreateCube(nullptr);
  TSurface* s = GetSurface(cube, 1);
  // Each corner's explicit normal is its face's direction.
  for (int t = 0; t < 12; ++t) {
    const Vec3 face = FaceNormal(s, t);
    for (int corner = 0; corner < 3; ++corner) {
      const Vec3 n = PublicNormal(s, s->TriangleVertex(t, corner));
      EXPECT_NEAR(Dot(n, face) / Length(face), 1.0f, 1e-6f) << "triangle " << t;
    }
  }
  const int first[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(TriangleVertex(s, t, c), first[t][c]);
  }
  EXPECT_EQ(TriangleVertex(s, 4, 0), 14);
  EXPECT_EQ(TriangleVertex(s, 11, 2), 20);
  // Both coordinate sets hold the table's values.
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int v = 0; v < 4; ++v) {
    for (int set = 0; set < 2; ++set) {
      EXPECT_EQ(VertexU(s, v, set), uv[v][0]);
      EXPECT_EQ(VertexV(s, v, set), uv[v][1]);
    }
  }
  EXPECT_EQ(VertexU(s, 12, 1), 0.0f);
  EXPECT_EQ(VertexV(s, 12, 1), 0.0f);
  EXPECT_EQ(VertexU(s, 20, 0), 1.0f);
}

TEST_F(PrimitivesTest, VertexAndTriangleOrder) {
  struct Case {
    std::string name;
    TMesh* mesh;
    int tri;
    int corners[3];
  };
  const std::vector<Case> cases = {
      // sphere caps: north, south, r1, s1, r2, s2 per column
      {"sphere 8 north cap", CreateSphere(8, nullptr), 0, {0, 2, 4}},
      {"sphere 8 south cap", CreateSphere(8, nullptr), 1, {5, 3, 1}},
      {"sphere 8 first band", CreateSphere(8, nullptr), 32, {98, 96, 97}},
      // two segments: north, south, m1, m2 per wedge
      {"sphere 2", CreateSphere(2, nullptr), 1, {3, 2, 1}},
      // cylinder side: top ring 0..8, then bottom ring 9..17
      {"cylinder side", CreateCylinder(8, 1, nullptr), 1, {9 + 1, 1, 9}},
      // cone side: apex, R, L, then apex, L per further step
      {"cone side", CreateCone(8, 1, nullptr), 1, {4, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSurface* s = GetSurface(c.mesh, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(TriangleVertex(s, c.tri, k), c.corners[k]);
  }
  TMesh* sphere = CreateSphere(8, nullptr);
  TSurface* s = GetSurface(sphere, 1);
  EXPECT_FLOAT_EQ(VertexU(s, 0, 0), 1.0f - 1.0f / 32);  // north pole of the first column
  EXPECT_EQ(VertexV(s, 1, 0), 1.0f);
  EXPECT_EQ(VertexU(s, 0, 1), 0.0f);                     // caps keep set 1 at zero
  EXPECT_EQ(VertexU(s, 96, 1), VertexU(s, 96, 0));       // bands write set 1
  EXPECT_FLOAT_EQ(VertexV(s, 97, 1), 2.0f / 8);
}

TEST_F(PrimitivesTest, SphereNormalsPointAlongThePosition) {
  for (int n : {2, 3, 8}) {
    TSurface* s = GetSurface(CreateSphere(n, nullptr), 1);
    for (int v = 0; v < CountVertices(s); ++v) {
      const Vec3 p = PublicPosition(s, v), nrm = PublicNormal(s, v);
      EXPECT_NEAR(Length(p), 1.0f, 1e-5f);
      EXPECT_NEAR(Length(nrm), 1.0f, 1e-5f);
      // Smoothing over the facets tilts each normal a little towards the facet centres.
      EXPECT_GT(Dot(p, nrm), n == 2 ? 0.8f : 0.9f) << "segments " << n << " vertex " << v;
    }
  }
}

TEST_F(PrimitivesTest, ConeApexNormalsAllPointUp) {
  TMesh* cone = CreateCone(8, 1, nullptr);
  TSurface* side = GetSurface(cone, 1);
  int apexes = 0;
  for (int v = 0; v < CountVertices(side); ++v) {
    if (VertexY(side, v) != 1.0f) continue;
    ++apexes;
    EXPECT_NEAR(VertexNX(side, v), 0.0f, 1e-5f);
    EXPECT_NEAR(VertexNY(side, v), 1.0f, 1e-5f);
    EXPECT_NEAR(VertexNZ(side, v), 0.0f, 1e-5f);
  }
  EXPECT_EQ(apexes, 8);
  // The base (its own surface) is smoothed separately: straight down, and finite at the
  // repeated seam vertex whose triangle has next to no area.
  TSurface* base = GetSurface(cone, 2);
  for (int v = 0; v < CountVertices(base); ++v) {
    EXPECT_NEAR(VertexNY(base, v), -1.0f, 1e-5f) << v;
  }
}

// Each side vertex sums two triangles of one quad and one of the next (the seam vertices
// merge likewise), so its normal is horizontal and within one segment's angle of the radius.
TEST_F(PrimitivesTest, CylinderSideNormalsAreHorizontal) {
  TMesh* cyl = CreateCylinder(12, 1, nullptr);
  TSurface* side = GetSurface(cyl, 1);
  for (int v = 0; v < CountVertices(side); ++v) {
    const Vec3 radial{VertexX(side, v), 0, VertexZ(side, v)};
    const Vec3 n = PublicNormal(side, v);
    EXPECT_NEAR(n[1], 0.0f, 1e-5f) << v;
    EXPECT_NEAR(Length(n), 1.0f, 1e-5f) << v;
    EXPECT_GT(Dot(n, radial), std::cos(30.0f * 3.14159265f / 180)) << v;
  }
  TSurface* caps = GetSurface(cyl, 2);
  for (int v = 0; v < CountVertices(caps); ++v) {
    EXPECT_NEAR(VertexNY(caps, v), VertexY(caps, v), 1e-5f) << v;
    EXPECT_FLOAT_EQ(VertexU(caps, v, 1), VertexX(caps, v) / 2 + 0.5f);
    EXPECT_FLOAT_EQ(VertexV(caps, v, 0), VertexZ(caps, v) / 2 + 0.5f);
  }
}

}  // namespace
