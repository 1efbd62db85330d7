#include "tools/assetgen/island_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixmap.h"
#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/grey16_png.h"

namespace assetgen {

namespace {

constexpr int kMapSize = 1025;  // points a side: 2^10 + 1, a terrain grid size as it is
constexpr int kColourSize = 512;
constexpr int kDetailSize = 256;
// The example's scale: units across the map and from height 0 to 1.
constexpr double kWidthUnits = 2048, kHeightUnits = 200;

// A periodic lattice of random values, interpolated smoothly between its points (value noise).
// The values come straight from the engine of std::mt19937, which every C++ library makes the
// same, so the maps are the same everywhere.
class Lattice {
 public:
  Lattice(int period, std::uint32_t seed)
      : period_(period), values_(static_cast<std::size_t>(period) * period) {
    std::mt19937 engine(seed);
    for (double& v : values_) v = engine() / 4294967296.0;
  }
  // u, v in cells of the unit square (any value: the lattice repeats).
  double At(double u, double v) const {
    const double x = u * period_, y = v * period_;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const int i = Wrap(static_cast<long long>(std::floor(x))),
              j = Wrap(static_cast<long long>(std::floor(y)));
    const int i1 = (i + 1) % period_, j1 = (j + 1) % period_;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Value(i, j) + (Value(i1, j) - Value(i, j)) * sx;
    const double bottom = Value(i, j1) + (Value(i1, j1) - Value(i, j1)) * sx;
    return top + (bottom - top) * sy;
  }

 private:
  int Wrap(long long i) const { return static_cast<int>(((i % period_) + period_) % period_); }
  double Value(int i, int j) const { return values_[static_cast<std::size_t>(j) * period_ + i]; }
  int period_;
  std::vector<double> values_;
};

// Octaves of lattices from period base up, each twice as fine and half as strong; about 0..1.
class Fractal {
 public:
  Fractal(int base, int octaves, std::uint32_t seed) {
    for (int k = 0; k < octaves; ++k)
      octaves_.emplace_back(base << k, seed + static_cast<std::uint32_t>(k));
  }
  double At(double u, double v) const {
    double sum = 0, weight = 0, amplitude = 1;
    for (const Lattice& o : octaves_) {
      sum += amplitude * o.At(u, v);
      weight += amplitude;
      amplitude *= 0.5;
    }
    return sum / weight;
  }

 private:
  std::vector<Lattice> octaves_;
};

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
double SmoothStep(double t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

// The height (0..1) at (u, v), u across and v down the map as an image.
class IslandShape {
 public:
  double At(double u, double v) const {
    const double dx = u - 0.5, dy = v - 0.5;
    // A ragged coast: the distance from the middle, pushed in and out by noise, with a shore
    // that rises gently out of the sea for a beach.
    const double r = std::sqrt(dx * dx + dy * dy) + 0.2 * (coast_.At(u, v) - 0.5);
    const double land = SmoothStep((0.42 - r) / 0.12);
    const double hills = hills_.At(u, v);
    double h = 0.04 + land * (kIslandSeaLevel - 0.04 + 0.07 + 0.36 * hills * hills * hills);
    // The mountain: a broad peak, rougher towards its top.
    const double mx = u - 0.6, my = v - 0.4;
    const double peak = std::exp(-(mx * mx + my * my) / (2 * 0.075 * 0.075));
    h += land * peak * (0.42 + 0.08 * rocks_.At(u, v));
    // The mesa: a plateau whose sides rise 30 units within 12 (about 68 degrees).
    const double ex = u - 0.36, ey = v - 0.63;
    const double to_edge = 0.055 - std::sqrt(ex * ex + ey * ey);
    h += land * 0.15 * Clamp01(to_edge / (12 / kWidthUnits));
    return Clamp01(h);
  }

 private:
  Fractal coast_{4, 4, 11};
  Fractal hills_{4, 7, 23};
  Fractal rocks_{24, 3, 37};
};

struct Rgb {
  double r, g, b;
};
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void PutColour(std::uint8_t* p, const Rgb& c) {
  p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0, 255.0));
  p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0, 255.0));
  p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0, 255.0));
}

