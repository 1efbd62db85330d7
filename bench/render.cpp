// Frame cost of RenderWorld on this machine's OpenGL (under Xvfb: Mesa's software renderer),
// each figure against an empty-scene frame measured in the same run.
//
//   BM_EmptyFrame              one camera, one light, nothing to draw: the baseline
//   BM_VisibleCubes/N/0        N lit cubes, all in view
//   BM_MostlyCulled/N/1        N cubes, 1 % in view, the rest behind the camera
//   BM_CullOnly/N/S,           the two halves of a frame of those scenes (S as above): camera
//   BM_DrawOnly/N/S            and light set-up with culling and sorting, then the draw of the
//                              resulting list
//
// Every frame ends with gfx::Finish, so the renderer's own work is inside the time. Counters:
// fps (frames per wall-clock second), x_empty and x_empty_cpu (wall-clock and process CPU time
// per frame over the empty frame's; CPU time counts the renderer's threads too and is the
// steadier figure on a loaded machine). BM_EmptyFrame must be part of the run for the ratios.
//
// Run: xvfb-run -a build/bench/bench_render
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <list>
#include <utility>

#include "bench/cube_scene.h"
#include "bench/bench_window.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/render_pass.h"
#include "platform/device/device.h"
#include "platform/window.h"

namespace {

void BuildCameraAndLight() {
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 0, 0, 64);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, 30, 20, 0, 0);
}

// n cubes of which one in a hundred is in view; the others are behind the camera.
void BuildMostlyCulledCubes(int n) {
  const int visible = n / 100;
  BuildVisibleCubes(visible);
  for (int i = visible; i < n; ++i) {
    TMesh* cube = CreateCube(nullptr);
    PositionEntity(cube, static_cast<float>(i % 100) * 3.0f - 150.0f,
                   static_cast<float>((i / 100) % 100) * 3.0f - 150.0f,
                   -10.0f - static_cast<float>(i / 10000) * 3.0f, 0);
  }
}

void Frame() {
  RenderWorld();
  gfx::Finish();
}

using Clock = std::chrono::steady_clock;

// Wall-clock and process CPU time (all threads, the renderer's included) from one point on.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  std::clock_t cpu = std::clock();
  // Seconds per iteration: wall, cpu.
  std::pair<double, double> PerFrame(benchmark::IterationCount n) const {
    const std::chrono::duration<double> took = Clock::now() - wall;
    const double cpu_s = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    return {took.count() / static_cast<double>(n), cpu_s / static_cast<double>(n)};
  }
};

// The empty frame's wall and CPU seconds, set by BM_EmptyFrame (which runs first).
std::pair<double, double> g_empty;

std::pair<double, double> ReportFrame(benchmark::State& state, const Stopwatch& watch) {
  const auto frame = watch.PerFrame(state.iterations());
  state.counters["fps"] = 1.0 / frame.first;
  if (g_empty.first > 0) {
    state.counters["x_empty"] = frame.first / g_empty.first;
    state.counters["x_empty_cpu"] = frame.second / g_empty.second;
  }
  return frame;
}

void BM_EmptyFrame(benchmark::State& state) {
  BuildCameraAndLight();
  Frame();
  const Stopwatch watch;
  for (auto _ : state) Frame();
  const auto frame = watch.PerFrame(state.iterations());
  g_empty = frame;
  state.counters["fps"] = 1.0 / frame.first;
  ClearWorld(1, 0, 0);
}

// range(0): number of cubes; range(1): 1 for the mostly culled scene, 0 for all visible.
void BuildScene(const benchmark::State& state) {
  BuildCameraAndLight();
  if (state.range(1) == 1) {
    BuildMostlyCulledCubes(static_cast<int>(state.range(0)));
  } else {
    BuildVisibleCubes(static_cast<int>(state.range(0)));
  }
  Frame();  // matrices and buffers settled
}

void BM_Frame(benchmark::State& state) {
  BuildScene(state);
  const Stopwatch watch;
  for (auto _ : state) Frame();
  ReportFrame(state, watch);
  ClearWorld(1, 0, 0);
}

TCamera* TheCamera() { return g_world.all_cameras.front()->AsCamera(); }

void BM_CullOnly(benchmark::State& state) {
  BuildScene(state);
  TCamera* camera = TheCamera();
  std::size_t listed = 0;
  const Stopwatch watch;
  for (auto _ : state) {
    camera->Update();
    for (TLight* light : g_world.all_lights) light->Update();
    std::list<TMesh*> list;
    CullMeshes(camera, list);
    listed = list.size();
    benchmark::DoNotOptimize(listed);
  }
  gfx::Finish();
  ReportFrame(state, watch);
  state.counters["listed"] = static_cast<double>(listed);
  ClearWorld(1, 0, 0);
}

void BM_DrawOnly(benchmark::State& state) {
  BuildScene(state);
  TCamera* camera = TheCamera();
  camera->Update();
  for (TLight* light : g_world.all_lights) light->Update();
  std::list<TMesh*> list;
  CullMeshes(camera, list);
  const Stopwatch watch;
  for (auto _ : state) {
    // The same clear the camera does, so the frame's pixels are bounded as in a real frame.
    gfx::Clear(true, true, 0, 0, 0.25f, 1);
    DrawRenderList(camera, list);
    gfx::Finish();
  }
  ReportFrame(state, watch);
  state.counters["listed"] = static_cast<double>(list.size());
  ClearWorld(1, 0, 0);
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Frame)
    ->Name("BM_VisibleCubes")
    ->Args({250, 0})->Args({500, 0})->Args({1000, 0})->Args({2000, 0})->Args({4000, 0})
    ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)
    ->Name("BM_MostlyCulled")
    ->Args({10000, 1})
    ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullOnly)
    ->Args({1000, 0})->Args({10000, 1})
    ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOnly)
    ->Args({1000, 0})->Args({10000, 1})
    ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!OpenBenchWindow()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
