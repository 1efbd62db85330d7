// TTerrainGrid: a terrain's heights and what its draws, picks and collisions keep about them.
// Internal to the engine.
//
// Ownership: shared (reference counted) by a terrain and the copies CopyEntity makes of it, as
// a mesh's surfaces are; the draw's device buffers (draw) go with it.
//
// The grid is size x size vertices, size = 2^k + 1, cut into patches of patch_cells x
// patch_cells cells (32, or the whole grid when smaller). A patch has `levels` levels of
// detail: level L keeps every 2^L-th vertex, so the coarsest is one cell of two triangles.
// error(patch, L) is the largest vertical distance, in the grid's height units, between the
// full-detail surface and the patch drawn at level L, any of its edges stitched
// (terrain_patches.h): what the detail selection projects to pixels. It never falls as L rises.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collision/colcore.h"
#include "engine/core/object.h"

struct TerrainDrawCache;  // engine/terrain/terrain_draw.cpp
struct TerrainDrawCacheDeleter {
  void operator()(TerrainDrawCache* cache) const;
};

class TTerrainGrid : public TObject {
 public:
  static constexpr int kMinSize = 3;
  static constexpr int kMaxSize = 4097;
  static constexpr int kPatchCells = 32;

  // A flat grid (heights 0) of size x size vertices; size is 2^k + 1 in kMinSize .. kMaxSize.
  explicit TTerrainGrid(int size);
  ~TTerrainGrid() override;

  int Size() const { return field.size; }
  float Height(int x, int z) const { return field.At(x, z); }
  // Sets one height (the caller checks the grid point); the patches that draw it, or whose
  // normals it changes, are marked for their errors and buffers to be made again.
  void SetHeight(int x, int z, float height);
  // Every height at once, row z = 0 first (Size() * Size() values).
  void SetHeights(const std::vector<float>& heights);

  // The lowest and highest height.
  float Low() const { return field.levels.back().low[0]; }
  float High() const { return field.levels.back().high[0]; }

  int Patches() const { return patches; }  // per side
  int PatchCount() const { return patches * patches; }
  // error(patch, L) for L = 0 .. levels - 1, brought up to date first.
  const float* Errors(int patch);
  // The triangles of a patch at level L with the stitch mask (terrain_patches.h), made once.
  const std::vector<std::uint16_t>& Triangles(int level, int mask);
  // The lowest and highest height of a patch's vertices.
  void PatchHeights(int patch, float& low, float& high) const;
  // The normal at grid vertex (x, z) in the grid's own space, from the heights around it.
  void Normal(int x, int z, float& nx, float& ny, float& nz) const;

  // Picks and collisions: the field and the two trees that name it (one-sided, both sides).
  HeightField field;
  TriangleTree one_sided, two_sided;

  int patch_cells = kPatchCells;
  int patches = 0;
  int levels = 0;
  // Counts the changes to each patch's vertices (heights or normals), so the draw knows when a
  // patch's buffers are out of date.
  std::vector<std::uint32_t> patch_edits;
  std::unique_ptr<TerrainDrawCache, TerrainDrawCacheDeleter> draw;

 private:
  void MeasurePatch(int patch);
  void MarkPatches(int x0, int z0, int x1, int z1, bool errors);

  std::vector<float> errors_;                          // patch * levels + L
  std::vector<std::uint8_t> stale_;                    // per patch: errors to be measured again
  std::vector<std::vector<std::uint16_t>> triangles_;  // level * kStitchMasks + mask
  std::vector<std::uint8_t> triangles_made_;
};

// True when size is 2^k + 1 within TTerrainGrid::kMinSize .. kMaxSize.
bool IsTerrainSize(int size);

// The height at (fx, fz), each 0..1 across a cell whose corners have heights h00 (x, z),
// h10 (x + 1, z), h01 (x, z + 1) and h11, on the triangle of the cell's cut that holds the point
// (even: the cut v00-v11; odd: v10-v01). On the cut both triangles give the same height.
inline float CellHeight(float h00, float h10, float h01, float h11, bool even, float fx, float fz) {
  if (even) {
    return fz >= fx ? h00 + (h11 - h01) * fx + (h01 - h00) * fz
                    : h00 + (h10 - h00) * fx + (h11 - h10) * fz;
  }
  return fx + fz <= 1 ? h00 + (h10 - h00) * fx + (h01 - h00) * fz
                      : h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
}