// The ground's colour for a height and a slope (rise over run, in the example's units): wet and
// dry sand at the sea, grass, then bare rock on steep ground and high up, snow at the top.
Rgb GroundColour(double h, double slope, double variation) {
  const Rgb wet{150, 135, 100}, sand{222, 204, 156};
  const Rgb grass{60 + 60 * variation, 118 + 44 * variation, 44 + 20 * variation};
  const Rgb rock{112 + 40 * variation, 106 + 34 * variation, 98 + 26 * variation},
      snow{238, 240, 246};
  const double above = h - kIslandSeaLevel;
  Rgb c = Mix(wet, sand, above / 0.004);
  c = Mix(c, grass, (above - 0.02) / 0.012);
  c = Mix(c, rock, (h - 0.46) / 0.08);
  c = Mix(c, rock, (slope - 0.7) / 0.3);
  c = Mix(c, snow, (h - 0.67) / 0.02);
  return c;
}

}  // namespace

bool WriteIslandMaps(const std::string& folder) {
  const IslandShape island;
  std::vector<double> heights(static_cast<std::size_t>(kMapSize) * kMapSize);
  std::vector<std::uint16_t> levels(heights.size());  // the height map: 16-bit grey
  auto colour = platform::Pixmap::Create(kColourSize, kColourSize, platform::PixelFormat::kRGB888);
  auto detail = platform::Pixmap::Create(kDetailSize, kDetailSize, platform::PixelFormat::kRGB888);
  if (!colour || !detail) return false;
  for (int y = 0; y < kMapSize; ++y) {
    for (int x = 0; x < kMapSize; ++x) {
      const double h = island.At(static_cast<double>(x) / (kMapSize - 1),
                                 static_cast<double>(y) / (kMapSize - 1));
      const std::size_t i = static_cast<std::size_t>(y) * kMapSize + x;
      heights[i] = h;
      levels[i] = static_cast<std::uint16_t>(std::lround(Clamp01(h) * 65535));
    }
  }
  if (!SaveGreyPng16(folder + "/" + kIslandHeightMap, kMapSize, kMapSize, levels)) return false;

  // The colour map covers the same ground, read from the heights just made.
  auto at = [&heights](int x, int y) {
    x = std::clamp(x, 0, kMapSize - 1);
    y = std::clamp(y, 0, kMapSize - 1);
    return heights[static_cast<std::size_t>(y) * kMapSize + x];
  };
  const Fractal patches(8, 4, 51);
  const double cell_units = kWidthUnits / (kMapSize - 1);
  for (int y = 0; y < kColourSize; ++y) {
    for (int x = 0; x < kColourSize; ++x) {
      const int mx = x * (kMapSize - 1) / (kColourSize - 1),
                my = y * (kMapSize - 1) / (kColourSize - 1);
      const double gx = (at(mx + 1, my) - at(mx - 1, my)) * kHeightUnits / (2 * cell_units);
      const double gy = (at(mx, my + 1) - at(mx, my - 1)) * kHeightUnits / (2 * cell_units);
      const double u = static_cast<double>(x) / kColourSize,
                   v = static_cast<double>(y) / kColourSize;
      PutColour(colour->Row(y) + 3 * x,
                GroundColour(at(mx, my), std::sqrt(gx * gx + gy * gy), patches.At(u, v)));
    }
  }
  if (!platform::SavePixmapPNG(*colour, folder + "/" + kIslandColourMap)) return false;

  // The detail texture: fine grain around light grey, repeating, to be multiplied in.
  const Fractal grain(16, 4, 61);
  for (int y = 0; y < kDetailSize; ++y) {
    for (int x = 0; x < kDetailSize; ++x) {
      const double g = 150 + 105 * grain.At(static_cast<double>(x) / kDetailSize,
                                            static_cast<double>(y) / kDetailSize);
      PutColour(detail->Row(y) + 3 * x, {g, g, g});
    }
  }
  return platform::SavePixmapPNG(*detail, folder + "/" + kIslandDetail);
}

}  // namespace assetgen
