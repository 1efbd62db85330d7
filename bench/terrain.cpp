// Terrains: making one from a 1025 x 1025 height map, drawing it with the detail chosen per frame
// against drawing its full grid, the share of a frame the choice takes, and picks against the
// height field against picks on a mesh of the same triangles. Each row's ratio is against a
// baseline measured in the same run (printed at the end).
//
//   BM_DecodeHeightMap       LoadPixmap and ToRGBA of the 1025 x 1025 PNG: the baseline of
//   BM_LoadTerrain           LoadTerrain of it (decode, heights, patch errors, blocks)
//   BM_FrameFullGrid         a frame of the terrain with every patch at full detail: the
//                            baseline of
//   BM_FrameDetail/E         the same view with a pixel error of E (the default is 1)
//   BM_ChooseDetail          the per-frame choice alone (camera set-up, patch boxes, levels)
//   BM_PickMesh/257          LinePick through a mesh of a 257 x 257 terrain's triangles: the
//                            baseline of
//   BM_PickTerrain/N         LinePick through the terrain (N: its grid size)
//
// Frames end with gfx::Finish; the camera stands 12 units above the ground in the middle of an
// island 2 048 units across and looks along it. Counters: fps (wall clock), triangles drawn,
// error (pixels).
//
// Run: xvfb-run -a build/bench/bench_terrain
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_window.h"
#include "bench/ratio_reporter.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/camera.h"
#include "platform/device/device.h"
#include "platform/pixmap.h"
#include "platform/window.h"

namespace {

std::string g_map;

// An island: a few octaves of value noise over a falloff towards the edges.
void WriteHeightMap(int size) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<float> lattice(65 * 65);
  for (float& v : lattice) v = u(rng);
  auto noise = [&lattice](float x, float z) {
    const int ix = static_cast<int>(x) % 64, iz = static_cast<int>(z) % 64;
    const float fx = x - std::floor(x), fz = z - std::floor(z);
    auto at = [&lattice](int a, int b) { return lattice[static_cast<std::size_t>(b) * 65 + a]; };
    const float top = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * fx;
    const float bottom = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * fx;
    return top + (bottom - top) * fz;
  };
  auto image = platform::Pixmap::Create(size, size, platform::PixelFormat::kRGBA8888);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float nx = static_cast<float>(x) / size, ny = static_cast<float>(y) / size;
      float h = 0, amplitude = 0.5f, frequency = 4;
      for (int octave = 0; octave < 6; ++octave) {
        h += amplitude * noise(nx * frequency, ny * frequency);
        amplitude *= 0.5f;
        frequency *= 2;
      }
      const float dx = nx - 0.5f, dy = ny - 0.5f;
      h *= std::max(0.0f, 1 - 3.2f * (dx * dx + dy * dy));
      std::uint8_t* p = image->Row(y) + 4 * x;
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::min(255.0f, h * 255));
      p[3] = 255;
    }
  }
  g_map = (std::filesystem::temp_directory_path() / "bench_terrain_map.png").string();
  platform::SavePixmapPNG(*image, g_map);
}

void BM_DecodeHeightMap(benchmark::State& state) {
  for (auto _ : state) {
    auto image = platform::LoadPixmap(g_map);
    benchmark::DoNotOptimize(image->ToRGBA());
  }
}

void BM_LoadTerrain(benchmark::State& state) {
  for (auto _ : state) {
    TTerrain* terrain = LoadTerrain(g_map, nullptr);
    benchmark::DoNotOptimize(terrain);
    state.PauseTiming();
    FreeEntity(terrain);
    state.ResumeTiming();
  }
}

struct Scene {
  TTerrain* terrain;
  TCamera* camera;
};

Scene BuildScene() {
  Scene s;
  s.terrain = LoadTerrain(g_map, nullptr);
  ScaleEntity(s.terrain, 2, 160, 2, 0);
  EntityColor(s.terrain, 120, 170, 90);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -50, 30, 0, 0);
  s.camera = CreateCamera(nullptr);
  CameraRange(s.camera, 0.5f, 6000);
  CameraClsColor(s.camera, 120, 160, 220);
  PositionEntity(s.camera, 1024, TerrainY(s.terrain, 1024, 0, 700) + 12, 700, 0);
  RotateEntity(s.camera, -8, 20, 0, 0);
  return s;
}

void Frame() {
  RenderWorld();
  gfx::Finish();
}

void RunFrames(benchmark::State& state, float pixel_error) {
  const Scene s = BuildScene();
  TerrainDetail(s.terrain, pixel_error, 0);
  Frame();  // buffers made
  Frame();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) Frame();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.counters["fps"] = static_cast<double>(state.iterations()) / took.count();
  state.counters["triangles"] = TerrainTriangles(s.terrain);
  state.counters["error"] = TerrainError(s.terrain);
  ClearWorld(1, 1, 1);
}

void BM_FrameFullGrid(benchmark::State& state) { RunFrames(state, 1e-6f); }

