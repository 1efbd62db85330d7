// The level's plan: walkway paths and pads on a unit sphere, as a signed distance (negative on a
// walkway). Coordinates are the level template's own (unit radius); the game scales the template
// by the planet radius and turns it pitch 180, so template (x, y, z) shows at world (x, -y, -z).
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/vec3.h"

namespace assetgen {

// A walkway centre line: unit directions with the walkway's half-width (radians of arc on the
// unit sphere) at each point; between points the width changes linearly along a great circle.
struct Path {
  std::vector<Vec3> points;
  std::vector<double> half_widths;
};

struct Pad {
  Vec3 centre;
  double radius = 0;  // of the walkway under it
};

struct LevelLayout {
  Path route;                   // from the start pad's centre to the cheese pad's centre
  std::vector<Path> dead_ends;  // side paths that lead nowhere
  Pad start_pad;
  Pad cheese_pad;

  // Signed arc distance from direction p (unit) to the walkway edge: negative on a walkway.
  double Distance(Vec3 p) const;
};

// Walkway top radius, core radius and the height of the raised pads, in template units.
constexpr double kWalkwayRadius = 1.0;
constexpr double kCoreRadius = 0.45;
constexpr double kPadRaise = 0.03;

// Template directions of the start (under the player's drop point) and of the cheese.
Vec3 StartDirection();
Vec3 CheeseDirection();

LevelLayout BuildLevelLayout();

// Template direction to the game's world direction (the template is turned pitch 180).
inline Vec3 TemplateToWorld(Vec3 p) { return {p.x, -p.y, -p.z}; }

// Arc length of a path's centre line (radians on the unit sphere).
double PathLength(const Path& path);

// "level_route.txt": the route's waypoints as world-space unit directions, start to cheese.
std::string RouteText(const LevelLayout& layout, double planet_radius);

}  // namespace assetgen
