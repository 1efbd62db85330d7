// Shared by the collision benchmarks: the test mesh (a subdivided, noisy unit sphere), random
// directions, and a reporter that prints each benchmark's rate and its ratio to a baseline
// measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace collision_bench {

// A cube whose faces are split into n x n quads (two triangles each), pushed out onto a sphere
// of radius about 1 with a smooth bumpy noise of a few percent. 12 n^2 triangles whose normals
// (p1 - p0) x (p2 - p0) point outwards.
struct SphereMesh {
  std::vector<float> coords;            // x, y, z per vertex
  std::vector<std::uint32_t> corners;   // three per triangle
  int Tris() const { return static_cast<int>(corners.size() / 3); }
  int Verts() const { return static_cast<int>(coords.size() / 3); }
};

inline SphereMesh NoisySphere(int n) {
  SphereMesh m;
  // Each face: a centre axis and two in-plane axes.
  const float faces[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& f : faces) {
    auto base = static_cast<std::uint32_t>(m.Verts());
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        float u = 2.0f * i / n - 1, v = 2.0f * j / n - 1;
        float p[3];
        for (int a = 0; a < 3; ++a) p[a] = f[0][a] + f[1][a] * u + f[2][a] * v;
        float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        float x = p[0] / len, y = p[1] / len, z = p[2] / len;
        float noise = 0.02f * std::sin(9 * x + 2) * std::sin(11 * y + 1) * std::sin(13 * z) +
                      0.01f * std::sin(31 * x * y + 23 * z);
        float r = 1 + noise;
        m.coords.insert(m.coords.end(), {x * r, y * r, z * r});
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        std::uint32_t a = base + j * (n + 1) + i, b = a + 1, c = a + (n + 1), d = c + 1;
        m.corners.insert(m.corners.end(), {a, b, c, b, d, c});
      }
    }
  }
  // Make every triangle face away from the centre whatever the face's axis handedness.
  for (std::size_t t = 0; t < m.corners.size(); t += 3) {
    const float* p0 = &m.coords[3 * m.corners[t]];
    const float* p1 = &m.coords[3 * m.corners[t + 1]];
    const float* p2 = &m.coords[3 * m.corners[t + 2]];
    float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    float nx = e1[1] * e2[2] - e1[2] * e2[1];
    float ny = e1[2] * e2[0] - e1[0] * e2[2];
    float nz = e1[0] * e2[1] - e1[1] * e2[0];
    if (nx * p0[0] + ny * p0[1] + nz * p0[2] < 0) std::swap(m.corners[t + 1], m.corners[t + 2]);
  }
  return m;
}

// About 100 000 triangles.
constexpr int kSphereDivisions = 91;

// A UV sphere of radius 1: `segments` around the y axis, `rings` bands from pole to pole, the
// bands at the poles made of triangles that meet at the pole (long and thin when segments is
// large). 2 segments (rings - 1) triangles, facing outwards.
inline SphereMesh UvSphere(int segments, int rings) {
  SphereMesh m;
  const float pi = 3.14159265f;
  for (int j = 0; j <= rings; ++j) {
    const float polar = pi * j / rings;
    for (int i = 0; i <= segments; ++i) {
      const float around = 2 * pi * i / segments;
      m.coords.insert(m.coords.end(), {std::sin(polar) * std::cos(around), std::cos(polar),
                                       std::sin(polar) * std::sin(around)});
    }
  }
  auto at = [segments](int i, int j) { return static_cast<std::uint32_t>(j * (segments + 1) + i); };
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < segments; ++i) {
      // (b - a) x (c - a) points outwards for a = (i, j), b = (i, j + 1), c = (i + 1, j).
      if (j > 0) m.corners.insert(m.corners.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
      if (j < rings - 1) {
        m.corners.insert(m.corners.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  }
  return m;
}

// A city: n x n separate boxes (twelve triangles each, facing out) on a 2 x 2 square centred
// on the origin at y = 0, each on its own cell with a street around it, of seeded random
// heights between 0.02 and 0.3.
inline SphereMesh City(int n, unsigned seed) {
  SphereMesh m;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(0.02f, 0.3f);
  const float cell = 2.0f / n;
  // Corner k of the unit cube: x from bit 0, y from bit 1, z from bit 2. Each face as two
  // triangles, wound to face out.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int gz = 0; gz < n; ++gz) {
    for (int gx = 0; gx < n; ++gx) {
      const float x0 = -1 + cell * (gx + 0.2f), x1 = -1 + cell * (gx + 0.8f);
      const float z0 = -1 + cell * (gz + 0.2f), z1 = -1 + cell * (gz + 0.8f);
      const float h = height(rng);
      auto base = static_cast<std::uint32_t>(m.Verts());
      for (int k = 0; k < 8; ++k) {
        m.coords.insert(m.coords.end(), {k & 1 ? x1 : x0, k & 2 ? h : 0.0f, k & 4 ? z1 : z0});
      }
      for (const auto& f : faces) {
        m.corners.insert(m.corners.end(), {base + f[0], base + f[1], base + f[2]});
        m.corners.insert(m.corners.end(), {base + f[0], base + f[2], base + f[3]});
      }
    }
  }
  return m;
}

// Long thin triangles: a gently waving sheet over [-1, 1] x [-1, 1] at about y = 0, cut into
// `strips` strips along z, each strip two triangles as long as the sheet and 2 / strips wide.
inline SphereMesh ThinStrips(int strips) {
  SphereMesh m;
  for (int i = 0; i <= strips; ++i) {
    const float x = -1 + 2.0f * i / strips;
    const float y = 0.05f * std::sin(7 * x);
    m.coords.insert(m.coords.end(), {x, y, -1.0f, x, y + 0.02f, 1.0f});
  }
  for (int i = 0; i < strips; ++i) {
    const auto a = static_cast<std::uint32_t>(2 * i);  // (x_i, -1); a + 1 is (x_i, 1)
    const std::uint32_t c = a + 2;                      // (x_i+1, -1); c + 1 is (x_i+1, 1)
    // Facing up: (b - a) x (c - a) has positive y for b = (x_i, 1), c = (x_i+1, -1).
    m.corners.insert(m.corners.end(), {a, a + 1, c});
    m.corners.insert(m.corners.end(), {c, a + 1, c + 1});
  }
  return m;
}

// Unit vectors spread over the sphere, from a fixed seed.
inline std::vector<std::array<float, 3>> RandomDirections(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g;
  std::vector<std::array<float, 3>> dirs;
  while (static_cast<int>(dirs.size()) < count) {
    float x = g(rng), y = g(rng), z = g(rng);
    float len = std::sqrt(x * x + y * y + z * z);
    if (len < 1e-3f) continue;
    dirs.push_back({x / len, y / len, z / len});
  }
  return dirs;
}

// Prints the console report, then each benchmark's items per second and, for the pairs given,
// how many times faster the first is than the second.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
    }
  }
  double Rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0 : it->second;
  }
  void PrintRatio(const std::string& fast, const std::string& slow) const {
    double a = Rate(fast), b = Rate(slow);
    if (a > 0 && b > 0) std::printf("ratio %s / %s = %.0f\n", fast.c_str(), slow.c_str(), a / b);
  }
  void PrintRate(const std::string& name) const {
    std::printf("rate %s = %.0f per second\n", name.c_str(), Rate(name));
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace collision_bench
