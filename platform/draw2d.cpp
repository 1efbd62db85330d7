// 2D drawing on OpenGL 1.x immediate mode, in window pixels with the origin top left.
//
// Every draw sets the whole fixed-function state it depends on: the engine hands the context
// to this module and back by pushing and popping attributes, so nothing is assumed to survive
// from one draw to the next. Rotation turns a shape about its (x, y) corner, in degrees,
// clockwise on screen.
#include "platform/draw2d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/sdl_window.h"
#include "platform/text_cache.h"
#include "platform/window.h"

namespace platform {
namespace {

using internal::kBaseFontPixels;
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

// Per context: the entry point of glActiveTexture (OpenGL 1.3) and the number of units.
struct ContextInfo {
  bool looked_up = false;
  void(GLAPIENTRY* active_texture)(GLenum) = nullptr;
  int texture_units = 1;
};

ContextInfo& Context() {
  static ContextInfo info;
  if (!info.looked_up) {
    info.looked_up = true;
    info.active_texture = reinterpret_cast<void(GLAPIENTRY*)(GLenum)>(
        internal::GlProcAddress("glActiveTexture"));
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    info.texture_units = info.active_texture ? std::max(1, static_cast<int>(units)) : 1;
  }
  return info;
}

// Texturing off on every unit but 0 (the engine may leave a multitextured mesh's units on),
// and unit 0 active.
void UseTextureUnitZeroOnly() {
  ContextInfo& info = Context();
  for (int unit = info.texture_units - 1; unit >= 0; --unit) {
    if (info.active_texture) info.active_texture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    if (unit > 0) glDisable(GL_TEXTURE_2D);
  }
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
}

// Pixel space with the origin top left, the drawing origin at (x, y), turned by the rotation;
// and none of the 3D state that would hide or change a flat shape.
void SetUpPixelSpace(float x, float y, float rotation) {
  const int width = WindowWidth();
  const int height = WindowHeight();
  UseTextureUnitZeroOnly();
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(x, y, 0);
  if (rotation != 0) glRotatef(rotation, 0, 0, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_COLOR_MATERIAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void SetTexturing(const TextImage* image) {
  if (!image) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, image->texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void SetBlending(int mode, bool textured) {
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  switch (mode) {
    case kSolidBlend:
      // A glyph image is only its shape: even solid text leaves the space around it alone.
      if (textured) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, 0.5f);
      }
      break;
    case kMaskBlend:
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, 0.5f);
      break;
    case kLightBlend:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case kShadeBlend:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    default:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

// A w x h quad with its top-left corner at the modelview origin, textured with image if given.
void DrawQuad(float w, float h, const TextImage* image) {
  const float u = image ? image->u : 0;
  const float v = image ? image->v : 0;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(0, v);
  glVertex2f(0, h);
  glTexCoord2f(u, v);
  glVertex2f(w, h);
  glTexCoord2f(u, 0);
  glVertex2f(w, 0);
  glEnd();
}

void SetUpDraw(float x, float y, const TextImage* image) {
  const Draw2DState& s = State();
  SetUpPixelSpace(x, y, s.rotation);
  SetBlending(s.blend, image != nullptr);
  SetTexturing(image);
  glColor4f(s.r, s.g, s.b, s.alpha);
}

}  // namespace

namespace internal {

void ReleaseDrawResources() {
  ReleaseTextTextures();
  Context() = ContextInfo();  // entry points are looked up again for the next context
}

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
  SetUpDraw(x, y, nullptr);
  DrawQuad(w * State().sx, h * State().sy, nullptr);
}

void DrawText(const std::string& text, float x, float y) {
  const Draw2DState& s = State();
  const float scale = std::max(std::fabs(s.sx), std::fabs(s.sy));
  if (!WindowIsOpen() || text.empty() || scale == 0) return;
  // Rasterise at the drawn size so scaled text stays crisp; only a difference between the x
  // and y scales (or a size beyond the largest font) stretches the image.
  const int pixels = std::clamp(static_cast<int>(std::lround(kBaseFontPixels * scale)), 1,
                                kMaxFontPixels);
  const TextImage* image = internal::TextTexture(text, pixels);
  if (!image) return;
  const float raster_scale = static_cast<float>(pixels) / kBaseFontPixels;
  if (s.rotation == 0) {
    x = std::round(x);
    y = std::round(y);
  }
  SetUpDraw(x, y, image);
  DrawQuad(image->width * s.sx / raster_scale, image->height * s.sy / raster_scale, image);
}

int TextWidth(const std::string& text) {
  int width = 0, height = 0;
  internal::MeasureText(text, kBaseFontPixels, &width, &height);
  return width;
}

int TextHeight(const std::string& text) {
  int width = 0, height = 0;  // the font's line height, whatever the text
  internal::MeasureText(text, kBaseFontPixels, &width, &height);
  return height;
}

void GLText(int x, int y, const std::string& text) {
  if (!WindowIsOpen() || text.empty()) return;
  const TextImage* image = internal::TextTexture(text, kBaseFontPixels);
  if (!image) return;
  // Runs inside the engine's 3D state: everything changed here is put back, matrices included.
  // Unit 0 is made active first so its texture matrix is the one saved.
  GLint active_unit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
  if (Context().active_texture) Context().active_texture(GL_TEXTURE0);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT |
               GL_VIEWPORT_BIT | GL_POLYGON_BIT);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  SetUpPixelSpace(static_cast<float>(x), static_cast<float>(y), 0);
  SetBlending(kAlphaBlend, true);
  SetTexturing(image);
  DrawQuad(static_cast<float>(image->width), static_cast<float>(image->height), image);
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  if (Context().active_texture) Context().active_texture(static_cast<GLenum>(active_unit));
}

}  // namespace platform
