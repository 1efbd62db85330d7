// TLight: an entity that feeds one of the render device's eight lights (OpenGL's fixed-function
// lights on that backend). Lights are sent to the device once per camera render (Update), in eye
// space, after the camera's Update. Kept in g_world.all_lights; g_world.light_count /
// light_cursor hand out the device's lights.
#pragma once

#include "engine/core/entity.h"

class TLight : public TEntity {
 public:
  TLight* AsLight() override { return this; }

  int light_type = 0;  // 1 directional, 2 point, 3 spot
  float range = 0.001f;  // reciprocal of the range: OpenGL linear attenuation
  float red = 1, green = 1, blue = 1;
  float inner_ang = 0;
  float outer_ang = 45;

  int Update() override;
  int FreeEntity() override;

  static TLight* CreateLight(int light_type, TEntity* parent);
  int LightRange(float range);
  int LightColor(float red, float green, float blue);
  int LightConeAngles(float inner_ang, float outer_ang);

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
};
