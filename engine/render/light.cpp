// Lights: handing out the render device's eight lights, and sending each light's position,
// colour, attenuation and cone to the device once per camera render, in eye space.
//
// g_world.light_count counts the OpenGL lights handed out by CreateLight (copies take none);
// g_world.light_cursor walks GL_LIGHT0 .. GL_LIGHT(light_count - 1) across renders, so while
// all_lights holds exactly light_count lights the k-th listed light always gets the k-th one.
#include "engine/render/light.h"

#include "engine/core/world.h"
#include "platform/device/view_math.h"
#include "platform/device/device.h"

namespace {

int SlotOf(int gl_light_id) { return gl_light_id - 0x4000; }

void SendSlot(int slot) { gfx::SetLight(slot, g_world.light_slots[slot]); }

}  // namespace

TLight* TLight::CreateLight(int type, TEntity* parent_entity) {
  if (g_world.light_count >= g_world.light_limit) return nullptr;
  auto* light = new TLight;
  light->light_type = type;
  light->class_name = "Light";

  g_world.light_count += 1;
  const int slot = SlotOf(g_world.gl_light_ids[g_world.light_count - 1]);
  // Set once per device light: the per-render Update leaves these alone. The device light may
  // have served a freed light of another type, so the cone and attenuation that type does not
  // use go back to their defaults (a new point light must not keep a spot light's cone).
  if (HasGlContext()) {
    gfx::Light& l = g_world.light_slots[slot];
    for (float& c : l.specular) c = 1;
    l.constant_attenuation = type > 1 ? 0.0f : 1.0f;  // linear attenuation only
    l.spot_exponent = type == 3 ? 10.0f : 0.0f;
    if (type != 3) l.spot_cutoff = 180.0f;
    gfx::EnableLight(slot, true);
    SendSlot(slot);
  }

  g_world.all_lights.push_back(light);
  light->AddToWorld(parent_entity);
  return light;
}

TEntity* TLight::NewCopy() const { return new TLight; }

void TLight::FinishCopy(TEntity* entity_copy, TEntity* parent_entity, CopiedBones) const {
  auto* copy = static_cast<TLight*>(entity_copy);
  CopyEntityBase(copy, parent_entity);
  CopyEntityFields(copy);
  g_world.all_lights.push_back(copy);
  copy->light_type = light_type;
  copy->range = range;
  copy->red = red;
  copy->green = green;
  copy->blue = blue;
  copy->inner_ang = inner_ang;
  copy->outer_ang = outer_ang;
}

int TLight::FreeEntity() {
  // The entity part deletes this object, so the light's own part goes first. Whichever light
  // is freed, the highest-numbered OpenGL light in use is the one switched off.
  g_world.all_lights.remove(this);
  if (g_world.light_count > 0) {
    g_world.light_count -= 1;
    if (HasGlContext()) gfx::EnableLight(SlotOf(g_world.gl_light_ids[g_world.light_count]), false);
  }
  return TEntity::FreeEntity();
}

int TLight::LightRange(float new_range) {
  range = 1.0f / new_range;
  return 0;
}

int TLight::LightColor(float r, float g, float b) {
  red = r / 255.0f;
  green = g / 255.0f;
  blue = b / 255.0f;
  return 0;
}

int TLight::LightConeAngles(float inner, float outer) {
  // Given as full cone angles; OpenGL's cut-off is the half angle.
  inner_ang = inner / 2.0f;
  outer_ang = outer / 2.0f;
  return 0;
}

// Runs after the camera's Update: the light's position and direction in its own frame are
// carried by the camera's view times the light's matrix into eye space.
int TLight::Update() {
  g_world.light_cursor += 1;
  if (g_world.light_cursor > g_world.light_count) g_world.light_cursor = 1;
  const int slot = SlotOf(g_world.gl_light_ids[g_world.light_cursor - 1]);

  if (Hidden()) {
    gfx::EnableLight(slot, false);
    return 0;
  }
  gfx::EnableLight(slot, true);
  const view_math::Mat4 modelview = view_math::Multiply(g_world.camera_view, mat.Data());

  // w = 0: a direction. (0, 0, 1) in matrix space is the light's -z side in engine space, so
  // a directional light shines along its own +z axis.
  gfx::Light& l = g_world.light_slots[slot];
  const float position[4] = {0, 0, light_type <= 1 ? 1.0f : 0.0f, light_type <= 1 ? 0.0f : 1.0f};
  view_math::Transform(modelview.m, position, l.position);
  l.diffuse[0] = red;
  l.diffuse[1] = green;
  l.diffuse[2] = blue;
  l.diffuse[3] = 1.0f;
  if (light_type > 1) l.linear_attenuation = range;
  if (light_type == 3) {
    const float direction[3] = {0, 0, -1};  // engine +z
    view_math::TransformDirection(modelview.m, direction, l.spot_direction);
    l.spot_cutoff = outer_ang;
  }
  SendSlot(slot);
  return 0;
}
