// TPick: ray and swept-sphere picks against the pickable entities (g_world.pick_entities).
// The result of the last pick is kept in g_world.picked.
#pragma once

class TEntity;
class TCamera;
class TSurface;

class TPick {
 public:
  static constexpr int EPSILON = 0;

  static TEntity* CameraPick(TCamera* camera, float x, float y);
  static TEntity* EntityPick(TEntity* entity, float range);
  static TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  static int EntityVisible(TEntity* source, TEntity* dest);
  static float PickedX();
  static float PickedY();
  static float PickedZ();
  static float PickedNX();
  static float PickedNY();
  static float PickedNZ();
  static float PickedTime();
  static TEntity* PickedEntity();
  static TSurface* PickedSurface();
  static int PickedTriangle();
  static TEntity* Pick(float x, float y, float z, float ex, float ey, float ez, float radius);
};
