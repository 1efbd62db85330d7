// The per-camera choice of each patch's level (terrain_lod.h).
#include "engine/terrain/terrain_lod.h"

#include <algorithm>
#include <cmath>

#include "engine/terrain/terrain_grid.h"
#include "engine/terrain/terrain_patches.h"

namespace {

// The levels for one allowed error, with neighbours kept within one level (a patch may only get
// finer for that), their stitch masks, and the triangles and error of the patches in view.
void LevelsFor(TTerrainGrid& grid, const std::vector<float>& scale,
               const std::vector<std::uint8_t>& visible, float allowed, DetailChoice& out) {
  const int n = grid.Patches(), count = grid.PatchCount(), top = grid.levels - 1;
  out.level.resize(static_cast<std::size_t>(count));
  out.mask.resize(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) {
    const float* error = grid.Errors(p);
    int level = top;
    // error rises with the level, so the first that fits from the top is the coarsest.
    while (level > 0 && !(error[level] * scale[static_cast<std::size_t>(p)] <= allowed)) --level;
    out.level[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(level);
  }
  // level(p) <= level(q) + 1 for neighbours p, q: the smallest levels that hold it, by a
  // distance transform in the city-block metric (one pass forward, one back).
  auto at = [&out, n](int px, int pz) -> std::uint8_t& {
    return out.level[static_cast<std::size_t>(pz) * n + px];
  };
  for (int pz = 0; pz < n; ++pz) {
    for (int px = 0; px < n; ++px) {
      std::uint8_t& l = at(px, pz);
      if (px > 0) l = std::min<std::uint8_t>(l, at(px - 1, pz) + 1);
      if (pz > 0) l = std::min<std::uint8_t>(l, at(px, pz - 1) + 1);
    }
  }
  for (int pz = n - 1; pz >= 0; --pz) {
    for (int px = n - 1; px >= 0; --px) {
      std::uint8_t& l = at(px, pz);
      if (px + 1 < n) l = std::min<std::uint8_t>(l, at(px + 1, pz) + 1);
      if (pz + 1 < n) l = std::min<std::uint8_t>(l, at(px, pz + 1) + 1);
    }
  }
  out.triangles = 0;
  out.error = 0;
  for (int pz = 0; pz < n; ++pz) {
    for (int px = 0; px < n; ++px) {
      const std::size_t p = static_cast<std::size_t>(pz) * n + px;
      const int l = out.level[p];
      int mask = 0;
      if (pz > 0 && at(px, pz - 1) > l) mask |= kEdgeSouth;
      if (px + 1 < n && at(px + 1, pz) > l) mask |= kEdgeEast;
      if (pz + 1 < n && at(px, pz + 1) > l) mask |= kEdgeNorth;
      if (px > 0 && at(px - 1, pz) > l) mask |= kEdgeWest;
      out.mask[p] = static_cast<std::uint8_t>(mask);
      if (visible[p] == 0) continue;
      out.triangles += static_cast<int>(grid.Triangles(l, mask).size() / 3);
      out.error = std::max(out.error, grid.Errors(static_cast<int>(p))[l] * scale[p]);
    }
  }
}

}  // namespace

void ChooseDetail(TTerrainGrid& grid, const std::vector<float>& pixels_per_unit,
                  const std::vector<std::uint8_t>& visible, float pixel_error, int triangle_budget,
                  DetailChoice& out) {
  LevelsFor(grid, pixels_per_unit, visible, pixel_error, out);
  if (triangle_budget <= 0 || out.triangles <= triangle_budget) return;
  // The error at which every patch in view is at its coarsest: beyond it nothing changes.
  float most = pixel_error;
  for (int p = 0; p < grid.PatchCount(); ++p) {
    if (visible[static_cast<std::size_t>(p)] == 0) continue;
    most = std::max(most,
                    grid.Errors(p)[grid.levels - 1] * pixels_per_unit[static_cast<std::size_t>(p)]);
  }
  // Triangles fall as the allowed error grows: bisect (on a log scale, as the errors span
  // decades) for the smallest error that fits the budget.
  float fits = most * 1.0001f + 1e-6f, over = pixel_error;
  for (int step = 0; step < 32 && fits > over * 1.001f; ++step) {
    const float mid = std::sqrt(fits * over);
    LevelsFor(grid, pixels_per_unit, visible, mid, out);
    if (out.triangles <= triangle_budget) {
      fits = mid;
    } else {
      over = mid;
    }
  }
  LevelsFor(grid, pixels_per_unit, visible, fits, out);
}
