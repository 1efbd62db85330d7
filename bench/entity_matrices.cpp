// Global-matrix work over entity trees, against a plain loop of 4 x 4 multiplications timed in
// the same run:
//   UpdateEntityMatrices  10 000 pivots in full binary trees of depth 1 to 8 (cycling), every
//                         root moved before each refresh, so every matrix is recomputed.
//   TFormPoint            a point from one depth-8 entity's space into another's; both chains
//                         are walked up to their roots (16 entities per call).
//   PlainMultiply4x4      the baseline: 10 000 independent products of raw float[16] matrices.
// After the usual table, one line per benchmark gives the time per entity and its ratio to one
// baseline multiplication.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"

namespace {

constexpr int kEntities = 10000;
constexpr int kChainDepth = 8;

// Entities handled per iteration, by benchmark name, for the per-entity figures.
std::map<std::string, double>& EntitiesPerIteration() {
  static std::map<std::string, double> counts;
  return counts;
}

void FreeWorld() {
  while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
}

// A full binary tree below parent, down to `levels` more levels, until `budget` runs out.
void Grow(TEntity* parent, int levels, int& budget) {
  for (int k = 0; k < 2 && levels > 0 && budget > 0; ++k) {
    TPivot* e = TPivot::CreatePivot(parent);
    --budget;
    e->PositionEntity(1.0f + k, 0.5f, -0.25f, 0);
    e->RotateEntity(5.0f * levels, 10.0f * k - 5, 3, 0);
    Grow(e, levels - 1, budget);
  }
}

std::vector<TEntity*> BuildForest() {
  std::vector<TEntity*> roots;
  int budget = kEntities;
  for (int depth = 1; budget > 0; depth = depth % 8 + 1) {
    TPivot* root = TPivot::CreatePivot(nullptr);
    --budget;
    roots.push_back(root);
    Grow(root, depth - 1, budget);
  }
  return roots;
}

void BM_UpdateEntityMatrices(benchmark::State& state) {
  const std::vector<TEntity*> roots = BuildForest();
  UpdateEntityMatrices();
  float shift = 0;
  for (auto _ : state) {
    shift += 0.001f;
    for (TEntity* root : roots) root->PositionEntity(shift, 0, 0, 0);
    UpdateEntityMatrices();
  }
  benchmark::DoNotOptimize(roots.back()->mat.grid[3][0]);
  state.counters["roots"] = static_cast<double>(roots.size());
  state.SetItemsProcessed(state.iterations() * kEntities);
  FreeWorld();
}
BENCHMARK(BM_UpdateEntityMatrices)->Unit(benchmark::kMicrosecond);

TEntity* Chain(float turn) {
  TEntity* e = nullptr;
  for (int level = 0; level < kChainDepth; ++level) {
    e = TPivot::CreatePivot(e);
    e->PositionEntity(1, 2, 3, 0);
    e->RotateEntity(turn, 2 * turn, 10, 0);
    e->ScaleEntity(1.1f, 0.9f, 1.0f, 0);
  }
  return e;
}

void BM_TFormPointDeepToDeep(benchmark::State& state) {
  TEntity* source = Chain(7);
  TEntity* dest = Chain(-11);
  float x = 0;
  for (auto _ : state) {
    TEntity::TFormPoint(x, 1, 2, source, dest);
    x += TEntity::TFormedX() * 1e-9f;
  }
  benchmark::DoNotOptimize(x);
  state.SetItemsProcessed(state.iterations());
  FreeWorld();
}
BENCHMARK(BM_TFormPointDeepToDeep);

void Multiply(const float* a, const float* b, float* out) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
      out[4 * i + j] = sum;
    }
  }
}

void BM_PlainMultiply4x4(benchmark::State& state) {
  std::vector<float> a(16 * kEntities), b(16 * kEntities), out(16 * kEntities);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = 0.001f * static_cast<float>(i % 97);
    b[i] = 0.002f * static_cast<float>(i % 89);
  }
  for (auto _ : state) {
    for (int m = 0; m < kEntities; ++m) Multiply(&a[16 * m], &b[16 * m], &out[16 * m]);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(out.data());
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PlainMultiply4x4)->Unit(benchmark::kMicrosecond);

// Per-entity times and their ratios to one 4 x 4 multiplication, measured in the same run.
void PrintRatios(const RatioReporter& reporter) {
  const double baseline = reporter.NsPerIteration("BM_PlainMultiply4x4");
  if (baseline <= 0) return;
  const double per_multiply = baseline / kEntities;
  std::printf("\nbaseline: %.2f ns per 4 x 4 multiplication\n", per_multiply);
  for (const auto& [name, ns] : reporter.All()) {
    const auto count = EntitiesPerIteration().find(name);
    if (count == EntitiesPerIteration().end()) continue;
    const double per_entity = ns / count->second;
    std::printf("%-28s %8.2f ns per entity  = %5.2f x one 4 x 4 multiplication\n", name.c_str(),
                per_entity, per_entity / per_multiply);
  }
}

}  // namespace

int main(int argc, char** argv) {
  EntitiesPerIteration() = {{"BM_UpdateEntityMatrices", kEntities},
                            {"BM_TFormPointDeepToDeep", 2 * kChainDepth},
                            {"BM_PlainMultiply4x4", kEntities}};
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
