// 2D drawing through the render device, in window pixels with the origin top left.
//
// Every draw sets the whole state it depends on: the state block (no depth test, lighting,
// fog, culling or scissoring, the blend mode's blending or alpha test) and its own projection
// and modelview, so nothing is assumed to survive from one draw to the next and the 3D
// camera's matrices are left alone. Rotation turns a shape about its (x, y) corner, in
// degrees, clockwise on screen.
#include "platform/draw2d.h"

#include <algorithm>
#include <cmath>

#include "platform/device/device.h"
#include "platform/device/view_math.h"
#include "platform/log.h"
#include "platform/text_cache.h"
#include "platform/window.h"

namespace platform {
namespace {

using internal::kMaxFontPixels;
using internal::TextImage;

struct Draw2DState {
  float sx = 1, sy = 1;
  float r = 1, g = 1, b = 1;
  float alpha = 1;
  int blend = kAlphaBlend;
  float rotation = 0;
};

Draw2DState& State() {
  static Draw2DState state;
  return state;
}

// Pixel space with the origin top left, the drawing origin at (x, y), turned by the rotation.
struct PixelSpace {
  view_math::Mat4 projection;
  view_math::Mat4 modelview;
};

PixelSpace MakePixelSpace(float x, float y, float rotation) {
  const int width = WindowWidth();
  const int height = WindowHeight();
  gfx::SetViewport(0, 0, width, height);
  PixelSpace space;
  space.projection = view_math::Ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
  view_math::Translate(space.modelview, x, y, 0);
  if (rotation != 0) view_math::RotateZ(space.modelview, rotation);
  return space;
}

// None of the 3D state that would hide or change a flat shape; the blend mode's blending.
void SetBlending(int mode, bool textured) {
  gfx::State state = gfx::CurrentState();
  state.bits = 0;
  state.alpha_ref = 0.5f;
  using gfx::BlendFactor;
  switch (mode) {
    case kSolidBlend:
      // A glyph image is only its shape: even solid text leaves the space around it alone.
      if (textured) state.bits |= gfx::kAlphaTest;
      break;
    case kMaskBlend:
      state.bits |= gfx::kAlphaTest;
      break;
    case kLightBlend:
      state.bits |= gfx::kBlend;
      state.src = BlendFactor::kSrcAlpha;
      state.dst = BlendFactor::kOne;
      break;
    case kShadeBlend:
      state.bits |= gfx::kBlend;
      state.src = BlendFactor::kDstColor;
      state.dst = BlendFactor::kZero;
      break;
    default:
      state.bits |= gfx::kBlend;
      state.src = BlendFactor::kSrcAlpha;
      state.dst = BlendFactor::kOneMinusSrcAlpha;
      break;
  }
  gfx::SetState(state);
}

// A w x h quad with its top-left corner at the drawing origin, in the colour (r, g, b, a) and
// textured with image if given.
void DrawQuad(const PixelSpace& space, float w, float h, const float color[4],
              const TextImage* image) {
  const float u = image ? image->u : 0;
  const float v = image ? image->v : 0;
  const float c0 = color[0], c1 = color[1], c2 = color[2], c3 = color[3];
  const gfx::UserVertex corners[6] = {
      {0, 0, 0, c0, c1, c2, c3, 0, 0}, {0, h, 0, c0, c1, c2, c3, 0, v}, {w, h, 0, c0, c1, c2, c3, u, v},
      {0, 0, 0, c0, c1, c2, c3, 0, 0}, {w, h, 0, c0, c1, c2, c3, u, v}, {w, 0, 0, c0, c1, c2, c3, u, 0},
  };
  gfx::UserDraw draw;
  draw.projection = space.projection.m;
  draw.modelview = space.modelview.m;
  draw.vertices = corners;
  draw.vertex_count = 6;
  draw.texture = image ? image->texture : 0;
  gfx::DrawUser(draw);
}

void DrawShape(float x, float y, float w, float h, const TextImage* image) {
  const Draw2DState& s = State();
  const PixelSpace space = MakePixelSpace(x, y, s.rotation);
  SetBlending(s.blend, image != nullptr);
  const float color[4] = {s.r, s.g, s.b, s.alpha};
  DrawQuad(space, w, h, color, image);
}

}  // namespace

namespace internal {

void ReleaseDrawResources() { ReleaseTextTextures(); }

}  // namespace internal

void SetScale(float x, float y) {
  State().sx = x;
  State().sy = y;
}

void GetScale(float& x, float& y) {
  x = State().sx;
  y = State().sy;
}

void SetColor(int r, int g, int b) {
  State().r = std::clamp(r, 0, 255) / 255.0f;
  State().g = std::clamp(g, 0, 255) / 255.0f;
  State().b = std::clamp(b, 0, 255) / 255.0f;
}

void SetAlpha(float alpha) { State().alpha = std::clamp(alpha, 0.0f, 1.0f); }

void SetBlend(int mode) {
  if (mode < kSolidBlend || mode > kShadeBlend) {
    DebugLogOnce("SetBlend: no blend mode " + std::to_string(mode));
    return;
  }
  State().blend = mode;
}

void SetRotation(float degrees) { State().rotation = degrees; }

void DrawRect(float x, float y, float w, float h) {
  if (!WindowIsOpen()) return;
  DrawShape(x, y, w * State().sx, h * State().sy, nullptr);
}

void DrawText(const std::string& text, float x, float y) {
  const Draw2DState& s = State();
  const float scale = std::max(std::fabs(s.sx), std::fabs(s.sy));
  if (!WindowIsOpen() || text.empty() || scale == 0) return;
  const Font* font = internal::TextFont();
  if (!font) return;
  // Rasterise at the drawn size so scaled text stays crisp; only a difference between the x
  // and y scales (or a size beyond the largest font) stretches the image.
  const int pixels = std::clamp(static_cast<int>(std::lround(font->size * scale)), 1,
                                kMaxFontPixels);
  const TextImage* image = internal::TextTexture(*font, text, pixels);
  if (!image) return;
  const float raster_scale = static_cast<float>(pixels) / font->size;
  if (s.rotation == 0) {
    x = std::round(x);
    y = std::round(y);
  }
  DrawShape(x, y, image->width * s.sx / raster_scale, image->height * s.sy / raster_scale, image);
}

int TextWidth(const std::string& text) {
  int width = 0, height = 0;
  const Font* font = internal::TextFont();
  if (font) internal::MeasureText(font->face, text, font->size, &width, &height);
  return width;
}

int TextHeight(const std::string& text) {
  int width = 0, height = 0;  // the font's line height, whatever the text
  const Font* font = internal::TextFont();
  if (font) internal::MeasureText(font->face, text, font->size, &width, &height);
  return height;
}

void GLText(int x, int y, const std::string& text) {
  if (!WindowIsOpen() || text.empty()) return;
  const Font* font = internal::TextFont();
  if (!font) return;
  const TextImage* image = internal::TextTexture(*font, text, font->size);
  if (!image) return;
  // Runs inside the engine's 3D state, which the engine puts back; the draw carries its own
  // matrices, so the camera's stay as they are.
  const PixelSpace space = MakePixelSpace(static_cast<float>(x), static_cast<float>(y), 0);
  SetBlending(kAlphaBlend, true);
  const float white[4] = {1, 1, 1, 1};
  DrawQuad(space, static_cast<float>(image->width), static_cast<float>(image->height), white, image);
}

}  // namespace platform
