// The primitive builders: cube, sphere, cylinder and cone, each a new mesh entity. Vertex and
// triangle orders are fixed (texture layouts and tests depend on them). Positions are public
// (left-handed) coordinates; triangles are given clockwise as seen from outside. Angles are
// degrees, evaluated in double precision so that seam vertices land within the normal
// builder's 1e-6 tolerance of each other.
#include <cmath>

#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

float CosDeg(double a) { return static_cast<float>(std::cos(a * kPi / 180.0)); }
float SinDeg(double a) { return static_cast<float>(std::sin(a * kPi / 180.0)); }

// Adds a vertex with the same (u, v) in both coordinate sets.
int AddVertexBothSets(TSurface* s, float x, float y, float z, float u, float v) {
  const int i = s->AddVertex(x, y, z, u, v, 0);
  s->VertexTexCoords(i, u, v, 0, 1);
  return i;
}

// A vertex of a flat disc (cylinder cap, cone base) at ring angle a and height y, textured
// by its x and z in both sets.
int AddDiscVertex(TSurface* s, double a, float y) {
  const float x = -CosDeg(a), z = SinDeg(a);
  return AddVertexBothSets(s, x, y, z, x / 2 + 0.5f, z / 2 + 0.5f);
}

}  // namespace

TMesh* TMesh::CreateCube(TEntity* parent) {
  struct CubeVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  static const CubeVertex kVerts[24] = {
      {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0},   // front
      {1, 1, -1, 0, 0, -1, 1, 0},   {1, -1, -1, 0, 0, -1, 1, 1},
      {-1, -1, 1, 0, 0, 1, 1, 1},   {-1, 1, 1, 0, 0, 1, 1, 0},     // back
      {1, 1, 1, 0, 0, 1, 0, 0},     {1, -1, 1, 0, 0, 1, 0, 1},
      {-1, -1, 1, 0, -1, 0, 0, 1},  {-1, 1, 1, 0, 1, 0, 0, 0},     // far edges of top, bottom
      {1, 1, 1, 0, 1, 0, 1, 0},     {1, -1, 1, 0, -1, 0, 1, 1},
      {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},    // near edges of top, bottom
      {1, 1, -1, 0, 1, 0, 1, 1},    {1, -1, -1, 0, -1, 0, 1, 0},
      {-1, -1, 1, -1, 0, 0, 0, 1},  {-1, 1, 1, -1, 0, 0, 0, 0},    // far edges of left, right
      {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},
      {-1, -1, -1, -1, 0, 0, 1, 1}, {-1, 1, -1, -1, 0, 0, 1, 0},   // near edges of left, right
      {1, 1, -1, 1, 0, 0, 0, 0},    {1, -1, -1, 1, 0, 0, 0, 1},
  };
  static const int kTris[12][3] = {
      {0, 1, 2},   {0, 2, 3},     // front
      {6, 5, 4},   {7, 6, 4},     // back
      {14, 13, 9}, {10, 14, 9},   // top
      {8, 12, 15}, {8, 15, 11},   // bottom
      {22, 18, 19}, {23, 22, 19}, // right
      {16, 17, 21}, {16, 21, 20}, // left
  };
  TMesh* mesh = CreateMesh(parent);
  TSurface* s = mesh->CreateSurface(nullptr);
  for (const CubeVertex& v : kVerts) s->AddVertex(v.x, v.y, v.z, 0, 0, 0);
  for (int i = 0; i < 24; ++i) {
    const CubeVertex& v = kVerts[i];
    s->VertexNormal(i, v.nx, v.ny, v.nz);
    s->VertexTexCoords(i, v.u, v.v, 0, 0);
    s->VertexTexCoords(i, v.u, v.v, 0, 1);
  }
  for (const auto& t : kTris) s->AddTriangle(t[0], t[1], t[2]);
  return mesh;
}

