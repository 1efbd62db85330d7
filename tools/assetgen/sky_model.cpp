#include "tools/assetgen/sky_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/assetgen/asset_names.h"

namespace assetgen {

namespace {

// 0..1 from an integer, a fixed function (the sky needs no random source).
double Hash01(std::uint32_t i, std::uint32_t salt) {
  std::uint32_t h = i * 2654435761u ^ salt * 2246822519u;
  h = (h ^ (h >> 15)) * 2246822519u;
  h = (h ^ (h >> 13)) * 3266489917u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0x1000000);
}

// The four atlas cells: colour at the centre, and how quickly the star fades from it.
constexpr StarColour kCells[4] = {{1.0, 1.0, 1.0}, {0.65, 0.78, 1.0}, {1.0, 0.82, 0.6}, {0.55, 0.55, 0.6}};

}  // namespace

StarColour StarAtlas(double u, double v) {
  const int cell = (u < 0.5 ? 0 : 1) + (v < 0.5 ? 0 : 2);
  const double x = 4 * std::fmod(u, 0.5) - 1, y = 4 * std::fmod(v, 0.5) - 1;
  const double r = std::min(1.0, std::hypot(x, y));
  const double fade = std::pow(1 - r, 2.5) + 0.6 * std::exp(-r * r * 40);
  const StarColour c = kCells[cell];
  return {std::min(1.0, c.r * fade), std::min(1.0, c.g * fade), std::min(1.0, c.b * fade)};
}

std::vector<ModelPart> BuildSkyParts() {
  Surface stars;
  stars.brush_id = 0;
  for (int i = 0; i < kStars; ++i) {
    // Uniform over the sphere: z uniform in -1..1, longitude uniform.
    const double z = 2 * Hash01(i, 1) - 1, longitude = 2 * kPi * Hash01(i, 2);
    const double ring = std::sqrt(std::max(0.0, 1 - z * z));
    const Vec3 p{ring * std::cos(longitude), ring * std::sin(longitude), z};
    // Most stars are faint and small; a few are large and bright.
    const double size = Hash01(i, 3);
    const int cell = size > 0.9 ? 0 : size > 0.75 ? 1 : size > 0.6 ? 2 : 3;
    const double half = cell == 3 ? 0.004 : 0.005 + 0.006 * (size - 0.6) / 0.4;
    const Vec3 e1 = Normalize(Cross(std::abs(p.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, p)) * half;
    const Vec3 e2 = Normalize(Cross(p, e1)) * half;
    const double u0 = (cell % 2) * 0.5, v0 = (cell / 2) * 0.5;
    const int a = stars.AddVertex(p - e1 - e2, -p, u0, v0);
    const int b = stars.AddVertex(p + e1 - e2, -p, u0 + 0.5, v0);
    const int c = stars.AddVertex(p + e1 + e2, -p, u0 + 0.5, v0 + 0.5);
    const int d = stars.AddVertex(p - e1 + e2, -p, u0, v0 + 0.5);
    stars.AddQuadFacing(a, b, c, d, -p);  // seen from the centre
  }
  return {{"stars", {std::move(stars)}}};
}

bool WriteSkyModel(const std::vector<ModelPart>& parts, const std::string& path) {
  TModelDesc model;
  model.textures = {ModelTexture(kStarTexture)};
  // White and full bright, so the texture alone gives the colour. Drawn solid (blend 1): each
  // star's quad is black round the star, like the space behind it, and nothing lies beyond the
  // sky.
  TModelDesc::Material stars = ModelMaterial("stars", 1, 1, 1, 0, 0);
  stars.fx = 1 + 8;
  model.materials = {stars};
  const int root = AddPlainNode(model, -1, "sky");
  for (const ModelPart& part : parts) AddMeshNode(model, root, part.name, part.surfaces);
  return SaveModel(model, path);
}

}  // namespace assetgen
