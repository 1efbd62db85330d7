#include "game/utility.h"

#include <algorithm>
#include <cmath>

#include "game/text2d.h"
#include "platform/device/device.h"

rect rect::Create(float x, float y, float w, float h) {
  rect r;
  r.Update(x, y, w, h);
  return r;
}

void rect::Update(float x_, float y_, float w_, float h_) {
  x = x_;
  y = y_;
  w = w_;
  h = h_;
}

void rect::Draw() const {
  gfx::Color(1, 1, 1, 1);
  gfx::Vertex(x + w, y + h, 0);
  gfx::Vertex(x, y + h, 0);
  gfx::Vertex(x, y, 0);
  gfx::Vertex(x + w, y, 0);
}

cgColor cgColor::Create(float r, float g, float b) {
  cgColor c;
  c.r = r;
  c.g = g;
  c.b = b;
  return c;
}

graphicsMode graphicsMode::Create(int width, int height, int depth2) {
  graphicsMode m;
  m.width = width;
  m.height = height;
  m.depth2 = depth2;
  if (depth2 == 0) {
    m.depth = "Windowed";
  } else if (depth2 == 16 || depth2 == 32) {
    m.depth = "Full Screen";
  }
  return m;
}

int graphicsMode::getWidth() const { return width; }
int graphicsMode::getHeight() const { return height; }
int graphicsMode::getDepth2() const { return depth2; }

std::string graphicsMode::getDepth() {
  if (depth2 == 0) {
    depth = "Windowed";
  } else if (depth2 == 1) {
    depth = "Full Screen";
  }
  return depth;
}

int rectsOverlap(const rect& a, const rect& b) {
  // Two ranges overlap when each starts no later than the other ends. Rectangles that only touch
  // count as overlapping, and sizes are expected not to be negative.
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h ? 1 : 0;
}

int rectCircleOverlap(const rect& r, float cx, float cy, float radius) {
  // Clamping the centre to the rectangle gives its nearest point, or the centre itself when that
  // lies inside. std::clamp needs r.w and r.h to be at least 0. For a 10 x 10 rectangle at the
  // origin and a centre at (13, 14), the nearest point is (10, 10) at distance 5, so a radius of 5
  // only touches and gives 0.
  const float nearest_x = std::clamp(cx, r.x, r.x + r.w);
  const float nearest_y = std::clamp(cy, r.y, r.y + r.h);
  return distance2D(nearest_x, nearest_y, cx, cy) < radius ? 1 : 0;
}

void drawBand(float x1, float y1, float z1, float radius1, float alpha1, const cgColor& colour1,
              float x2, float y2, float z2, float radius2, float alpha2, const cgColor& colour2) {
  const double a = pointAngle(x1, y1, x2, y2) / 57.29577951308232;
  const float s = static_cast<float>(std::sin(a));
  const float c = static_cast<float>(std::cos(a));
  auto end1 = [&](float side) {
    gfx::Color(colour1.r, colour1.g, colour1.b, alpha1);
    gfx::Vertex(x1 + side * radius1 * s, y1 + side * radius1 * c, z1);
  };
  auto end2 = [&](float side) {
    gfx::Color(colour2.r, colour2.g, colour2.b, alpha2);
    gfx::Vertex(x2 + side * radius2 * s, y2 + side * radius2 * c, z2);
  };
  gfx::Begin(gfx::Immediate::kTriangleStrip);
  end1(1);
  end2(1);
  end1(-1);
  end1(-1);
  end2(-1);
  end2(1);
  gfx::End();
}

// Additive blending of vertex colours: smooth, unlit and untextured, no alpha test.
void additiveBlendState() {
  gfx::State state = gfx::CurrentState();
  state.bits &= ~(gfx::kFlatShade | gfx::kAlphaTest | gfx::kLighting);
  state.bits |= gfx::kColorMaterial | gfx::kBlend;
  state.src = gfx::BlendFactor::kSrcAlpha;
  state.dst = gfx::BlendFactor::kOne;
  gfx::SetState(state);
}

void enableLighting() {
  gfx::State state = gfx::CurrentState();
  state.bits |= gfx::kLighting;
  gfx::SetState(state);
}

