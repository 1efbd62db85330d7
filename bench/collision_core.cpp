// The collision core on raw data: tree build (the quick first build, and the refined layout a
// tree gets later), ray and swept-sphere queries on either layout against a noisy sphere of
// about 100 000 triangles, and the same ray queries testing every triangle (the baseline the
// tree is measured against).
#include <memory>
#include <string>

#include "bench/collision_bench_util.h"
#include "engine/collision/colcore.h"

namespace {

using collision_bench::NoisySphere;
using collision_bench::RandomDirections;

struct Scene {
  collision_bench::SphereMesh mesh = NoisySphere(collision_bench::kSphereDivisions);
  TriangleTree* trees[2] = {nullptr, nullptr};  // quick, refined
  std::vector<std::array<float, 3>> dirs = RandomDirections(4096, 11);
  Scene() {
    for (int refined = 0; refined < 2; ++refined) {
      TreeBuilder* b = NewTreeBuilder();
      AddSurfaceData(b, mesh.Tris(), mesh.Verts(), mesh.corners.data(), mesh.coords.data(), 1);
      trees[refined] = BuildTree(b);
      LayOutTree(trees[refined], refined == 1);
      FreeTreeBuilder(b);
    }
  }
  // From 3 units out towards the centre and on through it.
  ColLine Line(std::size_t k) const {
    const auto& d = dirs[k % dirs.size()];
    return {{3 * d[0], 3 * d[1], 3 * d[2]}, {-6 * d[0], -6 * d[1], -6 * d[2]}};
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_TreeBuild(benchmark::State& state) {
  const auto& mesh = TheScene().mesh;
  for (auto _ : state) {
    TreeBuilder* b = NewTreeBuilder();
    AddSurfaceData(b, mesh.Tris(), mesh.Verts(), mesh.corners.data(), mesh.coords.data(), 1);
    TriangleTree* tree = BuildTree(b);
    benchmark::DoNotOptimize(tree);
    FreeTree(tree);
    FreeTreeBuilder(b);
  }
  state.SetItemsProcessed(state.iterations() * mesh.Tris());
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

// The refined layout of the tree (as TreeRefineStep makes it in the background).
void BM_TreeRefine(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) LayOutTree(s.trees[1], true);
  state.SetItemsProcessed(state.iterations() * s.mesh.Tris());
}
BENCHMARK(BM_TreeRefine)->Unit(benchmark::kMillisecond);

// Argument: 0 the quick layout, 1 the refined one.
void Query(benchmark::State& state, float radius) {
  const Scene& s = TheScene();
  const TriangleTree* tree = s.trees[state.range(0)];
  ColTransform identity;
  std::size_t k = 0, hits = 0;
  for (auto _ : state) {
    ColHit hit;
    hits += CollideTree(tree, s.Line(k++), radius, identity, hit);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_fraction"] = double(hits) / double(k);
}

void BM_CollideTreeRay(benchmark::State& state) { Query(state, 0); }
BENCHMARK(BM_CollideTreeRay)->Arg(0)->Arg(1);

void BM_CollideTreeSphere(benchmark::State& state) { Query(state, 0.1f); }
BENCHMARK(BM_CollideTreeSphere)->Arg(0)->Arg(1);

// Every triangle through the exact test, with the box test the tree would do first.
void BM_EveryTriangleRay(benchmark::State& state) {
  const Scene& s = TheScene();
  const TriangleTree& tree = *s.trees[0];
  std::size_t k = 0;
  for (auto _ : state) {
    ColLine line = s.Line(k++);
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
BENCHMARK(BM_EveryTriangleRay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  collision_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRate("BM_TreeBuild");
  reporter.PrintRate("BM_TreeRefine");
  for (const char* layout : {"/0", "/1"}) {
    reporter.PrintRate(std::string("BM_CollideTreeRay") + layout);
    reporter.PrintRate(std::string("BM_CollideTreeSphere") + layout);
    reporter.PrintRatio(std::string("BM_CollideTreeRay") + layout, "BM_EveryTriangleRay");
  }
  benchmark::Shutdown();
  return 0;
}
