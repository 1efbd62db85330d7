#include "game/planet.h"

#include <unordered_set>

#include "engine/engine.h"
#include "game/input_handler.h"
#include "game/player.h"
#include "game/torus.h"
#include "platform/random.h"

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 GlobalPosition(TEntity* e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }

// Frees entity unless it already went as a descendant of an entity freed earlier in the same
// sweep; freed remembers every entity released so far.
template <class T>
void FreeOnce(T*& entity, std::unordered_set<TEntity*>& freed) {
  if (entity && freed.count(entity) == 0) {
    std::vector<TEntity*> pending{entity};
    while (!pending.empty()) {
      TEntity* e = pending.back();
      pending.pop_back();
      freed.insert(e);
      for (TEntity* child : e->child_list) pending.push_back(child);
    }
    FreeEntity(entity);
  }
  entity = nullptr;
}

}  // namespace

void planet::setSpheroidProperties(float radius, float gravity, float speed, float zoom) {
  planetRadius = radius;
  gravityForce = gravity;
  playerMovementSpeed = speed;
  cameraZoomLevel = zoom;
  cameraMovementStyle = CAM_SMOOTH_CHASE;
}

void planet::setCuboidProperties(float radius, float gravity, float speed, float zoom) {
  setSpheroidProperties(radius, gravity, speed, zoom);
  cameraMovementStyle = CAM_HUG_NORMALS;
}

void planet::setTorusProperties(float radius, float ringRadius, float gravity, float speed,
                                float zoom) {
  setSpheroidProperties(radius, gravity, speed, zoom);
  torusRingRadius = ringRadius;
}

void planet::camera(TCamera* cam, player* thePlayer) {
  // Ease towards the camera pivot with the same factor as gravity, and turn half-way towards
  // the player every frame.
  const Vec3 target = GlobalPosition(cameraPivot);
  const Vec3 here{EntityX(cam, 0), EntityY(cam, 0), EntityZ(cam, 0)};
  TranslateEntity(cam, (target.x - here.x) * activeGravityForce,
                  (target.y - here.y) * activeGravityForce, (target.z - here.z) * activeGravityForce, 1);
  const Vec3 c = GlobalPosition(cam);
  const Vec3 p = GlobalPosition(thePlayer->piv);
  AlignAxisToVector(cam, -(c.x - p.x), -(c.y - p.y), -(c.z - p.z), 3, 0.5f);
}

basicExtrudedSpherical::basicExtrudedSpherical(TMesh* levelTemplate, TMesh* cheeseTemplate)
    : levelTemplate_(levelTemplate), cheeseTemplate_(cheeseTemplate) {}

