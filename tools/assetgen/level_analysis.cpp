/*
 * Turns the layout into a graph of walkable directions on the sphere, then searches it from the
 * point nearest the start pad's centre to the one nearest the cheese pad's. Edges are weighed in
 * radians, and only the returned total is scaled to the walkway radius.
 */
#include "tools/assetgen/level_analysis.h"

#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

#include "tools/assetgen/cube_lattice.h"

namespace assetgen {

double ShortestWalk(const LevelLayout& layout) {
  // Dijkstra over the walkable points of a fine lattice, each joined to its eight neighbours on
  // its face (face borders are shared points, so paths cross between faces there).
  CubeLattice lattice(128);
  const int n = lattice.n();
  std::unordered_map<std::int64_t, int> id_of;
  std::vector<Vec3> dirs;
  std::vector<std::vector<int>> next;
  auto node = [&](int face, int i, int j) {
    const std::int64_t key = lattice.Key(face, i, j);
    auto it = id_of.find(key);
    if (it != id_of.end()) return it->second;
    const Vec3 d = lattice.Direction(face, i, j);
    // A negative distance means on a walkway. Other points are remembered as -1, so the layout is
    // measured once per key even where faces share a point.
    const int id = layout.Distance(d) < 0 ? static_cast<int>(dirs.size()) : -1;
    if (id >= 0) {
      dirs.push_back(d);
      next.emplace_back();
    }
    id_of.emplace(key, id);
    return id;
  };
  for (int face = 0; face < 6; ++face) {
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        const int a = node(face, i, j);
        if (a < 0) continue;
        for (int di = -1; di <= 1; ++di) {
          for (int dj = -1; dj <= 1; ++dj) {
            const int ni = i + di, nj = j + dj;
            if ((di || dj) && ni >= 0 && nj >= 0 && ni <= n && nj <= n) {
              const int b = node(face, ni, nj);
              // next is indexed only after node() returns, since node() may grow it and move its
              // elements. Border edges can be added twice, which the strict comparison in the
              // search makes harmless.
              if (b >= 0) next[a].push_back(b);
            }
          }
        }
      }
    }
  }
  auto nearest = [&](Vec3 target) {
    int best = -1;
    for (int k = 0; k < static_cast<int>(dirs.size()); ++k) {
      // For unit vectors the largest dot product is the smallest angle; best stays -1 only when
      // nothing is walkable.
      if (best < 0 || Dot(dirs[k], target) > Dot(dirs[best], target)) best = k;
    }
    return best;
  };
  const int from = nearest(layout.start_pad.centre), to = nearest(layout.cheese_pad.centre);
  if (from < 0 || to < 0) return 0;
  std::vector<double> dist(dirs.size(), std::numeric_limits<double>::infinity());
  using Item = std::pair<double, int>;
  // std::greater puts the shortest distance on top.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  dist[from] = 0;
  open.push({0, from});
  while (!open.empty()) {
    const auto [d, a] = open.top();
    open.pop();
    if (a == to) return d * kWalkwayRadius;
    // Skips an outdated entry: a point queued at 0.5 and later at 0.4 is expanded only at 0.4.
    if (d > dist[a]) continue;
    for (int b : next[a]) {
      const double nd = d + AngleBetween(dirs[a], dirs[b]);
      if (nd < dist[b]) {
        dist[b] = nd;
        open.push({nd, b});
      }
    }
  }
  return 0;
}

}  // namespace assetgen
