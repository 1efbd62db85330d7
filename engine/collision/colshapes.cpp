// Matrix algebra of the collision core, the swept-sphere tests against a sphere and a box, and
// HitTest, which picks the test by a destination's mode.
#include "engine/collision/colcore.h"

ColMatrix ColMatrix::Transpose() const {
  return {{i.x, j.x, k.x}, {i.y, j.y, k.y}, {i.z, j.z, k.z}};
}

float ColMatrix::Determinant() const { return Dot(i, Cross(j, k)); }

ColMatrix ColMatrix::Inverse() const {
  // The rows of the inverse are the cross products of the columns, over the determinant.
  float det = Determinant();
  auto over_det = [det](const ColVec& v) { return ColVec{v.x / det, v.y / det, v.z / det}; };
  ColMatrix rows{over_det(Cross(j, k)), over_det(Cross(k, i)), over_det(Cross(i, j))};
  return rows.Transpose();
}

ColTransform ColTransform::Inverse() const {
  ColMatrix inv = m.Inverse();
  return {inv, inv * -t};
}

bool SweepSphere(ColHit& hit, const ColLine& line, float r, const ColVec& centre,
                 float sphere_r) {
  float qa = Dot(line.d, line.d);
  if (qa == 0) return false;
  ColVec rel = line.o - centre;
  float qb = 2 * Dot(rel, line.d);
  float rr = r + sphere_r;
  float qc = Dot(rel, rel) - rr * rr;
  float disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return false;
  float s = std::sqrt(disc);
  float t1 = (-qb + s) / (2 * qa);
  float t2 = (-qb - s) / (2 * qa);
  float t = t1 < t2 ? t1 : t2;
  if (t > hit.time) return false;
  return AcceptHit(hit, line, t, Normalize(rel + line.d * t));
}

bool SweepBox(ColHit& hit, const ColLine& line, float r, const ColBox& box) {
  // Each face's corners wind so that the normal points out of the box.
  static const int kFaces[6][4] = {
      {2, 3, 1, 0},  // minimum z
      {3, 7, 5, 1},  // maximum x
      {7, 6, 4, 5},  // maximum z
      {6, 2, 0, 4},  // minimum x
      {6, 7, 3, 2},  // maximum y
      {0, 1, 5, 4},  // minimum y
  };
  bool result = false;
  for (const auto& face : kFaces) {
    ColVec q[4];
    for (int c = 0; c < 4; ++c) q[c] = box.Corner(face[c]);
    ColPlane plane = ColPlane::FromPoints(q[0], q[1], q[2]);
    const ColVec& n = plane.n;
    float nd = Dot(n, line.d);
    if (nd >= 0) continue;
    float t = -(Dot(n, line.o) + plane.d - r) / nd;
    // A box is convex: once one front face is reached too late, the box is.
    if (t > hit.time) return false;
    ColPlane edges[4];
    for (int c = 0; c < 4; ++c) {
      const ColVec& qa = q[c];
      const ColVec& qb = q[(c + 1) % 4];
      edges[c] = ColPlane::FromPoints(qa + n, qb, qa);
    }
    ColVec p = line.At(t);
    bool inside = true;
    for (const ColPlane& e : edges) inside = inside && e.Distance(p) >= 0;
    if (inside) {
      if (AcceptHit(hit, line, t, n)) result = true;
    } else if (r > 0) {
      for (int c = 0; c < 4; ++c) {
        if (SweepEdge(hit, line, r, q[c], q[(c + 1) % 4], n, edges[c].n)) result = true;
      }
    }
  }
  return result;
}

bool HitTest(ColHit& hit, const ColLine& line, float r, const ColTransform& t,
             const TriangleTree* tree, int mode, float sphere_r, const ColBox& box,
             ColTreeHint* hint) {
  switch (mode) {
    case kColSphere:
      return SweepSphere(hit, line, r, t.t, sphere_r);
    case kColPolygon:
      return tree != nullptr && CollideTree(tree, line, r, t, hit, hint);
    case kColBox: {
      // The box lives in the entity's unscaled frame: a rigid move, which keeps the line's
      // time parameter.
      ColMatrix b{Normalize(t.m.i), Normalize(t.m.j), Normalize(t.m.k)};
      ColMatrix bt = b.Transpose();
      ColTransform inv{bt, bt * -t.t};
      ColVec o = inv * line.o;
      ColVec d = inv * line.At(1.0f) - o;
      if (!SweepBox(hit, {o, d}, r, box)) return false;
      hit.normal = b * hit.normal;
      return true;
    }
    default:
      return false;
  }
}
