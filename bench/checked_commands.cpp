// What the freed-entity checks (EntityChecks) cost a command. Before a command runs, each entity
// it is given is looked up in the world's set of live entities while the checks are on; while
// they are off, the command only reads the switch. Measured on two commands, a cheap one
// (EntityX with glob 0 reads a field) and a common one (PositionEntity), each called three ways
// in the same iteration: the entity's method directly (the baseline: no command around it), the
// command with the checks off, and the command with the checks on; over worlds of 1 000 and
// 100 000 entities (a larger set misses the cache more often).
//
// Counters (thread CPU time, per call): method_ns, off_ns, on_ns; off_added_ns (what the
// command with the checks off adds to the method: the receiver tests and the switch),
// on_added_ns (what turning the checks on adds: the lookup) and on_vs_off.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "engine/engine.h"

namespace {

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class Method, class Command>
void RunThree(benchmark::State& state, Method method, Command command) {
  std::vector<TEntity*> entities;
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) entities.push_back(CreatePivot(nullptr));
  const int setting = EntityChecks(0);
  double direct = 0, off = 0, on = 0;
  float sink = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (TEntity* e : entities) sink += method(e);
    const double t1 = ThreadSeconds();
    EntityChecks(0);
    for (TEntity* e : entities) sink += command(e);
    const double t2 = ThreadSeconds();
    EntityChecks(1);
    for (TEntity* e : entities) sink += command(e);
    const double t3 = ThreadSeconds();
    direct += t1 - t0;
    off += t2 - t1;
    on += t3 - t2;
  }
  EntityChecks(setting);
  benchmark::DoNotOptimize(sink);
  const double calls = static_cast<double>(n) * static_cast<double>(state.iterations());
  state.counters["method_ns"] = direct / calls * 1e9;
  state.counters["off_ns"] = off / calls * 1e9;
  state.counters["on_ns"] = on / calls * 1e9;
  state.counters["off_added_ns"] = (off - direct) / calls * 1e9;
  state.counters["on_added_ns"] = (on - off) / calls * 1e9;
  state.counters["on_vs_off"] = on / off;
  ClearWorld(1, 0, 0);
}

void BM_EntityX(benchmark::State& state) {
  RunThree(
      state, [](TEntity* e) { return e->EntityX(0); }, [](TEntity* e) { return EntityX(e, 0); });
}
BENCHMARK(BM_EntityX)->Arg(1000)->Arg(100000);

void BM_PositionEntity(benchmark::State& state) {
  RunThree(
      state,
      [](TEntity* e) {
        e->PositionEntity(1, 2, 3, 0);
        return 0.0f;
      },
      [](TEntity* e) {
        PositionEntity(e, 1, 2, 3, 0);
        return 0.0f;
      });
}
BENCHMARK(BM_PositionEntity)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
