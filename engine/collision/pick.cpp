// Picking: the nearest contact of a line, or of a sphere moving along it, with the pickable
// entities (g_world.pick_entities, in list order). The last result stays in g_world.picked.
#include "engine/collision/pick.h"

#include "engine/collision/col_entity.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"
#include "platform/device/view_math.h"

TEntity* TPick::Pick(float x, float y, float z, float ex, float ey, float ez, float radius) {
  TPickResult& result = g_world.picked;
  result.entity = nullptr;
  result.time = 1.0f;

  ColLine line{{x, y, z}, {ex - x, ey - y, ez - z}};
  ColHit hit;  // shared by every entity: each test must beat the nearest contact so far
  TEntity* winner = nullptr;
  ColVec point, normal;
  float time = 0;
  int surface_no = 0, triangle = 0;
  for (TEntity* e : g_world.pick_entities) {
    if (e->pick_mode == 0 || e->Hidden() == 1) continue;
    ColTransform t = EntityTransform(e);
    const TriangleTree* tree = EntityTree(e);
    if (!HitTest(hit, line, radius, t, tree, e->pick_mode, e->radius_x, EntityBox(e))) continue;
    // The point on the surface: the sphere's centre at contact, back along the normal.
    point = line.At(hit.time) - hit.normal * radius;
    normal = hit.normal;
    time = hit.time;
    surface_no = hit.surface;
    triangle = hit.triangle;
    winner = e;
  }
  if (winner == nullptr) return nullptr;

  result.x = point.x;
  result.y = point.y;
  result.z = point.z;
  result.nx = normal.x;
  result.ny = normal.y;
  result.nz = normal.z;
  result.time = time;
  result.entity = winner;
  result.triangle = triangle;
  TMesh* mesh = winner->AsMesh();
  result.surface = mesh != nullptr ? mesh->GetSurface(surface_no) : nullptr;
  return winner;
}

TEntity* TPick::LinePick(float x, float y, float z, float dx, float dy, float dz,
                         float radius) {
  return Pick(x, y, z, x + dx, y + dy, z + dz, radius);
}

TEntity* TPick::EntityPick(TEntity* entity, float range) {
  // Along the entity's own z axis, in its own (scaled) units.
  float x = 0, y = 0, z = 0, ex = 0, ey = 0, ez = range;
  TEntity::TransformPoint(x, y, z, entity, nullptr);
  TEntity::TransformPoint(ex, ey, ez, entity, nullptr);
  return Pick(x, y, z, ex, ey, ez, 0);
}

TEntity* TPick::CameraPick(TCamera* camera, float x, float y) {
  // Window y grows downwards, OpenGL's upwards; the whole window's height counts.
  double wy = g_world.screen_height - y;
  // A failed unprojection (a camera never rendered has all-zero matrices) leaves its point at
  // the origin, so the pick line has no length and hits nothing.
  double near_point[3] = {0, 0, 0}, far_point[3] = {0, 0, 0};
  const double near_win[3] = {x, wy, 0.0}, far_win[3] = {x, wy, 1.0};
  view_math::UnProject(near_win, camera->mod_mat, camera->proj_mat, camera->viewport, near_point);
  view_math::UnProject(far_win, camera->mod_mat, camera->proj_mat, camera->viewport, far_point);
  const double nx = near_point[0], ny = near_point[1], nz = near_point[2];
  const double fx = far_point[0], fy = far_point[1], fz = far_point[2];
  // OpenGL's z is the engine's world z negated.
  return Pick(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(-nz),
              static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(-fz), 0);
}

int TPick::EntityVisible(TEntity* source, TEntity* dest) {
  TPickResult saved = g_world.picked;
  TEntity* hit = Pick(source->EntityX(1), source->EntityY(1), source->EntityZ(1),
                      dest->EntityX(1), dest->EntityY(1), dest->EntityZ(1), 0);
  g_world.picked = saved;
  return hit == nullptr || hit == dest ? 1 : 0;
}

float TPick::PickedX() { return g_world.picked.x; }
float TPick::PickedY() { return g_world.picked.y; }
float TPick::PickedZ() { return g_world.picked.z; }
float TPick::PickedNX() { return g_world.picked.nx; }
float TPick::PickedNY() { return g_world.picked.ny; }
float TPick::PickedNZ() { return g_world.picked.nz; }
float TPick::PickedTime() { return g_world.picked.time; }
TEntity* TPick::PickedEntity() { return g_world.picked.entity; }
TSurface* TPick::PickedSurface() { return g_world.picked.surface; }
int TPick::PickedTriangle() { return g_world.picked.triangle; }

// The entity methods that forward here (the receiver plays no part in the line itself).
TEntity* TEntity::EntityPick(float range) { return TPick::EntityPick(this, range); }
TEntity* TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz,
                           float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
int TEntity::EntityVisible(TEntity* source, TEntity* dest) {
  return TPick::EntityVisible(source, dest);
}
TEntity* TCamera::CameraPick(float x, float y) { return TPick::CameraPick(this, x, y); }
