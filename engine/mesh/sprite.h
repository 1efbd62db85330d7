// TSprite: a mesh of one textured square drawn facing the camera, with a 2D rotation, a 2D
// scale, a handle and a view mode. Each camera pass writes mat_sp (UpdateSprites).
// Copies share the square's surfaces and get a brush of their own.
#pragma once

#include <string>

#include "engine/mesh/mesh.h"

class TSprite : public TMesh {
 public:
  TSprite* AsSprite() override { return this; }

  float angle = 0;
  float scale_x = 1, scale_y = 1;
  float handle_x = 0, handle_y = 0;
  int view_mode = 1;

  static TSprite* CreateSprite(TEntity* parent);
  static TSprite* LoadSprite(const std::string& file, int flags, TEntity* parent);
  int RotateSprite(float angle);
  int ScaleSprite(float x, float y);
  int HandleSprite(float x, float y);
  int SpriteViewMode(int mode);

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
};
