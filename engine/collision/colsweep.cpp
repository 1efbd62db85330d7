// The sweep of one moving ellipsoid through one collision pass: detect the nearest contact of
// the current segment, respond by stopping or sliding along the contact plane (and along the
// crease of two planes), and sweep the slid segment again, at most kSweepMaxHits times.
//
// Everything happens in scaled space (y multiplied by radius_x / radius_y), where the ellipsoid
// is a sphere; points go back to world space only for the records and the final position.
#include "engine/collision/colcore.h"

namespace {

// How far the sphere is kept off a contact plane after a response.
constexpr float kSlideGap = 0.001f;
// Slides shorter than this end the sweep.
constexpr float kMinSlide = 0.000001f;
// |n0 . n1| from here on counts as two parallel planes.
constexpr float kParallel = 0.999999f;

float HorizontalLength(const ColVec& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

ColSweep NewSweep(const ColVec& current, const ColVec& previous, const ColVec& radii) {
  ColSweep s;
  s.radii = radii;
  s.radius = radii.x;
  s.target = current;
  s.source = previous;
  s.start = previous;
  if (radii.x != radii.y) {
    s.y_scale = radii.x / radii.y;
    s.y_unscale = 1.0f / s.y_scale;
    s.target.y *= s.y_scale;
    s.source.y *= s.y_scale;
  }
  s.scale.m.j = {0, s.y_scale, 0};
  s.direction = s.target - s.source;
  s.segment = {s.source, s.direction};
  s.remaining = Length(s.direction);
  s.remaining_horizontal = HorizontalLength(s.direction);
  return s;
}

void SetSweepDestination(ColSweep& sweep, float dest_radius, float min_x, float min_y,
                         float min_z, float max_x, float max_y, float max_z) {
  sweep.dest_radius = dest_radius;
  sweep.dest_box = {{min_x, min_y, min_z}, {max_x, max_y, max_z}};
}

bool SweepDetect(ColSweep& sweep, ColHit& hit, const ColTransform& transform,
                 const TriangleTree* tree, int method) {
  ColTransform t = transform;
  if (sweep.y_scale != 1.0f) {
    t.m = sweep.scale.m * transform.m;
    t.t = sweep.scale.m * transform.t;
  }
  return HitTest(hit, sweep.segment, sweep.radius, t, tree, method, sweep.dest_radius,
                 sweep.dest_box, &sweep.hint);
}

bool SweepRespond(ColSweep& sweep, ColHit& hit, int response) {
  const ColVec n = hit.normal;
  const ColLine& seg = sweep.segment;
  ColVec centre = seg.At(hit.time);  // the sphere's centre at contact

  // The record: the point on the surface, back in world space.
  ColVec p = centre - n * sweep.radius;
  p.y *= sweep.y_unscale;
  sweep.contact_point = p;
  sweep.contact_normal = n;
  sweep.contact_time = hit.time;

  if (sweep.hit_count + 1 == kSweepMaxHits) {
    sweep.hit_count = kSweepMaxHits;
    return false;
  }

  // The sliding plane: through the centre at contact, moved off the surface by the gap.
  float d = -Dot(n, centre) - kSlideGap;
  float back = -(Dot(n, seg.o) + d) / Dot(n, seg.d);
  if (back > 0) {
    sweep.source = seg.At(back);
    sweep.remaining *= 1 - back;
    sweep.remaining_horizontal *= 1 - back;
  }

  if (response == 1) {
    sweep.hit_count++;
    sweep.target = sweep.source;
    return false;
  }

  ColVec nv = sweep.target - n * (Dot(n, sweep.target) + d);  // target moved onto the plane
  const ColPlane& p0 = sweep.planes[0];
  const ColPlane& p1 = sweep.planes[1];
  switch (sweep.plane_count) {
    case 0:
      sweep.target = nv;
      sweep.hit_count++;
      break;
    case 1:
      if (p0.Distance(nv) < 0) {
        if (std::fabs(Dot(p0.n, n)) >= kParallel) {
          sweep.hit_count = kSweepMaxHits;
          return false;
        }
        sweep.hit_count++;
        // Slide along the crease: project the target onto the line both planes share.
        ColVec c = Normalize(Cross(n, p0.n));
        ColVec q0 = n * -d;
        ColVec w = Cross(n, c);
        ColVec q = q0 + w * (-(Dot(p0.n, q0) + p0.d) / Dot(p0.n, w));
        ColVec along = c * Dot(c, sweep.target - q);
        float cc = Dot(c, c);
        sweep.target = q + ColVec{along.x / cc, along.y / cc, along.z / cc};
      } else {
        sweep.hit_count++;
        sweep.target = nv;
        sweep.plane_count = 0;
      }
      break;
    default:
      sweep.hit_count++;
      if (p0.Distance(nv) < 0 || p1.Distance(nv) < 0) {
        sweep.target = sweep.source;
        return false;
      }
      sweep.target = nv;
      sweep.plane_count = 0;
      break;
  }

  ColVec v = sweep.target - sweep.source;
  if (Dot(v, sweep.direction) <= 0) {  // the slide would turn back
    sweep.target = sweep.source;
    return false;
  }
  if (response == 2 || response == 3) {
    float len = response == 2 ? Length(v) : HorizontalLength(v);
    if (len <= kMinSlide) {
      sweep.target = sweep.source;
      return false;
    }
    float limit = response == 2 ? sweep.remaining : sweep.remaining_horizontal;
    if (limit < len) v = v * (limit / len);
  }
  sweep.segment = {sweep.source, v};
  sweep.target = sweep.source + v;
  sweep.planes[sweep.plane_count] = {n, d};
  sweep.plane_count++;
  return true;
}

bool SweepFinal(const ColSweep& sweep, ColVec& final_position) {
  if (sweep.hit_count == 0) return false;
  if (sweep.hit_count >= kSweepMaxHits) {
    final_position = sweep.start;
    return true;
  }
  final_position = sweep.target;
  final_position.y *= sweep.y_unscale;
  return true;
}
