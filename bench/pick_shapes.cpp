// Radius 0 picks and tree builds on the meshes of bench/pick_shapes.h (noisy sphere, UV sphere,
// city of boxes, long thin strips, the game's level), each against testing every triangle of
// the same mesh (the baseline, measured in the same run).
#include <string>

#include "bench/pick_shapes.h"

#ifndef STAY_ABOARD_ASSET_DIR
#define STAY_ABOARD_ASSET_DIR "assets"
#endif

namespace {

using collision_bench::kShapeNames;
using collision_bench::kShapes;
using collision_bench::Shape;
using collision_bench::Shapes;

Shapes& TheShapes() {
  static Shapes shapes(std::string(STAY_ABOARD_ASSET_DIR) + "/testextrudedplanet.b3d");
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
  all.Use(k);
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

// The same lines tested against every triangle of the mesh, in order.
void BM_ShapeEveryTriangle(benchmark::State& state) {
  Shape* s = Use(state);
  if (s == nullptr) return;
  const TriangleTree& tree = s->Tree();
  std::size_t k = 0, hits = 0;
  for (auto _ : state) {
    const ColLine& line = s->lines[k++ % s->lines.size()];
    ColHit hit;
    bool any = false;
    for (const TreeTriangle& t : tree.triangles) {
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
