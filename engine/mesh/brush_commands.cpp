// Commands of brushes (TBrush). Each checks its receiver and forwards; brushes handed to the
// program carry its hold until FreeBrush.
#include "engine/core/command.h"
#include "engine/engine.h"
#include "engine/mesh/user_hold.h"

// Wraps TBrush in free functions for the program. Commands that yield a brush take a newly
// allocated one from TBrush and pass it through HandToUser; FreeBrush ends that hold with
// DropUserHold. The setters change the given brush in place and pass back the method's result.
TBrush* CreateBrush(float red, float green, float blue) {
  return HandToUser(TBrush::CreateBrush(red, green, blue));
}
TBrush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return HandToUser(TBrush::LoadBrush(file, flags, u_scale, v_scale));
}
TBrush* GetEntityBrush(TEntity* entity) {
  ENGINE_REQUIRE(entity, "GetEntityBrush");
  // TBrush returns a copy, or a default brush when the entity has none, so setters used on the
  // result leave the entity's own brush alone.
  return HandToUser(TBrush::GetEntityBrush(entity));
}
TBrush* GetSurfaceBrush(TSurface* surf) {
  ENGINE_REQUIRE(surf, "GetSurfaceBrush");
  return HandToUser(TBrush::GetSurfaceBrush(surf));
}
int BrushAlpha(TBrush* brush, float alpha) {
  ENGINE_REQUIRE(brush, "BrushAlpha");
  return brush->BrushAlpha(alpha);
}
int BrushBlend(TBrush* brush, int blend) {
  ENGINE_REQUIRE(brush, "BrushBlend");
  return brush->BrushBlend(blend);
}
int BrushColor(TBrush* brush, float red, float green, float blue) {
  ENGINE_REQUIRE(brush, "BrushColor");
  return brush->BrushColor(red, green, blue);
}
int BrushFX(TBrush* brush, int fx) {
  ENGINE_REQUIRE(brush, "BrushFX");
  return brush->BrushFX(fx);
}
int BrushShininess(TBrush* brush, float shine) {
  ENGINE_REQUIRE(brush, "BrushShininess");
  return brush->BrushShininess(shine);
}
int BrushTexture(TBrush* brush, TTexture* texture, int frame, int index) {
  ENGINE_REQUIRE(brush, "BrushTexture");
  return brush->BrushTexture(texture, frame, index);
}
int FreeBrush(TBrush* brush) {
  ENGINE_REQUIRE(brush, "FreeBrush");
  // This call only returns 0; dropping the hold must come last, because brush may be gone
  // afterwards.
  brush->FreeBrush();
  brush->DropUserHold();  // deletes the brush when nothing else holds it
  return 0;
}
