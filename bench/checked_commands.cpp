// What a checked build (STAY_ABOARD_CHECKED) adds to a command: before the command runs, each
// entity it is given is looked up in the world's set of live entities. Measured on two commands,
// a cheap one (EntityX with glob 0 reads a field) and a common one (PositionEntity), each called
// plain and with the lookup in front, in the same iteration, over worlds of 1 000 and 100 000
// entities (a larger set misses the cache more often).
//
// Counters (thread CPU time, per call): plain_ns, checked_ns, added_ns (the lookup's cost) and
// checked_vs_plain (checked time / plain time).
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"

namespace {

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The test a checked build makes for every entity argument (engine/core/command.h).
bool Live(const TEntity* e) { return g_world.entity_registry.IsLive(e); }

template <class Command>
void RunPair(benchmark::State& state, Command command) {
  std::vector<TEntity*> entities;
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) entities.push_back(CreatePivot(nullptr));
  double plain = 0, checked = 0;
  float sink = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (TEntity* e : entities) sink += command(e);
    const double t1 = ThreadSeconds();
    for (TEntity* e : entities) {
      if (!Live(e)) state.SkipWithError("a live entity was not found");
      sink += command(e);
    }
    const double t2 = ThreadSeconds();
    plain += t1 - t0;
    checked += t2 - t1;
  }
  benchmark::DoNotOptimize(sink);
  const double calls = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["plain_ns"] = plain / calls * 1e9;
  state.counters["checked_ns"] = checked / calls * 1e9;
  state.counters["added_ns"] = (checked - plain) / calls * 1e9;
  state.counters["checked_vs_plain"] = checked / plain;
  ClearWorld(1, 0, 0);
}

void BM_EntityX(benchmark::State& state) {
  RunPair(state, [](TEntity* e) { return EntityX(e, 0); });
}
BENCHMARK(BM_EntityX)->Arg(1000)->Arg(100000);

void BM_PositionEntity(benchmark::State& state) {
  RunPair(state, [](TEntity* e) {
    PositionEntity(e, 1, 2, 3, 0);
    return 0.0f;
  });
}
BENCHMARK(BM_PositionEntity)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
