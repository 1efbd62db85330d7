// Lights: handing out OpenGL's eight fixed-function lights, and sending each light's position,
// colour, attenuation and cone to OpenGL once per camera render.
//
// g_world.light_count counts the OpenGL lights handed out by CreateLight (copies take none);
// g_world.light_cursor walks GL_LIGHT0 .. GL_LIGHT(light_count - 1) across renders, so while
// all_lights holds exactly light_count lights the k-th listed light always gets the k-th one.
#include "engine/render/light.h"

#include <GL/glew.h>

#include "engine/core/world.h"

TLight* TLight::CreateLight(int type, TEntity* parent_entity) {
  if (g_world.light_count >= g_world.light_limit) return nullptr;
  auto* light = new TLight;
  light->light_type = type;
  light->class_name = "Light";

  g_world.light_count += 1;
  const GLenum id = static_cast<GLenum>(g_world.gl_light_ids[g_world.light_count - 1]);
  // Set once per OpenGL light: the per-render Update leaves these alone. The OpenGL light may
  // have served a freed light of another type, so the cone and attenuation that type does not
  // use go back to OpenGL's defaults (a new point light must not keep a spot light's cone).
  if (HasGlContext()) {
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(id);
    glLightfv(id, GL_SPECULAR, white);
    glLightf(id, GL_CONSTANT_ATTENUATION, type > 1 ? 0.0f : 1.0f);  // linear attenuation only
    glLightf(id, GL_SPOT_EXPONENT, type == 3 ? 10.0f : 0.0f);
    if (type != 3) glLightf(id, GL_SPOT_CUTOFF, 180.0f);
  }

  g_world.all_lights.push_back(light);
  light->AddToWorld(parent_entity);
  return light;
}

TEntity* TLight::CopyEntity(TEntity* parent_entity) {
  auto* copy = new TLight;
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
  return copy;
}

int TLight::FreeEntity() {
  // The entity part deletes this object, so the light's own part goes first. Whichever light
  // is freed, the highest-numbered OpenGL light in use is the one switched off.
  g_world.all_lights.remove(this);
  if (g_world.light_count > 0) {
    g_world.light_count -= 1;
    if (HasGlContext()) glDisable(static_cast<GLenum>(g_world.gl_light_ids[g_world.light_count]));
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

// Runs while the modelview matrix holds the camera's view, so the light's position and
// direction are given in its own frame and OpenGL carries them into eye space.
int TLight::Update() {
  g_world.light_cursor += 1;
  if (g_world.light_cursor > g_world.light_count) g_world.light_cursor = 1;
  const GLenum id = static_cast<GLenum>(g_world.gl_light_ids[g_world.light_cursor - 1]);

  if (Hidden()) {
    glDisable(id);
    return 0;
  }
  glEnable(id);
  glPushMatrix();
  glMultMatrixf(mat.Data());

  // w = 0: a direction. (0, 0, 1) in matrix space is the light's -z side in engine space, so
  // a directional light shines along its own +z axis.
  const GLfloat position[4] = {0, 0, light_type <= 1 ? 1.0f : 0.0f, light_type <= 1 ? 0.0f : 1.0f};
  const GLfloat diffuse[4] = {red, green, blue, 1.0f};
  glLightfv(id, GL_POSITION, position);
  glLightfv(id, GL_DIFFUSE, diffuse);
  if (light_type > 1) glLightf(id, GL_LINEAR_ATTENUATION, range);
  if (light_type == 3) {
    const GLfloat direction[3] = {0, 0, -1};  // engine +z
    glLightfv(id, GL_SPOT_DIRECTION, direction);
    glLightf(id, GL_SPOT_CUTOFF, outer_ang);
  }

  glPopMatrix();
  return 0;
}
