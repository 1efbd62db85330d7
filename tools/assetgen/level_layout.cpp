#include "tools/assetgen/level_layout.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace assetgen {

namespace {

// Walkway half-widths (radians at the walkway radius). The player's cone is 0.2 world units
// across, 0.133 template units: a normal stretch is about four cones wide, a narrowing three.
constexpr double kWide = 0.26;
constexpr double kNarrow = 0.20;
constexpr double kStartPadRadius = 0.32;
constexpr double kCheesePadRadius = 0.27;

// The plan is drawn in a frame whose north pole is the start and whose longitude 0 runs through
// the cheese: (colatitude, longitude) in degrees. Rings round the start at growing colatitude,
// about 0.66 rad (four cones) apart, each walked in the opposite sense to the one before.
constexpr double kRingA = 42.4;
constexpr double kRingB = 80.2;
constexpr double kRingD = 159.3;
constexpr double kSampleStep = 6.0;  // degrees between centre-line points along a ring

struct Frame {
  Vec3 north, east, north_east;

  Vec3 Dir(double colatitude, double longitude) const {
    const double t = Radians(colatitude), p = Radians(longitude);
    return Normalize(north * std::cos(t) + (east * std::cos(p) + north_east * std::sin(p)) * std::sin(t));
  }
};

Frame LevelFrame() {
  Frame f;
  f.north = StartDirection();
  const Vec3 c = CheeseDirection();
  f.east = Normalize(c - f.north * Dot(c, f.north));
  f.north_east = Cross(f.north, f.east);
  return f;
}

// Draws one centre line in the level frame.
class PathPen {
 public:
  PathPen(const Frame& frame, double colatitude, double longitude, double half_width)
      : frame_(frame), colatitude_(colatitude), longitude_(longitude) {
    Add(half_width);
  }

  // Along the current longitude to another colatitude.
  PathPen& Meridian(double to_colatitude, double half_width) {
    return Walk(to_colatitude, longitude_, half_width);
  }
  // Along the current colatitude to another longitude (degrees; the sign of the difference
  // chooses the direction, so a ring can pass 360).
  PathPen& Latitude(double to_longitude, double half_width) {
    return Walk(colatitude_, to_longitude, half_width);
  }

  Path Take() const { return path_; }

 private:
  PathPen& Walk(double to_colatitude, double to_longitude, double half_width) {
    const double from_c = colatitude_, from_l = longitude_, from_h = path_.half_widths.back();
    const double span = std::max(std::abs(to_colatitude - from_c), std::abs(to_longitude - from_l));
    const int steps = std::max(1, static_cast<int>(std::ceil(span / kSampleStep)));
    for (int i = 1; i <= steps; ++i) {
      const double t = double(i) / steps;
      colatitude_ = from_c + (to_colatitude - from_c) * t;
      longitude_ = from_l + (to_longitude - from_l) * t;
      Add(from_h + (half_width - from_h) * t);
    }
    return *this;
  }

  void Add(double half_width) {
    path_.points.push_back(frame_.Dir(colatitude_, longitude_));
    path_.half_widths.push_back(half_width);
  }

  const Frame& frame_;
  double colatitude_, longitude_;
  Path path_;
};

// Arc distance from p to the arc a..b and the position t (0..1) of the nearest point.
double ArcDistance(Vec3 p, Vec3 a, Vec3 b, double* t) {
  const double ab = AngleBetween(a, b);
  const Vec3 n = Normalize(Cross(a, b));
  const Vec3 q = Normalize(p - n * Dot(p, n));
  if (ab > 1e-12 && Dot(Cross(a, q), n) >= 0 && Dot(Cross(q, b), n) >= 0) {
    *t = AngleBetween(a, q) / ab;
    return AngleBetween(p, q);
  }
  const double da = AngleBetween(p, a), db = AngleBetween(p, b);
  *t = da <= db ? 0.0 : 1.0;
  return std::min(da, db);
}

double PathDistance(const Path& path, Vec3 p) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < path.points.size(); ++i) {
    double t = 0;
    const double d = ArcDistance(p, path.points[i], path.points[i + 1], &t);
    const double half = path.half_widths[i] + (path.half_widths[i + 1] - path.half_widths[i]) * t;
    best = std::min(best, d - half);
  }
  return best;
}

}  // namespace

