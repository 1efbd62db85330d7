// The detail a camera draws a terrain with, chosen per camera and per frame: a level for each
// patch (geomipmapping, after de Boer 2000), the coarsest whose error, projected to the screen,
// stays within the terrain's pixel error, with neighbours at most one level apart and the edges
// towards a coarser neighbour stitched. With a triangle budget, the error allowed grows until
// the patches in view fit the budget. Internal to the engine.
#pragma once

#include <cstdint>
#include <vector>

class TTerrainGrid;

struct DetailChoice {
  std::vector<std::uint8_t> level;  // per patch, row by row from z = 0
  std::vector<std::uint8_t> mask;   // per patch: the edges stitched to a coarser neighbour
  int triangles = 0;                // of the patches in view
  float error = 0;                  // the largest projected error of the patches in view, pixels
};

// pixels_per_unit: per patch, how many pixels one unit of the grid's heights spans on the screen
// at the patch's nearest point (the camera's scale over the distance); visible: per patch, in
// view. pixel_error > 0; triangle_budget 0 for none.
void ChooseDetail(TTerrainGrid& grid, const std::vector<float>& pixels_per_unit,
                  const std::vector<std::uint8_t>& visible, float pixel_error, int triangle_budget,
                  DetailChoice& out);
