#include "tools/assetgen/level_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/cube_lattice.h"
#include "tools/assetgen/level_light.h"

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

// Kerbs: a light band along every walkway edge, on top of the walkway and down the top of the
// wall, raised a little so it draws over the walkway. They are drawn but never picked, so they
// change nothing of where the cone walks.
constexpr double kKerbWidth = 0.03;     // radians at the walkway radius (0.045 world units)
constexpr double kKerbTop = kWalkwayRadius + 0.003;
constexpr double kKerbLipBottom = kWalkwayRadius - 0.02;
constexpr double kKerbLipOffset = 0.002;  // radians off the wall, so the two never fight for depth
constexpr double kGlowRadius = kCoreRadius + 0.012;

// The sun of the baked light, in template space: high over the start side, a little to the right
// (world (0.45, 0.55, 0.7)).
const Vec3 kSun = Normalize(Vec3{0.45, -0.55, -0.7});

// Half-Lambert term of the sun, 0 (facing away) .. 1 (facing it): shape without black sides.
double SunTerm(Vec3 normal) { return 0.5 + 0.5 * Dot(Normalize(normal), kSun); }

void SetLight(Surface& s, int vertex, double brightness, LightRow row) {
  if (s.uvs1.size() < s.uvs.size()) s.uvs1.resize(s.uvs.size(), 0.0);
  s.uvs1[2 * vertex] = std::clamp(brightness, 0.0, 1.0);
  s.uvs1[2 * vertex + 1] = RowV(row);
}

// Brightness of the level's materials. The tops stay between 0.75 and 1 all round the planet and
// the pads between 0.85 and 1; the walls darken from their top to the core, so depth reads at a
// glance.
void BakeTops(Surface& top, const LevelLayout& layout) {
  for (int i = 0; i < top.VertexCount(); ++i) {
    // A little darker along the edges, so the kerbs stand out against the stone.
    const double inside = std::min(1.0, -layout.Distance(Normalize(top.positions[i])) / 0.06);
    SetLight(top, i, (0.84 + 0.16 * SunTerm(top.normals[i])) * (0.9 + 0.1 * std::max(0.0, inside)), kRowStone);
  }
}

void BakeWalls(Surface& wall) {
  for (int i = 0; i < wall.VertexCount(); ++i) {
    const double depth = (kWalkwayRadius - Length(wall.positions[i])) / (kWalkwayRadius - kWallBottom);
    const double brightness = (0.88 - 0.74 * std::pow(std::clamp(depth, 0.0, 1.0), 0.8)) * (0.85 + 0.15 * SunTerm(wall.normals[i]));
    SetLight(wall, i, brightness, kRowWall);
  }
}

void BakeEvenly(Surface& s, double brightness, double sun, LightRow row) {
  for (int i = 0; i < s.VertexCount(); ++i) SetLight(s, i, brightness * (1 - sun + sun * SunTerm(s.normals[i])), row);
}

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

