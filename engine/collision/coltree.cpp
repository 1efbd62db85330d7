// The query of a triangle tree: a sphere of radius r (0 for a ray) swept along a line against
// the tree's triangles, with the earliest contact as the answer.
//
// It first does what a tree of boxes promises: the sweep's box is moved into tree space once,
// nodes and triangles whose boxes miss it are skipped, and each remaining triangle is moved into
// caller space and tested there (so the transform may scale and shear). On top of that it runs
// conservative culls that cannot change the answer: in tree space, a node or triangle the
// padded sweep cannot reach before the current best time is skipped; in caller space, the
// triangle test's own first steps (face plane, facing, time) run once and a triangle that no
// point of the sweep's contact stretch comes near is skipped. Nearer subtrees go first so the
// best time drops early, and before them the triangle a ColTreeHint names.
//
// The answer is the one a plain walk of the median tree gives (docs/collision_trees.md). Of two
// triangles met at exactly the same time the one later in that tree's leaf order answers: a
// query compares places in that order (TreeSlotRanks) only when it meets such a tie, so most
// queries never need them. And a sphere's contact with an edge or corner can come out of the
// rounding a hair before the time at which the triangle test looks first (its face plane's, its
// edge cylinder's), so that a plain walk takes or skips it by the best time it holds then, that
// is, by the order of its visits. A query that meets such a contact near its answer answers by
// a plain walk of the triangles in the sweep's box it can reach by then (SweepBest, PlainWalk);
// one sweep in some hundreds of a sphere sliding over a mesh does. tests/collision_core compares
// the query with a plain walk of the median tree, bit for bit.
//
// A ray on a tree without a transform (LinePick on an unturned, unscaled mesh) takes a shorter
// way: all of SweepTriangle's steps on four triangles at a time, on the edge planes the refined
// layout keeps (CollideRay).
//
// The culls run on four boxes or triangles at once, computing the very values the
// one-at-a-time tests would.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/collision/col_local.h"
#include "engine/collision/colcore.h"
#include "engine/collision/colsimd.h"

namespace {

using namespace colsimd;

// The sweep as the culls see it, in tree space. pad is the sphere's radius in tree space plus a
// tolerance for the rounding of the exact test, so a cull never removes a triangle that test
// would accept. The sphere becomes an ellipsoid there when the transform scales unevenly:
// pad bounds it in every direction, axis_pad per tree axis.
struct TreeQuery {
  ColBox box;  // the sweep's box, tree space
  ColVec o, d;
  float pad;
  float axis_pad[3];
  float facing;            // 1, or -1 when the transform mirrors
  float facing_tolerance;  // n . d above this (times facing) is surely moving away
  // The slab test without flat axes: per axis whether the line enters through the maximum
  // side, and the line's origin moved by the pad towards the entry and the exit side.
  bool any_flat;  // an axis along which the line barely moves
  float inv_d[3];
  bool enter_max[3];
  float o_enter[3], o_exit[3];

  void Prepare() {
    const float dd[3] = {d.x, d.y, d.z};
    const float oo[3] = {o.x, o.y, o.z};
    any_flat = false;
    for (int axis = 0; axis < 3; ++axis) {
      // Below this, 1 / d could overflow: such lines take the careful path.
      bool flat = !(std::fabs(dd[axis]) >= 1e-30f);
      any_flat = any_flat || flat;
      inv_d[axis] = flat ? 0 : 1.0f / dd[axis];
      enter_max[axis] = dd[axis] < 0;
      o_enter[axis] = enter_max[axis] ? oo[axis] - axis_pad[axis] : oo[axis] + axis_pad[axis];
      o_exit[axis] = enter_max[axis] ? oo[axis] + axis_pad[axis] : oo[axis] - axis_pad[axis];
    }
  }
};

// The times [t0, t1] at which the line is inside box grown by q.axis_pad; false when it never
// is.
// Comparisons are written so that NaN never culls.
bool LineInBoxCareful(const TreeQuery& q, const ColBox& box, float& t0, float& t1) {
  t0 = -INFINITY;
  t1 = INFINITY;
  const float lo[3] = {box.a.x - q.axis_pad[0], box.a.y - q.axis_pad[1], box.a.z - q.axis_pad[2]};
  const float hi[3] = {box.b.x + q.axis_pad[0], box.b.y + q.axis_pad[1], box.b.z + q.axis_pad[2]};
  const float o[3] = {q.o.x, q.o.y, q.o.z};
  const float d[3] = {q.d.x, q.d.y, q.d.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
      continue;
    }
    float inv = 1.0f / d[axis];
    float ta = (lo[axis] - o[axis]) * inv;
    float tb = (hi[axis] - o[axis]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
  }
  return !(t0 > t1);
}

__attribute__((always_inline)) inline bool LineInBox(const TreeQuery& q, const ColBox& box,
                                                     float& t0, float& t1) {
  if (q.any_flat) return LineInBoxCareful(q, box, t0, t1);
  float ex = ((q.enter_max[0] ? box.b.x : box.a.x) - q.o_enter[0]) * q.inv_d[0];
  float ey = ((q.enter_max[1] ? box.b.y : box.a.y) - q.o_enter[1]) * q.inv_d[1];
  float ez = ((q.enter_max[2] ? box.b.z : box.a.z) - q.o_enter[2]) * q.inv_d[2];
  float xx = ((q.enter_max[0] ? box.a.x : box.b.x) - q.o_exit[0]) * q.inv_d[0];
  float xy = ((q.enter_max[1] ? box.a.y : box.b.y) - q.o_exit[1]) * q.inv_d[1];
  float xz = ((q.enter_max[2] ? box.a.z : box.b.z) - q.o_exit[2]) * q.inv_d[2];
  t0 = std::max(std::max(ex, ey), ez);
  t1 = std::min(std::min(xx, xy), xz);
  return !(t0 > t1);
}

// The query's values spread over four lanes, for testing four boxes at once.
struct QueryLanes {
  F4 box_a[3], box_b[3];  // the sweep's box
  F4 o_enter[3], o_exit[3], inv_d[3];
  int enter_row[3], exit_row[3];  // per axis, the Boxes4 row the line enters and leaves by
  F4 o[3], d[3];
  F4 pad, neg_pad, facing, facing_tolerance;
  F4 dd;  // Dot(d, d)
  // The sphere cull's frame: tree space (reach pad), or with caller set, caller space: relative
  // positions go through m, the line moves by d_caller, and a triangle's sphere grows by m_norm
  // and caller_pad.
  bool caller = false;
  F4 m[3][3];  // m[column][row]
  F4 d_caller[3], dd_caller, m_norm, caller_pad;
  // With caller set, the face-plane cull pads each plane by the ellipsoid's reach along its
  // normal n, |r| |inv_m^T n|, plus the tolerance.
  F4 inv_m[3][3];  // inv_m[column][row]
  F4 abs_r, pad_tolerance;

