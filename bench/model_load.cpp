// Loading large models, against baselines measured in the same run:
//   B3D   Memcpy (a copy of as many bytes as the file holds, in memory; on a machine whose
//         last cache holds the file twice over, as here, a copy within that cache), MemcpyCold
//         (the same copy from and to buffers that left the caches: the memory's bandwidth) and
//         ReadBytes (the file's bytes read into a buffer, from the page cache),
//         against LoadAnimB3D (the hierarchy with its surfaces, brushes and normals) and
//         LoadMesh (the same, baked into one mesh). Target: LoadAnimB3D at 25 % of Memcpy's
//         speed or more.
//   OBJ   ReadBytes of the OBJ file and TinyObjParse (tinyobjloader's own LoadObj of it: a
//         parse alone, without triangulation, vertex sharing or normals) against LoadObj
//         (LoadMesh of the file): a grid of 1000 x 1000 quads (bench/obj_file.h), 1 002 001
//         positions and 2 000 000 triangles as quad faces.
//   glTF  TinyGltfParse (tinygltf's own parse of the file's bytes in memory, buffers copied
//         into its model) against LoadAnimGltf (LoadAnimMesh: reading the file, the parse and
//         everything the engine makes). Target: within 3 times the parse.
// The models, written here, hold 200 000 triangles: four meshes of a 125 x 200 quad grid
// (25 326 vertices with normals and one coordinate set). In the B3D file each grid is split by
// rows between 2 brushes (argument 2) or 50 brushes (argument 50) into as many TRIS chunks
// sharing one VRTS chunk; the reader copies only the range each chunk's triangles use, so many
// brushes cost little more than few. The glTF file holds each grid as one primitive with 32-bit
// indices.
// After the usual table, one line per benchmark gives its throughput in MB/s and its time as
// a multiple of its baseline's, both from CPU time (on a shared machine wall time also counts
// the time other processes ran).
#include <benchmark/benchmark.h>

#include "bench/fixed_allocator.h"
#include "bench/glb_file.h"
#include "bench/obj_file.h"
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <cstring>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>  // compiled in the engine (gltf_document.cpp) with the same options
#include <tiny_obj_loader.h>  // compiled in the engine (obj.cpp)

#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "engine/model/b3d.h"
#include "engine/model/b3d_writer.h"
#include "platform/stream.h"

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

// The four grids as a binary glTF file (bench/glb_file.h).
std::string WriteGlb() {
  const b3d::VertexBlock v = Grid(0);
  std::vector<bench_glb::Mesh> meshes;
  for (int m = 0; m < kMeshes; ++m) {
    meshes.push_back({"grid" + std::to_string(m), v.positions, v.normals, v.tex_coords,
                      GridTris(0, kQuadsY), 10.0f * static_cast<float>(m)});
  }
  const std::string file =
      (std::filesystem::temp_directory_path() / "bench_model_load.glb").string();
  if (!bench_glb::WriteGlb(meshes, file)) std::abort();
  return file;
}

const std::string& GlbPath() {
  static const std::string path = WriteGlb();
  return path;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return bytes;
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

// A grid of 1000 x 1000 quads on a wave, as an OBJ file of positions and quad faces.
constexpr int kObjQuads = 1000;

std::string WriteObj() {
  const std::string path = (std::filesystem::temp_directory_path() / "bench_model_load.obj").string();
  if (!bench_obj::WriteGrid(kObjQuads, path)) std::abort();
  return path;
}

const std::string& ObjPath() {
  static const std::string path = WriteObj();
  return path;
}

double ObjMegabytes() { return static_cast<double>(std::filesystem::file_size(ObjPath())) / 1e6; }

void BM_ObjReadBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FileBytes(ObjPath()).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ObjMegabytes() * 1e6));
}

void BM_TinyObjParse(benchmark::State& state) {
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, ObjPath().c_str())) std::abort();
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ObjMegabytes() * 1e6));
}

void BM_LoadObj(benchmark::State& state) {
  for (auto _ : state) {
    TMesh* mesh = TMesh::LoadMesh(ObjPath(), nullptr);
    if (mesh == nullptr || mesh->CountTriangles() != 2 * kObjQuads * kObjQuads) std::abort();
    mesh->FreeEntity();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ObjMegabytes() * 1e6));
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t size = std::filesystem::file_size(ModelPath(state.range(0)));
  std::vector<char> from(size, 1), to(size);
  Measure(state, [&](const std::string&) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
}