int pointInConvexPolygon(const std::vector<poly_vert>& vertices, int count, float px, float py) {
  // Keeps the index within the vector when count is larger than it. With no vertices the loop is
  // skipped and the result is 1.
  count = std::min(count, static_cast<int>(vertices.size()));
  for (int i = 0; i < count; ++i) {
    const poly_vert& a = vertices[i];
    // The modulo joins the last vertex back to the first, closing the polygon.
    const poly_vert& b = vertices[(i + 1) % count];
    // The edge normal, each component truncated to a whole number; a positive dot product
    // with the point's offset from the edge start means the point is outside.
    const float nx = std::trunc(b.y - a.y);
    const float ny = std::trunc(a.x - b.x);
    // The vertex order decides which side is outside: for (0,0), (10,0), (10,10), (0,10) the first
    // normal is (0, -10), so (5, 5) gives -50 and passes. The reverse order would reject it. A
    // point on an edge gives 0 and counts as inside.
    if (nx * (px - a.x) + ny * (py - a.y) > 0) return 0;
  }
  return 1;
}

int pointOutsideConvexPolygon(const std::vector<poly_vert>& vertices, int count, float px, float py) {
  return pointInConvexPolygon(vertices, count, px, py) == 1 ? 0 : 1;
}

int pointInEllipse(float px, float py, float cx, float cy, float rx, float ry) {
  // Dividing by the radii turns the ellipse into a unit circle; the outline itself is outside.
  const float dx = (px - cx) / rx;
  const float dy = (py - cy) / ry;
  return dx * dx + dy * dy < 1 ? 1 : 0;
}

float distance2D(float x1, float y1, float x2, float y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

int segmentCircleTest(float x1, float y1, float x2, float y2, float cx, float cy, float radius) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A segment of no length is tested as a point, which also avoids dividing by zero below.
  if (length == 0) return distance2D(x1, y1, cx, cy) <= radius ? 1 : 0;
  // Distance of the centre from the line, and how far along the segment it projects.
  const float across = std::fabs(dx * (cy - y1) - dy * (cx - x1)) / length;
  const float along = (dx * (cx - x1) + dy * (cy - y1)) / length;
  // The accepted area is a box reaching radius past both ends, with square corners. For a segment
  // from (0,0) to (10,0) and radius 2, a centre at (11.5, 1.5) passes, since 1.5 <= 2 and 11.5 <=
  // 12.
  return across <= radius && along >= -radius && along <= length + radius ? 1 : 0;
}

int circlesOverlap(float x1, float y1, float r1, float x2, float y2, float r2) {
  return distance2D(x1, y1, x2, y2) < r1 + r2 ? 1 : 0;
}

int isLeapYear(int year) {
  // Century years need to divide by 400: 1900 gives 0, 2000 gives 1.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int isPlainCharacter(const std::string& s) {
  // The size is in bytes, so a character encoded in several bytes gives 0.
  if (s.size() != 1) return 0;
  const char c = s[0];
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
}

std::string keyName(int code) {
  // Digit and capital letter codes equal their ASCII values, so the code is itself the character.
  if (code >= 48 && code <= 57) return std::string(1, static_cast<char>(code));
  if (code >= 65 && code <= 90) return std::string(1, static_cast<char>(code));
  // 96 becomes "Numpad 0"; in the next range 112 becomes "F1" and 123 "F12".
  if (code >= 96 && code <= 105) return "Numpad " + std::to_string(code - 96);
  if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
  switch (code) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Return";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 41: return "Select";
    case 42: return "'print";
    case 43: return "Execute";
    case 44: return "Screen";
    case 45: return "Insert";
    case 46: return "Delete";
    case 47: return "Help";
    case 106: return "Numpad *";
    case 107: return "Numpad +";
    case 109: return "Numpad -";
    case 110: return "Numpad .";
    case 111: return "Numpad /";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 160: return "Shift (Left)";
    case 161: return "Shift (Right)";
    case 162: return "Control (Left)";
    case 163: return "Control (Right)";
    case 164: return "Alt key (Left)";
    case 165: return "Alt key (Right)";
    case 186: return "Semi-colon";
    case 188: return "Comma";
    case 190: return "Period";
    case 191: return "Slash";
    case 192: return "Tilde";
    case 219: return "Bracket (Open)";
    case 221: return "Bracket (Close)";
    case 222: return "Quote";
    case 226: return "Backslash";
    // Codes without a name, such as 108, give an empty string.
    default: return "";
  }
}