  void Transformed(const ColMatrix& matrix, const ColMatrix& inverse, const ColVec& d, float norm,
                   float pad, float r, float tolerance) {
    caller = true;
    const ColVec columns[3] = {matrix.i, matrix.j, matrix.k};
    const ColVec inv_columns[3] = {inverse.i, inverse.j, inverse.k};
    for (int c = 0; c < 3; ++c) {
      m[c][0] = Splat(columns[c].x);
      m[c][1] = Splat(columns[c].y);
      m[c][2] = Splat(columns[c].z);
      inv_m[c][0] = Splat(inv_columns[c].x);
      inv_m[c][1] = Splat(inv_columns[c].y);
      inv_m[c][2] = Splat(inv_columns[c].z);
    }
    abs_r = Splat(std::fabs(r));
    pad_tolerance = Splat(tolerance);
    d_caller[0] = Splat(d.x);
    d_caller[1] = Splat(d.y);
    d_caller[2] = Splat(d.z);
    dd_caller = Splat(Dot(d, d));
    m_norm = Splat(norm);
    caller_pad = Splat(pad);
  }

  explicit QueryLanes(const TreeQuery& q)
      : pad(Splat(q.pad)),
        neg_pad(Splat(-q.pad)),
        facing(Splat(q.facing)),
        facing_tolerance(Splat(q.facing_tolerance)),
        dd(Splat(Dot(q.d, q.d))) {
    const float a[3] = {q.box.a.x, q.box.a.y, q.box.a.z};
    const float b[3] = {q.box.b.x, q.box.b.y, q.box.b.z};
    const float oo[3] = {q.o.x, q.o.y, q.o.z};
    const float dd[3] = {q.d.x, q.d.y, q.d.z};
    for (int axis = 0; axis < 3; ++axis) {
      o[axis] = Splat(oo[axis]);
      d[axis] = Splat(dd[axis]);
      box_a[axis] = Splat(a[axis]);
      box_b[axis] = Splat(b[axis]);
      o_enter[axis] = Splat(q.o_enter[axis]);
      o_exit[axis] = Splat(q.o_exit[axis]);
      inv_d[axis] = Splat(q.inv_d[axis]);
      enter_row[axis] = q.enter_max[axis] ? 3 + axis : axis;
      exit_row[axis] = q.enter_max[axis] ? axis : 3 + axis;
    }
  }
};

// What TestBoxes found for the lanes it passed.
struct LaneTimes {
  alignas(16) float t0[4] = {0, 0, 0, 0};
  alignas(16) float t1[4] = {0, 0, 0, 0};
  int inside = 0;  // lanes whose box lies within the sweep's box
};

// Four boxes at once: the lanes of `lanes` (a bit each) whose box overlaps the sweep's box
// (skipped when inside: the parent's box lies within it) and which the padded line enters by
// `time`; with the times [t0, t1] the line is inside each. The same tests, value for value, as
// Overlaps and LineInBox on one box.
__attribute__((always_inline)) inline int TestBoxes(const TreeQuery& q, const QueryLanes& ql,
                                                     const TreeLayout::Boxes4& boxes, int lanes,
                                                     bool inside, float time, LaneTimes& out) {
  if (inside) {
    out.inside = 15;
  } else {
    F4 a[3], b[3];
    int overlap = lanes, within = 15;
    for (int axis = 0; axis < 3; ++axis) {
      a[axis] = Load(boxes.rows[axis]);
      b[axis] = Load(boxes.rows[3 + axis]);
      overlap &= LessEqual(Max(a[axis], ql.box_a[axis]), Min(b[axis], ql.box_b[axis]));
      within &= LessEqual(ql.box_a[axis], a[axis]) & LessEqual(b[axis], ql.box_b[axis]);
    }
    lanes = overlap;
    out.inside = within;
    if (lanes == 0) return 0;
  }
  if (q.any_flat) {
    for (int lane = 0; lane < 4; ++lane) {
      if (!(lanes >> lane & 1)) continue;
      const ColBox box{{boxes.rows[0][lane], boxes.rows[1][lane], boxes.rows[2][lane]},
                       {boxes.rows[3][lane], boxes.rows[4][lane], boxes.rows[5][lane]}};
      if (!LineInBoxCareful(q, box, out.t0[lane], out.t1[lane]) || out.t0[lane] > time) {
        lanes &= ~(1 << lane);
      }
    }
    return lanes;
  }
  F4 enter[3], exit[3];
  for (int axis = 0; axis < 3; ++axis) {
    enter[axis] = (Load(boxes.rows[ql.enter_row[axis]]) - ql.o_enter[axis]) * ql.inv_d[axis];
    exit[axis] = (Load(boxes.rows[ql.exit_row[axis]]) - ql.o_exit[axis]) * ql.inv_d[axis];
  }
  F4 t0 = Max(Max(enter[0], enter[1]), enter[2]);
  F4 t1 = Min(Min(exit[0], exit[1]), exit[2]);
  Store(out.t0, t0);
  Store(out.t1, t1);
  // Written so that NaN never culls.
  return lanes & ~Greater(t0, t1) & ~Greater(t0, Splat(time));
}

// The face-plane part of TestSlots, which needs no boxes: the lanes of `lanes` whose face the
// sweep does not move clearly away from (the transform keeps the sign of n . d, or flips it
// when it mirrors), with the times [near, far] the line is within pad of each face plane, in
// either order (a line parallel to the plane gives infinities, or NaN).
struct PlaneTimes {
  int lanes;
  F4 near, far;
};
__attribute__((always_inline)) inline PlaneTimes FacePlaneTimes(const QueryLanes& ql,
                                                                const TreeLayout::SlotGroup& group,
                                                                int lanes) {
  const F4 nx = Load(group.plane[0]), ny = Load(group.plane[1]), nz = Load(group.plane[2]);
  const F4 sd = nx * ql.d[0] + ny * ql.d[1] + nz * ql.d[2];
  lanes &= ~Greater(sd * ql.facing, ql.facing_tolerance);
  if (lanes == 0) return {0, sd, sd};
  const F4 s0 = nx * ql.o[0] + ny * ql.o[1] + nz * ql.o[2] + Load(group.plane[3]);
  F4 pad = ql.pad, neg_pad = ql.neg_pad;
  if (ql.caller) {
    const F4 wx = ql.inv_m[0][0] * nx + ql.inv_m[0][1] * ny + ql.inv_m[0][2] * nz;
    const F4 wy = ql.inv_m[1][0] * nx + ql.inv_m[1][1] * ny + ql.inv_m[1][2] * nz;
    const F4 wz = ql.inv_m[2][0] * nx + ql.inv_m[2][1] * ny + ql.inv_m[2][2] * nz;
    pad = ql.abs_r * Sqrt(wx * wx + wy * wy + wz * wz) + ql.pad_tolerance;
    neg_pad = -pad;
  }
  const F4 ta = (neg_pad - s0) / sd;
  const F4 tb = (pad - s0) / sd;
  return {lanes, Min(tb, ta), Max(ta, tb)};
}

// For a sphere, the times [enter, leave] at which the line comes within reach of the sphere
// around each triangle (the roots of |rel + d t|^2 = reach^2), which need no boxes either, and
// the lanes whose line comes within reach at all. The sphere around a triangle: the corners'
// mean, and the farthest corner's distance grown a little.
struct SphereTimes {
  int lanes;
  F4 enter, leave;
};
__attribute__((always_inline)) inline SphereTimes TriangleSphereTimes(
    const QueryLanes& ql, const TreeLayout::SlotGroup& group) {
  const F4 zero = Splat(0);
  F4 p[9];
  for (int row = 0; row < 9; ++row) p[row] = Load(group.corner[row]);
  const F4 third = Splat(0.33333334f);
  F4 centre[3];
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = ((p[axis] + p[3 + axis]) + p[6 + axis]) * third;
  }
  F4 far2 = zero;
  for (int c = 0; c < 3; ++c) {
    const F4 dx = p[3 * c] - centre[0], dy = p[3 * c + 1] - centre[1],
             dz = p[3 * c + 2] - centre[2];
    far2 = Max(dx * dx + dy * dy + dz * dz, far2);
  }
  const F4 sphere_r = Sqrt(far2) * Splat(1.0001f);
  F4 rx = ql.o[0] - centre[0];
  F4 ry = ql.o[1] - centre[1];
  F4 rz = ql.o[2] - centre[2];
  const F4* d = ql.d;
  F4 dd = ql.dd;
  F4 reach = sphere_r + ql.pad;
  if (ql.caller) {
    const F4 x = rx, y = ry, z = rz;
    rx = ql.m[0][0] * x + ql.m[1][0] * y + ql.m[2][0] * z;
    ry = ql.m[0][1] * x + ql.m[1][1] * y + ql.m[2][1] * z;
    rz = ql.m[0][2] * x + ql.m[1][2] * y + ql.m[2][2] * z;
    d = ql.d_caller;
    dd = ql.dd_caller;
    reach = sphere_r * ql.m_norm + ql.caller_pad;
  }
  const F4 qb = Splat(2) * (rx * d[0] + ry * d[1] + rz * d[2]);
  const F4 qc = (rx * rx + ry * ry + rz * rz) - reach * reach;
  const F4 disc = qb * qb - Splat(4) * dd * qc;
  const F4 root = Sqrt(disc);
  const F4 two_a = Splat(2) * dd;
  return {~Greater(zero, disc) & 15, (-qb - root) / two_a, (-qb + root) / two_a};
}

