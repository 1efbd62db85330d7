// Skeletal animation per frame, against a plain loop timed in the same run:
//   UpdateWorld/1, /4    100 looping skinned meshes of 5 000 vertices and 30 bones each (a
//                        chain, every bone keyed in position and rotation), with 1 or 4 bone
//                        weights per vertex: every bone posed, every vertex skinned.
//   PlainTransform       the baseline: the same 500 000 bind-pose vertices multiplied by one
//                        4 x 3 matrix into an output array.
//   VertexDeform/1, /4   skinning alone, the meshes posed once: TAnimation::VertexDeform.
//   PlainMatrixBlend     the baseline of 4-weight skinning: per vertex, four matrices of a table
//                        blended by their weights, then one transform by the blend.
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
    bone->keys->frames = kFrames;
    for (int f : {0, 15, 30}) {
      const float angle = 0.02f * static_cast<float>(b + 1) * (f == 15 ? 1.0f : -1.0f);
      TAnimationKeys::Track& position = bone->keys->position;
      TAnimationKeys::Track& rotation = bone->keys->rotation;
      position.frames.push_back(static_cast<float>(f));
      position.values.insert(position.values.end(), {f == 15 ? 0.1f : 0.0f, bone->n_py, 0});
      rotation.frames.push_back(static_cast<float>(f));
      rotation.values.insert(rotation.values.end(), {std::cos(angle / 2), 0, 0, std::sin(angle / 2)});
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

// Skinning alone: VertexDeform on every mesh, posed once beforehand.
void BM_VertexDeform(benchmark::State& state) {
  std::vector<TMesh*> meshes;
  for (int m = 0; m < kMeshes; ++m) meshes.push_back(SkinnedMesh(static_cast<int>(state.range(0))));
  TGlobal::UpdateWorld(1.0f);
  for (auto _ : state) {
    for (TMesh* mesh : meshes) TAnimation::VertexDeform(mesh);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(meshes.back()->anim_surf_list[0]->vert_coords[3]);
  state.SetItemsProcessed(state.iterations() * kTotalVertices);
  FreeWorld();
}
BENCHMARK(BM_VertexDeform)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The baseline of 4-weight skinning: the same vertices, each with four bone numbers and weights
// into a table of kBones matrices, written as plainly as it goes: the four matrices blended by
// their weights, then one transform by the blend.
void BM_PlainMatrixBlend(benchmark::State& state) {
  const std::size_t n = kTotalVertices;
  std::vector<float> in(3 * n), out(3 * n);
  std::vector<int> bone(4 * n);
  std::vector<float> weight(4 * n, 0.25f);
  for (std::size_t v = 0; v < n; ++v) {
    for (int c = 0; c < 3; ++c) in[3 * v + c] = 0.01f * static_cast<float>((3 * v + c) % 101);
    const int nearest = static_cast<int>(v % kVertices) * kBones / kVertices;
    for (int s = 0; s < 4; ++s) bone[4 * v + s] = std::min(nearest + s, kBones - 1);
  }
  std::vector<TMatrix> table(kBones, TMatrix::Create());
  for (int b = 0; b < kBones; ++b) {
    table[b].RotateRoll(static_cast<float>(b));
    table[b].SetTranslate(0.1f * static_cast<float>(b), 0.25f, -1);
  }
  for (auto _ : state) {
    for (std::size_t v = 0; v < n; ++v) {
      // The twelve entries that move a point, summed in registers.
      float m[12] = {};
      for (int s = 0; s < 4; ++s) {
        const auto& g = table[bone[4 * v + s]].grid;
        const float w = weight[4 * v + s];
        for (int r = 0; r < 4; ++r) {
          m[3 * r] += w * g[r][0];
          m[3 * r + 1] += w * g[r][1];
          m[3 * r + 2] += w * g[r][2];
        }
      }
      const float x = in[3 * v], y = in[3 * v + 1], z = in[3 * v + 2];
      out[3 * v] = x * m[0] + y * m[3] + z * m[6] + m[9];
      out[3 * v + 1] = x * m[1] + y * m[4] + z * m[7] + m[10];
      out[3 * v + 2] = x * m[2] + y * m[5] + z * m[8] + m[11];
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(out.data());
  state.SetItemsProcessed(state.iterations() * kTotalVertices);
}
BENCHMARK(BM_PlainMatrixBlend)->Unit(benchmark::kMillisecond);

// Per-vertex times and their ratios to the plain transform, measured in the same run.
void PrintRatios(const RatioReporter& reporter) {
  const double blend = reporter.NsPerIteration("BM_PlainMatrixBlend");
  const double deform = reporter.NsPerIteration("BM_VertexDeform/4");
  if (blend > 0 && deform > 0) {
    std::printf("4-weight skinning (VertexDeform/4) runs at %.2f of the plain matrix-blend "
                "loop's rate\n", blend / deform);
  }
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
