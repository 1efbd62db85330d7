// Test helper: where the generated assets are, and geometry shared by the asset checks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/assets/b3d_file.h"

namespace asset_files {

// The folder assetgen writes at build time; empty when this build does not generate assets.
inline std::string Dir() {
#ifdef STAY_ABOARD_ASSET_DIR
  return STAY_ABOARD_ASSET_DIR;
#else
  return "";
#endif
}

inline std::string Path(const std::string& name) { return Dir() + "/" + name; }

#define SKIP_WITHOUT_ASSETS() \
  if (asset_files::Dir().empty()) GTEST_SKIP() << "this build does not generate the game's assets"

using V3 = std::array<double, 3>;

inline V3 Sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double Dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 Cross(V3 a, V3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline V3 Scale(V3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Norm(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Unit(V3 a) { return Scale(a, 1 / Norm(a)); }

struct Triangle {
  V3 a, b, c;
  std::string node;
  int brush;
  // Front side in the engine's left-handed public space: (b - a) x (c - a).
  V3 Normal() const { return Cross(Sub(b, a), Sub(c, a)); }
};

inline V3 Pos(const b3d_file::Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

inline std::vector<Triangle> Triangles(const b3d_file::Model& model) {
  std::vector<Triangle> out;
  for (const b3d_file::MeshNode& mesh : model.meshes) {
    for (const b3d_file::Triangles& s : mesh.surfaces) {
      for (std::size_t k = 0; k + 2 < s.indices.size(); k += 3) {
        out.push_back({Pos(mesh.vertices.at(s.indices[k])), Pos(mesh.vertices.at(s.indices[k + 1])),
                       Pos(mesh.vertices.at(s.indices[k + 2])), mesh.name, s.brush});
      }
    }
  }
  return out;
}

inline V3 Centroid(const Triangle& t) {
  return Scale({t.a[0] + t.b[0] + t.c[0], t.a[1] + t.b[1] + t.c[1], t.a[2] + t.b[2] + t.c[2]}, 1.0 / 3);
}

// Distance along the ray from origin towards dir (unit) to the first triangle whose front faces
// the ray, as the engine's picks see them; -1 when nothing is hit.
inline double FirstFrontHit(const std::vector<Triangle>& tris, V3 origin, V3 dir, const Triangle** hit = nullptr) {
  double best = -1;
  for (const Triangle& t : tris) {
    const V3 e1 = Sub(t.b, t.a), e2 = Sub(t.c, t.a);
    if (Dot(Cross(e1, e2), dir) >= 0) continue;  // back face or edge-on
    const V3 p = Cross(dir, e2);
    const double det = Dot(e1, p);
    if (std::abs(det) < 1e-14) continue;
    const V3 s = Sub(origin, t.a);
    const double u = Dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const V3 q = Cross(s, e1);
    const double v = Dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    const double d = Dot(e2, q) / det;
    if (d > 0 && (best < 0 || d < best)) {
      best = d;
      if (hit) *hit = &t;
    }
  }
  return best;
}

// Radius (from the centre) at which a pick from radius 2 straight down towards the centre along
// direction dir first meets a surface; -1 for none.
inline double PickRadius(const std::vector<Triangle>& tris, V3 dir, const Triangle** hit = nullptr) {
  const V3 d = Unit(dir);
  const double t = FirstFrontHit(tris, Scale(d, 2.0), Scale(d, -1.0), hit);
  return t < 0 ? -1 : 2.0 - t;
}

}  // namespace asset_files
