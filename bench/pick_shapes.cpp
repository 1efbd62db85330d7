// Radius 0 picks and tree builds on meshes of different shapes, each against testing every
// triangle of the same mesh (the baseline, measured in the same run):
//   0 noisy    the noisy subdivided sphere of the other collision benchmarks (99 372 triangles)
//   1 uv       a UV sphere, 256 segments by 195 rings (99 328): long thin triangles at the poles
//   2 city     91 x 91 separate boxes of random heights on a square (99 372)
//   3 thin     a waving sheet cut into 49 686 strips as long as the sheet (99 372 triangles,
//              each 50 000 times as long as it is wide)
//   4 level    the game's level as LoadMesh reads it (the build's assets folder)
// Each pick is a line through a random point of the mesh's box in a random direction, from 1.5
// times the box's half diagonal on one side to as far on the other.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/collision_bench_util.h"
#include "engine/collision/colcore.h"
#include "engine/collision/coltree.h"
#include "engine/engine.h"
#include "engine/mesh/mesh.h"

#ifndef STAY_ABOARD_ASSET_DIR
#define STAY_ABOARD_ASSET_DIR "assets"
#endif

namespace {

using collision_bench::SphereMesh;

constexpr int kShapes = 5;
const char* const kShapeNames[kShapes] = {"noisy", "uv", "city", "thin", "level"};

// The mesh in surfaces of at most 65 536 vertices (a surface's corners are 16-bit), triangles
// in order.
TMesh* MakeMesh(const SphereMesh& m) {
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* surface = nullptr;
  std::vector<int> local(m.Verts(), -1);
  int used = 0;
  for (int t = 0; t < m.Tris(); ++t) {
    int fresh = 0;
    for (int c = 0; c < 3; ++c) fresh += local[m.corners[3 * t + c]] < 0;
    if (surface == nullptr || used + fresh > 65536) {
      surface = CreateSurface(mesh, nullptr);
      std::fill(local.begin(), local.end(), -1);
      used = 0;
    }
    int corner[3];
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = m.corners[3 * t + c];
      if (local[v] < 0) {
        local[v] = AddVertex(surface, m.coords[3 * v], m.coords[3 * v + 1], m.coords[3 * v + 2],
                             0, 0, 0);
        ++used;
      }
      corner[c] = local[v];
    }
    AddTriangle(surface, corner[0], corner[1], corner[2]);
  }
  return mesh;
}

struct Shape {
  TMesh* mesh = nullptr;
  int triangles = 0;
  std::vector<ColLine> lines;
};

struct Shapes {
  Shape shapes[kShapes];
  Shapes() {
    shapes[0].mesh = MakeMesh(collision_bench::NoisySphere(collision_bench::kSphereDivisions));
    shapes[1].mesh = MakeMesh(collision_bench::UvSphere(256, 195));
    shapes[2].mesh = MakeMesh(collision_bench::City(91, 1));
    shapes[3].mesh = MakeMesh(collision_bench::ThinStrips(49686));
    shapes[4].mesh =
        LoadMesh(std::string(STAY_ABOARD_ASSET_DIR) + "/testextrudedplanet.b3d", nullptr);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0, 1);
    const auto dirs = collision_bench::RandomDirections(4096, 23);
    for (Shape& s : shapes) {
      if (s.mesh == nullptr) continue;
      EntityPickMode(s.mesh, 0, 0);
      const TriangleTree& tree = Tree(s);
      s.triangles = static_cast<int>(tree.leaf_triangles.size());
      const ColBox box = tree.Root().box;
      const ColVec size = box.b - box.a;
      const float reach = 1.5f * 0.5f * Length(size);
      for (const auto& d : dirs) {
        const ColVec p{box.a.x + u(rng) * size.x, box.a.y + u(rng) * size.y,
                       box.a.z + u(rng) * size.z};
        const ColVec dir{d[0], d[1], d[2]};
        s.lines.push_back({p - dir * reach, dir * (2 * reach)});
      }
    }
  }
  static const TriangleTree& Tree(Shape& s) {
    s.mesh->col_tree->TreeCheck(s.mesh);
    return *s.mesh->col_tree->c_col_tree;
  }
};

Shapes& TheShapes() {
  static Shapes shapes;
  return shapes;
}

// Makes shape k the only pickable entity; null when it could not be made (no level file).
Shape* Use(benchmark::State& state) {
  Shapes& all = TheShapes();
  const auto k = static_cast<int>(state.range(0));
  if (all.shapes[k].mesh == nullptr) {
    state.SkipWithError("no mesh (the level is read from the build's assets folder)");
    return nullptr;
  }
  for (int j = 0; j < kShapes; ++j) {
    if (all.shapes[j].mesh != nullptr) EntityPickMode(all.shapes[j].mesh, j == k ? 2 : 0, 0);
  }
  state.SetLabel(kShapeNames[k]);
  return &all.shapes[k];
}

void BM_ShapePick(benchmark::State& state) {
  Shape* s = Use(state);
  if (s == nullptr) return;
  std::size_t k = 0, hits = 0;
  for (auto _ : state) {
    const ColLine& l = s->lines[k++ % s->lines.size()];
    hits += LinePick(l.o.x, l.o.y, l.o.z, l.d.x, l.d.y, l.d.z, 0) != nullptr;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_fraction"] = double(hits) / double(k);
}
BENCHMARK(BM_ShapePick)->DenseRange(0, kShapes - 1);

// The same lines tested against every triangle of the tree, in order.
void BM_ShapeEveryTriangle(benchmark::State& state) {
  Shape* s = Use(state);
  if (s == nullptr) return;
  const TriangleTree& tree = Shapes::Tree(*s);
  std::size_t k = 0, hits = 0;
  for (auto _ : state) {
    const ColLine& line = s->lines[k++ % s->lines.size()];
    ColHit hit;
    bool any = false;
    for (int tri : tree.leaf_triangles) {
      const TreeTriangle& t = tree.triangles[tri];
      if (SweepTriangle(hit, line, 0, tree.vertices[t.p0], tree.vertices[t.p1],
                        tree.vertices[t.p2])) {
        hit.surface = t.surface;
        hit.triangle = t.index;
        any = true;
      }
    }
    hits += any;
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_fraction"] = double(hits) / double(k);
}
BENCHMARK(BM_ShapeEveryTriangle)->DenseRange(0, kShapes - 1)->Unit(benchmark::kMillisecond);

// Rebuilding the mesh's tree (the tree's memory is reused); items are triangles.
void BM_ShapeTreeBuild(benchmark::State& state) {
  Shape* s = Use(state);
  if (s == nullptr) return;
  for (auto _ : state) {
    s->mesh->col_tree->reset_col_tree = 1;
    s->mesh->col_tree->TreeCheck(s->mesh);
  }
  state.SetItemsProcessed(state.iterations() * s->triangles);
}
BENCHMARK(BM_ShapeTreeBuild)->DenseRange(0, kShapes - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  collision_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int k = 0; k < kShapes; ++k) {
    const std::string arg = "/" + std::to_string(k);
    std::printf("%s: %d triangles\n", kShapeNames[k], TheShapes().shapes[k].triangles);
    reporter.PrintRate("BM_ShapePick" + arg);
    reporter.PrintRatio("BM_ShapePick" + arg, "BM_ShapeEveryTriangle" + arg);
    reporter.PrintRate("BM_ShapeTreeBuild" + arg);
  }
  benchmark::Shutdown();
  return 0;
}
