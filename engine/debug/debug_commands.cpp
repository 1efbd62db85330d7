// The debugging commands: each checks its receiver, then forwards to the TDebugOverlay class
// function of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

int DebugOverlay(TCamera* camera, TEntity* entity, int shapes) {
  ENGINE_REQUIRE(camera, "DebugOverlay");
  ENGINE_ALLOW_NONE(entity, "DebugOverlay");
  return TDebugOverlay::DebugOverlay(camera, entity, shapes);
}
std::string HardwareReport() { return TDebugOverlay::HardwareReport(); }
