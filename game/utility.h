// Small records and utilities that belong to the game's source but are not used by its play:
// points, rectangles, colours, display modes, polygon vertices, 2D geometry tests, a leap-year
// test and the names of keyboard virtual-key codes.
#pragma once

#include <string>
#include <vector>

class point {
 public:
  float x = 0, y = 0, z = 0, misc = 0;
};

class rect {
 public:
  float x = 0, y = 0, w = 0, h = 0;
  static rect Create(float x, float y, float w, float h);
  void Update(float x, float y, float w, float h);
  // Emits the four corners as vertices at depth 0, in opaque white, inside a quads primitive
  // the caller began (gfx::Begin(gfx::Immediate::kQuads)).
  void Draw() const;
};

class cgColor {
 public:
  float r = 1, g = 1, b = 1;  // 0..1
  static cgColor Create(float r, float g, float b);
};

class graphicsMode {
 public:
  int width = 3, height = 3;
  std::string depth;  // "Windowed", "Full Screen" or empty
  int depth2 = 0;
  static graphicsMode Create(int width, int height, int depth2);
  int getWidth() const;
  int getHeight() const;
  std::string getDepth();
  int getDepth2() const;
};

class poly_vert {
 public:
  float x = 0, y = 0;
};

int rectsOverlap(const rect& a, const rect& b);
int rectCircleOverlap(const rect& r, float cx, float cy, float radius);
void drawBand(float x1, float y1, float z1, float radius1, float alpha1, const cgColor& colour1,
              float x2, float y2, float z2, float radius2, float alpha2, const cgColor& colour2);
void additiveBlendState();
void enableLighting();
int pointInConvexPolygon(const std::vector<poly_vert>& vertices, int count, float px, float py);
int pointOutsideConvexPolygon(const std::vector<poly_vert>& vertices, int count, float px, float py);
int pointInEllipse(float px, float py, float cx, float cy, float rx, float ry);
float distance2D(float x1, float y1, float x2, float y2);
int segmentCircleTest(float x1, float y1, float x2, float y2, float cx, float cy, float radius);
int circlesOverlap(float x1, float y1, float r1, float x2, float y2, float r2);
int isLeapYear(int year);
int isPlainCharacter(const std::string& s);
std::string keyName(int code);