// A closed lattice sphere (the core, and its glow).
Surface BuildSphere(double radius, int brush) {
  CubeLattice lattice(kCoreCells);
  Surface core;
  core.brush_id = brush;
  const int n = lattice.n();
  for (int face = 0; face < 6; ++face) {
    const int base = core.VertexCount();
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const Vec3 d = lattice.Direction(face, i, j);
        core.AddVertex(d * radius, d, 2.0 * i / n, 2.0 * j / n);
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

// Unit direction along the walkway surface away from the walkway at p: the gradient of the
// layout's distance, by central differences in the tangent plane.
Vec3 Outward(const LevelLayout& layout, Vec3 p) {
  const Vec3 e1 = Normalize(Cross(std::abs(p.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, p));
  const Vec3 e2 = Cross(p, e1);
  constexpr double h = 1e-4;
  auto d = [&](Vec3 step) { return layout.Distance(Normalize(p + step * h)) - layout.Distance(Normalize(p - step * h)); };
  return Normalize(e1 * d(e1) + e2 * d(e2));
}

// Kerbs under every outline loop: a band of kKerbWidth inside the edge and a lip down the wall.
Surface BuildKerbs(const LevelLayout& layout, const std::vector<std::vector<Segment>>& loops) {
  Surface kerb;
  kerb.brush_id = 0;
  const double u = 0.92, v = RowV(kRowKerb);  // light ramp lookup: one colour all round
  for (const std::vector<Segment>& loop : loops) {
    const std::size_t n = loop.size();
    std::vector<int> outer(n), inner(n), lip_top(n), lip_bottom(n);
    for (std::size_t k = 0; k < n; ++k) {
      const Vec3 out = Outward(layout, loop[k].from_dir);
      const Vec3 p = Normalize(loop[k].from_dir + out * kKerbLipOffset);  // the lip stands off the wall
      const Vec3 q = Normalize(loop[k].from_dir - out * kKerbWidth);
      outer[k] = kerb.AddVertex(p * kKerbTop, p, u, v);
      inner[k] = kerb.AddVertex(q * kKerbTop, q, u, v);
      lip_top[k] = kerb.AddVertex(p * kKerbTop, out, u, v);
      lip_bottom[k] = kerb.AddVertex(p * kKerbLipBottom, out, u, v);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t m = (k + 1) % n;
      const Vec3 mid = Normalize(loop[k].from_dir + loop[m].from_dir);
      kerb.AddQuadFacing(outer[k], outer[m], inner[m], inner[k], mid);
      kerb.AddQuadFacing(lip_top[k], lip_top[m], lip_bottom[m], lip_bottom[k], Outward(layout, mid));
    }
  }
  return kerb;
}

}  // namespace

std::vector<ModelPart> BuildLevelParts(const LevelLayout& layout) {
  std::vector<Segment> segments;
  Surface tops = BuildTops(layout, &segments);
  Surface walls = BuildWalls(layout, ChainLoops(segments));
  Surface core = BuildSphere(kCoreRadius, kBrushCore);
  Surface start_pad = BuildPad(layout.start_pad, kBrushStartPad);
  Surface cheese_pad = BuildPad(layout.cheese_pad, kBrushCheesePad);
  BakeTops(tops, layout);
  BakeWalls(walls);
  BakeEvenly(core, 1.0, 0.0, kRowCore);
  BakeEvenly(start_pad, 1.0, 0.15, kRowStartPad);
  BakeEvenly(cheese_pad, 1.0, 0.15, kRowCheesePad);
  return {
      {"core", {std::move(core)}},
      {"walkways", {std::move(tops), std::move(walls)}},
      {"pads", {std::move(start_pad), std::move(cheese_pad)}},
  };
}

std::vector<ModelPart> BuildEdgeParts(const LevelLayout& layout) {
  std::vector<Segment> segments;
  BuildTops(layout, &segments);
  Surface glow = BuildSphere(kGlowRadius, 1);
  for (std::size_t i = 0; i < glow.uvs.size(); i += 2) {
    glow.uvs[i] = 1.0;
    glow.uvs[i + 1] = RowV(kRowGlow);
  }
  return {{"kerbs", {BuildKerbs(layout, ChainLoops(segments))}}, {"core glow", {std::move(glow)}}};
}

bool WriteEdgesModel(const std::vector<ModelPart>& parts, const std::string& path) {
  TModelDesc model;
  // Flags 1 + 16 + 32: colour, clamped (the ramp's ends must not wrap into each other).
  TModelDesc::Texture ramp = ModelTexture(kLightRampTexture);
  ramp.flags = 1 + 16 + 32;
  model.textures = {ramp};
  // Both white and full bright, so the ramp alone gives their colour whatever the light.
  TModelDesc::Material kerb = ModelMaterial("kerb", 1, 1, 1, 0, 0);
  kerb.fx = 1;
  TModelDesc::Material glow = ModelMaterial("core glow", 1, 1, 1, 0, 0);
  glow.fx = 1;
  glow.blend = 3;  // added to the core
  model.materials = {kerb, glow};
  const int root = AddPlainNode(model, -1, "level edges");
  for (const ModelPart& part : parts) AddMeshNode(model, root, part.name, part.surfaces);
  return SaveModel(model, path);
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