void basicExtrudedSpherical::setup() {
  const float R = planetRadius;

  gravityPivot = CreatePivot(nullptr);
  PositionEntity(gravityPivot, x, y, z, 0);

  surfacePiv = CreatePivot(nullptr);
  MoveEntity(surfacePiv, 0, 0, R + 0.1f);

  // The cheese sits on a fixed bearing from the centre and spins in place.
  cheesepiv = CreatePivot(nullptr);
  PositionEntity(cheesepiv, x, y, z, 0);
  TurnEntity(cheesepiv, 16.223f, -119.839f, 139.283f, 0);
  theCheese = CopyMesh(cheeseTemplate_, cheesepiv);
  MoveEntity(theCheese, 0, 0, R + 0.15f);
  ScaleEntity(theCheese, 0.07f, 0.07f, 0.07f, 0);

  camTargetCenterPivot = CreatePivot(nullptr);
  PositionEntity(camTargetCenterPivot, x, y, z, 0);
  camTargetPivot = CreatePivot(camTargetCenterPivot);
  MoveEntity(camTargetPivot, 0, 0, R);

  centerPivot = CreatePivot(nullptr);
  PositionEntity(centerPivot, x, y, z, 0);
  playerAlignmentPivot = CreatePivot(centerPivot);
  MoveEntity(playerAlignmentPivot, 0, 0, R + 0.3f * R);
  cameraPivot = CreatePivot(centerPivot);
  MoveEntity(cameraPivot, 0, 0, R * cameraZoomLevel);

  mainMesh = CopyMesh(levelTemplate_, nullptr);
  PositionEntity(mainMesh, x, y, z, 0);
  EntityPickMode(mainMesh, 2, 1);
  ScaleEntity(mainMesh, R, R, R, 0);
  EntityShininess(mainMesh, 1.0f);

  otherPiv = CreatePivot(nullptr);
  otherPiv2 = CreatePivot(otherPiv);
  for (TMesh*& deco : othermeshes) {
    // otherPiv's turns accumulate from one decoration to the next.
    PositionEntity(otherPiv2, 0, 0, platform::Rnd(5, 10), 0);
    const int pitch = platform::Rand(0, 359);
    const int yaw = platform::Rand(0, 359);
    const int roll = platform::Rand(0, 359);
    TurnEntity(otherPiv, static_cast<float>(pitch), static_cast<float>(yaw), static_cast<float>(roll), 0);
    switch (platform::Rand(0, 3)) {
      case 0: deco = CreateSphere(8, nullptr); break;
      case 1: deco = CreateCube(nullptr); break;
      case 2: deco = CreateCone(8, 1, nullptr); break;
      default: deco = createTorus(8, 16, 0.1f, 0.1f, 0.5f, nullptr); break;
    }
    const Vec3 at = GlobalPosition(otherPiv2);
    PositionEntity(deco, at.x, at.y, at.z, 0);
    ScaleEntity(deco, 0.25f, 0.25f, 0.25f, 0);
    const int r = platform::Rand(0, 255);
    const int g = platform::Rand(0, 255);
    const int b = platform::Rand(0, 255);
    EntityColor(deco, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    const int tp = platform::Rand(0, 359);
    const int ty = platform::Rand(0, 359);
    const int tr = platform::Rand(0, 359);
    TurnEntity(deco, static_cast<float>(tp), static_cast<float>(ty), static_cast<float>(tr), 0);
  }
}

void basicExtrudedSpherical::Update(player* thePlayer, const inputResult& /*input*/, TCamera* /*cam*/) {
  TurnEntity(theCheese, 0.5f, 0.5f, 0.5f, 0);
  for (TMesh* deco : othermeshes) {
    if (deco) TurnEntity(deco, 0.1f, 0.1f, 0.1f, 0);
  }

  // Find the surface under the player: a ray from above the player towards the centre. Only
  // the level mesh is pickable. A miss leaves the picked point at the previous hit.
  const Vec3 a = GlobalPosition(playerAlignmentPivot);
  const Vec3 c = GlobalPosition(centerPivot);
  LinePick(a.x, a.y, a.z, c.x - a.x, c.y - a.y, c.z - a.z, 0);
  thePlayer->nx = PickedNX();
  thePlayer->ny = PickedNY();
  thePlayer->nz = PickedNZ();

  surfVX = PickedX() - EntityX(surfacePiv, 0);
  surfVY = PickedY() - EntityY(surfacePiv, 0);
  surfVZ = PickedZ() - EntityZ(surfacePiv, 0);
  if (thePlayer->allowMove == 1) TranslateEntity(surfacePiv, surfVX, surfVY, surfVZ, 0);

  if (activeGravityForce < gravityForce) activeGravityForce += 0.001f;

  // The centre pivots' Z axes follow the player, so the alignment and camera pivots stand above it.
  const Vec3 p = GlobalPosition(thePlayer->piv);
  const Vec3 v{p.x - c.x, p.y - c.y, p.z - c.z};
  AlignAxisToVector(centerPivot, v.x, v.y, v.z, 3, 1.0f);
  AlignAxisToVector(gravityPivot, v.x, v.y, v.z, 3, 1.0f);

  // Look-ahead: 40 times the distance moved since the start of the player's last Update
  // (speed x 8000 / (speed / 0.005) is 40 whatever the speed).
  const float factor = playerMovementSpeed * 8000.0f / (playerMovementSpeed / 0.005f);
  const Vec3 m{(p.x - thePlayer->lastX) * factor, (p.y - thePlayer->lasty) * factor,
               (p.z - thePlayer->lastz) * factor};
  AlignAxisToVector(camTargetCenterPivot, v.x + m.x, v.y + m.y, v.z + m.z, 3, 0.1f);

  // Gravity: close the fraction activeGravityForce of the distance to the surface point.
  const Vec3 s = GlobalPosition(surfacePiv);
  const Vec3 here{EntityX(thePlayer->piv, 0), EntityY(thePlayer->piv, 0), EntityZ(thePlayer->piv, 0)};
  TranslateEntity(thePlayer->piv, (s.x - here.x) * activeGravityForce,
                  (s.y - here.y) * activeGravityForce, (s.z - here.z) * activeGravityForce, 1);
}

void basicExtrudedSpherical::Free() {
  std::unordered_set<TEntity*> freed;
  FreeOnce(mainMesh, freed);
  FreeOnce(gravityPivot, freed);
  FreeOnce(centerPivot, freed);
  FreeOnce(cameraPivot, freed);
  FreeOnce(surfacePiv, freed);
  FreeOnce(camTargetPivot, freed);
  FreeOnce(camTargetCenterPivot, freed);
  FreeOnce(playerAlignmentPivot, freed);
  FreeOnce(theCheese, freed);
  FreeOnce(cheesepiv, freed);
  for (TMesh*& deco : othermeshes) FreeOnce(deco, freed);
  FreeOnce(otherPiv, freed);
  FreeOnce(otherPiv2, freed);
}