// The culls of four slots at once, on the lanes of `lanes` (those FacePlaneTimes kept, with
// its times, and for a sphere (spheres not null) the times TriangleSphereTimes found) with the
// box times TestBoxes found: the lanes whose triangle the padded sweep may touch by `time`. A
// lane goes when the sweep is within pad of the face plane only outside the box times or after
// `time`, or (for a sphere) never comes within pad of the sphere around the triangle while in
// reach of the box and the plane. A line parallel to the plane meets it at no time: the
// divisions give infinities that keep the box times when it runs within pad of the plane and
// cull it otherwise. NaN never culls.
__attribute__((always_inline)) inline int TestSlots(int lanes, float time,
                                                     const PlaneTimes& plane,
                                                     const SphereTimes* spheres,
                                                     const LaneTimes& times) {
  const F4 t0 = Max(plane.near, Load(times.t0));
  const F4 t1 = Min(plane.far, Load(times.t1));
  const F4 until = Splat(time);
  lanes &= ~(Greater(t0, t1) | Greater(t0, until));
  if (spheres == nullptr || lanes == 0) return lanes;
  return lanes & spheres->lanes &
         ~(Greater(spheres->enter, until) | Greater(spheres->enter, t1) |
           Greater(t0, spheres->leave));
}

// An upper bound of the matrix's largest singular value: sqrt(max column sum x max row sum)
// of the absolute entries: exact for axis scales, at most sqrt(3) times too large otherwise.
float NormBound(const ColMatrix& m) {
  auto col = [](const ColVec& c) { return std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z); };
  float cols = std::max({col(m.i), col(m.j), col(m.k)});
  ColMatrix t = m.Transpose();
  float rows = std::max({col(t.i), col(t.j), col(t.k)});
  return std::sqrt(cols * rows) * 1.0001f;
}

