// The terrain commands: each checks its receiver, then forwards to the TTerrain method or class
// function of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

TTerrain* CreateTerrain(int grid_size, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateTerrain");
  return TTerrain::CreateTerrain(grid_size, parent);
}
TTerrain* LoadTerrain(const std::string& file, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "LoadTerrain");
  return TTerrain::LoadTerrain(file, parent);
}
int TerrainSize(TTerrain* terrain) {
  ENGINE_REQUIRE(terrain, "TerrainSize");
  return terrain->TerrainSize();
}
float TerrainHeight(TTerrain* terrain, int grid_x, int grid_z) {
  ENGINE_REQUIRE(terrain, "TerrainHeight");
  return terrain->TerrainHeight(grid_x, grid_z);
}
int SetTerrainHeight(TTerrain* terrain, int grid_x, int grid_z, float height) {
  ENGINE_REQUIRE(terrain, "SetTerrainHeight");
  return terrain->SetTerrainHeight(grid_x, grid_z, height);
}
float TerrainY(TTerrain* terrain, float x, float y, float z) {
  ENGINE_REQUIRE(terrain, "TerrainY");
  return terrain->TerrainY(x, y, z);
}
int TerrainDetail(TTerrain* terrain, float pixel_error, int triangle_budget) {
  ENGINE_REQUIRE(terrain, "TerrainDetail");
  return terrain->TerrainDetail(pixel_error, triangle_budget);
}
int TerrainShading(TTerrain* terrain, int smooth) {
  ENGINE_REQUIRE(terrain, "TerrainShading");
  return terrain->TerrainShading(smooth);
}
int TerrainTriangles(TTerrain* terrain) {
  ENGINE_REQUIRE(terrain, "TerrainTriangles");
  return terrain->TerrainTriangles();
}
float TerrainError(TTerrain* terrain) {
  ENGINE_REQUIRE(terrain, "TerrainError");
  return terrain->TerrainError();
}
