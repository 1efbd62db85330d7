// UpdateNormals on meshes of 100 000 triangles, against a baseline that merges positions with
// an unordered hash map of exact positions (the same steps otherwise); and AddVertex /
// AddTriangle throughput against plain vector appends of the same data.
//
// Counters (thread CPU time): tris_per_s (triangles smoothed per second), ordered_vs_hash
// (hash time / ordered time in the same iteration: above 1 means the engine's ordered map is
// faster); items_per_s (vertices plus triangles added per second) and engine_vs_vectors
// likewise for building a surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"

namespace {

constexpr int kTriangles = 100000;

// A rippled grid of 250 x 200 quads sharing their vertices: one surface, 50 451 vertices.
TMesh* SharedGrid() {
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  const int w = 250, h = 200;
  for (int j = 0; j <= h; ++j) {
    for (int i = 0; i <= w; ++i) {
      s->AddVertex(i * 0.1f, std::sin(i * 0.3f) * std::cos(j * 0.2f), j * 0.1f, 0, 0, 0);
    }
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int a = j * (w + 1) + i;
      s->AddTriangle(a, a + w + 1, a + w + 2);
      s->AddTriangle(a, a + w + 2, a + 1);
    }
  }
  return m;
}

// The same kind of grid with four vertices of its own per quad (as the primitives and most
// loaded models are built), so positions must be merged: four surfaces of 12 500 quads.
TMesh* SplitGrid() {
  TMesh* m = CreateMesh(nullptr);
  const int w = 125, h = 100;
  for (int part = 0; part < 4; ++part) {
    TSurface* s = CreateSurface(m, nullptr);
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        const int gi = i + part * w;
        auto y = [](int x, int z) { return std::sin(x * 0.3f) * std::cos(z * 0.2f); };
        const int a = s->AddVertex(gi * 0.1f, y(gi, j), j * 0.1f, 0, 0, 0);
        s->AddVertex(gi * 0.1f, y(gi, j + 1), (j + 1) * 0.1f, 0, 0, 0);
        s->AddVertex((gi + 1) * 0.1f, y(gi + 1, j + 1), (j + 1) * 0.1f, 0, 0, 0);
        s->AddVertex((gi + 1) * 0.1f, y(gi + 1, j), j * 0.1f, 0, 0, 0);
        s->AddTriangle(a, a + 1, a + 2);
        s->AddTriangle(a, a + 2, a + 3);
      }
    }
  }
  return m;
}

