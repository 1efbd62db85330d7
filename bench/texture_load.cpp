// Loading a 512 x 512 PNG and JPEG texture with its full mip chain (the start-up filter makes
// every loaded texture mipmapped), against the baseline of only decoding the same file in the
// same run. Counters: decode_ms and load_ms per load, and upload_mips_per_decode, the time the
// texture load adds to the decode (preparation, mip chain, uploads) as a fraction of the decode.
// Opens a hidden window: run under xvfb-run when there is no display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/device/device.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_png, g_jpeg;

// A photo-like 512 x 512 image: smooth colour gradients with fine detail.
void WriteInputs() {
  auto image = platform::Pixmap::Create(512, 512, platform::PixelFormat::kRGB888);
  unsigned noise = 12345;
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) % 24);
      std::uint8_t* p = image->Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(100 + 80 * std::sin(x * 0.02) + grain);
      p[1] = static_cast<std::uint8_t>(100 + 80 * std::cos(y * 0.03) + grain);
      p[2] = static_cast<std::uint8_t>((x + y) / 4 + grain);
    }
  }
  const auto dir = std::filesystem::temp_directory_path();
  g_png = (dir / "stay_aboard_bench_512.png").string();
  g_jpeg = (dir / "stay_aboard_bench_512.jpg").string();
  platform::SavePixmapPNG(*image, g_png);
  platform::SavePixmapJPEG(*image, g_jpeg, 90);
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_DecodeOnly(benchmark::State& state, const std::string* file) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::LoadPixmap(*file));
}

// Each iteration decodes the file (the baseline) and then loads it as a texture; the iteration
// time is the texture load alone.
void BM_LoadTexture(benchmark::State& state, const std::string* file) {
  double decode = 0, load = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(platform::LoadPixmap(*file));
    const auto t1 = Clock::now();
    Ref<TTexture> texture(TTexture::LoadTexture(*file, 0, nullptr));
    gfx::Finish();
    const auto t2 = Clock::now();
    if (!texture || texture->CountMipmaps() != 9) state.SkipWithError("texture did not load");
    texture->FreeTexture();
    decode += Seconds(t0, t1);
    load += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t1, t2));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["decode_ms"] = decode / n * 1e3;
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["upload_mips_per_decode"] = (load - decode) / decode;
}

BENCHMARK_CAPTURE(BM_DecodeOnly, png, &g_png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTexture, png, &g_png)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOnly, jpeg, &g_jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTexture, jpeg, &g_jpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  platform::SetHiddenWindow(true);
  Graphics3D(800, 600, 0, 2, 60);
  if (!g_world.gl_ready) return 1;
  WriteInputs();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(g_png);
  std::filesystem::remove(g_jpeg);
  return 0;
}
