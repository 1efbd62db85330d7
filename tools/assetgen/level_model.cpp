#include "tools/assetgen/level_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/cube_lattice.h"

namespace assetgen {

namespace {

enum Brush { kBrushWalkway, kBrushWall, kBrushCore, kBrushStartPad, kBrushCheesePad };

constexpr int kWalkwayCells = 40;        // lattice cells per cube face for the walkways
constexpr int kCoreCells = 12;           // and for the core
constexpr int kTileCells = 10;           // walkway texture repeats every kTileCells cells
constexpr double kWallBottom = kCoreRadius - 0.02;  // walls reach into the core
constexpr double kWallTile = 0.55;       // wall texture repeat along a wall, template units
constexpr double kPadLedge = 0.03;       // walkway left round a raised pad
constexpr int kPadRings = 6;
constexpr int kPadSegments = 64;

// A point of the walkway outline: a lattice point (a == b) or the crossing on lattice edge a-b
// (keys sorted), so cells sharing an edge name the crossing alike.
struct PointKey {
  std::int64_t a, b;
  bool operator<(const PointKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct OutlinePoint {
  PointKey key;
  Vec3 dir;
  double i, j;  // face lattice coordinates, for texture coordinates
  enum Kind { kCorner, kExit, kEnter } kind;
};

// A piece of outline across one cell, running with the walkway on its left seen from outside.
struct Segment {
  PointKey from, to;
  Vec3 from_dir, to_dir;
};

// Distances of the layout at the lattice points, cached by key.
class DistanceField {
 public:
  explicit DistanceField(const LevelLayout& layout) : layout_(layout) {}
  double At(const CubeLattice& lattice, int face, int i, int j) {
    const std::int64_t key = lattice.Key(face, i, j);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    double d = layout_.Distance(lattice.Direction(face, i, j));
    if (std::abs(d) < 1e-9) d = 1e-9;  // keep crossings off the lattice points
    return cache_.emplace(key, d).first->second;
  }

 private:
  const LevelLayout& layout_;
  std::unordered_map<std::int64_t, double> cache_;
};

// Clips one lattice cell to the walkway (distance < 0), corners counter-clockwise seen from
// outside; linear interpolation of the distance places the crossings.
std::vector<OutlinePoint> ClipCell(const CubeLattice& lattice, DistanceField& field, int face, int i, int j) {
  const int ci[4] = {i, i + 1, i + 1, i};
  const int cj[4] = {j, j, j + 1, j + 1};
  std::vector<OutlinePoint> out;
  for (int k = 0; k < 4; ++k) {
    const int m = (k + 1) % 4;
    const double da = field.At(lattice, face, ci[k], cj[k]);
    const double db = field.At(lattice, face, ci[m], cj[m]);
    const std::int64_t ka = lattice.Key(face, ci[k], cj[k]);
    const std::int64_t kb = lattice.Key(face, ci[m], cj[m]);
    if (da < 0) out.push_back({{ka, ka}, lattice.Direction(face, ci[k], cj[k]), double(ci[k]), double(cj[k]), OutlinePoint::kCorner});
    if ((da < 0) != (db < 0)) {
      // Interpolate from the inside end so both cells of the edge compute the same point.
      const bool a_in = da < 0;
      const double d_in = a_in ? da : db, d_out = a_in ? db : da;
      const int in_i = a_in ? ci[k] : ci[m], in_j = a_in ? cj[k] : cj[m];
      const int out_i = a_in ? ci[m] : ci[k], out_j = a_in ? cj[m] : cj[k];
      const double t = d_in / (d_in - d_out);
      const Vec3 dir = Normalize(lattice.Direction(face, in_i, in_j) * (1 - t) + lattice.Direction(face, out_i, out_j) * t);
      out.push_back({{std::min(ka, kb), std::max(ka, kb)}, dir, in_i + (out_i - in_i) * t, in_j + (out_j - in_j) * t,
                     a_in ? OutlinePoint::kExit : OutlinePoint::kEnter});
    }
  }
  return out;
}

// Walkway tops: one polygon per clipped cell, fanned; the outline pieces go to segments.
Surface BuildTops(const LevelLayout& layout, std::vector<Segment>* segments) {
  CubeLattice lattice(kWalkwayCells);
  DistanceField field(layout);
  Surface top;
  top.brush_id = kBrushWalkway;
  for (int face = 0; face < 6; ++face) {
    std::map<PointKey, int> vertex_of;  // per face: texture coordinates differ between faces
    for (int i = 0; i < lattice.n(); ++i) {
      for (int j = 0; j < lattice.n(); ++j) {
        const std::vector<OutlinePoint> poly = ClipCell(lattice, field, face, i, j);
        if (poly.size() < 3) continue;
        std::vector<int> ids;
        Vec3 centre;
        for (const OutlinePoint& p : poly) {
          auto it = vertex_of.find(p.key);
          if (it == vertex_of.end()) {
            it = vertex_of.emplace(p.key, top.AddVertex(p.dir * kWalkwayRadius, p.dir, p.i / kTileCells, p.j / kTileCells)).first;
          }
          ids.push_back(it->second);
          centre = centre + p.dir;
        }
        for (std::size_t k = 1; k + 1 < ids.size(); ++k) top.AddTriangleFacing(ids[0], ids[k], ids[k + 1], centre);
        for (std::size_t k = 0; k < poly.size(); ++k) {
          const OutlinePoint& a = poly[k];
          const OutlinePoint& b = poly[(k + 1) % poly.size()];
          if (a.kind == OutlinePoint::kExit && b.kind == OutlinePoint::kEnter) {
            segments->push_back({a.key, b.key, a.dir, b.dir});
          }
        }
      }
    }
  }
  return top;
}

// Joins outline segments into closed loops (each point starts exactly one segment).
std::vector<std::vector<Segment>> ChainLoops(const std::vector<Segment>& segments) {
  std::map<PointKey, std::size_t> starting_at;
  for (std::size_t k = 0; k < segments.size(); ++k) starting_at[segments[k].from] = k;
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<Segment>> loops;
  for (std::size_t first = 0; first < segments.size(); ++first) {
    if (used[first]) continue;
    std::vector<Segment> loop;
    for (std::size_t k = first; !used[k];) {
      used[k] = true;
      loop.push_back(segments[k]);
      auto next = starting_at.find(segments[k].to);
      if (next == starting_at.end()) throw std::logic_error("level outline is not closed");
      k = next->second;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

// Walls: radial quads under every outline loop, from the walkway top down into the core. Being
// radial, they are never hit by a pick aimed at the centre.
Surface BuildWalls(const LevelLayout& layout, const std::vector<std::vector<Segment>>& loops) {
  Surface wall;
  wall.brush_id = kBrushWall;
  for (const std::vector<Segment>& loop : loops) {
    const std::size_t n = loop.size();
    std::vector<Vec3> side(n);  // outward (away from the walkway) per segment
    double length = 0;
    // Segments whose side the distance field confirms, minus those it denies (a few tiny pieces
    // at kinks of the outline may go either way).
    int agree = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec3 mid = Normalize(loop[k].from_dir + loop[k].to_dir);
      side[k] = Normalize(Cross(loop[k].to_dir - loop[k].from_dir, mid));
      const double ahead = layout.Distance(Normalize(mid + side[k] * 1e-4));
      const double behind = layout.Distance(Normalize(mid - side[k] * 1e-4));
      agree += ahead > behind ? 1 : -1;
      length += AngleBetween(loop[k].from_dir, loop[k].to_dir);
    }
    if (agree <= 0) throw std::logic_error("level outline runs the wrong way round");
    const double repeats = std::max(1.0, std::round(length / kWallTile));
    double along = 0;
    int prev_top = -1, prev_bottom = -1;
    for (std::size_t k = 0; k <= n; ++k) {
      const Vec3 p = k < n ? loop[k].from_dir : loop[0].from_dir;
      const Vec3 normal = Normalize(side[(k + n - 1) % n] + side[k % n]);
      const double u = along / length * repeats;
      const int top = wall.AddVertex(p * kWalkwayRadius, normal, u, 0);
      const int bottom = wall.AddVertex(p * kWallBottom, normal, u, 1);
      if (prev_top >= 0) wall.AddQuadFacing(prev_top, top, bottom, prev_bottom, side[k - 1]);
      prev_top = top;
      prev_bottom = bottom;
      if (k < n) along += AngleBetween(loop[k].from_dir, loop[k].to_dir);
    }
  }
  return wall;
}

// The core: a closed lattice sphere.
Surface BuildCore() {
  CubeLattice lattice(kCoreCells);
  Surface core;
  core.brush_id = kBrushCore;
  const int n = lattice.n();
  for (int face = 0; face < 6; ++face) {
    const int base = core.VertexCount();
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const Vec3 d = lattice.Direction(face, i, j);
        core.AddVertex(d * kCoreRadius, d, 2.0 * i / n, 2.0 * j / n);
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int a = base + j * (n + 1) + i;
        core.AddQuadFacing(a, a + 1, a + n + 2, a + n + 1, lattice.Direction(face, i, j));
      }
    }
  }
  return core;
}

// A raised disc over a pad (leaving a ledge of walkway round it) with a rim down to the walkway.
Surface BuildPad(const Pad& pad, int brush) {
  Surface s;
  s.brush_id = brush;
  const Vec3 c = pad.centre;
  const Vec3 e1 = Normalize(Cross(std::abs(c.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, c));
  const Vec3 e2 = Cross(c, e1);
  const double radius = pad.radius - kPadLedge;
  const double top = kWalkwayRadius + kPadRaise;
  auto dir_at = [&](double rho, double angle) {
    return Normalize(c * std::cos(rho) + (e1 * CircleCos(angle) + e2 * CircleSin(angle)) * std::sin(rho));
  };
  const int centre = s.AddVertex(c * top, c, 0.5, 0.5);
  for (int r = 1; r <= kPadRings; ++r) {
    const double f = double(r) / kPadRings;
    for (int k = 0; k < kPadSegments; ++k) {
      const double angle = 2 * kPi * k / kPadSegments;
      const Vec3 d = dir_at(radius * f, angle);
      s.AddVertex(d * top, d, 0.5 + 0.5 * f * CircleCos(angle), 0.5 + 0.5 * f * CircleSin(angle));
    }
  }
  auto ring = [&](int r, int k) { return 1 + (r - 1) * kPadSegments + (k % kPadSegments); };
  for (int k = 0; k < kPadSegments; ++k) {
    s.AddTriangleFacing(centre, ring(1, k), ring(1, k + 1), c);
    for (int r = 1; r < kPadRings; ++r) {
      s.AddQuadFacing(ring(r, k), ring(r + 1, k), ring(r + 1, k + 1), ring(r, k + 1), dir_at(radius * r / kPadRings, 0));
    }
  }
  // The rim shows the disc's outermost texture ring, running down to just under the walkway.
  const int rim = s.VertexCount();
  for (int k = 0; k <= kPadSegments; ++k) {
    const double angle = 2 * kPi * k / kPadSegments;
    const Vec3 d = dir_at(radius, angle);
    const Vec3 out = Normalize(e1 * CircleCos(angle) + e2 * CircleSin(angle));
    const double u = 0.5 + 0.49 * CircleCos(angle), v = 0.5 + 0.49 * CircleSin(angle);
    s.AddVertex(d * top, out, u, v);
    s.AddVertex(d * (kWalkwayRadius - 0.005), out, u, v);
  }
  for (int k = 0; k < kPadSegments; ++k) {
    const int a = rim + 2 * k;
    const double angle = 2 * kPi * (k + 0.5) / kPadSegments;
    s.AddQuadFacing(a, a + 2, a + 3, a + 1, e1 * CircleCos(angle) + e2 * CircleSin(angle));
  }
  return s;
}

}  // namespace

std::vector<ModelPart> BuildLevelParts(const LevelLayout& layout) {
  std::vector<Segment> segments;
  Surface tops = BuildTops(layout, &segments);
  Surface walls = BuildWalls(layout, ChainLoops(segments));
  return {
      {"core", {BuildCore()}},
      {"walkways", {std::move(tops), std::move(walls)}},
      {"pads", {BuildPad(layout.start_pad, kBrushStartPad), BuildPad(layout.cheese_pad, kBrushCheesePad)}},
  };
}

bool WriteLevelModel(const std::vector<ModelPart>& parts, const std::string& path) {
  TModelDesc model;
  model.textures = {ModelTexture(kWalkwayTexture), ModelTexture(kWallTexture),
                    ModelTexture(kCoreTexture), ModelTexture(kPadTexture)};
  TModelDesc::Material core = ModelMaterial("core", 1, 1, 1, 0, 2);
  // The core glows: full bright, so the gaps read as molten depths whatever the light.
  core.fx = 1;
  model.materials = {ModelMaterial("walkway", 1, 1, 1, 0.15f, 0),
                     ModelMaterial("wall", 0.95f, 0.92f, 0.88f, 0.05f, 1), core,
                     ModelMaterial("start pad", 0.75f, 0.9f, 1, 0.6f, 3),
                     ModelMaterial("cheese pad", 1, 0.85f, 0.35f, 0.6f, 3)};
  const int root = AddPlainNode(model, -1, "level");
  for (const ModelPart& part : parts) AddMeshNode(model, root, part.name, part.surfaces);
  return SaveModel(model, path);
}

}  // namespace assetgen
