// The torus builder: a ring mesh swept from an elliptical cross-section about the Y axis, used
// by the level for one of its floating decorations.
#pragma once

#include "engine/core/object.h"

class TEntity;
class TMesh;

// One point of the cross-section: offset from the ring radius (x), height (y), depth (z,
// always 0 here) and texture coordinate v (the point's angle / 360).
class f_torus : public TObject {
 public:
  float x = 0;
  float y = 0;
  float z = 0;
  float v = 0;
};

// A new mesh with one surface: (ringPoints + 1) x (sweeps + 1) vertices, the seams closed by
// duplicated vertices, and 2 x ringPoints x sweeps triangles. ringPoints below 3 becomes 8 and
// is at most 64; sweeps below 3 becomes 8 and is at most 120. u runs 0..1 round the ring, v
// 0..1 round the cross-section.
TMesh* createTorus(int ringPoints, int sweeps, float radiusX, float radiusY, float ringRadius,
                   TEntity* parent);
