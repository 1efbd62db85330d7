// The triangles of a patch at one level, with its stitched edges (terrain_patches.h).
#include "engine/terrain/terrain_patches.h"

#include <array>

namespace {

using Triangle = std::array<int, 3>;

bool Has(const Triangle& t, int v) { return t[0] == v || t[1] == v || t[2] == v; }

// Leaves out the odd vertices of one edge: vertex(k) is the edge's k-th vertex, 0 .. n.
template <class VertexOf>
void StitchEdge(std::vector<Triangle>& tris, std::vector<bool>& dropped, int n, VertexOf vertex) {
  for (int k = 1; k < n; k += 2) {
    const int v = vertex(k), prev = vertex(k - 1), next = vertex(k + 1);
    // The two triangles at v: the one on prev's side takes next in v's place (the corner
    // moves along the straight edge, so the winding stays), the other goes.
    int keep = -1, drop = -1;
    for (std::size_t t = 0; t < tris.size(); ++t) {
      if (dropped[t] || !Has(tris[t], v)) continue;
      if (Has(tris[t], prev)) {
        keep = static_cast<int>(t);
      } else {
        drop = static_cast<int>(t);
      }
    }
    if (keep < 0 || drop < 0) continue;  // cannot happen with the alternating diagonals
    for (int& corner : tris[static_cast<std::size_t>(keep)]) {
      if (corner == v) corner = next;
    }
    dropped[static_cast<std::size_t>(drop)] = true;
  }
}

}  // namespace

std::vector<std::uint16_t> PatchTriangles(int n, int stitched) {
  const int row = n + 1;
  auto at = [row](int i, int j) { return i + j * row; };
  std::vector<Triangle> tris;
  tris.reserve(static_cast<std::size_t>(2 * n * n));
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int v00 = at(i, j), v10 = at(i + 1, j), v01 = at(i, j + 1), v11 = at(i + 1, j + 1);
      if (((i + j) & 1) == 0) {
        tris.push_back({v00, v01, v11});
        tris.push_back({v00, v11, v10});
      } else {
        tris.push_back({v00, v01, v10});
        tris.push_back({v10, v01, v11});
      }
    }
  }
  std::vector<bool> dropped(tris.size(), false);
  if (n >= 2) {
    if (stitched & kEdgeSouth) StitchEdge(tris, dropped, n, [&](int k) { return at(k, 0); });
    if (stitched & kEdgeEast) StitchEdge(tris, dropped, n, [&](int k) { return at(n, k); });
    if (stitched & kEdgeNorth) StitchEdge(tris, dropped, n, [&](int k) { return at(k, n); });
    if (stitched & kEdgeWest) StitchEdge(tris, dropped, n, [&](int k) { return at(0, k); });
  }
  std::vector<std::uint16_t> out;
  out.reserve(tris.size() * 3);
  for (std::size_t t = 0; t < tris.size(); ++t) {
    if (dropped[t]) continue;
    for (int corner : tris[t]) out.push_back(static_cast<std::uint16_t>(corner));
  }
  return out;
}
