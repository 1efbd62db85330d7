// The terrain's grid: heights, the patches' errors at each level, the patch triangulations and
// the normals (terrain_grid.h).
#include "engine/terrain/terrain_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/terrain/terrain_patches.h"

namespace {

int Log2(int n) {
  int k = 0;
  while ((1 << (k + 1)) <= n) ++k;
  return k;
}

}  // namespace

bool IsTerrainSize(int size) {
  if (size < TTerrainGrid::kMinSize || size > TTerrainGrid::kMaxSize) return false;
  const int cells = size - 1;
  return (cells & (cells - 1)) == 0;
}

TTerrainGrid::TTerrainGrid(int size) {
  ResetHeightField(field, size);
  UpdateHeightBlocks(field, 0, 0, size - 1, size - 1);
  NameHeightFieldTree(one_sided, &field, false);
  NameHeightFieldTree(two_sided, &field, true);
  patch_cells = std::min(kPatchCells, field.Cells());
  patches = field.Cells() / patch_cells;
  levels = Log2(patch_cells) + 1;
  patch_edits.assign(static_cast<std::size_t>(PatchCount()), 0);
  errors_.assign(static_cast<std::size_t>(PatchCount()) * levels, 0.0f);  // flat: no error
  stale_.assign(static_cast<std::size_t>(PatchCount()), 0);
  triangles_.resize(static_cast<std::size_t>(levels) * kStitchMasks);
  triangles_made_.assign(triangles_.size(), 0);
}

TTerrainGrid::~TTerrainGrid() = default;

void TTerrainGrid::MarkPatches(int x0, int z0, int x1, int z1, bool errors) {
  const int last = field.Cells();
  x0 = std::clamp(x0, 0, last), x1 = std::clamp(x1, 0, last);
  z0 = std::clamp(z0, 0, last), z1 = std::clamp(z1, 0, last);
  // Vertex x belongs to patch x / P, and to the one before when it lies on their shared edge.
  const int px0 = std::max(0, x0 - 1) / patch_cells, px1 = std::min(patches - 1, x1 / patch_cells);
  const int pz0 = std::max(0, z0 - 1) / patch_cells, pz1 = std::min(patches - 1, z1 / patch_cells);
  for (int pz = pz0; pz <= pz1; ++pz) {
    for (int px = px0; px <= px1; ++px) {
      const std::size_t p = static_cast<std::size_t>(pz) * patches + px;
      ++patch_edits[p];
      if (errors) stale_[p] = 1;
    }
  }
}

void TTerrainGrid::SetHeight(int x, int z, float height) {
  field.heights[static_cast<std::size_t>(z) * field.size + x] = height;
  UpdateHeightBlocks(field, x, z, x, z);
  // The vertex's own patches measure their errors again; the normals of its four neighbours
  // change too, so their patches' buffers are made again.
  MarkPatches(x, z, x, z, true);
  MarkPatches(x - 1, z - 1, x + 1, z + 1, false);
}

void TTerrainGrid::SetHeights(const std::vector<float>& heights) {
  field.heights = heights;
  UpdateHeightBlocks(field, 0, 0, field.size - 1, field.size - 1);
  MarkPatches(0, 0, field.size - 1, field.size - 1, true);
  for (int p = 0; p < PatchCount(); ++p) MeasurePatch(p);
}

const float* TTerrainGrid::Errors(int patch) {
  if (stale_[static_cast<std::size_t>(patch)] != 0) MeasurePatch(patch);
  return &errors_[static_cast<std::size_t>(patch) * levels];
}

const std::vector<std::uint16_t>& TTerrainGrid::Triangles(int level, int mask) {
  const std::size_t k = static_cast<std::size_t>(level) * kStitchMasks + mask;
  if (triangles_made_[k] == 0) {
    triangles_[k] = PatchTriangles(patch_cells >> level, mask);
    triangles_made_[k] = 1;
  }
  return triangles_[k];
}

void TTerrainGrid::PatchHeights(int patch, float& low, float& high) const {
  // The field's blocks of patch_cells a side are the patches; a grid smaller than one block of
  // the lowest level is one patch and one block.
  std::size_t level = 0;
  while ((HeightField::kBlock << level) < patch_cells && level + 1 < field.levels.size()) ++level;
  const HeightField::Level& blocks = field.levels[level];
  const std::size_t b = blocks.blocks == 1
                            ? 0
                            : static_cast<std::size_t>(patch / patches) * blocks.blocks +
                                  static_cast<std::size_t>(patch % patches);
  low = blocks.low[b];
  high = blocks.high[b];
}

