// Skeletal animation per frame, against a plain loop timed in the same run:
//   UpdateWorld/1, /4    100 looping skinned meshes of 5 000 vertices and 30 bones each (a
//                        chain, every bone keyed in position and rotation), with 1 or 4 bone
//                        weights per vertex: every bone posed, every vertex skinned.
//   PlainTransform       the baseline: the same 500 000 bind-pose vertices multiplied by one
//                        4 x 3 matrix into an output array.
// After the usual table, one line per benchmark gives the time per vertex and its ratio to
// one baseline vertex.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/model/animation.h"
#include "engine/model/bone.h"

namespace {

constexpr int kMeshes = 100;
constexpr int kVertices = 5000;
constexpr int kBones = 30;
constexpr int kFrames = 30;
constexpr int kTotalVertices = kMeshes * kVertices;

void FreeWorld() {
  while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
}

// A chain of bones one unit apart along Y, keyed at frames 0, 15 and 30: a sway of the
// position and a turn about Z that grows along the chain.
void AddBones(TMesh* mesh) {
  TEntity* parent = mesh;
  TMatrix bind_parent = TMatrix::Create();
  for (int b = 0; b < kBones; ++b) {
    auto* bone = new TBone;
    bone->class_name = "Bone";
    bone->name = "bone" + std::to_string(b);
    bone->AddParent(parent);
    bone->EntityListAdd(g_world.all_entities);
    bone->n_py = b == 0 ? 0.0f : 1.0f;
    bone->n_qw = 1;
    TMatrix bind = TMatrix::Create();
    bind.SetTranslate(0, bone->n_py, 0);
    bind.Multiply2(bind_parent);
    bone->inv_mat = bind.Inverse();
    bind_parent = bind;

    bone->keys = std::make_unique<TAnimationKeys>();
    bone->keys->Resize(kFrames);
    for (int f : {0, 15, 30}) {
      const float angle = 0.02f * static_cast<float>(b + 1) * (f == 15 ? 1.0f : -1.0f);
      bone->keys->flags[f] = 1 | 4;
      bone->keys->px[f] = f == 15 ? 0.1f : 0.0f;
      bone->keys->py[f] = bone->n_py;
      bone->keys->qw[f] = std::cos(angle / 2);
      bone->keys->qz[f] = std::sin(angle / 2);
    }
    mesh->bones.push_back(bone);
    parent = bone;
  }
  mesh->no_bones = kBones;
}

// A strip of vertices up the bone chain, each weighted to `weights` neighbouring bones.
TMesh* SkinnedMesh(int weights) {
  TMesh* mesh = TMesh::CreateMesh(nullptr);
  TSurface* surf = mesh->CreateSurface(nullptr);
  for (int v = 0; v < kVertices; ++v) {
    const float height = static_cast<float>(v) * (kBones - 1) / kVertices;
    surf->AddVertex(static_cast<float>(v % 7) * 0.1f, height, static_cast<float>(v % 5) * 0.1f,
                    0, 0, 0);
  }
  for (int v = 0; v + 2 < kVertices; v += 3) surf->AddTriangle(v, v + 1, v + 2);

  auto* partner = new TSurface;
  partner->no_verts = surf->no_verts;
  partner->vert_coords = surf->vert_coords;
  std::vector<int>* numbers[4] = {&partner->vert_bone1_no, &partner->vert_bone2_no,
                                  &partner->vert_bone3_no, &partner->vert_bone4_no};
  std::vector<float>* slots[4] = {&partner->vert_weight1, &partner->vert_weight2,
                                  &partner->vert_weight3, &partner->vert_weight4};
  for (int s = 0; s < 4; ++s) {
    numbers[s]->assign(kVertices + 1, 0);
    slots[s]->assign(kVertices + 1, 0.0f);
  }
  for (int v = 0; v < kVertices; ++v) {
    const int nearest = v * kBones / kVertices;
    for (int s = 0; s < weights; ++s) {
      (*numbers[s])[v] = std::min(nearest + s, kBones - 1) + 1;
      (*slots[s])[v] = 1.0f / static_cast<float>(weights);
    }
  }
  mesh->anim_surf_list.push_back(partner);

  AddBones(mesh);
  mesh->anim = 1;
  mesh->anim_seqs_first[0] = 0;
  mesh->anim_seqs_last[0] = kFrames;
  mesh->Animate(1, 0.5f, 0, 0);
  return mesh;
}

void BM_UpdateWorld(benchmark::State& state) {
  std::vector<TMesh*> meshes;
  for (int m = 0; m < kMeshes; ++m) meshes.push_back(SkinnedMesh(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    TGlobal::UpdateWorld(1.0f);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(meshes.back()->anim_surf_list[0]->vert_coords[3]);
  state.SetItemsProcessed(state.iterations() * kTotalVertices);
  FreeWorld();
}
BENCHMARK(BM_UpdateWorld)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlainTransform(benchmark::State& state) {
  std::vector<float> in(3 * static_cast<std::size_t>(kTotalVertices)), out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.01f * static_cast<float>(i % 101);
  TMatrix m = TMatrix::Create();
  m.RotateRoll(12);
  m.SetTranslate(0.5f, 0.25f, -1);
  const auto& g = m.grid;
  for (auto _ : state) {
    for (std::size_t v = 0; v < in.size(); v += 3) {
      const float x = in[v], y = in[v + 1], z = in[v + 2];
      out[v] = x * g[0][0] + y * g[1][0] + z * g[2][0] + g[3][0];
      out[v + 1] = x * g[0][1] + y * g[1][1] + z * g[2][1] + g[3][1];
      out[v + 2] = x * g[0][2] + y * g[1][2] + z * g[2][2] + g[3][2];
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(out.data());
  state.SetItemsProcessed(state.iterations() * kTotalVertices);
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMillisecond);

// Per-vertex times and their ratios to the plain transform, measured in the same run.
void PrintRatios(const RatioReporter& reporter) {
  const double baseline = reporter.NsPerIteration("BM_PlainTransform");
  if (baseline <= 0) return;
  const double per_vertex = baseline / kTotalVertices;
  std::printf("\nbaseline: %.2f ns per vertex times one matrix\n", per_vertex);
  for (const auto& [name, ns] : reporter.All()) {
    const double per = ns / kTotalVertices;
    std::printf("%-24s %7.2f ns per vertex  = %5.2f x the baseline\n", name.c_str(), per,
                per / per_vertex);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
