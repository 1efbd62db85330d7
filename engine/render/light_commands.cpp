// The light commands: each checks its receiver, then forwards to the TLight method or class
// function of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

TLight* CreateLight(int light_type, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateLight");
  return TLight::CreateLight(light_type, parent);
}
int LightColor(TLight* light, float red, float green, float blue) {
  ENGINE_REQUIRE(light, "LightColor");
  return light->LightColor(red, green, blue);
}
int LightConeAngles(TLight* light, float inner_ang, float outer_ang) {
  ENGINE_REQUIRE(light, "LightConeAngles");
  return light->LightConeAngles(inner_ang, outer_ang);
}
int LightRange(TLight* light, float range) {
  ENGINE_REQUIRE(light, "LightRange");
  return light->LightRange(range);
}
