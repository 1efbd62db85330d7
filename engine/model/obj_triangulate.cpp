// Polygon triangulation for the OBJ reader. This is where tinyobjloader falls short: as Debian
// ships it (without the earcut it can be built with), it splits a quad along the shorter
// diagonal, which may lie outside a concave quad, and cuts larger polygons by judging corners
// against its first two corners only, dropping what it cannot cut. concave_polygon.obj, a ring
// of 0.25 square units joined by a seam, comes out as 44 overlapping triangles covering 1.8
// instead of 64. So the reader parses faces whole and cuts them here.
//
// A polygon is projected onto the coordinate plane most nearly parallel to it (the largest
// component of its Newell normal picks the axis to drop), oriented so that it runs
// counter-clockwise, and cut by ear clipping: a corner whose triangle with its two neighbours
// turns the polygon's way and holds no corner of the remaining outline is cut off, until three
// corners remain. Only corners that do not turn the polygon's way can lie in an ear, so only those
// are tested; after a cut only the two neighbours change, so only they are tried again (a full
// pass again when no tried corner is an ear), O(n * r) tests for n corners, r of them reflex.
//
// Work is bounded by the step budget the clipper is given: every try of a corner, every corner
// looked at in an ear test and every step of a forced cut spends one step, and what is left of a
// polygon when the budget is spent is cut as a fan. Everything else is linear in the corners: the
// non-convex corners are a linked list, which a corner joins or leaves in constant time, so a
// polygon of a million corners of no area is cut in a few million steps.
//
// Degenerate input: a corner with no area (a repeated point, three points on a line, a spike)
// is an ear: cutting it gives a triangle of no area and leaves the outline as it was. A polygon
// that visits a point twice (a hole joined to the outline by a seam walked both ways) needs
// nothing more. A polygon with no area at all (a zero normal) is cut as a fan; one that crosses
// itself may have no ear left, and then a convex corner is cut anyway. Every polygon of n
// corners gives n - 2 triangles.
#include <algorithm>
#include <cmath>

#include "engine/model/obj.h"

