// The five meshes of the shape picks (bench_pick_shapes and the Embree rows of bench_peers),
// each with the same 4 096 lines on every run:
//   0 noisy    the noisy subdivided sphere of the other collision benchmarks (99 372 triangles)
//   1 uv       a UV sphere, 256 segments by 195 rings (99 328): long thin triangles at the poles
//   2 city     91 x 91 separate boxes of random heights on a square (99 372)
//   3 thin     a waving sheet cut into 49 686 strips as long as the sheet (99 372 triangles,
//              each 50 000 times as long as it is wide)
//   4 level    the game's level as LoadMesh reads it
// Each line runs through a random point of the mesh's box in a random direction, from 1.5
// times the box's half diagonal on one side to as far on the other.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/collision_bench_util.h"
#include "engine/collision/colcore.h"
#include "engine/collision/coltree.h"
#include "engine/engine.h"
#include "engine/mesh/mesh.h"

namespace collision_bench {

constexpr int kShapes = 5;
inline const char* const kShapeNames[kShapes] = {"noisy", "uv", "city", "thin", "level"};

// The mesh in surfaces of at most 65 536 vertices (a surface's corners are 16-bit), triangles
// in order.
inline TMesh* MakeMesh(const SphereMesh& m) {
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* surface = nullptr;
  std::vector<int> local(m.Verts(), -1);
  int used = 0;
  for (int t = 0; t < m.Tris(); ++t) {
    int fresh = 0;
    for (int c = 0; c < 3; ++c) fresh += local[m.corners[3 * t + c]] < 0;
    if (surface == nullptr || used + fresh > 65536) {
      surface = CreateSurface(mesh, nullptr);
      std::fill(local.begin(), local.end(), -1);
      used = 0;
    }
    int corner[3];
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = m.corners[3 * t + c];
      if (local[v] < 0) {
        local[v] = AddVertex(surface, m.coords[3 * v], m.coords[3 * v + 1], m.coords[3 * v + 2],
                             0, 0, 0);
        ++used;
      }
      corner[c] = local[v];
    }
    AddTriangle(surface, corner[0], corner[1], corner[2]);
  }
  return mesh;
}

struct Shape {
  TMesh* mesh = nullptr;  // none when it could not be made (no level file)
  int triangles = 0;
  std::vector<ColLine> lines;

  // The mesh's tree, built on first use.
  const TriangleTree& Tree() const {
    mesh->col_tree->TreeCheck(mesh);
    return *mesh->col_tree->c_col_tree;
  }
};

// The meshes are not pickable when made; level_file is the game's level.
struct Shapes {
  Shape shapes[kShapes];

  explicit Shapes(const std::string& level_file) {
    shapes[0].mesh = MakeMesh(NoisySphere(kSphereDivisions));
    shapes[1].mesh = MakeMesh(UvSphere(256, 195));
    shapes[2].mesh = MakeMesh(City(91, 1));
    shapes[3].mesh = MakeMesh(ThinStrips(49686));
    shapes[4].mesh = LoadMesh(level_file, nullptr);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0, 1);
    const auto dirs = RandomDirections(4096, 23);
    for (Shape& s : shapes) {
      if (s.mesh == nullptr) continue;
      EntityPickMode(s.mesh, 0, 0);
      const TriangleTree& tree = s.Tree();
      s.triangles = static_cast<int>(tree.triangles.size());
      const ColBox box = tree.box;
      const ColVec size = box.b - box.a;
      const float reach = 1.5f * 0.5f * Length(size);
      for (const auto& d : dirs) {
        const ColVec p{box.a.x + u(rng) * size.x, box.a.y + u(rng) * size.y,
                       box.a.z + u(rng) * size.z};
        const ColVec dir{d[0], d[1], d[2]};
        s.lines.push_back({p - dir * reach, dir * (2 * reach)});
      }
    }
  }

  // Makes shape k the only pickable one.
  void Use(int k) {
    for (int j = 0; j < kShapes; ++j) {
      if (shapes[j].mesh != nullptr) EntityPickMode(shapes[j].mesh, j == k ? 2 : 0, 0);
    }
  }
};

}  // namespace collision_bench