struct ExactKey {
  float x, y, z;
  bool operator==(const ExactKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct ExactHash {
  std::size_t operator()(const ExactKey& k) const {
    std::uint32_t b[3];
    std::memcpy(b, &k, sizeof b);
    std::size_t h = b[0];
    h = h * 0x9E3779B97F4A7C15ull ^ b[1];
    h = h * 0x9E3779B97F4A7C15ull ^ b[2];
    return h;
  }
};

// Baseline: the same accumulation, with positions merged only when exactly equal.
void HashNormals(TMesh* m) {
  for (int si = 1; si <= m->CountSurfaces(); ++si) {
    TSurface* s = m->GetSurface(si);
    const float* c = s->vert_coords.data();
    std::unordered_map<ExactKey, ExactKey, ExactHash> sums;
    auto key = [c](int v) { return ExactKey{c[v * 3], c[v * 3 + 1], c[v * 3 + 2]}; };
    for (int t = 0; t < s->no_tris; ++t) {
      const int i0 = s->tris[t * 3], i1 = s->tris[t * 3 + 1], i2 = s->tris[t * 3 + 2];
      const float* p0 = c + i0 * 3;
      const float* p1 = c + i1 * 3;
      const float* p2 = c + i2 * 3;
      const float dx = p1[0] - p0[0], dy = p1[1] - p0[1], dz = p1[2] - p0[2];
      const float ex = p2[0] - p1[0], ey = p2[1] - p1[1], ez = p2[2] - p1[2];
      float nx = dy * ez - dz * ey, ny = dz * ex - dx * ez, nz = dx * ey - dy * ex;
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (!(len > 0)) continue;
      nx /= len;
      ny /= len;
      nz /= len;
      for (int v : {i0, i1, i2}) {
        ExactKey& sum = sums[key(v)];
        sum.x += nx;
        sum.y += ny;
        sum.z += nz;
      }
    }
    for (int v = 0; v < s->no_verts; ++v) {
      auto it = sums.find(key(v));
      if (it == sums.end()) continue;
      const ExactKey& n = it->second;
      const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (!(len > 0)) continue;
      s->vert_norm[v * 3] = n.x / len;
      s->vert_norm[v * 3 + 1] = n.y / len;
      s->vert_norm[v * 3 + 2] = n.z / len;
    }
  }
}

// This thread's CPU time in seconds: the machine is shared, so wall time mostly measures the
// neighbours.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TMesh* MakeMesh(int shape) { return shape == 0 ? SharedGrid() : SplitGrid(); }

// Engine and baseline in the same iteration, so the ratio compares like with like.
void BM_UpdateNormals(benchmark::State& state) {
  TMesh* m = MakeMesh(static_cast<int>(state.range(0)));
  if (m->CountTriangles() != kTriangles) state.SkipWithError("wrong triangle count");
  double ordered = 0, hashed = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    m->UpdateNormals();
    const double t1 = ThreadSeconds();
    state.PauseTiming();
    HashNormals(m);
    const double t2 = ThreadSeconds();
    state.ResumeTiming();
    ordered += t1 - t0;
    hashed += t2 - t1;
    benchmark::DoNotOptimize(m->GetSurface(1)->vert_norm.data());
  }
  const double tris = static_cast<double>(kTriangles) * state.iterations();
  state.counters["tris_per_s"] = tris / ordered;
  state.counters["hash_tris_per_s"] = tris / hashed;
  state.counters["ordered_vs_hash"] = hashed / ordered;
  state.SetLabel(state.range(0) == 0 ? "shared vertices" : "own vertices per quad");
  FreeEntity(m);
}
BENCHMARK(BM_UpdateNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kVerts = 60000;

// Builds a strip of kVerts vertices and kVerts - 2 triangles through the surface.
void BuildSurface() {
  Ref<TSurface> s(new TSurface);
  for (int i = 0; i < kVerts; ++i) s->AddVertex(i * 0.5f, i * 0.25f, i * 0.125f, 0.5f, 0.5f, 0);
  for (int i = 0; i + 2 < kVerts; ++i) s->AddTriangle(i, i + 1, i + 2);
  benchmark::DoNotOptimize(s->tris.data());
}

// Baseline: the same values appended to plain vectors (no capacity reserved).
void BuildVectors() {
  std::vector<float> coords, norm, tex0, tex1, col;
  std::vector<std::uint16_t> tris;
  for (int i = 0; i < kVerts; ++i) {
    coords.insert(coords.end(), {i * 0.5f, i * 0.25f, -i * 0.125f});
    norm.insert(norm.end(), {0, 0, 0});
    tex0.insert(tex0.end(), {0.5f, 0.5f});
    tex1.insert(tex1.end(), {0, 0});
    col.insert(col.end(), {1, 1, 1, 1});
  }
  for (int i = 0; i + 2 < kVerts; ++i) {
    tris.insert(tris.end(), {static_cast<std::uint16_t>(i + 2), static_cast<std::uint16_t>(i + 1),
                             static_cast<std::uint16_t>(i)});
  }
  benchmark::DoNotOptimize(tris.data());
  benchmark::DoNotOptimize(coords.data());
  benchmark::DoNotOptimize(col.data());
}

// AddVertex and AddTriangle against the baseline in the same iteration.
void BM_AddVertexTriangle(benchmark::State& state) {
  double engine = 0, baseline = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    BuildSurface();
    const double t1 = ThreadSeconds();
    state.PauseTiming();
    BuildVectors();
    const double t2 = ThreadSeconds();
    state.ResumeTiming();
    engine += t1 - t0;
    baseline += t2 - t1;
  }
  const double items = static_cast<double>(2 * kVerts - 2) * state.iterations();
  state.counters["items_per_s"] = items / engine;
  state.counters["vectors_items_per_s"] = items / baseline;
  state.counters["engine_vs_vectors"] = baseline / engine;
}
BENCHMARK(BM_AddVertexTriangle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