void BM_MemcpyCold(benchmark::State& state) {
  const std::size_t size = std::filesystem::file_size(ModelPath(state.range(0)));
  // Copies go round buffers of 128 MB in all, four times the largest last-level caches of
  // today's desktop processors, so every copy reads and writes memory.
  const std::size_t rounds = std::max<std::size_t>(2, (std::size_t{128} << 20) / (2 * size));
  std::vector<std::vector<char>> from(rounds, std::vector<char>(size, 1));
  std::vector<std::vector<char>> to(rounds, std::vector<char>(size, 0));
  std::size_t next = 0;
  Measure(state, [&](const std::string&) {
    std::memcpy(to[next].data(), from[next].data(), size);
    benchmark::DoNotOptimize(to[next].data());
    benchmark::ClobberMemory();
    next = (next + 1) % rounds;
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

void BM_TinyGltfParse(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = FileBytes(GlbPath());
  for (auto _ : state) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                     static_cast<unsigned>(bytes.size()), "")) {
      std::abort();
    }
    benchmark::DoNotOptimize(model.buffers.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadAnimGltf(benchmark::State& state) {
  for (auto _ : state) {
    TMesh* mesh = TMesh::LoadAnimMesh(GlbPath(), nullptr);
    // The scene holds the file's root node, which holds the grids.
    if (mesh == nullptr || mesh->GetChild(1) == nullptr || mesh->GetChild(1)->CountChildren() != kMeshes) {
      std::abort();
    }
    mesh->FreeEntity();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(GlbPath())));
}

// Two seconds each: on a shared machine short runs are disturbed.
BENCHMARK(BM_Memcpy)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MemcpyCold)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadBytes)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadAnimB3D)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadMesh)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TinyGltfParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ObjReadBytes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TinyObjParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadObj)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadAnimGltf)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // Baselines and loads alike, so that a benchmark gives the same figure run alone or after the
  // others (bench/fixed_allocator.h).
  bench_alloc::FixThresholds();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double memcpy_ns = reporter.NsPerIteration("BM_Memcpy/2");
  const double cold_ns = reporter.NsPerIteration("BM_MemcpyCold/2");
  for (int brushes : {2, 50}) {
    const double mb = FileMegabytes(brushes);
    const std::string arg = "/" + std::to_string(brushes);
    const double base = reporter.NsPerIteration("BM_ReadBytes" + arg);
    std::printf("\nB3D model with %d brushes per mesh: %.2f MB, %d triangles\n", brushes, mb,
                kTriangles);
    for (const char* name : {"ReadBytes", "LoadAnimB3D", "LoadMesh"}) {
      const double ns = reporter.NsPerIteration(std::string("BM_") + name + arg);
      if (ns <= 0) continue;
      std::printf("  %-12s %9.1f MB/s  %7.1f x the time to read the bytes", name, mb / (ns * 1e-9),
                  base > 0 ? ns / base : 0.0);
      // The speed against a copy of the same bytes in memory (brushes 2: the same size).
      if (memcpy_ns > 0 && brushes == 2) std::printf("  %5.1f %% of memcpy", 100 * memcpy_ns / ns);
      if (cold_ns > 0 && brushes == 2) {
        std::printf("  %5.1f %% of memcpy from memory", 100 * cold_ns / ns);
      }
      std::printf("\n");
    }
    std::filesystem::remove(ModelPath(brushes));
  }
  const double parse = reporter.NsPerIteration("BM_TinyGltfParse");
  const double gltf = reporter.NsPerIteration("BM_LoadAnimGltf");
  const double glb_mb = static_cast<double>(std::filesystem::file_size(GlbPath())) / 1e6;
  std::printf("\nglTF model: %.2f MB, %d triangles\n", glb_mb, kTriangles);
  if (parse > 0 && gltf > 0) {
    std::printf("  %-14s %9.1f MB/s\n", "TinyGltfParse", glb_mb / (parse * 1e-9));
    std::printf("  %-14s %9.1f MB/s  %7.2f x tinygltf's parse (target: 3 or less)\n",
                "LoadAnimGltf", glb_mb / (gltf * 1e-9), gltf / parse);
  }
  std::filesystem::remove(GlbPath());
  const double obj_read = reporter.NsPerIteration("BM_ObjReadBytes");
  const double obj_parse = reporter.NsPerIteration("BM_TinyObjParse");
  const double obj_load = reporter.NsPerIteration("BM_LoadObj");
  std::printf("\nOBJ model: %.2f MB, %d triangles\n", ObjMegabytes(), 2 * kObjQuads * kObjQuads);
  for (const auto& [name, ns] : {std::pair<const char*, double>{"ReadBytes", obj_read},
                                 {"TinyObjParse", obj_parse}, {"LoadObj", obj_load}}) {
    if (ns <= 0) continue;
    std::printf("  %-14s %9.1f MB/s  %7.3f s", name, ObjMegabytes() / (ns * 1e-9), ns * 1e-9);
    if (obj_parse > 0) std::printf("  %5.2f x tinyobjloader's parse", ns / obj_parse);
    std::printf("\n");
  }
  std::filesystem::remove(ObjPath());
  return 0;
}
