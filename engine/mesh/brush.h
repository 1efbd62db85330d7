// TBrush: a material. Colour, alpha, shininess, blend mode, effect bits and eight texture
// slots sharing one frame number. Every entity and every surface holds one; the renderer
// merges the two per surface. Brushes hold references to their textures and share them
// freely; no world list holds brushes.
#pragma once

#include <string>

#include "engine/core/object.h"

class TEntity;
class TSurface;
class TTexture;

// Effect bits (fx).
enum BrushFx {
  kFxFullBright = 1,
  kFxVertexColors = 2,
  kFxFlatShaded = 4,
  kFxNoFog = 8,
  kFxDoubleSided = 16,
  kFxForceAlpha = 32,
};

class TBrush : public TObject {
 public:
  static constexpr int kSlots = 8;

  int no_texs = 0;
  std::string name;
  float red = 1, green = 1, blue = 1;
  float alpha = 1;
  float shine = 0;
  int blend = 0;  // 0 not set, 1 alpha, 2 multiply, 3 add
  int fx = 0;
  int tex_frame = 0;
  Ref<TTexture> tex[kSlots];
  int in_scene = 0;

  TTexture* GetTex(int slot) const;  // none outside 0..7
  // Takes every setting of source but the frame number (the paint commands; textures shared).
  void TakeSettings(const TBrush& source);
  TBrush* Copy() const;
  int FreeBrush();
  static TBrush* CreateBrush(float red, float green, float blue);
  static TBrush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
  int BrushColor(float red, float green, float blue);
  int BrushAlpha(float alpha);
  int BrushShininess(float shine);
  int BrushTexture(TTexture* texture, int frame, int index);
  int BrushBlend(int blend);
  int BrushFX(int fx);
  static TBrush* GetEntityBrush(TEntity* entity);
  static TBrush* GetSurfaceBrush(TSurface* surface);
  static int CompareBrushes(const TBrush* a, const TBrush* b);
};
