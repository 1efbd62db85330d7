// The render device's backends against each other on this machine's OpenGL (under Xvfb:
// Mesa's software renderer), in one run: frames of lit cubes and frames of the game, drawn by
// the fixed-function backend (the baseline) and by the shader backend on a 3.3 core and on a
// 2.1 context. Each backend gets a window of its own, opened before its benchmarks.
//
//   BM_Cubes/B/N   N lit cubes in view (backend B: 0 fixed, 1 shader:3.3, 2 shader:2.1)
//   BM_Game/B      the game on its win replay, frames 201 to 1400: whole frames (UpdateWorld,
//                  RenderWorld, the 2D clock, Flip unpaced)
//
// Counters per frame: ms (wall), engine_ms (the calling thread's CPU time: the engine, the
// device and the driver's work on that thread; the renderer's own threads are not in it),
// draws, programs bound, and bytes uploaded to buffers, textures and streams. After the table:
// fixed / shader for each scene (above 1: the shader backend is faster).
//
// Run: xvfb-run -a build/bench/bench_backends
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/cube_scene.h"
#include "bench/ratio_reporter.h"
#include "engine/engine.h"
#include "game/game.h"
#include "platform/device/device.h"
#include "platform/window.h"

namespace {

const char* const kBackends[] = {"fixed", "shader:3.3", "shader:2.1"};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A window drawn by the backend, opened unless it already is.
void UseBackend(int backend) {
  static int open = -1;
  if (open == backend && platform::WindowIsOpen()) return;
  ClearWorld(1, 1, 1);
  GraphicsBackend(kBackends[backend]);
  platform::SetHiddenWindow(true);
  Graphics3D(800, 600, 0, 2, 60);
  open = backend;
}

// What the frames of one benchmark cost and sent, per frame.
struct FrameTotals {
  double wall = 0, engine = 0;
  double draws = 0, binds = 0, buffer_bytes = 0, texture_bytes = 0, stream_bytes = 0;
  void Add(const gfx::Stats& s) {
    draws += s.draw_calls;
    binds += s.program_binds;
    buffer_bytes += static_cast<double>(s.buffer_bytes_uploaded);
    texture_bytes += static_cast<double>(s.texture_bytes_uploaded);
    stream_bytes += static_cast<double>(s.stream_bytes_uploaded);
  }
  void Report(benchmark::State& state, double frames) const {
    state.counters["ms"] = 1e3 * wall / frames;
    state.counters["engine_ms"] = 1e3 * engine / frames;
    state.counters["draws"] = draws / frames;
    state.counters["binds"] = binds / frames;
    state.counters["buffer_B"] = buffer_bytes / frames;
    state.counters["texture_B"] = texture_bytes / frames;
    state.counters["stream_B"] = stream_bytes / frames;
  }
};

// Wall milliseconds per frame by scene and backend, one entry per repetition, for the ratios of
// the medians after the run.
std::map<std::string, std::vector<double>>& WallMs() {
  static std::map<std::string, std::vector<double>> ms;
  return ms;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BuildCubes(int n) {
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 0, 0, 64);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, 30, 20, 0, 0);
  BuildVisibleCubes(n);
}

