// Smooth vertex normals: every vertex at one position (within 1e-6 per coordinate) of a surface
// gets the normalised sum of the unit face normals of the triangles touching that position.
// Positions are merged through an ordered map (x, then y, then z), O(v log v) per surface.
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>
#if __has_include(<memory_resource>)
#include <memory_resource>
#define STAY_ABOARD_NODE_ARENA 1  // the web toolchain's C++ library has no memory resources
#endif

#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

namespace {

struct Position {
  float x, y, z;
};

// Coordinates within the tolerance count as equal, so this is not a strict weak order for
// points closer than 1e-6 in chains; std::map only needs it to be consistent for the keys
// it holds, which real meshes satisfy.
struct PositionLess {
  bool operator()(const Position& a, const Position& b) const {
    constexpr float kTolerance = 0.000001f;
    if (std::fabs(a.x - b.x) > kTolerance) return a.x < b.x;
    if (std::fabs(a.y - b.y) > kTolerance) return a.y < b.y;
    if (std::fabs(a.z - b.z) > kTolerance) return a.z < b.z;
    return false;
  }
};

struct Sum {
  float x = 0, y = 0, z = 0;
};

#ifdef STAY_ABOARD_NODE_ARENA
using PositionMap = std::pmr::map<Position, Sum, PositionLess>;
#else
using PositionMap = std::map<Position, Sum, PositionLess>;
#endif

}  // namespace

void SmoothSurfaceNormals(TSurface& s) {
  const int nv = TSurface::Held(s.vert_norm.size(), 3,
                                TSurface::Held(s.vert_coords.size(), 3, s.no_verts));
  const int nt = TSurface::Held(s.tris.size(), 3, s.no_tris);
  const float* c = s.vert_coords.data();

#ifdef STAY_ABOARD_NODE_ARENA
  // Map nodes come from one arena per surface: far fewer allocations than node by node.
  std::pmr::monotonic_buffer_resource arena;
  PositionMap sums(&arena);
#else
  PositionMap sums;
#endif
  // Each vertex's node, found once (most vertices are shared by several triangles).
  std::vector<Sum*> node(static_cast<std::size_t>(nv), nullptr);
  auto node_of = [&](int v) {
    Sum*& n = node[v];
    if (n == nullptr) n = &sums[Position{c[v * 3], c[v * 3 + 1], c[v * 3 + 2]}];
    return n;
  };

  for (int t = 0; t < nt; ++t) {
    const int i0 = s.tris[t * 3], i1 = s.tris[t * 3 + 1], i2 = s.tris[t * 3 + 2];
    if (i0 >= nv || i1 >= nv || i2 >= nv) continue;  // names a vertex the surface lacks
    const float* p0 = c + i0 * 3;
    const float* p1 = c + i1 * 3;
    const float* p2 = c + i2 * 3;
    // (T1 - T0) x (T2 - T1) in stored order and stored space points to the front side.
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1], dz = p1[2] - p0[2];
    const float ex = p2[0] - p1[0], ey = p2[1] - p1[1], ez = p2[2] - p1[2];
    float nx = dy * ez - dz * ey, ny = dz * ex - dx * ez, nz = dx * ey - dy * ex;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero-area triangle has no direction; it adds nothing rather than a NaN.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    nx /= len;
    ny /= len;
    nz /= len;
    for (int v : {i0, i1, i2}) {
      Sum* sum = node_of(v);
      sum->x += nx;
      sum->y += ny;
      sum->z += nz;
    }
  }

  float* out = s.vert_norm.data();
  for (int v = 0; v < nv; ++v) {
    const Sum* sum = node[v];
    if (sum == nullptr) {
      auto it = sums.find(Position{c[v * 3], c[v * 3 + 1], c[v * 3 + 2]});
      if (it == sums.end()) continue;
      sum = &it->second;
    }
    const float len = std::sqrt(sum->x * sum->x + sum->y * sum->y + sum->z * sum->z);
    // A position no triangle touches, or whose faces cancel out, keeps its normal.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    out[v * 3] = sum->x / len;
    out[v * 3 + 1] = sum->y / len;
    out[v * 3 + 2] = sum->z / len;
  }
  s.reset_vbo |= kVboNormals;
}

int TMesh::UpdateNormals() {
  for (int i = 1; i <= CountSurfaces(); ++i) {
    if (TSurface* s = GetSurface(i)) SmoothSurfaceNormals(*s);
  }
  return 0;
}