namespace obj_detail {

namespace {

template <class P>
double Cross(const P& o, const P& a, const P& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

const std::vector<int>& EarClipper::Triangulate(const std::vector<Point3>& corners) {
  out_.clear();
  const int n = static_cast<int>(corners.size());
  if (n < 3) return out_;
  const bool projected = n != 3 && Project(corners);
  if (n == 4 && projected && budget_ > 0 && QuadFirstCornerIsEar()) {
    out_.assign({3, 0, 1, 3, 1, 2});
    return out_;
  }
  prev_.resize(n);
  next_.resize(n);
  in_polygon_.assign(n, 1);
  for (int i = 0; i < n; ++i) {
    prev_[i] = i == 0 ? n - 1 : i - 1;
    next_[i] = i == n - 1 ? 0 : i + 1;
  }
  start_ = 0;
  if (!projected) {
    Fan(0);
    return out_;
  }

  turn_.resize(n);
  listed_.assign(n, 0);
  listed_next_.assign(n + 1, n);
  listed_prev_.assign(n + 1, n);
  candidates_.clear();
  for (int i = 0; i < n; ++i) {
    turn_[i] = Turn(i);
    Relist(i);
    candidates_.push_back(n - 1 - i);  // tried from corner 0 on
  }
  int left = n;
  bool retried = false;  // every remaining corner was tried since the last cut
  while (left > 3 && budget_ > 0) {
    if (candidates_.empty()) {
      if (retried) {
        ClipAnyVertex();
        --left;
        retried = false;
      } else {
        for (int i = start_, k = 0; k < left; i = next_[i], ++k) candidates_.push_back(i);
        retried = true;
      }
      continue;
    }
    const int i = candidates_.back();
    candidates_.pop_back();
    --budget_;
    if (!in_polygon_[i] || !IsEar(i)) continue;
    Clip(i);
    --left;
    retried = false;
  }
  if (left > 3) gave_up_ = true;
  Fan(start_);
  return out_;
}

bool EarClipper::Project(const std::vector<Point3>& c) {
  // Newell's normal, on coordinates relative to the first corner to keep precision.
  const Point3& o = c[0];
  double normal[3] = {0, 0, 0};
  const std::size_t n = c.size();
  const auto term = [&o](const Point3& a, const Point3& b, int u, int v) {
    return ((a[u] - o[u]) - (b[u] - o[u])) * ((a[v] - o[v]) + (b[v] - o[v]));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Point3& a = c[i];
    const Point3& b = c[i + 1 == n ? 0 : i + 1];
    normal[0] += term(a, b, 1, 2);
    normal[1] += term(a, b, 2, 0);
    normal[2] += term(a, b, 0, 1);
  }
  int axis = 0;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(normal[k])) return false;
    if (std::fabs(normal[k]) > std::fabs(normal[axis])) axis = k;
  }
  if (normal[axis] == 0) return false;
  // (u, v) in cyclic order after the dropped axis keeps the turning sense seen from the normal's
  // side; swapping them turns a polygon facing the other way counter-clockwise too.
  int u = (axis + 1) % 3, v = (axis + 2) % 3;
  if (normal[axis] < 0) std::swap(u, v);
  p_.resize(n);
  for (std::size_t i = 0; i < n; ++i) p_[i] = {c[i][u] - o[u], c[i][v] - o[v]};
  return true;
}

bool EarClipper::QuadFirstCornerIsEar() {
  // The loop below tries corner 0 first (one step). It is an ear when it has no area, or when it
  // turns the polygon's way and corner 2, the one corner not beside it, is not a reflex corner
  // inside its triangle; each corner of turn <= 0 is a step of that test. Cut, it leaves the
  // triangle 3, 1, 2. A quad whose corner 0 is not an ear takes the loop.
  const Point2 &a = p_[3], &b = p_[0], &c = p_[1], &q = p_[2];
  const double t0 = Cross(a, b, c);  // the turns of corners 0 .. 3, as Turn gives them
  if (t0 < 0) return false;
  int steps = 1;
  if (t0 != 0) {  // as IsEar: a turn that is not a number is tested as a convex one
    const double t2 = Cross(c, q, a);
    steps += (Cross(b, c, q) <= 0) + (t2 <= 0) + (Cross(q, a, b) <= 0);
    if (t2 <= 0 && Cross(a, b, q) >= 0 && Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0) {
      return false;
    }
  }
  budget_ -= steps;
  return true;
}

double EarClipper::Turn(int i) const { return Cross(p_[prev_[i]], p_[i], p_[next_[i]]); }

bool EarClipper::IsEar(int i) {
  if (turn_[i] == 0) return true;  // cutting a corner of no area leaves the outline as it was
  if (turn_[i] < 0) return false;
  const int ia = prev_[i], ic = next_[i];
  const Point2 &a = p_[ia], &b = p_[i], &c = p_[ic];
  const int end = static_cast<int>(listed_.size());
  for (int r = listed_next_[end]; r != end; r = listed_next_[r]) {
    --budget_;
    if (r == ia || r == ic) continue;
    // On an edge counts as inside: the cut would touch the outline there.
    const Point2& q = p_[r];
    if (Cross(a, b, q) >= 0 && Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0) return false;
  }
  return true;
}

void EarClipper::Clip(int i) {
  const int a = prev_[i], c = next_[i];
  out_.insert(out_.end(), {a, i, c});
  in_polygon_[i] = 0;
  Relist(i);
  next_[a] = c;
  prev_[c] = a;
  start_ = a;
  // Only the neighbours' turns change. In a simple polygon a cut never makes a convex corner
  // reflex; in one that crosses itself it may, and the corner is listed again.
  turn_[a] = Turn(a);
  turn_[c] = Turn(c);
  Relist(a);
  Relist(c);
  candidates_.push_back(c);
  candidates_.push_back(a);
}

void EarClipper::Relist(int i) {
  const char belongs = in_polygon_[i] && turn_[i] <= 0 ? 1 : 0;
  if (belongs == listed_[i]) return;
  listed_[i] = belongs;
  const int head = static_cast<int>(listed_.size());  // the list's end, before its first entry
  if (belongs) {
    listed_prev_[i] = listed_prev_[head];
    listed_next_[i] = head;
    listed_next_[listed_prev_[head]] = i;
    listed_prev_[head] = i;
  } else {
    listed_next_[listed_prev_[i]] = listed_next_[i];
    listed_prev_[listed_next_[i]] = listed_prev_[i];
  }
}

void EarClipper::ClipAnyVertex() {
  int pick = start_;
  for (int i = next_[start_]; i != start_; i = next_[i]) {
    --budget_;
    if (turn_[i] > 0) {
      pick = i;
      break;
    }
  }
  Clip(pick);
}

void EarClipper::Fan(int from) {
  for (int b = next_[from]; next_[b] != from; b = next_[b]) {
    out_.insert(out_.end(), {from, b, next_[b]});
  }
}

}  // namespace obj_detail
