// The one engine-wide state object.
#include "engine/core/world.h"

#include "engine/collision/col_pass.h"
#include "engine/mesh/texture.h"

TWorld g_world;

TWorld::TWorld() {
  for (int i = 0; i < 8; ++i) gl_light_ids[i] = 0x4000 + i;  // GL_LIGHT0 + i
}

TWorld::~TWorld() {
  // At exit the OpenGL context may be gone already: the listed textures go without GL calls.
  gl_ready = false;
  all_textures.clear();
}
