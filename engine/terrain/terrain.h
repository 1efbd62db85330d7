// TTerrain: a mesh entity whose geometry is a square grid of heights, drawn with detail chosen
// per camera and per frame, and picked and collided against at full detail.
//
// Space: grid point (x, z) lies at (x, height, z) in the terrain's own space, one unit apart,
// with heights 0..1; scale, turn and place the entity to fit the world (ScaleEntity(terrain,
// 4, 100, 4, 0): cells 4 units wide, hills up to 100 high). A height map image maps its left
// column to x = 0 and its bottom row to z = 0, so it reads like a map with +z up; texture
// coordinates (both sets) run from u = 0 at x = 0 to 1 at the far side, and from v = 0 at the
// image's top row to 1 at its bottom, so a colour map of the height map's shape fits it.
//
// Detail (geomipmapping, de Boer 2000): the grid is cut into patches of 32 x 32 cells, each
// drawn at a level that keeps every 1st, 2nd, 4th ... 32nd vertex: the coarsest whose error,
// projected to the screen, stays within the pixel error. Neighbours differ by one level at
// most, and an edge towards a coarser neighbour leaves out the vertices the neighbour lacks, so
// no crack opens. Picks and collisions meet the full-detail triangles (colcore.h, height
// fields), whatever is drawn.
//
// Ownership: the grid (TTerrainGrid) is shared by the terrain and the copies CopyEntity makes,
// as a mesh's surfaces are: SetTerrainHeight on one changes both. A terrain has no surfaces;
// CreateSurface and AddMesh onto it are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/terrain/terrain_lod.h"

class TCamera;
class TTerrainGrid;

class TTerrain : public TMesh {
 public:
  TTerrain();
  ~TTerrain() override;
  TTerrain* AsTerrain() override { return this; }

  Ref<TTerrainGrid> grid;
  float pixel_error = 1;    // TerrainDetail
  int triangle_budget = 0;  // 0: none
  int smooth = 1;           // TerrainShading
  // What its last draw kept: triangles sent and the largest projected error, in pixels.
  int drawn_triangles = 0;
  float drawn_error = 0;

  int Update() override;  // the draw (terrain_draw.cpp)
  int Alpha() override;

  static TTerrain* CreateTerrain(int grid_size, TEntity* parent);
  static TTerrain* LoadTerrain(const std::string& file, TEntity* parent);
  int TerrainSize() const;
  float TerrainHeight(int grid_x, int grid_z) const;
  int SetTerrainHeight(int grid_x, int grid_z, float height);
  float TerrainY(float x, float y, float z);
  int TerrainDetail(float pixel_error, int triangle_budget);
  int TerrainShading(int smooth);
  int TerrainTriangles() const;
  float TerrainError() const;
  // Chooses the detail the camera (set up for this frame) draws it with: which patches are in
  // view and each one's level (LastChoice), and the counts TerrainTriangles and TerrainError
  // report. The draw's first step (terrain_lod.cpp).
  void ChooseDetailFor(const TCamera& camera);
  // The levels and stitch masks its last draw chose (for tests and the debug overlay).
  const DetailChoice& LastChoice() const { return choice_; }

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
  void MeasureBounds() override;

 private:
  // The draw's scratch for one camera, kept so a steady frame allocates nothing.
  std::vector<float> pixels_per_unit_;
  std::vector<std::uint8_t> visible_;
  DetailChoice choice_;
};