void BM_FrameDetail(benchmark::State& state) {
  RunFrames(state, static_cast<float>(state.range(0)));
}

void BM_ChooseDetail(benchmark::State& state) {
  const Scene s = BuildScene();
  Frame();
  for (auto _ : state) {
    s.camera->Update();
    s.terrain->ChooseDetailFor(*s.camera);
  }
  state.counters["triangles"] = TerrainTriangles(s.terrain);
  ClearWorld(1, 1, 1);
}

// Lines from above the ground down across it, the same for every row.
struct Lines {
  std::vector<float> v;  // x, y, z, dx, dy, dz
  explicit Lines(float extent) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, extent);
    for (int i = 0; i < 4096; ++i) {
      v.insert(v.end(), {u(rng), 2, u(rng)});
      v.insert(v.end(), {u(rng) - v[v.size() - 3], -2.5f, u(rng) - v[v.size() - 1]});
    }
  }
};

void Picks(benchmark::State& state, const Lines& lines) {
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const float* l = &lines.v[i];
    hits += LinePick(l[0], l[1], l[2], l[3], l[4], l[5], 0) != nullptr ? 1 : 0;
    i = (i + 6) % lines.v.size();
  }
  state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// A terrain of rolling hills, one unit of height, and (with mesh) a mesh of its triangles.
TTerrain* Hills(int size) {
  TTerrain* terrain = CreateTerrain(size, nullptr);
  for (int z = 0; z < size; ++z) {
    for (int x = 0; x < size; ++x) {
      SetTerrainHeight(terrain, x, z, 0.5f + 0.4f * std::sin(x * 0.07f) * std::cos(z * 0.05f));
    }
  }
  return terrain;
}

void BM_PickMesh(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  TTerrain* terrain = Hills(size);
  TMesh* mesh = CreateMesh(nullptr);
  // 65 536 vertices a surface at most: strips of rows, each with its own vertices.
  for (int z0 = 0; z0 < size - 1; z0 += 64) {
    TSurface* s = CreateSurface(mesh, nullptr);
    const int z1 = std::min(z0 + 64, size - 1);
    for (int z = z0; z <= z1; ++z) {
      for (int x = 0; x < size; ++x) {
        AddVertex(s, static_cast<float>(x), TerrainHeight(terrain, x, z), static_cast<float>(z), 0,
                  0, 0);
      }
    }
    for (int z = z0; z < z1; ++z) {
      for (int x = 0; x < size - 1; ++x) {
        const int v00 = (z - z0) * size + x, v10 = v00 + 1, v01 = v00 + size, v11 = v01 + 1;
        if (((x + z) & 1) == 0) {
          AddTriangle(s, v00, v01, v11);
          AddTriangle(s, v00, v11, v10);
        } else {
          AddTriangle(s, v00, v01, v10);
          AddTriangle(s, v10, v01, v11);
        }
      }
    }
  }
  FreeEntity(terrain);
  EntityPickMode(mesh, 2, 1);
  const Lines lines(static_cast<float>(size - 1));
  LinePick(1, 2, 1, 0, -3, 0, 0);  // the tree is built
  Picks(state, lines);
  ClearWorld(1, 1, 1);
}

void BM_PickTerrain(benchmark::State& state) {
  TTerrain* terrain = Hills(static_cast<int>(state.range(0)));
  EntityPickMode(terrain, 2, 1);
  const Lines lines(static_cast<float>(state.range(0) - 1));
  Picks(state, lines);
  ClearWorld(1, 1, 1);
}

void PrintRatios(const RatioReporter& r) {
  auto ratio = [&r](const std::string& a, const std::string& b) {
    const double x = r.NsPerIteration(a), y = r.NsPerIteration(b);
    return x > 0 && y > 0 ? x / y : 0.0;
  };
  std::printf("\nLoadTerrain 1025 x 1025: %.1f ms, %.2f times decoding the image alone\n",
              r.NsPerIteration("BM_LoadTerrain") / 1e6,
              ratio("BM_LoadTerrain", "BM_DecodeHeightMap"));
  for (const char* e : {"1", "2", "4"}) {
    const std::string row = std::string("BM_FrameDetail/") + e;
    std::printf("frame at pixel error %s: %.3f of the full grid's CPU time (%.2f ms)\n", e,
                ratio(row, "BM_FrameFullGrid"), r.NsPerIteration(row) / 1e6);
  }
  std::printf("detail choice: %.3f of a frame at pixel error 1\n",
              ratio("BM_ChooseDetail", "BM_FrameDetail/1"));
  std::printf("LinePick, 257 x 257 terrain: %.2f times the rate on a mesh of its triangles\n",
              ratio("BM_PickMesh/257", "BM_PickTerrain/257"));
}

}  // namespace

BENCHMARK(BM_DecodeHeightMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameFullGrid)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDetail)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseDetail)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickMesh)->Arg(257)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickTerrain)->Arg(257)->Arg(1025)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!OpenBenchWindow()) return 1;
  WriteHeightMap(1025);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  std::filesystem::remove(g_map);
  return 0;
}
