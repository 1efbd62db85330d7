// Picking and the collision pass through the engine: LinePick against a mesh entity of about
// 100 000 triangles (a noisy subdivided sphere) from random directions, with a radius 0 line and
// a radius 0.1 sphere; the same line tested against every triangle (the baseline); the mesh's
// tree build (a rebuild, and a build with the old tree freed first); and UpdateWorld with 1 000
// ellipsoids sliding on the mesh, on one thread and on the machine's cores (CollisionThreads),
// and with 1 000 hovering just clear of it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/collision_bench_util.h"
#include "engine/collision/colcore.h"
#include "engine/collision/coltree.h"
#include "engine/core/worker_pool.h"
#include "engine/engine.h"

namespace {

using collision_bench::RandomDirections;

// The mesh at two sizes: radius about 1 (triangle edges about 0.017, so a 0.1 sphere covers
// some 250 triangles) and about 10 (edges about 0.17). A benchmark makes one of them the only
// pickable and collidable entity.
struct World {
  TMesh* meshes[2] = {nullptr, nullptr};
  std::vector<std::array<float, 3>> dirs = RandomDirections(4096, 5);
  World() {
    collision_bench::SphereMesh m = collision_bench::NoisySphere(collision_bench::kSphereDivisions);
    for (int which = 0; which < 2; ++which) {
      float scale = which == 0 ? 1 : 10;
      TMesh* mesh = CreateMesh(nullptr);
      TSurface* s = CreateSurface(mesh, nullptr);
      for (int v = 0; v < m.Verts(); ++v) {
        AddVertex(s, scale * m.coords[3 * v], scale * m.coords[3 * v + 1],
                  scale * m.coords[3 * v + 2], 0, 0, 0);
      }
      for (int t = 0; t < m.Tris(); ++t) {
        AddTriangle(s, m.corners[3 * t], m.corners[3 * t + 1], m.corners[3 * t + 2]);
      }
      meshes[which] = mesh;
    }
  }
  // Makes mesh `which` (0: radius 1, 1: radius 10) the one that picks and collides; returns it.
  TMesh* Use(int which) {
    for (int k = 0; k < 2; ++k) {
      EntityPickMode(meshes[k], k == which ? 2 : 0, 1);
      EntityType(meshes[k], k == which ? 2 : 0, 0);
    }
    LinePick(0, 30, 0, 0, -60, 0, 0);  // builds its tree
    return meshes[which];
  }
  int Triangles() const { return CountTriangles(GetSurface(meshes[0], 1)); }
};

World& TheWorld() {
  static World world;
  return world;
}

// Lines from three mesh radii out towards the centre and on through it; argument 0 picks the
// mesh (1 or 10), argument 1 is the radius in thousandths.
void BM_LinePick(benchmark::State& state) {
  World& w = TheWorld();
  w.Use(state.range(0) == 1 ? 0 : 1);
  float scale = static_cast<float>(state.range(0));
  float radius = static_cast<float>(state.range(1)) / 1000;
  std::size_t k = 0, hits = 0;
  for (auto _ : state) {
    const auto& d = w.dirs[k++ % w.dirs.size()];
    float s = 3 * scale;
    hits += LinePick(s * d[0], s * d[1], s * d[2], -2 * s * d[0], -2 * s * d[1], -2 * s * d[2],
                     radius) != nullptr;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_fraction"] = double(hits) / double(k);
}
BENCHMARK(BM_LinePick)->Args({1, 0})->Args({1, 100})->Args({10, 0})->Args({10, 100});

// The same pick line tested against every triangle of the mesh, in world space.
void BM_LinePickEveryTriangle(benchmark::State& state) {
  World& w = TheWorld();
  const TriangleTree& tree = *w.Use(0)->col_tree->c_col_tree;
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& d = w.dirs[k++ % w.dirs.size()];
    ColLine line{{3 * d[0], 3 * d[1], 3 * d[2]}, {-6 * d[0], -6 * d[1], -6 * d[2]}};
    ColHit hit;
    for (const TreeTriangle& t : tree.triangles) {
      if (SweepTriangle(hit, line, 0, tree.vertices[t.p0], tree.vertices[t.p1],
                        tree.vertices[t.p2])) {
        hit.surface = t.surface;
        hit.triangle = t.index;
      }
    }
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinePickEveryTriangle)->Unit(benchmark::kMillisecond);

// Rebuilding the tree after the mesh changed (the rebuild fills the old tree's memory).
void BM_MeshTreeBuild(benchmark::State& state) {
  World& w = TheWorld();
  TMesh* mesh = w.Use(0);
  for (auto _ : state) {
    mesh->col_tree->reset_col_tree = 1;
    mesh->col_tree->TreeCheck(mesh);
  }
  state.SetItemsProcessed(state.iterations() * w.Triangles());
}
BENCHMARK(BM_MeshTreeBuild)->Unit(benchmark::kMillisecond);

// Building it with the old tree freed first, as a mesh's first build.
void BM_MeshTreeBuildFresh(benchmark::State& state) {
  World& w = TheWorld();
  TMesh* mesh = w.Use(0);
  for (auto _ : state) {
    FreeTree(mesh->col_tree->c_col_tree);
    mesh->col_tree->c_col_tree = nullptr;
    mesh->col_tree->TreeCheck(mesh);
  }
  state.SetItemsProcessed(state.iterations() * w.Triangles());
}
BENCHMARK(BM_MeshTreeBuildFresh)->Unit(benchmark::kMillisecond);

// 1 000 ellipsoids walking over the radius-1 sphere under a pull towards its centre, sliding on
// it; one UpdateWorld per iteration. The arguments are the horizontal radius in thousandths and
// the vertical radius in hundredths of the horizontal one (100: spheres). Over hundreds of
// frames the movers collect in the hollows of the noisy surface and the frames grow cheaper, so
// every run times the same 100 frames after the landing. threads is the CollisionThreads
// setting. With hover, the movers keep to a radius of 1.12 instead, just clear of the surface
// (which reaches 1.03): their sweeps meet nothing, so each also sweeps backwards, looking for
// faces it went through from behind.
void SlideMovers(benchmark::State& state, int threads, bool hover = false) {
  TheWorld().Use(0);
  CollisionThreads(threads);
  const float rx = static_cast<float>(state.range(0)) / 1000;
  const float ry = rx * static_cast<float>(state.range(1)) / 100;
  auto dirs = RandomDirections(1000, 9);
  std::vector<TPivot*> movers;
  for (const auto& d : dirs) {
    TPivot* p = CreatePivot(nullptr);
    EntityRadius(p, rx, ry);
    PositionEntity(p, 1.15f * d[0], 1.15f * d[1], 1.15f * d[2], 0);
    EntityType(p, 1, 0);
    movers.push_back(p);
  }
  Collisions(1, 2, 2, 2);
  // Each frame: a step along a fixed tangent direction and a pull towards the centre.
  auto step = [&movers, &dirs, hover]() {
    for (std::size_t i = 0; i < movers.size(); ++i) {
      TPivot* p = movers[i];
      float x = EntityX(p, 1), y = EntityY(p, 1), z = EntityZ(p, 1);
      float len = std::sqrt(x * x + y * y + z * z);
      const auto& d = dirs[i];
      // Tangent: d x (0, 1, 0) or d x (1, 0, 0), flattened against the current radius.
      float tx = -d[2], ty = 0, tz = d[0];
      if (std::fabs(d[1]) > 0.9f) tx = 0, ty = d[2], tz = -d[1];
      x += 0.01f * tx;
      y += 0.01f * ty;
      z += 0.01f * tz;
      // Towards the centre by 0.02, or back to the hovering radius.
      const float to = hover ? 1.12f / std::sqrt(x * x + y * y + z * z) : 1 - 0.02f / len;
      PositionEntity(p, x * to, y * to, z * to, 1);
    }
  };
  for (int frame = 0; frame < 20; ++frame) {  // let them land first
    step();
    UpdateWorld(1);
  }
  std::size_t contacts = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    step();
    state.ResumeTiming();
    UpdateWorld(1);
    state.PauseTiming();
    for (TPivot* p : movers) contacts += CountCollisions(p);
    ++frames;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["contacts_per_mover"] = double(contacts) / double(frames * movers.size());
  for (TPivot* p : movers) FreeEntity(p);
  ClearCollisions();
  CollisionThreads(0);
}

// On the calling thread alone, in CPU time.
void BM_UpdateWorldSliders(benchmark::State& state) { SlideMovers(state, 1); }
BENCHMARK(BM_UpdateWorldSliders)
    ->Args({50, 150})
    ->Args({20, 150})
    ->Args({50, 100})
    ->Args({20, 100})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// Movers that touch nothing, on the calling thread: against the sliders' frames, what a frame
// costs when every sweep meets nothing and so also sweeps backwards.
void BM_UpdateWorldHoverers(benchmark::State& state) { SlideMovers(state, 1, true); }
BENCHMARK(BM_UpdateWorldHoverers)
    ->Args({50, 150})
    ->Args({20, 100})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The same frames in wall-clock time, with the third argument as the CollisionThreads setting:
// 1 (one thread) against 0 (automatic: the machine's cores).
void BM_UpdateWorldSlidersThreads(benchmark::State& state) {
  SlideMovers(state, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_UpdateWorldSlidersThreads)
    ->Args({50, 150, 1})
    ->Args({50, 150, 0})
    ->Args({20, 100, 1})
    ->Args({20, 100, 0})
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  collision_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_LinePick/1/0", "BM_LinePick/1/100", "BM_LinePick/10/0",
                           "BM_LinePick/10/100", "BM_MeshTreeBuild", "BM_MeshTreeBuildFresh"}) {
    reporter.PrintRate(name);
  }
  reporter.PrintRatio("BM_LinePick/1/0", "BM_LinePickEveryTriangle");
  // Frames per second on the automatic thread count over those on one thread.
  for (const char* size : {"50/150", "20/100"}) {
    const std::string prefix = std::string("BM_UpdateWorldSlidersThreads/") + size + "/";
    const std::string suffix = "/iterations:100/real_time";
    const double one = reporter.Rate(prefix + "1" + suffix);
    const double automatic = reporter.Rate(prefix + "0" + suffix);
    if (one > 0 && automatic > 0) {
      std::printf("ratio UpdateWorld sliders %s, one thread / automatic (%d threads) = %.2f\n",
                  size, std::min(WorkerPool::HardwareThreads(), 8), automatic / one);
    }
  }
  benchmark::Shutdown();
  return 0;
}
