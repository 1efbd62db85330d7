// The one engine-wide state object.
#include "engine/core/world.h"

#include "engine/collision/col_pass.h"
#include "engine/mesh/texture.h"

TWorld g_world;

#ifndef STAY_ABOARD_CHECKED
#define STAY_ABOARD_CHECKED 0
#endif
bool g_entity_checks = STAY_ABOARD_CHECKED != 0;

int TGlobal::EntityChecks(int enable) {
  const int before = g_entity_checks ? 1 : 0;
  g_entity_checks = enable != 0;
  return before;
}

TWorld::TWorld() {
  for (int i = 0; i < 8; ++i) gl_light_ids[i] = 0x4000 + i;  // GL_LIGHT0 + i
  ResetLightSlots();
}

void TWorld::ResetLightSlots() {
  // OpenGL's defaults: the first light white, the others black.
  for (gfx::Light& slot : light_slots) slot = gfx::Light{};
  for (int i = 1; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) light_slots[i].diffuse[c] = 0;
  }
  for (int c = 0; c < 3; ++c) light_slots[0].specular[c] = 1;
}

TWorld::~TWorld() {
  // At exit the OpenGL context may be gone already: the listed textures go without GL calls.
  gl_ready = false;
  all_textures.clear();
}
