#include "tools/assetgen/cheese_model.h"

#include <cmath>
#include <functional>

#include "tools/assetgen/asset_names.h"

namespace assetgen {

namespace {

enum Brush { kBrushPaste, kBrushRind };

constexpr double kRadius = 2.0;                // of the whole round cheese
constexpr double kHalfAngle = 25.0;            // of the wedge, degrees
constexpr double kHalfHeight = 0.45;
constexpr double kShiftX = 1.0;                // centres the wedge on the origin
constexpr int kArcSteps = 24;                  // along the rind and across the top
constexpr int kRadialSteps = 24;
constexpr int kHeightSteps = 12;

// A hole dimpled into a face: centre (a, b) in the face's own 2D coordinates, and radius.
struct Hole {
  double a, b, radius;
};

// Depth of the dimples at (a, b): spherical caps, 0.6 of a hole's radius deep at its centre.
double Dimple(const std::vector<Hole>& holes, double a, double b) {
  double depth = 0;
  for (const Hole& h : holes) {
    const double q = ((a - h.a) * (a - h.a) + (b - h.b) * (b - h.b)) / (h.radius * h.radius);
    if (q < 1) depth = std::max(depth, 0.6 * h.radius * std::sqrt(1 - q));
  }
  return depth;
}

Vec3 OnWedge(double radial, double angle_deg, double y) {
  const double a = Radians(angle_deg);
  return {radial * std::cos(a) - kShiftX, y, radial * std::sin(a)};
}

// Sets every vertex normal of s (from first_vertex on) to the area-weighted mean of its
// triangles' front sides, so dimples shade as dents.
void SmoothNormals(Surface& s, int first_vertex, std::size_t first_index) {
  for (int v = first_vertex; v < s.VertexCount(); ++v) s.normals[v] = {};
  for (std::size_t k = first_index; k < s.indices.size(); k += 3) {
    const int a = s.indices[k], b = s.indices[k + 1], c = s.indices[k + 2];
    const Vec3 face = Cross(s.positions[b] - s.positions[a], s.positions[c] - s.positions[a]);
    for (int v : {a, b, c}) s.normals[v] = s.normals[v] + face;
  }
}

// A rectangular grid patch: at(u, v) for u, v in 0..1 gives position and texture coordinates.
void AddGrid(Surface& s, int nu, int nv, Vec3 outward, const std::function<Vec3(double, double)>& at,
             double u_scale, double v_scale) {
  const int first = s.VertexCount();
  const std::size_t first_index = s.indices.size();
  for (int j = 0; j <= nv; ++j) {
    for (int i = 0; i <= nu; ++i) s.AddVertex(at(double(i) / nu, double(j) / nv), outward, u_scale * i / nu, v_scale * j / nv);
  }
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < nu; ++i) {
      const int a = first + j * (nu + 1) + i;
      s.AddQuadFacing(a, a + 1, a + nu + 2, a + nu + 1, outward);
    }
  }
  SmoothNormals(s, first, first_index);
}

// The top or bottom sector as a triangular lattice from the wedge's point (no slivers at the
// point): row i has i + 1 vertices from one cut face to the other.
void AddSector(Surface& s, double y, Vec3 outward, const std::vector<Hole>& holes) {
  const int first = s.VertexCount();
  const std::size_t first_index = s.indices.size();
  std::vector<int> prev;
  for (int i = 0; i <= kRadialSteps; ++i) {
    std::vector<int> row;
    for (int j = 0; j <= i; ++j) {
      const double radial = kRadius * i / kRadialSteps;
      const double angle = i == 0 ? 0 : -kHalfAngle + 2 * kHalfAngle * j / i;
      Vec3 p = OnWedge(radial, angle, y);
      p.y -= outward.y * Dimple(holes, p.x, p.z);
      row.push_back(s.AddVertex(p, outward, 0.5 + p.x * 0.4, 0.5 + p.z * 0.4));
    }
    for (int j = 0; j + 1 < static_cast<int>(row.size()) && i > 0; ++j) {
      s.AddTriangleFacing(prev[j], row[j], row[j + 1], outward);
      if (j + 1 < i) s.AddTriangleFacing(prev[j], row[j + 1], prev[j + 1], outward);
    }
    prev = row;
  }
  SmoothNormals(s, first, first_index);
}

// One cut face (at angle_deg), with holes given in (radial distance, height).
void AddCutFace(Surface& s, double angle_deg, const std::vector<Hole>& holes) {
  const double a = Radians(angle_deg);
  const double sign = angle_deg < 0 ? 1 : -1;  // the wedge lies towards angle 0
  const Vec3 outward{sign * std::sin(a), 0, -sign * std::cos(a)};
  AddGrid(s, kRadialSteps, kHeightSteps, outward,
          [&](double u, double v) {
            const double radial = kRadius * u, y = -kHalfHeight + 2 * kHalfHeight * v;
            return OnWedge(radial, angle_deg, y) - outward * Dimple(holes, radial, y);
          },
          2.0, 0.9);
}

}  // namespace

std::vector<ModelPart> BuildCheeseParts() {
  Surface paste;
  paste.brush_id = kBrushPaste;
  AddSector(paste, kHalfHeight, {0, 1, 0}, {{0.3, 0.1, 0.16}, {0.75, -0.25, 0.12}, {0.55, 0.32, 0.09}});
  AddSector(paste, -kHalfHeight, {0, -1, 0}, {{0.1, -0.2, 0.13}});
  AddCutFace(paste, -kHalfAngle, {{1.2, 0.05, 0.2}, {0.55, -0.15, 0.13}, {1.65, -0.2, 0.11}, {0.9, 0.26, 0.08}});
  AddCutFace(paste, kHalfAngle, {{0.8, -0.05, 0.18}, {1.45, 0.18, 0.14}, {1.75, -0.22, 0.09}});

  Surface rind;
  rind.brush_id = kBrushRind;
  AddGrid(rind, kArcSteps, kHeightSteps, {1, 0, 0},
          [](double u, double v) {
            return OnWedge(kRadius, -kHalfAngle + 2 * kHalfAngle * u, -kHalfHeight + 2 * kHalfHeight * v);
          },
          3.0, 1.0);
  // AddGrid's one outward hint (+x) holds across the whole rind, which spans only 50 degrees.
  return {{"wedge", {std::move(paste)}}, {"rind", {std::move(rind)}}};
}

bool WriteCheeseModel(const std::vector<ModelPart>& parts, const std::string& path) {
  TModelDesc model;
  model.textures = {ModelTexture(kCheeseTexture), ModelTexture(kRindTexture)};
  model.materials = {ModelMaterial("cheese", 1, 0.95f, 0.7f, 0.35f, 0),
                     ModelMaterial("rind", 1, 0.8f, 0.45f, 0.6f, 1)};
  const int root = AddPlainNode(model, -1, "cheese");
  for (const ModelPart& part : parts) AddMeshNode(model, root, part.name, part.surfaces);
  return SaveModel(model, path);
}

}  // namespace assetgen
