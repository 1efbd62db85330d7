// TBrush: a material's fields, its copy, and the comparison meshes use to merge surfaces.
#include "engine/mesh/brush.h"

#include <algorithm>
#include <string>

#include "engine/core/entity.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "platform/log.h"

TTexture* TBrush::GetTex(int slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return tex[slot];
}

void TBrush::TakeSettings(const TBrush& source) {
  no_texs = source.no_texs;
  name = source.name;
  red = source.red;
  green = source.green;
  blue = source.blue;
  alpha = source.alpha;
  shine = source.shine;
  blend = source.blend;
  fx = source.fx;
  for (int i = 0; i < kSlots; ++i) tex[i] = source.tex[i];
}

TBrush* TBrush::Copy() const {
  auto* copy = new TBrush;
  copy->TakeSettings(*this);
  copy->tex_frame = tex_frame;
  return copy;
}

int TBrush::FreeBrush() { return 0; }

TBrush* TBrush::CreateBrush(float r, float g, float b) {
  auto* brush = new TBrush;
  brush->BrushColor(r, g, b);
  return brush;
}

TBrush* TBrush::LoadBrush(const std::string& file, int flags, float /*u_scale*/, float /*v_scale*/) {
  auto* brush = new TBrush;
  // A texture that does not load leaves slot 0 empty but still counted: it draws untextured.
  brush->tex[0] = TTexture::LoadTexture(file, flags, nullptr);
  brush->no_texs = 1;
  return brush;
}

int TBrush::BrushColor(float r, float g, float b) {
  red = r / 255.0f;
  green = g / 255.0f;
  blue = b / 255.0f;
  return 0;
}

int TBrush::BrushAlpha(float a) {
  alpha = a;
  return 0;
}

int TBrush::BrushShininess(float s) {
  shine = s;
  return 0;
}

int TBrush::BrushTexture(TTexture* texture, int frame, int index) {
  if (index < 0 || index >= kSlots) {
    platform::DebugLogOnce("BrushTexture: texture slot " + std::to_string(index) +
                           " is outside 0..7, ignored");
    return 0;
  }
  tex[index] = texture;
  no_texs = std::max(no_texs, index + 1);
  // Without a texture there is no frame count to clamp to; a freed or frameless texture
  // clamps to frame 0.
  if (texture) frame = std::min(frame, texture->no_frames - 1);
  tex_frame = std::max(frame, 0);
  return 0;
}

int TBrush::BrushBlend(int b) {
  blend = b;
  return 0;
}

int TBrush::BrushFX(int f) {
  fx = f;
  return 0;
}

TBrush* TBrush::GetEntityBrush(TEntity* entity) {
  return entity->brush ? entity->brush->Copy() : new TBrush;
}

TBrush* TBrush::GetSurfaceBrush(TSurface* surface) {
  return surface->brush ? surface->brush->Copy() : new TBrush;
}

int TBrush::CompareBrushes(const TBrush* a, const TBrush* b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  if (a->no_texs != b->no_texs || a->red != b->red || a->green != b->green || a->blue != b->blue ||
      a->alpha != b->alpha || a->shine != b->shine || a->blend != b->blend || a->fx != b->fx) {
    return 0;
  }
  for (int i = 0; i < kSlots; ++i) {
    const TTexture* ta = a->tex[i];
    const TTexture* tb = b->tex[i];
    if ((ta == nullptr) != (tb == nullptr)) return 0;
    if (ta == nullptr || ta == tb) continue;
    // Two texture objects match when they share their OpenGL names and draw the same way.
    if (ta->gltex != tb->gltex || ta->blend != tb->blend || ta->coords != tb->coords) return 0;
  }
  return 1;
}
