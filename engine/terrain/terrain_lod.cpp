// The per-camera choice of each patch's level (terrain_lod.h), and TTerrain::ChooseDetailFor,
// which measures every patch's box against the camera: in its view or not, and how many pixels a
// unit of height spans there.
#include "engine/terrain/terrain_lod.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/terrain/terrain.h"
#include "engine/terrain/terrain_grid.h"
#include "engine/terrain/terrain_patches.h"

namespace {

// The pixels per unit of height a patch gets when the camera is inside its box.
constexpr float kNearest = 1e30f;

// The camera's pixels per world unit at distance 1 (perspective) or anywhere (orthographic).
float PixelScale(const TCamera& camera) {
  const float* p = camera.projection;
  return 0.5f * std::max(std::fabs(p[0]) * camera.vwidth, std::fabs(p[5]) * camera.vheight);
}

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

void TTerrain::ChooseDetailFor(const TCamera& camera) {
  // Each patch's box in world matrix space (z negated, as the frustum planes are): in view or
  // not, and the pixels one unit of height spans at its nearest point.
  const auto& m = mat.grid;  // rows: the images of the local axes, then the translation
  const float vertical = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
  const float scale = PixelScale(camera) * vertical;
  const bool orthographic = camera.proj_mode == 2;
  const float eye[3] = {camera.mat.grid[3][0], camera.mat.grid[3][1], camera.mat.grid[3][2]};
  TTerrainGrid& g = *grid;
  const int count = g.PatchCount(), cells = g.patch_cells;
  pixels_per_unit_.resize(static_cast<std::size_t>(count));
  visible_.resize(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p) {
    const int px = p % g.patches, pz = p / g.patches;
    float low, high;
    g.PatchHeights(p, low, high);
    const float box[2][3] = {
        {static_cast<float>(px * cells), low, static_cast<float>(pz * cells)},
        {static_cast<float>((px + 1) * cells), high, static_cast<float>((pz + 1) * cells)}};
    float world[8][3];
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int k = 0; k < 8; ++k) {
      const float x = box[k & 1][0], y = box[(k >> 1) & 1][1], z = -box[(k >> 2) & 1][2];
      for (int a = 0; a < 3; ++a) {
        world[k][a] = x * m[0][a] + y * m[1][a] + z * m[2][a] + m[3][a];
        lo[a] = std::min(lo[a], world[k][a]);
        hi[a] = std::max(hi[a], world[k][a]);
      }
    }
    bool in_view = true;
    for (const float* plane : camera.frustum) {
      int outside = 0;
      for (const float* c : world) {
        outside += plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] < 0 ? 1 : 0;
      }
      if (outside == 8) in_view = false;
    }
    visible_[static_cast<std::size_t>(p)] = in_view ? 1 : 0;
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
      const float d = std::max({lo[a] - eye[a], 0.0f, eye[a] - hi[a]});
      d2 += d * d;
    }
    const float distance = std::sqrt(d2);
    float ppu = orthographic ? scale : (distance > 0 ? scale / distance : kNearest);
    pixels_per_unit_[static_cast<std::size_t>(p)] =
        std::isfinite(ppu) ? std::min(ppu, kNearest) : kNearest;
  }
  ChooseDetail(g, pixels_per_unit_, visible_, pixel_error, triangle_budget, choice_);
  drawn_triangles = choice_.triangles;
  drawn_error = choice_.error;
}
