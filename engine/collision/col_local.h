// Pieces of the triangle test that the tree query shares, so it can cull on the face plane and
// then finish the very same test. Private to engine/collision/.
#pragma once

#include <cmath>

#include "engine/collision/colcore.h"

// The time at which a sphere of radius r moving along line is r in front of face; nd is
// Dot(face.n, line.d), negative.
inline float FacePlaneTime(const ColPlane& face, const ColLine& line, float r, float nd) {
  return -(Dot(face.n, line.o) + face.d - r) / nd;
}

// Contacts whose taking hangs on the best time when the test comes to them beyond the order of
// the times themselves: a sphere's edge or corner contact that rounding puts a hair before a time
// the test checks first (the face plane's, the edge cylinder's), so that the test takes or skips
// it by whether that time is after the best time it holds. Keeps the earliest such contact and
// the largest gap between one and the time checked before it.
struct ContactsHanging {
  float time = INFINITY;
  float gap = 0;
  void Note(float contact, float checked) {
    if (contact < time) time = contact;
    if (checked - contact > gap) gap = checked - contact;
  }
};

// The rest of SweepTriangle once the face plane is met at time t <= hit.time: inside the
// triangle, or (with a radius) its edges and corners. With hanging given, notes every corner
// contact no later than hit.time that was taken, or passed over, although the edge's cylinder is
// met after it (see ContactsHanging).
bool SweepTriangleFace(ColHit& hit, const ColLine& line, float r, const ColVec& p0,
                       const ColVec& p1, const ColVec& p2, const ColPlane& face, float t,
                       ContactsHanging* hanging = nullptr);

// Counts a query of the tree towards its refinement (TreeRefineStep).
void CountTreeQuery(const TriangleTree* tree);