namespace {

// A point of the unit sphere at column angle a and polar angle p (from the north pole).
struct SpherePoint {
  float x, y, z;
};

SpherePoint OnSphere(double a, double p) {
  return {-CosDeg(a) * SinDeg(p), CosDeg(p), SinDeg(a) * SinDeg(p)};
}

// Two segments: four wedges, each a north and a south triangle meeting at the equator.
void BuildSphere2(TSurface* s) {
  const double div = 360.0 / 4;
  const float udiv = 1.0f / 4;
  float upos = 1;
  double a = 90;
  for (int i = 0; i < 4; ++i) {
    const int north = s->AddVertex(0, 1, 0, upos - udiv / 2, 0, 0);
    const int south = s->AddVertex(0, -1, 0, upos - udiv / 2, 1, 0);
    const SpherePoint p1 = OnSphere(a, 90);
    const int m1 = s->AddVertex(p1.x, p1.y, p1.z, upos, 0.5f, 0);
    a += div;
    upos -= udiv;
    const SpherePoint p2 = OnSphere(a, 90);
    const int m2 = s->AddVertex(p2.x, p2.y, p2.z, upos, 0.5f, 0);
    s->AddTriangle(north, m1, m2);
    s->AddTriangle(m2, m1, south);
  }
}

void BuildSphere(TSurface* s, int n) {
  const double div = 360.0 / (2 * n);
  const float udiv = 1.0f / (2 * n), vdiv = 1.0f / n;

  // Caps: one triangle at each pole per column, every one with its own pole vertex.
  float upos = 1;
  double a = 90;
  for (int col = 0; col < 2 * n; ++col) {
    const int north = s->AddVertex(0, 1, 0, upos - udiv / 2, 0, 0);
    const int south = s->AddVertex(0, -1, 0, upos - udiv / 2, 1, 0);
    const SpherePoint r1 = OnSphere(a, div);
    const int r1i = s->AddVertex(r1.x, r1.y, r1.z, upos, vdiv, 0);
    const int s1i = s->AddVertex(r1.x, -r1.y, r1.z, upos, 1 - vdiv, 0);
    a += div;
    upos -= udiv;
    const SpherePoint r2 = OnSphere(a, div);
    const int r2i = s->AddVertex(r2.x, r2.y, r2.z, upos, vdiv, 0);
    const int s2i = s->AddVertex(r2.x, -r2.y, r2.z, upos, 1 - vdiv, 0);
    s->AddTriangle(north, r1i, r2i);
    s->AddTriangle(s2i, s1i, south);
  }

  // Bands between the caps: one quad of four own vertices per column and band.
  upos = 1;
  a = 90;
  for (int col = 0; col < 2 * n; ++col) {
    float vpos = vdiv;
    for (int h = 1; h <= n - 2; ++h) {
      const SpherePoint q1 = OnSphere(a, h * div), q2 = OnSphere(a, (h + 1) * div);
      const SpherePoint q3 = OnSphere(a + div, h * div), q4 = OnSphere(a + div, (h + 1) * div);
      const int p1 = AddVertexBothSets(s, q1.x, q1.y, q1.z, upos, vpos);
      const int p2 = AddVertexBothSets(s, q2.x, q2.y, q2.z, upos, vpos + vdiv);
      const int p3 = AddVertexBothSets(s, q3.x, q3.y, q3.z, upos - udiv, vpos);
      const int p4 = AddVertexBothSets(s, q4.x, q4.y, q4.z, upos - udiv, vpos + vdiv);
      s->AddTriangle(p3, p1, p2);
      s->AddTriangle(p4, p3, p2);
      vpos += vdiv;
    }
    upos -= udiv;
    a += div;
  }
}

}  // namespace

TMesh* TMesh::CreateSphere(int segments, TEntity* parent) {
  if (segments < 2 || segments > 100) return nullptr;
  TMesh* mesh = CreateMesh(parent);
  TSurface* s = mesh->CreateSurface(nullptr);
  if (segments == 2) {
    BuildSphere2(s);
  } else {
    BuildSphere(s, segments);
  }
  mesh->UpdateNormals();
  return mesh;
}

TMesh* TMesh::CreateCylinder(int segments, int solid, TEntity* parent) {
  if (segments < 3 || segments > 100) return nullptr;
  const int n = segments;
  const double div = 360.0 / n;
  const float udiv = 1.0f / n;
  TMesh* mesh = CreateMesh(parent);
  TSurface* side = mesh->CreateSurface(nullptr);

  // Side: the top ring t0 .. tn, then the bottom ring b0 .. bn; tn repeats t0 (the seam).
  for (float y : {1.0f, -1.0f}) {
    for (int k = 0; k <= n; ++k) {
      const double a = 90 + k * div;
      AddVertexBothSets(side, -CosDeg(a), y, SinDeg(a), 1 - k * udiv, y > 0 ? 0.0f : 1.0f);
    }
  }
  const int b0 = n + 1;
  for (int k = 1; k <= n; ++k) {
    side->AddTriangle(k, k - 1, b0 + k - 1);
    side->AddTriangle(b0 + k, k, b0 + k - 1);
  }

  if (solid == 1) {
    // Caps: top k and bottom k are vertices 2k and 2k + 1, each cap a fan from vertex 0 / 1.
    TSurface* caps = mesh->CreateSurface(nullptr);
    for (int k = 0; k < n; ++k) {
      const int top = AddDiscVertex(caps, 90 + k * div, 1);
      const int bottom = AddDiscVertex(caps, 90 + k * div, -1);
      if (k >= 2) {
        caps->AddTriangle(0, top - 2, top);
        caps->AddTriangle(bottom, bottom - 2, 1);
      }
    }
  }
  mesh->UpdateNormals();
  return mesh;
}

TMesh* TMesh::CreateCone(int segments, int solid, TEntity* parent) {
  if (segments < 3 || segments > 100) return nullptr;
  const int n = segments;
  const double div = 360.0 / n;
  const float udiv = 1.0f / n;
  TMesh* mesh = CreateMesh(parent);
  TSurface* side = mesh->CreateSurface(nullptr);
  TSurface* base = solid == 1 ? mesh->CreateSurface(nullptr) : nullptr;

  // Every side triangle has its own apex vertex; the seam's last ring vertex repeats the first.
  float upos = 1;
  double a = 90;
  int apex = AddVertexBothSets(side, 0, 1, 0, upos - udiv / 2, 0);
  int right = AddVertexBothSets(side, -CosDeg(a), -1, SinDeg(a), upos, 1);
  const int base0 = base ? AddDiscVertex(base, a, -1) : 0;
  a += div;
  int left = AddVertexBothSets(side, -CosDeg(a), -1, SinDeg(a), upos - udiv, 1);
  int base1 = base ? AddDiscVertex(base, a, -1) : 0;
  side->AddTriangle(left, apex, right);
  for (int step = 1; step < n; ++step) {
    right = left;
    upos -= udiv;
    apex = AddVertexBothSets(side, 0, 1, 0, upos - udiv / 2, 0);
    a += div;
    left = AddVertexBothSets(side, -CosDeg(a), -1, SinDeg(a), upos - udiv, 1);
    side->AddTriangle(left, apex, right);
    if (base) {
      const int b = AddDiscVertex(base, a, -1);
      base->AddTriangle(b, base1, base0);
      base1 = b;
    }
  }
  mesh->UpdateNormals();
  return mesh;
}
