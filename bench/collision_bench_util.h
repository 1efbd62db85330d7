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
