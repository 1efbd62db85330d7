// The picking commands: thin forwards to TPick's class functions.
#include "engine/collision/pick.h"
#include "engine/core/command.h"
#include "engine/engine.h"

// The camera is required because its stored matrices and viewport turn the window point into a
// line.
TEntity* CameraPick(TCamera* camera, float x, float y) {
  ENGINE_REQUIRE(camera, "CameraPick");
  return TPick::CameraPick(camera, x, y);
}
// The range counts in the entity's scaled units: with a global z scale of 2, a range of 10 reaches
// 20 world units.
TEntity* EntityPick(TEntity* entity, float range) {
  ENGINE_REQUIRE(entity, "EntityPick");
  return TPick::EntityPick(entity, range);
}
// Leaves the last pick's result in place, since TPick::EntityVisible saves g_world.picked and puts
// it back.
int EntityVisible(TEntity* source, TEntity* dest) {
  ENGINE_REQUIRE(source, "EntityVisible");
  ENGINE_REQUIRE(dest, "EntityVisible");
  return TPick::EntityVisible(source, dest);
}
// dx, dy, dz are an offset, not an end point: (1, 2, 3) with (0, 0, 10) ends at (1, 2, 13).
TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
// After a miss this is null and PickedTime is 1, but the point, normal, surface and triangle still
// hold the values of an earlier hit.
TEntity* PickedEntity() { return TPick::PickedEntity(); }
float PickedNX() { return TPick::PickedNX(); }
float PickedNY() { return TPick::PickedNY(); }
float PickedNZ() { return TPick::PickedNZ(); }
TSurface* PickedSurface() { return TPick::PickedSurface(); }
float PickedTime() { return TPick::PickedTime(); }
int PickedTriangle() { return TPick::PickedTriangle(); }
float PickedX() { return TPick::PickedX(); }
float PickedY() { return TPick::PickedY(); }
float PickedZ() { return TPick::PickedZ(); }