bool Finite(const ColVec& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float MaxAbs(const ColVec& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Squared distance from p to the triangle a, b, c (closest point by Voronoi regions, after
// Ericson, Real-Time Collision Detection, 5.1.5). In double: in float, the products lose the
// distance to a triangle hundreds of times longer than wide by more than the caller's tolerance.
double PointTriangleDistanceSq(const ColVec& pf, const ColVec& af, const ColVec& bf,
                               const ColVec& cf) {
  struct V {
    double x, y, z;
    V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator*(double k) const { return {x * k, y * k, z * k}; }
  };
  auto dot = [](const V& u, const V& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const V p{pf.x, pf.y, pf.z}, a{af.x, af.y, af.z}, b{bf.x, bf.y, bf.z}, c{cf.x, cf.y, cf.z};
  V ab = b - a, ac = c - a, ap = p - a;
  double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return dot(ap, ap);
  V bp = p - b;
  double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return dot(bp, bp);
  double vc = d1 * d4 - d3 * d2;
  auto to = [&](const V& q) { return dot(p - q, p - q); };
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return to(a + ab * (d1 / (d1 - d3)));
  V cp = p - c;
  double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return dot(cp, cp);
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return to(a + ac * (d2 / (d2 - d6)));
  double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    return to(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  double denom = 1 / (va + vb + vc);
  return to(a + ab * (vb * denom) + ac * (vc * denom));
}

// Whether the sphere can touch triangle p0, p1, p2 (caller space) at some time up to limit,
// given that it reaches the face plane at time t (nd = n . d < 0). Any contact happens while
// the centre is within r of the plane, that is between t and t + 2r / |nd|, and within r of the
// triangle; the test asks whether the triangle comes within reach of the middle of that stretch
// of the line. tolerance covers the rounding of the exact test, which can also put a contact a
// little before t.
bool ContactPossible(const ColLine& line, float line_length, float r, const ColVec& p0,
                     const ColVec& p1, const ColVec& p2, float nd, float t, float limit,
                     float magnitude) {
  float tri_magnitude = std::max({MaxAbs(p0), MaxAbs(p1), MaxAbs(p2)});
  float tolerance = 1e-4f * (1 + std::max(magnitude, tri_magnitude));
  float rate = -nd;
  float begin = t - tolerance / rate;
  if (begin > limit) return false;
  // A negative radius puts the contact behind the plane: the reach is its size either way.
  float reach_r = std::fabs(r);
  float end = std::min(limit, t + (2 * reach_r + 2 * tolerance) / rate);
  ColVec middle = line.At(0.5f * (begin + end));
  float half = 0.5f * (end - begin) * line_length;
  float reach = reach_r + half + tolerance;
  return !(PointTriangleDistanceSq(middle, p0, p1, p2) > double(reach) * reach);
}

// The boxes of a group's triangles, made from their corners as ColBox::Add makes them.
TreeLayout::Boxes4 CornerBoxes(const TreeLayout::SlotGroup& group) {
  TreeLayout::Boxes4 boxes;
  for (int axis = 0; axis < 3; ++axis) {
    F4 lo = Splat(INFINITY), hi = Splat(-INFINITY);
    for (int c = 0; c < 3; ++c) {
      const F4 p = Load(group.corner[3 * c + axis]);
      lo = Min(p, lo);
      hi = Max(p, hi);
    }
    Store(boxes.rows[axis], lo);
    Store(boxes.rows[3 + axis], hi);
  }
  return boxes;
}

// What is left to visit, nearer subtrees on top; each entry keeps the time the sweep reaches
// its box. inside: the box lies within the sweep's box, and so does everything below it, so
// the overlap tests can be skipped there.
struct Pending {
  int lane;   // a node, or ~ a leaf's first group
  int count;  // a leaf's triangles
  float enter;
  bool inside;
};

// Names the query's answer, the triangle of slot (none: the query met nothing) in hit and hint;
// the names are read once, for the winner only.
bool NameWinner(const TriangleTree& tree, int slot, ColHit& hit, ColTreeHint* hint) {
  if (slot < 0) return false;
  const TreeLayout::Slot& winner = tree.slots[slot];
  hit.surface = winner.surface;
  hit.triangle = winner.index;
  if (hint != nullptr) *hint = {tree.serial, winner.triangle};
  return true;
}

// Visits the groups of four slots the sweep may reach, nearer subtrees first, and before all
// the group of the triangle hint names (passed over when the walk comes to it again):
// visit(group number, lanes in use, inside). time is the best time so far, read afresh at each
// step, as the visits lower it. A leaf's groups are fetched ahead as the visit reads them first:
// the edge planes (edges_first, a ray on a refined tree) or the slot groups.
template <typename Visit>
void Walk(const TriangleTree& tree, const TreeQuery& q, const QueryLanes& lanes,
          const ColTreeHint* hint, const float& time, bool edges_first, Visit&& visit) {
  float t0, t1;
  if (!tree.box.Overlaps(q.box) || !LineInBox(q, tree.box, t0, t1)) return;
  const ColBox& b = tree.box;
  const bool root_inside = b.a.x >= q.box.a.x && b.a.y >= q.box.a.y && b.a.z >= q.box.a.z &&
                           b.b.x <= q.box.b.x && b.b.y <= q.box.b.y && b.b.z <= q.box.b.z;
  // A visit that goes on to the nearest of several lanes pushes the other three at most; the
  // build bounds the depth (kMaxCostDepth in coltree_build.cpp and the halving below it) so
  // that this is enough. The hinted group adds one.
  Pending stack[256];
  int depth = 0;
  Pending cur{0, 0, t0, root_inside};
  int hint_group = -1;
  bool hint_visited = false;
  if (hint != nullptr && hint->tree == tree.serial && hint->place >= 0 &&
      hint->place < static_cast<int>(tree.triangle_slot.size()) &&
      tree.triangle_slot[hint->place] >= 0) {
    hint_group = tree.triangle_slot[hint->place] / 4;
    int count = 1;
    while (count < 4 && tree.slots[4 * hint_group + count].triangle >= 0) ++count;
    stack[depth++] = cur;
    cur = {~hint_group, count, -INFINITY, false};
  }
  LaneTimes times;
  for (;;) {
    if (cur.lane >= 0) {
      const TreeLayout::WideNode& node = tree.wide[cur.lane];
      int pass = TestBoxes(q, lanes, node.boxes, (1 << node.lanes) - 1, cur.inside, time, times);
      if (pass != 0) {
        const int inside = cur.inside ? 15 : times.inside;
        auto entry = [&](int lane) {
          const int target = node.lane[lane];
          if (target >= 0) {
            __builtin_prefetch(&tree.wide[target]);
            __builtin_prefetch(reinterpret_cast<const char*>(&tree.wide[target]) + 64);
          } else if (edges_first) {
            __builtin_prefetch(&tree.edges[~target]);
          } else {
            __builtin_prefetch(&tree.groups[~target]);
          }
          return Pending{target, node.count[lane], times.t0[lane], (inside >> lane & 1) != 0};
        };
        const int a = __builtin_ctz(pass);
        pass &= pass - 1;
        if (pass == 0) {
          cur = entry(a);
          continue;
        }
        const int b = __builtin_ctz(pass);
        pass &= pass - 1;
        if (pass == 0) {
          // Two: the nearer next, the other pushed.
          const bool a_first = !(times.t0[b] < times.t0[a]);
          stack[depth++] = entry(a_first ? b : a);
          cur = entry(a_first ? a : b);
          continue;
        }
        // More: the nearest next, the others pushed farthest first.
        Pending next[4] = {entry(a), entry(b)};
        if (next[0].enter < next[1].enter) std::swap(next[0], next[1]);
        int n = 2;
        for (; pass != 0; pass &= pass - 1) {
          const Pending e = entry(__builtin_ctz(pass));
          int j = n++;
          for (; j > 0 && next[j - 1].enter < e.enter; --j) next[j] = next[j - 1];
          next[j] = e;
        }
        for (int k = 0; k < n - 1; ++k) stack[depth++] = next[k];
        cur = next[n - 1];
        continue;
      }
    } else {
      const int first_group = ~cur.lane;
      for (int base = 0; base < cur.count; base += 4) {
        const int group_no = first_group + base / 4;
        if (group_no == hint_group) {
          if (hint_visited) continue;
          hint_visited = true;
        }
        visit(group_no, cur.count - base >= 4 ? 15 : (1 << (cur.count - base)) - 1, cur.inside);
      }
    }
    do {
      if (depth == 0) return;
      cur = stack[--depth];
    } while (cur.enter > time);
  }
}

// SweepTriangle for a ray (radius 0, no transform) on the lanes of `lanes` of a group at once,
// with the very values of one at a time: face plane, facing, plane time no later than `time`,
// the point on the plane within the edge planes (with SweepTriangleFace's tolerance; those of a
// refined tree, else made here), AcceptHit's start test and the triangle's box against the
// sweep's (unless inside). Returns the lanes whose triangle is met, with their times.
int RayGroup(const QueryLanes& ql, const TreeLayout::SlotGroup& g,
             const TreeLayout::EdgeGroup* stored_edges, int lanes, bool inside, float time,
             float* times) {
  const float(&plane)[4][4] = stored_edges != nullptr ? stored_edges->plane : g.plane;
  const F4 nx = Load(plane[0]), ny = Load(plane[1]), nz = Load(plane[2]);
  const F4 zero = Splat(0);
  const F4 nd = nx * ql.d[0] + ny * ql.d[1] + nz * ql.d[2];
  lanes &= Less(nd, zero);
  if (lanes == 0) return 0;
  const F4 no = nx * ql.o[0] + ny * ql.o[1] + nz * ql.o[2];
  const F4 t = -(no + Load(plane[3]) - zero) / nd;
  lanes &= LessEqual(t, Splat(time));
  if (lanes == 0) return 0;
  // The corners, for edge planes made here and for the box test.
  auto corner = [&g](int c, int axis) { return Load(g.corner[3 * c + axis]); };
  const F4 c[3] = {ql.o[0] + ql.d[0] * t, ql.o[1] + ql.d[1] * t, ql.o[2] + ql.d[2] * t};
  const F4 most = Max(Max(Abs(c[0]), Abs(c[1])), Abs(c[2]));
  const F4 tolerance = Splat(-4e-6f) * (Splat(1.0f) + most);
  const F4 n[3] = {nx, ny, nz};
  for (int edge = 0; edge < 3; ++edge) {
    F4 e[4];
    if (stored_edges != nullptr) {
      for (int row = 0; row < 4; ++row) e[row] = Load(stored_edges->edge[edge][row]);
    } else {
      const int next = (edge + 1) % 3;
      const F4 pa[3] = {corner(edge, 0), corner(edge, 1), corner(edge, 2)};
      const F4 pb[3] = {corner(next, 0), corner(next, 1), corner(next, 2)};
      const F4 a[3] = {pa[0] + n[0], pa[1] + n[1], pa[2] + n[2]};
      PlaneThrough(a, pb, pa, e);
    }
    const F4 distance = e[0] * c[0] + e[1] * c[1] + e[2] * c[2] + e[3];
    lanes &= GreaterEqual(distance, tolerance);
  }
  if (lanes == 0) return 0;
  // Last, as few lanes are left by then: the triangle's box against the sweep's.
  if (!inside) {
    for (int axis = 0; axis < 3; ++axis) {
      const F4 lo =
          Min(corner(2, axis), Min(corner(1, axis), Min(corner(0, axis), Splat(INFINITY))));
      const F4 hi =
          Max(corner(2, axis), Max(corner(1, axis), Max(corner(0, axis), Splat(-INFINITY))));
      lanes &= LessEqual(Max(lo, ql.box_a[axis]), Min(hi, ql.box_b[axis]));
    }
  }
  const F4 nc = nx * c[0] + ny * c[1] + nz * c[2];
  lanes &= GreaterEqual(no - nc, Splat(-kColBehindTolerance));
  Store(times, t);
  return lanes;
}

// CollideTree for a ray (radius 0) on a tree without a transform, whose triangle tests run four
// at a time on the planes the build made.
bool CollideRay(const TriangleTree& tree, const TreeQuery& q, ColHit& hit, ColTreeHint* hint) {
  const QueryLanes lanes(q);
  int best_slot = -1;
  const std::int32_t* ranks = nullptr;  // asked for at the first tie
  Walk(tree, q, lanes, hint, hit.time, !tree.edges.empty(), [&](int group_no, int valid,
                                                               bool inside) {
    const TreeLayout::SlotGroup& group = tree.groups[group_no];
    alignas(16) float met_times[4];
    const TreeLayout::EdgeGroup* edges = tree.edges.empty() ? nullptr : &tree.edges[group_no];
    int met = RayGroup(lanes, group, edges, valid, inside, hit.time, met_times);
    for (; met != 0; met &= met - 1) {
      const int lane = __builtin_ctz(met);
      const float t = met_times[lane];
      if (!(t <= hit.time)) continue;  // a lane before this one in the group came first
      const int k = 4 * group_no + lane;
      if (best_slot >= 0 && t == hit.time) {
        // Met at the very time of this tree's best so far: the later in leaf order answers.
        if (ranks == nullptr) ranks = TreeSlotRanks(&tree);
        if (ranks[k] < ranks[best_slot]) continue;
      }
      hit.time = t;
      // The face plane from the group the test read (a refined tree's edge group holds it too).
      const float(&plane)[4][4] = edges != nullptr ? edges->plane : group.plane;
      hit.normal = {plane[0][lane], plane[1][lane], plane[2][lane]};
      best_slot = k;
    }
  });
  return NameWinner(tree, best_slot, hit, hint);
}

// The answer as the plain walk of the median tree finds it: every triangle whose box overlaps
// the sweep's box (q.box, tree space), in the median tree's leaf order, through SweepTriangle,
// from the hit the query started with. For the rare sweep whose answer depends on the order of
// the visits (see SweepBest). Only the triangles the sweep can touch by time limit are tested
// (by the culls of the query, against limit): one it cannot touch so soon has no contact before
// then, and at most lowers the best time to after limit on its turn, which passes over no
// triangle that meets the sweep before.
bool PlainWalk(const TriangleTree& tree, const ColLine& line, float r,
               const ColTransform& transform, const TreeQuery& q, float limit, ColHit& hit,
               ColTreeHint* hint) {
  const ColBox& box = q.box;
  const float line_length = Length(line.d);
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  const float magnitude =
      std::max(MaxAbs(sweep.a - ColVec{r, r, r}), MaxAbs(sweep.b + ColVec{r, r, r}));
  // Whether the padded sweep is in b by time limit (as TestBoxes has it, one box at a time).
  auto reached = [&q, limit](const ColBox& b) {
    float t0, t1;
    return LineInBox(q, b, t0, t1) && !(t0 > limit);
  };
  thread_local std::vector<int> found;
  found.clear();
  int stack[256];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const TreeLayout::WideNode& node = tree.wide[stack[--depth]];
    for (int lane = 0; lane < node.lanes; ++lane) {
      const auto& rows = node.boxes.rows;
      const ColBox lane_box{{rows[0][lane], rows[1][lane], rows[2][lane]},
                            {rows[3][lane], rows[4][lane], rows[5][lane]}};
      if (!lane_box.Overlaps(box) || !reached(lane_box)) continue;
      if (node.lane[lane] >= 0) {
        stack[depth++] = node.lane[lane];
        continue;
      }
      const int first = 4 * ~node.lane[lane];
      for (int k = first; k < first + node.count[lane]; ++k) {
        const TreeTriangle& t = tree.triangles[tree.slots[k].triangle];
        ColBox tri_box = ColBox::Empty();
        tri_box.Add(tree.vertices[t.p0]);
        tri_box.Add(tree.vertices[t.p1]);
        tri_box.Add(tree.vertices[t.p2]);
        if (!tri_box.Overlaps(box) || !reached(tri_box)) continue;
        // Nor one whose face the sweep moves away from, or that it cannot touch by limit.
        const ColVec p0 = transform * tree.vertices[t.p0], p1 = transform * tree.vertices[t.p1],
                     p2 = transform * tree.vertices[t.p2];
        const ColPlane face = ColPlane::FromPoints(p0, p1, p2);
        const float nd = Dot(face.n, line.d);
        if (!(nd < 0)) continue;
        const float t_face = FacePlaneTime(face, line, r, nd);
        if (!ContactPossible(line, line_length, r, p0, p1, p2, nd, t_face, limit, magnitude)) {
          continue;
        }
        found.push_back(k);
      }
    }
  }
  const std::int32_t* ranks = TreeSlotRanks(&tree);
  std::sort(found.begin(), found.end(), [ranks](int a, int b) { return ranks[a] < ranks[b]; });
  int best = -1;
  for (int k : found) {
    const TreeTriangle& t = tree.triangles[tree.slots[k].triangle];
    if (SweepTriangle(hit, line, r, transform * tree.vertices[t.p0],
                      transform * tree.vertices[t.p1], transform * tree.vertices[t.p2])) {
      best = k;
    }
  }
  return NameWinner(tree, best, hit, hint);
}

// The corners of a group's slots moved into caller space by transform (as ColTransform's
// product moves them) and their face planes (as ColPlane::FromPoints makes them), four lanes at
// once; without a transform, the tree's own.
void CallerGroup(const TreeLayout::SlotGroup& g, const ColTransform& transform, bool identity,
                 F4* corner, F4* plane) {
  if (identity) {
    for (int row = 0; row < 9; ++row) corner[row] = Load(g.corner[row]);
    for (int row = 0; row < 4; ++row) plane[row] = Load(g.plane[row]);
    return;
  }
  const ColMatrix& m = transform.m;
  const ColVec& t = transform.t;
  for (int c = 0; c < 3; ++c) {
    const F4 x = Load(g.corner[3 * c]), y = Load(g.corner[3 * c + 1]),
             z = Load(g.corner[3 * c + 2]);
    corner[3 * c] = Splat(m.i.x) * x + Splat(m.j.x) * y + Splat(m.k.x) * z + Splat(t.x);
    corner[3 * c + 1] = Splat(m.i.y) * x + Splat(m.j.y) * y + Splat(m.k.y) * z + Splat(t.y);
    corner[3 * c + 2] = Splat(m.i.z) * x + Splat(m.j.z) * y + Splat(m.k.z) * z + Splat(t.z);
  }
  PlaneThrough(corner, corner + 3, corner + 6, plane);
}

// The first steps of SweepTriangle and ContactPossible on four triangles in caller space, for
// a sphere: the lanes whose face the sphere moves against, whose plane time leaves room before
// `time` (with ContactPossible's margin), and whose triangle's bounding sphere comes within
// reach of the middle of the contact stretch. What ContactPossible tests exactly, with the
// sphere around the triangle in place of the triangle and some slack for the rounding, so it
// keeps every lane that test keeps.
struct ReachLanes {
  F4 o[3], d[3];
  F4 r, reach_r, magnitude, line_length;

  ReachLanes(const ColLine& line, float radius, float length, float caller_magnitude)
      : o{Splat(line.o.x), Splat(line.o.y), Splat(line.o.z)},
        d{Splat(line.d.x), Splat(line.d.y), Splat(line.d.z)},
        r(Splat(radius)),
        reach_r(Splat(std::fabs(radius))),
        magnitude(Splat(caller_magnitude)),
        line_length(Splat(length)) {}

  int Lanes(const F4* corner, const F4* plane, int lanes, float time) const {
    const F4 zero = Splat(0);
    const F4 nd = plane[0] * d[0] + plane[1] * d[1] + plane[2] * d[2];
    lanes &= Less(nd, zero);
    if (lanes == 0) return 0;
    const F4 t = -(plane[0] * o[0] + plane[1] * o[1] + plane[2] * o[2] + plane[3] - r) / nd;
    F4 tri_magnitude = zero;
    for (int row = 0; row < 9; ++row) tri_magnitude = Max(Abs(corner[row]), tri_magnitude);
    const F4 tolerance = Splat(1e-4f) * (Splat(1) + Max(tri_magnitude, magnitude));
    const F4 rate = -nd;
    const F4 limit = Splat(time);
    const F4 begin = t - tolerance / rate;
    lanes &= ~Greater(begin, limit);
    if (lanes == 0) return 0;
    const F4 two = Splat(2), half_of = Splat(0.5f);
    const F4 end = Min(limit, t + (two * reach_r + two * tolerance) / rate);
    const F4 middle_t = half_of * (begin + end);
    const F4 half = half_of * (end - begin) * line_length;
    const F4 reach = reach_r + half + tolerance;
    // The triangle lies on the inner side of each of its edges' lines in its plane, so the
    // middle is at least as far from it as it lies outside any of them. The distance to an
    // edge's line is (n x e) . (m - a) / |e| for the edge a, a + e.
    const F4 m[3] = {o[0] + d[0] * middle_t, o[1] + d[1] * middle_t, o[2] + d[2] * middle_t};
    F4 outside = zero;
    for (int edge = 0; edge < 3; ++edge) {
      const F4* a = corner + 3 * edge;
      const F4* b = corner + 3 * ((edge + 1) % 3);
      const F4 e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const F4 w[3] = {m[0] - a[0], m[1] - a[1], m[2] - a[2]};
      // (n x e) . w, inwards positive.
      const F4 inward = (plane[1] * e[2] - plane[2] * e[1]) * w[0] +
                        (plane[2] * e[0] - plane[0] * e[2]) * w[1] +
                        (plane[0] * e[1] - plane[1] * e[0]) * w[2];
      const F4 length = Sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      outside = Max(-inward / length, outside);
    }
    // And as far as it lies off the plane, across: the two add as squares.
    const F4 off = plane[0] * m[0] + plane[1] * m[1] + plane[2] * m[2] + plane[3];
    const F4 allowed = reach * Splat(1.001f) + tolerance;
    return lanes & ~Greater(off * off + outside * outside, allowed * allowed);
  }
};


// What a sweep's query keeps while it tests triangles: its best slot so far (of two met at
// the same time, the later in the median tree's leaf order answers), and the earliest contact
// whose taking hangs on the best time when the triangle test comes to it.
//
// Such a contact comes from rounding: a sphere's edge or corner contact a hair before the time
// at which the triangle test looks first (its face plane's, its edge cylinder's). A plain walk
// takes or skips it by the best time it holds then, that is, by the order of its visits. When
// one comes no later than the answer, PlainWalk settles the answer. One that comes later cannot
// change it: whichever way it goes, the best time stays after the answer's, and every contact
// no later than the answer, none of which hangs on the order, is taken on its turn. A plain
// walk's answer then comes less than the largest gap after the query's (a contact is skipped
// only for a best time below the time checked before it), so PlainWalk looks only at what the
// sweep can reach by a few such gaps after it.
struct SweepBest {
  SweepBest(const TriangleTree& t, const ColLine& l, float radius, float length, float size)
      : tree(t), line(l), r(radius), line_length(length), magnitude(size) {}

  const TriangleTree& tree;
  const ColLine& line;
  float r;
  float line_length;
  float magnitude;  // of the sweep's box, caller space
  int slot = -1;
  const std::int32_t* ranks = nullptr;  // asked for at the first tie
  ContactsHanging hanging;

  // SweepTriangle on the triangle of slot k, given in caller space (corners and face plane),
  // after the culls that cannot change the answer.
  void Test(int k, const ColVec& p0, const ColVec& p1, const ColVec& p2, const ColPlane& face,
            ColHit& hit) {
    const float best_time = hit.time;
    const float nd = Dot(face.n, line.d);
    if (!(nd < 0)) return;
    const float t = FacePlaneTime(face, line, r, nd);
    // A ray meets a face at its plane time or not at all. A sphere's edge and corner contacts
    // come later, but their rounding can put them a hair before it: ContactPossible keeps a
    // margin for them.
    if (!(r > 0) && t > best_time) return;
    if (!ContactPossible(line, line_length, r, p0, p1, p2, nd, t, best_time, magnitude)) return;
    const ColVec best_normal = hit.normal;
    const bool met = SweepTriangleFace(hit, line, r, p0, p1, p2, face, t, &hanging);
    if (!met) return;
    // A contact before its own face's plane time: a plain walk skips it when it comes to the
    // triangle with a best time already below that plane time.
    if (hit.time < t) hanging.Note(hit.time, t);
    if (slot >= 0 && hit.time == best_time) {
      // Met at the very time of this tree's best so far: the later in leaf order answers.
      if (ranks == nullptr) ranks = TreeSlotRanks(&tree);
      if (ranks[k] < ranks[slot]) {
        hit.time = best_time;
        hit.normal = best_normal;
        return;
      }
    }
    slot = k;
  }

  // The query's answer: the names of the best triangle, or a plain walk's answer from the hit
  // the query started with when a contact that hangs on the order of the visits came near it.
  bool Answer(const ColTransform& transform, const TreeQuery& q, const ColHit& incoming,
              ColHit& hit, ColTreeHint* hint) const {
    if (!(hanging.time > hit.time)) {
      const float window = 4 * hanging.gap + 1e-6f * (1 + std::fabs(hit.time));
      const float limit = std::min(incoming.time, hit.time + window);
      hit = incoming;
      return PlainWalk(tree, line, r, transform, q, limit, hit, hint);
    }
    return NameWinner(tree, slot, hit, hint);
  }
};

}  // namespace

bool CollideTree(const TriangleTree* tree, const ColLine& line, float r,
                 const ColTransform& transform, ColHit& hit, ColTreeHint* hint) {
  if (tree != nullptr && tree->height_field != nullptr) {
    return CollideHeightField(*tree->height_field, tree->height_field_both_sides, tree->serial,
                              line, r, transform, hit, hint);
  }
  if (tree == nullptr || tree->wide.empty()) return false;
  if (line.d.x == 0 && line.d.y == 0 && line.d.z == 0) return false;  // no motion, no contact
  CountTreeQuery(tree);

  // The sweep's box in caller space, then its eight corners in tree space.
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  sweep.a = sweep.a - ColVec{r, r, r};
  sweep.b = sweep.b + ColVec{r, r, r};
  const ColMatrix& m = transform.m;
  const bool diagonal_matrix = m.i.y == 0 && m.i.z == 0 && m.j.x == 0 && m.j.z == 0 &&
                               m.k.x == 0 && m.k.y == 0;
  const bool identity = diagonal_matrix && m.i.x == 1 && m.j.y == 1 && m.k.z == 1 &&
                        transform.t.x == 0 && transform.t.y == 0 && transform.t.z == 0;

  TreeQuery q;
  float inv_norm, conditioning;
  ColMatrix inv_m;
  if (identity) {
    // What the general path computes for the identity, without the arithmetic.
    q.box = sweep;
    q.o = line.o;
    q.d = line.d;
    static const float identity_norm = NormBound(ColMatrix());
    inv_norm = identity_norm;
    conditioning = inv_norm * inv_norm;
    q.facing = 1;
  } else {
    ColTransform inv = transform.Inverse();
    if (!Finite(inv.m.i) || !Finite(inv.m.j) || !Finite(inv.m.k) || !Finite(inv.t)) return false;
    inv_m = inv.m;
    q.box = ColBox::Empty();
    for (int k = 0; k < 8; ++k) q.box.Add(inv * sweep.Corner(k));
    q.o = inv * line.o;
    q.d = inv.m * line.d;
    inv_norm = NormBound(inv.m);
    conditioning = inv_norm * NormBound(m);
    q.facing = m.Determinant() < 0 ? -1.0f : 1.0f;
  }
  float magnitude = 1 + std::max({MaxAbs(q.box.a), MaxAbs(q.box.b), MaxAbs(q.o)});
  const float tolerance = 3e-5f * magnitude * conditioning;
  q.pad = std::fabs(r) * inv_norm + tolerance;
  for (int axis = 0; axis < 3; ++axis) q.axis_pad[axis] = q.pad;
  if (!identity) {
    // The ellipsoid's reach along tree axis a is |r| times the length of row a of the inverse.
    const ColMatrix rows = inv_m.Transpose();
    const ColVec row[3] = {rows.i, rows.j, rows.k};
    for (int axis = 0; axis < 3; ++axis) {
      q.axis_pad[axis] = std::min(q.pad, std::fabs(r) * Length(row[axis]) * 1.0001f + tolerance);
    }
  }
  q.facing_tolerance = 1e-4f * conditioning * Length(q.d);
  q.Prepare();
  if (identity && r == 0) return CollideRay(*tree, q, hit, hint);
  const bool sphere = r > 0;
  const float caller_magnitude = std::max(MaxAbs(sweep.a), MaxAbs(sweep.b));
  const float line_length = Length(line.d);


  QueryLanes lanes(q);
  if (!identity) {
    // The sphere cull then runs in caller space, where the sweep is a sphere of radius r rather
    // than the ellipsoid it becomes in tree space (which q.pad bounds by its longest axis). The
    // tolerance covers the rounding of the round trip through the inverse.
    const float m_norm = NormBound(m);
    const float caller_tolerance =
        3e-5f * conditioning * (magnitude * m_norm + caller_magnitude + 1);
    lanes.Transformed(m, inv_m, line.d, m_norm, std::fabs(r) + caller_tolerance, r, tolerance);
  }
  const ColHit incoming = hit;
  LaneTimes times;
  // The box times are never NaN on TestBoxes' fast path (no axis of the line flat) when the
  // padded origin is finite and 1 / d nonzero on every axis, as box bounds are never NaN; the
  // plane times may then be tested before them.
  bool plane_first = !q.any_flat;
  for (int axis = 0; axis < 3; ++axis) {
    plane_first = plane_first && std::isfinite(q.o_enter[axis]) &&
                  std::isfinite(q.o_exit[axis]) && q.inv_d[axis] != 0;
  }
  SweepBest best(*tree, line, r, line_length, caller_magnitude);
  const ReachLanes reach(line, r, line_length, caller_magnitude);
  Walk(*tree, q, lanes, hint, hit.time, false, [&](int group_no, int valid, bool inside) {
    const TreeLayout::SlotGroup& group = tree->groups[group_no];
    // The face-plane culls first, as they need no boxes: for the benchmark's sliders they
    // leave no lane in 47 % of the groups visited, which then go before their boxes are made.
    // A lane whose plane time comes after the best time goes too: TestSlots, which takes the
    // later of it and the box time, would cull it (box times are never NaN here).
    const F4 until = Splat(hit.time);
    const PlaneTimes face_times = FacePlaneTimes(lanes, group, valid);
    valid = face_times.lanes;
    if (plane_first) valid &= ~Greater(face_times.near, until);
    if (valid == 0) return;
    // So do the sphere's: a lane TestSlots would cull for times with no box in them goes here,
    // and with box times never NaN, one whose sphere time comes outside the plane's (the box
    // times only narrow those).
    SphereTimes spheres;
    if (sphere) {
      spheres = TriangleSphereTimes(lanes, group);
      valid &= spheres.lanes & ~Greater(spheres.enter, until);
      if (plane_first) {
        valid &= ~(Greater(spheres.enter, face_times.far) |
                   Greater(face_times.near, spheres.leave));
      }
      if (valid == 0) return;
    }
    int pass = TestBoxes(q, lanes, CornerBoxes(group), valid, inside, hit.time, times);
    if (pass != 0) {
      pass = TestSlots(pass, hit.time, face_times, sphere ? &spheres : nullptr, times);
    }
    if (pass == 0) return;
    // The lanes left, in caller space; without a transform the corners and so the face planes
    // are the tree's own.
    F4 corner[9], plane[4];
    CallerGroup(group, transform, identity, corner, plane);
    pass = reach.Lanes(corner, plane, pass, hit.time);
    if (pass == 0) return;
    alignas(16) float c[9][4], n[4][4];
    for (int row = 0; row < 9; ++row) Store(c[row], corner[row]);
    for (int row = 0; row < 4; ++row) Store(n[row], plane[row]);
    for (; pass != 0; pass &= pass - 1) {
      const int lane = __builtin_ctz(pass);
      const ColVec p0{c[0][lane], c[1][lane], c[2][lane]}, p1{c[3][lane], c[4][lane], c[5][lane]},
          p2{c[6][lane], c[7][lane], c[8][lane]};
      const ColPlane face{{n[0][lane], n[1][lane], n[2][lane]}, n[3][lane]};
      best.Test(4 * group_no + lane, p0, p1, p2, face, hit);
    }
  });
  return best.Answer(transform, q, incoming, hit, hint);
}