void BM_Cubes(benchmark::State& state) {
  const int backend = static_cast<int>(state.range(0));
  UseBackend(backend);
  BuildCubes(static_cast<int>(state.range(1)));
  RenderWorld();  // buffers made and programs built before the timing
  gfx::Finish();
  FrameTotals totals;
  double frames = 0;
  for (auto _ : state) {
    gfx::EndFrame();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    RenderWorld();
    totals.engine += ThreadCpuSeconds() - cpu;
    gfx::Finish();
    totals.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.Add(gfx::FrameStats());
    frames += 1;
  }
  totals.Report(state, frames);
  WallMs()["cubes " + std::to_string(state.range(1)) + " " + kBackends[backend]].push_back(
      1e3 * totals.wall / frames);
  state.SetLabel(kBackends[backend]);
  ClearWorld(1, 0, 0);
}
BENCHMARK(BM_Cubes)
    ->ArgsProduct({{0, 1, 2}, {1000, 4000}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The game on its win replay (tests/e2e/win.replay): frames 201 to 1400, the walk from the
// start to just before the cheese, with no restart. The level's and the models' buffers go up
// with their first draws, before these frames, so a frame here should upload no buffer. Each
// backend's game runs in a process of its own (this program, started again with --game-child):
// a second game in one process does not replay the same (the platform's clocks go on).
constexpr int kGameWarmUp = 200;
constexpr int kGameFrames = 1200;

// The child: plays the frames and writes its figures (per frame) to out.
int RunGameChild(int backend, const char* out) {
  GraphicsBackend(kBackends[backend]);
  if (chdir(STAY_ABOARD_ASSET_DIR) != 0) std::perror("chdir");
  platform::RunOptions options;
  options.unpaced = true;
  options.seeded = true;
  options.seed = 7;
  options.replay = STAY_ABOARD_SOURCE_DIR "/tests/e2e/win.replay";
  Game game(options);
  platform::SetHiddenWindow(true);
  game.StartUp();
  for (int i = 0; i < kGameWarmUp; ++i) game.Frame();
  FrameTotals totals;
  for (int i = 0; i < kGameFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    game.Frame();  // ends with Flip, which closes the device's frame
    totals.engine += ThreadCpuSeconds() - cpu;
    totals.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.Add(gfx::LastFrameStats());
  }
  std::FILE* f = std::fopen(out, "w");
  if (f == nullptr) return 1;
  const double n = kGameFrames;
  std::fprintf(f, "%g %g %g %g %g %g %g %d %d\n", totals.wall / n, totals.engine / n, totals.draws / n,
               totals.binds / n, totals.buffer_bytes / n, totals.texture_bytes / n,
               totals.stream_bytes / n, gfx::FrameStats().programs, game.state == kPlaying ? 1 : 0);
  std::fclose(f);
  game.ShutDown();
  return 0;
}

std::string g_self;  // this program's path, for the children

void BM_Game(benchmark::State& state) {
  const int backend = static_cast<int>(state.range(0));
  const std::string out = "/tmp/bench_backends_game_" + std::to_string(getpid()) + ".txt";
  const std::string command = "'" + g_self + "' --game-child " + std::to_string(backend) + " '" +
                              out + "' > /dev/null 2>&1";
  for (auto _ : state) {
    double v[9] = {};
    std::FILE* f = std::system(command.c_str()) == 0 ? std::fopen(out.c_str(), "r") : nullptr;
    if (f == nullptr || std::fscanf(f, "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3],
                                    &v[4], &v[5], &v[6], &v[7], &v[8]) != 9) {
      state.SkipWithError("the game's process gave no figures");
      if (f) std::fclose(f);
      return;
    }
    std::fclose(f);
    std::remove(out.c_str());
    state.SetIterationTime(v[0]);
    state.counters["ms"] = 1e3 * v[0];
    state.counters["engine_ms"] = 1e3 * v[1];
    state.counters["draws"] = v[2];
    state.counters["binds"] = v[3];
    state.counters["buffer_B"] = v[4];
    state.counters["texture_B"] = v[5];
    state.counters["stream_B"] = v[6];
    state.counters["programs"] = v[7];
    state.counters["playing"] = v[8];
    WallMs()[std::string("game ") + kBackends[backend]].push_back(1e3 * v[0]);
  }
  state.SetLabel(kBackends[backend]);
}
BENCHMARK(BM_Game)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--game-child") return RunGameChild(std::atoi(argv[2]), argv[3]);
  g_self = argv[0];
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nframe time (median of the repetitions), fixed function / shaders (above 1: the "
              "shader backend is faster)\n");
  for (const char* scene : {"cubes 1000", "cubes 4000", "game"}) {
    const double fixed = Median(WallMs()[std::string(scene) + " fixed"]);
    for (const char* shader : {"shader:3.3", "shader:2.1"}) {
      const double ms = Median(WallMs()[std::string(scene) + " " + shader]);
      if (fixed > 0 && ms > 0) {
        std::printf("  %-11s %-10s %6.2f ms against %6.2f ms: %.2f\n", scene, shader, ms, fixed,
                    fixed / ms);
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
