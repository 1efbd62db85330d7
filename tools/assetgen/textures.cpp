#include "tools/assetgen/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/pixmap.h"
#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/level_light.h"
#include "tools/assetgen/sky_model.h"
#include "tools/assetgen/vec3.h"

namespace assetgen {

namespace {

constexpr int kSize = 256;

struct Rgb {
  double r, g, b;
};
Rgb operator*(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Integer hash to 0..1 (a fixed function of its inputs: the textures need no random source).
double Hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0x1000000);
}

int Wrap(int i, int period) { return ((i % period) + period) % period; }

// Value noise on a lattice of period x period cells over the unit square, so it tiles.
double Noise(double u, double v, int period, int seed) {
  const double x = u * period, y = v * period;
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = Smooth(x - i), fy = Smooth(y - j);
  auto at = [&](int di, int dj) { return Hash(Wrap(i + di, period), Wrap(j + dj, period), seed); };
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
  return top + (bottom - top) * fy;
}

// Fractal sum of octaves starting at period base; about 0..1.
double Fbm(double u, double v, int base, int octaves, int seed) {
  double sum = 0, weight = 0, amplitude = 1;
  for (int k = 0; k < octaves; ++k) {
    sum += amplitude * Noise(u, v, base << k, seed + k);
    weight += amplitude;
    amplitude *= 0.5;
  }
  return sum / weight;
}

// Tileable cells: one jittered point per cell of a cells x cells grid. Returns the distances to
// the nearest and second nearest points (in cell units) and the nearest cell's id.
struct Cells {
  double d1, d2;
  int id;
};
Cells Voronoi(double u, double v, int cells, int seed) {
  const double x = u * cells, y = v * cells;
  const int ci = static_cast<int>(std::floor(x)), cj = static_cast<int>(std::floor(y));
  Cells out{1e9, 1e9, 0};
  for (int dj = -2; dj <= 2; ++dj) {
    for (int di = -2; di <= 2; ++di) {
      const int i = ci + di, j = cj + dj;
      const int wi = Wrap(i, cells), wj = Wrap(j, cells);
      const double px = i + 0.15 + 0.7 * Hash(wi, wj, seed), py = j + 0.15 + 0.7 * Hash(wi, wj, seed + 1);
      const double d = std::hypot(px - x, py - y);
      if (d < out.d1) {
        out.d2 = out.d1;
        out.d1 = d;
        out.id = wj * cells + wi;
      } else if (d < out.d2) {
        out.d2 = d;
      }
    }
  }
  return out;
}

using Shader = std::function<Rgb(double u, double v)>;

std::shared_ptr<platform::Pixmap> Render(int size, const Shader& shade) {
  auto image = platform::Pixmap::Create(size, size, platform::PixelFormat::kRGB888);
  for (int y = 0; y < size; ++y) {
    std::uint8_t* row = image->Row(y);
    for (int x = 0; x < size; ++x) {
      const Rgb c = shade((x + 0.5) / size, (y + 0.5) / size);
      row[3 * x] = static_cast<std::uint8_t>(std::clamp(c.r * 255.0 + 0.5, 0.0, 255.0));
      row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(c.g * 255.0 + 0.5, 0.0, 255.0));
      row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(c.b * 255.0 + 0.5, 0.0, 255.0));
    }
  }
  return image;
}

// Walkway tops: weathered flagstones of varied warm greys, with moss in the joints.
Rgb Flagstones(double u, double v) {
  const Cells c = Voronoi(u, v, 5, 11);
  const double edge = c.d2 - c.d1;
  const double tint = Hash(c.id, 0, 12);
  Rgb stone = Mix(Rgb{0.62, 0.58, 0.52}, Rgb{0.78, 0.74, 0.66}, tint);
  stone = Mix(stone, Rgb{0.66, 0.6, 0.48}, Hash(c.id, 1, 13) * 0.5);
  const double grain = Fbm(u, v, 16, 4, 14);
  stone = stone * (0.8 + 0.35 * grain);
  const double bevel = std::min(1.0, edge / 0.12);
  stone = stone * (0.75 + 0.25 * bevel);
  const Rgb moss = Mix(Rgb{0.18, 0.3, 0.1}, Rgb{0.35, 0.5, 0.16}, Fbm(u, v, 32, 3, 15));
  return Mix(moss, stone, Smooth(std::clamp((edge - 0.03) / 0.05, 0.0, 1.0)));
}

// Walls: layered sandstone, strata along u (one wall height is one texture height) with a
// little warp, each layer its own shade.
Rgb RockStrata(double u, double v) {
  const double layer = (v + 0.1 * (Fbm(u, v, 4, 3, 21) - 0.5)) * 10.0;
  const int index = static_cast<int>(std::floor(layer));
  const double within = layer - index;
  Rgb rock = Mix(Rgb{0.5, 0.38, 0.3}, Rgb{0.78, 0.64, 0.46}, Hash(index, 0, 22));
  rock = rock * (0.8 + 0.25 * Fbm(u, v, 16, 4, 23));
  const double seam = Smooth(std::clamp(std::min(within, 1 - within) / 0.08, 0.0, 1.0));
  return rock * (0.6 + 0.4 * seam);
}

