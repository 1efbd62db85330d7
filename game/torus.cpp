#include "game/torus.h"

#include <cmath>
#include <list>

#include "engine/engine.h"

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

float cosDeg(float degrees) { return static_cast<float>(std::cos(degrees * kRadiansPerDegree)); }
float sinDeg(float degrees) { return static_cast<float>(std::sin(degrees * kRadiansPerDegree)); }

}  // namespace

TMesh* createTorus(int ringPoints, int sweeps, float radiusX, float radiusY, float ringRadius,
                   TEntity* parent) {
  if (ringPoints < 3) ringPoints = 8;
  if (ringPoints > 64) ringPoints = 64;
  if (sweeps < 3) sweeps = 8;
  if (sweeps > 120) sweeps = 120;

  TMesh* mesh = CreateMesh(parent);
  TSurface* surface = CreateSurface(mesh, nullptr);

  // The cross-section, starting 45 degrees round; its last point repeats the first so the
  // texture seam has vertices of its own. It also forms the first ring of the sweep.
  std::list<f_torus> section;
  for (int i = 0; i <= ringPoints; ++i) {
    const float g = 360.0f / static_cast<float>(ringPoints) * static_cast<float>(i);
    f_torus& point = section.emplace_back();
    point.x = cosDeg(g + 45.0f) * radiusX;
    point.y = sinDeg(g + 45.0f) * radiusY;
    point.v = g / 360.0f;
    AddVertex(surface, ringRadius + point.x, point.y, 0.0f, 0.0f, point.v, 0.0f);
  }

  // Each further ring turns the cross-section by h about Y; the last ring (h = 360) repeats
  // the first for the u seam.
  for (int j = 1; j <= sweeps; ++j) {
    const float h = 360.0f / static_cast<float>(sweeps) * static_cast<float>(j);
    const float c = cosDeg(h), s = sinDeg(h);
    for (const f_torus& point : section) {
      AddVertex(surface, c * (point.x + ringRadius) + s * point.z, point.y,
                -s * (point.x + ringRadius) + c * point.z, h / 360.0f, point.v, 0.0f);
    }
  }

  // Two triangles per quad between ring j - 1 (starting at base) and ring j.
  const int n = ringPoints;
  int base = 0;
  for (int j = 1; j <= sweeps; ++j) {
    for (int k = 0; k < n; ++k) {
      const int m = base + k + n + 2;
      AddTriangle(surface, base + k, base + k + n + 1, m);
      AddTriangle(surface, base + k, m, base + k + 1);
    }
    base = (n + 1) * j;
  }

  UpdateNormals(mesh);
  return mesh;
}
