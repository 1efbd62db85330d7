// Loading a large B3D model, against reading the same file's bytes in the same run:
//   ReadBytes      the baseline: the file's bytes read into a buffer (from the page cache).
//   LoadAnimB3D    the reader: the hierarchy with its surfaces, brushes and normals.
//   LoadMesh       the reader plus baking the hierarchy into one mesh.
// The model, written here, holds 200 000 triangles: four meshes of a 125 x 200 quad grid
// (25 326 vertices with normals and one coordinate set), each grid split by rows between 2
// brushes (argument 2) or 50 brushes (argument 50) into as many TRIS chunks sharing one VRTS
// chunk. Every TRIS chunk starts a surface from the whole vertex store; the reader copies only
// the range the chunk's triangles use, so many brushes cost little more than few.
// After the usual table, one line per benchmark gives its throughput in MB/s and its time as
// a multiple of the baseline's, both from CPU time (on a shared machine wall time also counts
// the time other processes ran).
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "engine/model/b3d.h"
#include "platform/stream.h"
#include "engine/model/b3d_writer.h"

namespace {

constexpr int kMeshes = 4;
constexpr int kQuadsX = 125, kQuadsY = 200;
constexpr int kTriangles = kMeshes * kQuadsX * kQuadsY * 2;

b3d::VertexBlock Grid(float z) {
  b3d::VertexBlock v;
  v.flags = b3d::kVertexNormals;
  v.tc_sets = 1;
  v.tc_size = 2;
  for (int y = 0; y <= kQuadsY; ++y) {
    for (int x = 0; x <= kQuadsX; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      v.positions.insert(v.positions.end(), {fx, fy, z + 0.1f * ((x * 7 + y * 3) % 5)});
      v.normals.insert(v.normals.end(), {0, 0, -1});
      v.tex_coords.insert(v.tex_coords.end(), {fx / kQuadsX, fy / kQuadsY});
    }
  }
  return v;
}

// Triangles of grid rows first_row .. last_row - 1.
std::vector<std::int32_t> GridTris(int first_row, int last_row) {
  std::vector<std::int32_t> t;
  const int stride = kQuadsX + 1;
  for (int y = first_row; y < last_row; ++y) {
    for (int x = 0; x < kQuadsX; ++x) {
      const int a = y * stride + x, b = a + stride, c = b + 1, d = a + 1;
      t.insert(t.end(), {a, b, c, a, c, d});
    }
  }
  return t;
}

std::string WriteModel(int brushes) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  std::vector<b3d::BrushEntry> brush_entries(brushes);
  for (int i = 0; i < brushes; ++i) {
    brush_entries[i].name = "brush" + std::to_string(i);
    brush_entries[i].red = static_cast<float>(i) / brushes;
  }
  b3d::WriteBrus(out, 0, brush_entries);
  b3d::NodeEntry root;
  root.name = "root";
  b3d::BeginNode(out, root);
  for (int m = 0; m < kMeshes; ++m) {
    b3d::NodeEntry node;
    node.name = "grid" + std::to_string(m);
    node.position = {0, 0, 10.0f * m};
    b3d::BeginNode(out, node);
    b3d::BeginMesh(out, -1);
    b3d::WriteVrts(out, Grid(0));
    for (int b = 0; b < brushes; ++b) {
      b3d::WriteTris(out, b, GridTris(kQuadsY * b / brushes, kQuadsY * (b + 1) / brushes));
    }
    out.End();
    out.End();
  }
  out.End();
  out.End();
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("bench_model_load_" + std::to_string(brushes) + ".b3d"))
                               .string();
  if (!out.Save(file)) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return file;
}

const std::string& ModelPath(int brushes = 2) {
  static std::map<int, std::string> paths;
  std::string& path = paths[brushes];
  if (path.empty()) path = WriteModel(brushes);
  return path;
}

double FileMegabytes(int brushes = 2) {
  return static_cast<double>(std::filesystem::file_size(ModelPath(brushes))) / 1e6;
}

// One load per iteration; throughput counted in bytes of the file.
template <class Load>
void Measure(benchmark::State& state, Load load) {
  const int brushes = static_cast<int>(state.range(0));
  const std::string& path = ModelPath(brushes);
  for (auto _ : state) load(path);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * FileMegabytes(brushes) * 1e6));
}

void BM_ReadBytes(benchmark::State& state) {
  std::vector<char> buffer(std::filesystem::file_size(ModelPath(state.range(0))));
  Measure(state, [&buffer](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) std::abort();
    std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  });
}

void BM_LoadAnimB3D(benchmark::State& state) {
  Measure(state, [](const std::string& path) {
    TMesh* mesh = TModel::LoadAnimB3D(path, nullptr);
    if (mesh == nullptr || mesh->CountChildren() != kMeshes) std::abort();
    mesh->FreeEntity();
  });
}

void BM_LoadMesh(benchmark::State& state) {
  Measure(state, [](const std::string& path) {
    TMesh* mesh = TMesh::LoadMesh(path, nullptr);
    if (mesh == nullptr || mesh->CountTriangles() != kTriangles) std::abort();
    mesh->FreeEntity();
  });
}

// Two seconds each: on a shared machine short runs are disturbed.
BENCHMARK(BM_ReadBytes)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadAnimB3D)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadMesh)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int brushes : {2, 50}) {
    const double mb = FileMegabytes(brushes);
    const std::string arg = "/" + std::to_string(brushes);
    const double base = reporter.NsPerIteration("BM_ReadBytes" + arg);
    std::printf("\nModel with %d brushes per mesh: %.2f MB, %d triangles\n", brushes, mb,
                kTriangles);
    for (const char* name : {"ReadBytes", "LoadAnimB3D", "LoadMesh"}) {
      const double ns = reporter.NsPerIteration(std::string("BM_") + name + arg);
      if (ns <= 0) continue;
      std::printf("  %-12s %9.1f MB/s  %7.1f x the time to read the bytes\n", name, mb / (ns * 1e-9),
                  base > 0 ? ns / base : 0.0);
    }
    std::filesystem::remove(ModelPath(brushes));
  }
  return 0;
}