// Core: dark cooled crust over glowing cracks.
Rgb Magma(double u, double v) {
  const Cells c = Voronoi(u, v, 6, 31);
  const double edge = c.d2 - c.d1;
  const double glow = std::exp(-edge * 18.0) * (0.7 + 0.3 * Fbm(u, v, 16, 3, 32));
  const Rgb crust = Mix(Rgb{0.12, 0.05, 0.04}, Rgb{0.3, 0.12, 0.06}, Fbm(u, v, 8, 4, 33));
  const Rgb hot = Mix(Rgb{0.9, 0.25, 0.02}, Rgb{1.0, 0.85, 0.3}, glow);
  return Mix(crust, hot, std::min(1.0, glow * 1.3));
}

// Landing pads: brushed metal disc, two guide rings, and a black and yellow striped rim.
Rgb PadMarkings(double u, double v) {
  const double x = 2 * u - 1, y = 2 * v - 1;
  const double r = std::hypot(x, y);
  const double brushed = 0.8 + 0.12 * Noise(u * 0.05, v, 128, 41) + 0.08 * Fbm(u, v, 8, 2, 42);
  Rgb metal = Rgb{0.72, 0.74, 0.78} * brushed;
  if (r > 0.86) {
    const double stripe = std::fmod((std::atan2(y, x) / (2 * kPi) + 1.0) * 24.0 + r * 2.0, 1.0);
    return stripe < 0.5 ? Rgb{0.95, 0.78, 0.1} : Rgb{0.08, 0.08, 0.08};
  }
  if (std::abs(r - 0.62) < 0.035 || std::abs(r - 0.3) < 0.03) return Rgb{0.95, 0.95, 0.92};
  return metal;
}

// Cheese paste: pale butter yellow with faint curd texture and tiny specks.
Rgb CheesePaste(double u, double v) {
  const double curd = Fbm(u, v, 8, 4, 51);
  Rgb c = Mix(Rgb{0.98, 0.86, 0.45}, Rgb{1.0, 0.93, 0.6}, curd);
  const Cells specks = Voronoi(u, v, 14, 52);
  if (specks.d1 < 0.08) c = c * 0.85;
  return c;
}

// Rind: waxy orange-yellow with fine horizontal streaks.
Rgb CheeseRind(double u, double v) {
  const double streak = Noise(u * 0.1, v, 64, 61);
  return Mix(Rgb{0.85, 0.55, 0.12}, Rgb{0.95, 0.7, 0.2}, streak) * (0.85 + 0.15 * Fbm(u, v, 16, 3, 62));
}

bool Save(const std::string& folder, const char* name, const Shader& shade) {
  const auto image = Render(kSize, shade);
  const std::string path = folder + "/" + name;
  const std::string n = name;
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) return platform::SavePixmapJPEG(*image, path, 90);
  return platform::SavePixmapPNG(*image, path);
}

// The light ramp: each row its tint, from black on the left to full on the right.
bool SaveLightRamp(const std::string& folder) {
  auto image = platform::Pixmap::Create(kRampWidth, kLightRows * kRampRowHeight, platform::PixelFormat::kRGB888);
  for (int y = 0; y < image->height; ++y) {
    const auto& tint = kRowTints[y / kRampRowHeight];
    std::uint8_t* row = image->Row(y);
    for (int x = 0; x < kRampWidth; ++x) {
      const double level = x / double(kRampWidth - 1);
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(std::lround(tint[c] * level * 255.0));
    }
  }
  return platform::SavePixmapPNG(*image, folder + "/" + kLightRampTexture);
}

// Round glow for additive sprites: a bright core and a soft falloff to black at the rim.
Shader Glow(Rgb centre, Rgb rim, double sharpness) {
  return [=](double u, double v) {
    const double r = std::min(1.0, std::hypot(2 * u - 1, 2 * v - 1));
    const double fade = std::pow(1 - r, sharpness);
    return Mix(rim, centre, fade * fade) * fade;
  };
}

Rgb Stars(double u, double v) {
  const StarColour c = StarAtlas(u, v);
  return {c.r, c.g, c.b};
}

// The cheese's beam, drawn on a tube: brightest at the foot (v = 1), fading out towards the top,
// with faint bands drifting up it.
Rgb Beam(double u, double v) {
  const double bands = 0.85 + 0.15 * std::sin(2 * kPi * (v * 6 + 0.5 * Noise(u, v, 4, 91)));
  const double fade = std::pow(v, 1.6) * bands;
  return Mix(Rgb{1.0, 0.75, 0.2}, Rgb{1.0, 0.95, 0.7}, v) * fade;
}

}  // namespace

bool WriteTextures(const std::string& folder) {
  return Save(folder, kWalkwayTexture, Flagstones) && Save(folder, kWallTexture, RockStrata) &&
         Save(folder, kCoreTexture, Magma) && Save(folder, kPadTexture, PadMarkings) &&
         Save(folder, kCheeseTexture, CheesePaste) && Save(folder, kRindTexture, CheeseRind) &&
         SaveLightRamp(folder) && Save(folder, kStarTexture, Stars) &&
         Save(folder, kHaloTexture, Glow({1.0, 0.95, 0.7}, {1.0, 0.6, 0.1}, 1.3)) && Save(folder, kBeamTexture, Beam);
}

}  // namespace assetgen