void TTerrainGrid::Normal(int x, int z, float& nx, float& ny, float& nz) const {
  const int last = field.size - 1;
  const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, last);
  const int z0 = std::max(z - 1, 0), z1 = std::min(z + 1, last);
  // The surface y = h(x, z) has the normal (-dh/dx, 1, -dh/dz).
  const float dx = (field.At(x1, z) - field.At(x0, z)) / static_cast<float>(x1 - x0);
  const float dz = (field.At(x, z1) - field.At(x, z0)) / static_cast<float>(z1 - z0);
  const float len = std::sqrt(dx * dx + 1 + dz * dz);
  nx = -dx / len;
  ny = 1 / len;
  nz = -dz / len;
}

namespace {

// The largest vertical distance between the grid and one triangle over it (corners in grid
// coordinates), over the grid vertices inside the triangle or on its edges.
float TriangleError(const HeightField& f, const int (&x)[3], const int (&z)[3]) {
  const double h[3] = {f.At(x[0], z[0]), f.At(x[1], z[1]), f.At(x[2], z[2])};
  const int x_lo = std::min({x[0], x[1], x[2]}), x_hi = std::max({x[0], x[1], x[2]});
  const int z_lo = std::min({z[0], z[1], z[2]}), z_hi = std::max({z[0], z[1], z[2]});
  // Twice the signed area, and each corner's weight at a point as an edge function.
  const long long area = static_cast<long long>(x[1] - x[0]) * (z[2] - z[0]) -
                         static_cast<long long>(x[2] - x[0]) * (z[1] - z[0]);
  if (area == 0) return 0;
  auto edge = [](int ax, int az, int bx, int bz, int px, int pz) {
    return static_cast<long long>(bx - ax) * (pz - az) -
           static_cast<long long>(bz - az) * (px - ax);
  };
  float worst = 0;
  for (int pz = z_lo; pz <= z_hi; ++pz) {
    for (int px = x_lo; px <= x_hi; ++px) {
      const long long w0 = edge(x[1], z[1], x[2], z[2], px, pz);
      const long long w1 = edge(x[2], z[2], x[0], z[0], px, pz);
      const long long w2 = edge(x[0], z[0], x[1], z[1], px, pz);
      const bool inside =
          area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
      if (!inside) continue;
      const double at = (w0 * h[0] + w1 * h[1] + w2 * h[2]) / static_cast<double>(area);
      worst = std::max(worst, static_cast<float>(std::fabs(at - f.At(px, pz))));
    }
  }
  return worst;
}

// The same for every cell of one level over a patch, cell by cell: each vertex inside a cell
// lies on one side of its diagonal (both, on it).
float LevelError(const HeightField& f, int ox, int oz, int n, int step) {
  float worst = 0;
  for (int cj = 0; cj < n; ++cj) {
    for (int ci = 0; ci < n; ++ci) {
      const int x0 = ox + ci * step, z0 = oz + cj * step;
      const float h00 = f.At(x0, z0), h10 = f.At(x0 + step, z0);
      const float h01 = f.At(x0, z0 + step), h11 = f.At(x0 + step, z0 + step);
      const bool even = ((ci + cj) & 1) == 0;
      for (int w = 0; w <= step; ++w) {
        const float fz = static_cast<float>(w) / step;
        for (int u = 0; u <= step; ++u) {
          const float fx = static_cast<float>(u) / step;
          const float at = CellHeight(h00, h10, h01, h11, even, fx, fz);
          worst = std::max(worst, std::fabs(at - f.At(x0 + u, z0 + w)));
        }
      }
    }
  }
  return worst;
}

}  // namespace

void TTerrainGrid::MeasurePatch(int patch) {
  const int ox = (patch % patches) * patch_cells, oz = (patch / patches) * patch_cells;
  float* error = &errors_[static_cast<std::size_t>(patch) * levels];
  error[0] = 0;
  for (int level = 1; level < levels; ++level) {
    const int step = 1 << level, n = patch_cells >> level;
    float worst = LevelError(field, ox, oz, n, step);
    if (n >= 2) {
      // With every edge stitched, the triangles along the edges change; those touching the
      // patch's border are measured again (the inner ones are the cells' own).
      const std::vector<std::uint16_t>& stitched = Triangles(level, kStitchMasks - 1);
      for (std::size_t t = 0; t < stitched.size(); t += 3) {
        int x[3], z[3];
        bool border = false;
        for (int c = 0; c < 3; ++c) {
          const int i = stitched[t + c] % (n + 1), j = stitched[t + c] / (n + 1);
          border = border || i == 0 || j == 0 || i == n || j == n;
          x[c] = ox + i * step;
          z[c] = oz + j * step;
        }
        if (border) worst = std::max(worst, TriangleError(field, x, z));
      }
    }
    error[level] = std::max(worst, error[level - 1]);
  }
  stale_[static_cast<std::size_t>(patch)] = 0;
}
