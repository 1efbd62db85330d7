#include "game/player.h"

#include "engine/engine.h"
#include "game/input_handler.h"

void player::setup() {
  piv = CreatePivot(nullptr);
  PositionEntity(piv, x, y, z, 0);
  mesh = CreateCone(8, 1, piv);
  ScaleEntity(mesh, 0.1f, 0.1f, 0.1f, 0);
  EntityColor(mesh, 255, 0, 0);
}

void player::Update(const inputResult& input, TCamera* camera, planet* /*level*/) {
  lastX = EntityX(piv, 1);
  lasty = EntityY(piv, 1);
  lastz = EntityZ(piv, 1);

  if (allowMove == 1) {
    vx += input.x * speed;
    vy += input.y * speed;
  } else {
    vx = 0;
    vy = 0;
  }
  totalVX = vx + vx2;
  totalVY = vy + vy2;
  totalVZ = vz + vz2;

  // The step is taken in the camera's frame: input x is screen right, input y screen up, which
  // is forward over the surface because the camera looks down at the player.
  TFormVector(totalVX, totalVY, totalVZ, camera, nullptr);
  const float wx = TFormedX(), wy = TFormedY(), wz = TFormedZ();
  TranslateEntity(piv, wx, wy, wz, 0);
  AlignAxisToVector(piv, wx, wy, wz, 2, 0.25f);

  // Damping keeps a quarter of the input velocity; momentum follows it slowly.
  vx += (0 - vx) * 0.75f;
  vy += (0 - vy) * 0.75f;
  vz += (0 - vz) * 0.75f;
  vx2 += (vx - vx2) * 0.05f;
  vy2 += (vy - vy2) * 0.05f;
  vz2 += (vz - vz2) * 0.05f;
}

void player::Free() {
  if (mesh) FreeEntity(mesh);
  mesh = nullptr;
  if (piv) FreeEntity(piv);
  piv = nullptr;
}