Vec3 StartDirection() { return {0, 0, -1}; }

// World direction (0.8674, -0.1390, -0.4778): where the game places the cheese.
Vec3 CheeseDirection() { return Normalize(Vec3{0.8674, 0.1390, 0.4778}); }

double LevelLayout::Distance(Vec3 p) const {
  double d = std::min(AngleBetween(p, start_pad.centre) - start_pad.radius,
                      AngleBetween(p, cheese_pad.centre) - cheese_pad.radius);
  d = std::min(d, PathDistance(route, p));
  for (const Path& path : dead_ends) d = std::min(d, PathDistance(path, p));
  return d;
}

LevelLayout BuildLevelLayout() {
  const Frame f = LevelFrame();
  const double ring_c = AngleBetween(f.north, CheeseDirection()) * 180.0 / kPi;  // 118.5

  LevelLayout level;
  level.start_pad = {f.north, kStartPadRadius};
  // The game's win test wants the player a little south-west of the cheese's own bearing (its
  // window of attitudes is centred about 13 degrees from it), so the pad leans that way.
  level.cheese_pad = {f.Dir(119.3, -7.0), kCheesePadRadius};

  // Off the start pad at longitude 310, once round ring A (with a narrow neck), down to ring B
  // and back the other way, squeezing past the cheese on a ledge; down through the gap in ring
  // C to ring D round the far pole, then up to ring C and along it to the cheese.
  level.route = PathPen(f, 0, 310, kWide)
                    .Meridian(kRingA, kWide)
                    .Latitude(400, kWide)
                    .Latitude(415, kNarrow)
                    .Latitude(450, kNarrow)
                    .Latitude(465, kWide)
                    .Latitude(570, kWide)
                    .Meridian(kRingB, kWide)
                    .Latitude(405, kWide)
                    .Latitude(395, kNarrow)
                    .Latitude(325, kNarrow)
                    .Latitude(300, kWide)
                    .Meridian(kRingD, kWide)
                    .Latitude(400, kWide)
                    .Latitude(420, kNarrow)
                    .Latitude(470, kNarrow)
                    .Latitude(490, kWide)
                    .Latitude(553, kWide)
                    .Meridian(ring_c, kWide)
                    .Latitude(420, kWide)
                    .Latitude(410, kNarrow)
                    .Latitude(382, kNarrow)
                    .Latitude(360, kWide)
                    .Take();

  // Side turnings at three of the junctions: each looks like the way on and ends over the gap.
  level.dead_ends.push_back(PathPen(f, kRingA, 310, kWide).Latitude(270, kWide).Take());
  level.dead_ends.push_back(PathPen(f, kRingB, 210, kWide).Latitude(260, kWide).Take());
  level.dead_ends.push_back(PathPen(f, ring_c, 193, kWide).Latitude(213, kWide).Take());
  return level;
}

double PathLength(const Path& path) {
  double length = 0;
  for (std::size_t i = 0; i + 1 < path.points.size(); ++i) length += AngleBetween(path.points[i], path.points[i + 1]);
  return length;
}

std::string RouteText(const LevelLayout& layout, double planet_radius) {
  std::string text =
      "# Stay Aboard! level route: walkway centre line from the start pad to the cheese.\n"
      "# One waypoint per line: x y z, a world-space unit direction from the level's centre\n"
      "# (the level template turned pitch 180); the walkway top lies at the planet radius.\n";
  char line[128];
  std::snprintf(line, sizeof line, "# %zu waypoints, %.2f world units at planet radius %.2f\n",
                layout.route.points.size(), PathLength(layout.route) * kWalkwayRadius * planet_radius,
                planet_radius);
  text += line;
  for (Vec3 p : layout.route.points) {
    const Vec3 w = TemplateToWorld(p) + Vec3{0, 0, 0};  // + 0 turns -0 into 0
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", w.x, w.y, w.z);
    text += line;
  }
  return text;
}

}  // namespace assetgen
