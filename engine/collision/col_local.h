// Pieces of the triangle test that the tree query shares, so it can cull on the face plane and
// then finish the very same test. Private to engine/collision/.
#pragma once

#include "engine/collision/colcore.h"

// The time at which a sphere of radius r moving along line is r in front of face; nd is
// Dot(face.n, line.d), negative.
inline float FacePlaneTime(const ColPlane& face, const ColLine& line, float r, float nd) {
  return -(Dot(face.n, line.o) + face.d - r) / nd;
}

// The rest of SweepTriangle once the face plane is met at time t <= hit.time: inside the
// triangle, or (with a radius) its edges and corners. With early given, *early is set when a
// corner contact no later than hit.time was taken, or passed over, although the edge's
// cylinder is met after it (which only rounding does): such an answer depends on hit.time
// beyond the order of the contact times.
bool SweepTriangleFace(ColHit& hit, const ColLine& line, float r, const ColVec& p0,
                       const ColVec& p1, const ColVec& p2, const ColPlane& face, float t,
                       bool* early = nullptr);

// Counts a query of the tree towards its refinement (TreeRefineStep).
void CountTreeQuery(const TriangleTree* tree);
