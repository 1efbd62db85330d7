// Swept sphere against one triangle: the face plane first, then (for a sphere with a radius)
// the three edges as cylinders and their start corners as spheres. A ray is the same test with
// radius 0, which never reaches the edge tests.
#include <algorithm>
#include <cmath>
#include "engine/collision/colcore.h"
#include "engine/collision/col_local.h"

bool AcceptHit(ColHit& hit, const ColLine& line, float t, const ColVec& n) {
  if (!(t <= hit.time)) return false;
  if (!(Dot(n, line.d) < 0)) return false;
  // The start may lie a little behind the contact plane (a sphere that starts touching).
  ColVec p = line.At(t);
  if (!(Dot(n, line.o) - Dot(n, p) >= -kColBehindTolerance)) return false;
  hit.time = t;
  hit.normal = n;
  return true;
}

namespace {

// The smaller root of qa t^2 + qb t + qc; false when there is none.
bool SmallerRoot(float qa, float qb, float qc, float& t) {
  float disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return false;
  float s = std::sqrt(disc);
  float t1 = (-qb - s) / (2 * qa);
  float t2 = (-qb + s) / (2 * qa);
  t = t1 < t2 ? t1 : t2;
  return true;
}

}  // namespace

namespace {

// SweepEdge. With hanging given, it also notes when its answer hangs on hit.time beyond the
// order of the times themselves: the corner's contact, computed after the cylinder's, can come
// out a hair before it, and the test passes over the corner whenever the cylinder's time is
// after hit.time. Notes a corner contact no later than hit.time that is taken, or passed over,
// although the cylinder is met after it.
bool EdgeContact(ColHit& hit, const ColLine& line, float r, const ColVec& a, const ColVec& b,
                 const ColVec& n, const ColVec& e, ContactsHanging* hanging) {
  // Edge frame: x along e, y along the edge, z along the face normal; origin at a. The
  // cylinder needs only x and z, so the edge's own axis is computed once it is needed.
  ColVec lo = line.o - a;
  ColVec le = line.At(1.0f) - a;
  ColVec o{Dot(e, lo), 0, Dot(n, lo)};
  ColVec p{Dot(e, le), 0, Dot(n, le)};
  ColVec d{p.x - o.x, 0, p.z - o.z};

  // Infinite cylinder around the edge: only the x and z motion counts.
  float qa = d.x * d.x + d.z * d.z;
  if (qa == 0) return false;
  float qb = 2 * (o.x * d.x + o.z * d.z);
  float qc = o.x * o.x + o.z * o.z - r * r;
  float t;
  if (!SmallerRoot(qa, qb, qc, t)) return false;
  const float cylinder_time = t;
  if (t > hit.time) {
    // Only a cylinder met within rounding of hit.time can pass over a corner met before it:
    // the corner's sphere lies within the cylinder, so it is met no sooner, but for the
    // rounding of the two times (a distance of about 1e-4 of the coordinates' size, at the
    // speed across the cylinder).
    if (hanging == nullptr) return false;
    const float size = 1 + std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z),
                                     std::fabs(le.x), std::fabs(le.y), std::fabs(le.z)});
    if (t - hit.time > 1e-4f * size / std::sqrt(qa)) return false;
  }

  ColVec ab = b - a;
  float len = Length(ab);
  ColVec u = Normalize(ab);
  o.y = Dot(u, lo);
  p.y = Dot(u, le);
  d.y = p.y - o.y;
  float y = o.y + d.y * t;
  if (y > len) return false;  // beyond b: b is the start corner of the next edge
  ColVec fn;
  if (y >= 0) {
    if (t > hit.time) return false;
    fn = {o.x + d.x * t, 0, o.z + d.z * t};
  } else {
    // Before a: the sphere around corner a.
    qa = Dot(d, d);
    if (qa == 0) return false;
    qb = 2 * Dot(o, d);
    qc = Dot(o, o) - r * r;
    if (!SmallerRoot(qa, qb, qc, t)) return false;
    if (t > hit.time) return false;
    fn = o + d * t;
    if (hanging != nullptr && t < cylinder_time) {
      ColHit passed = hit;
      ColVec world = Normalize(e * fn.x + u * fn.y + n * fn.z);
      if (AcceptHit(passed, line, t, world)) hanging->Note(t, cylinder_time);
      if (cylinder_time > hit.time) return false;
    }
  }
  ColVec world = Normalize(e * fn.x + u * fn.y + n * fn.z);
  return AcceptHit(hit, line, t, world);
}

}  // namespace

bool SweepEdge(ColHit& hit, const ColLine& line, float r, const ColVec& a, const ColVec& b,
               const ColVec& n, const ColVec& e) {
  return EdgeContact(hit, line, r, a, b, n, e, nullptr);
}

bool SweepTriangle(ColHit& hit, const ColLine& line, float r, const ColVec& p0, const ColVec& p1,
                   const ColVec& p2) {
  ColPlane face = ColPlane::FromPoints(p0, p1, p2);
  float nd = Dot(face.n, line.d);
  if (nd >= 0) return false;  // moving away from the front side, or parallel
  float t = FacePlaneTime(face, line, r, nd);
  if (t > hit.time) return false;
  return SweepTriangleFace(hit, line, r, p0, p1, p2, face, t);
}

bool SweepTriangleFace(ColHit& hit, const ColLine& line, float r, const ColVec& p0,
                       const ColVec& p1, const ColVec& p2, const ColPlane& face, float t,
                       ContactsHanging* hanging) {
  const ColVec& n = face.n;
  // Edge planes contain the edge and the normal; their normals point into the triangle.
  ColPlane e0 = ColPlane::FromPoints(p0 + n, p1, p0);
  ColPlane e1 = ColPlane::FromPoints(p1 + n, p2, p1);
  ColPlane e2 = ColPlane::FromPoints(p2 + n, p0, p2);
  ColVec c = line.At(t);
  // A point on an edge counts as inside. The rounding of the edge planes can put a point that
  // lies exactly on an edge shared by two triangles a hair outside both, letting a ray slip
  // through the mesh between them; a tolerance of a few units in the last place of the
  // coordinates closes that crack.
  const float inside = -4e-6f * (1.0f + std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)}));
  if (e0.Distance(c) >= inside && e1.Distance(c) >= inside && e2.Distance(c) >= inside) {
    return AcceptHit(hit, line, t, n);
  }
  if (!(r > 0)) return false;
  // All three run: a later edge may match or beat an earlier one.
  bool hit0 = EdgeContact(hit, line, r, p0, p1, n, e0.n, hanging);
  bool hit1 = EdgeContact(hit, line, r, p1, p2, n, e1.n, hanging);
  bool hit2 = EdgeContact(hit, line, r, p2, p0, n, e2.n, hanging);
  return hit0 || hit1 || hit2;
}
