// OBJ faces of a million corners cut into triangles by the engine's ear clipper: faces with no
// area (a corner repeated, the same triangle walked round and round, once minutes of work each)
// against a convex face of the same number of corners, the easy case, as the baseline.
//
// Counter: vs_convex (the convex face's time / this face's time in the same run: near 1 means
// the degenerate face costs no more than the easy one, as linear work should).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "engine/model/obj.h"

namespace {

using obj_detail::Point3;
constexpr int kCorners = 1000000;

std::vector<Point3> Face(int kind) {
  std::vector<Point3> face;
  face.reserve(kCorners);
  if (kind == 0) {  // convex: a circle
    for (int i = 0; i < kCorners; ++i) {
      const double a = 2 * M_PI * i / kCorners;
      face.push_back({std::cos(a), std::sin(a), 0});
    }
    return face;
  }
  const Point3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
  face = {a, b, c};
  while (face.size() < kCorners) {
    if (kind == 1) face.push_back(c);
    else face.push_back(face.size() % 3 == 0 ? a : face.size() % 3 == 1 ? b : c);
  }
  return face;
}

double g_convex_ns = 0;

void BM_EarClip(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<Point3> face = Face(kind);
  std::size_t corners = 0;
  const auto start = std::clock();
  for (auto _ : state) {
    obj_detail::EarClipper clipper(std::int64_t{128} * kCorners);
    corners = clipper.Triangulate(face).size();
    benchmark::DoNotOptimize(corners);
    if (clipper.GaveUp()) state.SkipWithError("the step budget ran out");
  }
  const double ns = 1e9 * (std::clock() - start) / CLOCKS_PER_SEC / state.iterations();
  if (kind == 0) g_convex_ns = ns;
  else if (g_convex_ns > 0) state.counters["vs_convex"] = g_convex_ns / ns;
  state.counters["triangles"] = static_cast<double>(corners / 3);
}
// Convex first: it is the baseline of the others.
BENCHMARK(BM_EarClip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
