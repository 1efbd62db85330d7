// Temporary: the collision pass and its rules land with the collision subsystem, which
// replaces this file.
#include "engine/core/world.h"

int UpdateCollisions() { return 0; }
int TGlobal::Collisions(int, int, int, int) { return 0; }
int TGlobal::ClearCollisions() {
  g_world.collision_pairs.clear();
  return 0;
}
