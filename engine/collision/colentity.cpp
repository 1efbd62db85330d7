// How the collision core sees engine objects: a mesh's triangle tree (TColTree, built from the
// surfaces on first use and rebuilt after the edits that mark it stale) and an entity's transform
// and box.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/collision/col_entity.h"
#include "engine/collision/coltree.h"
#include "engine/core/entity.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/terrain/terrain.h"
#include "engine/terrain/terrain_grid.h"

TColTree::~TColTree() {
  if (c_col_tree != nullptr) FreeTree(c_col_tree);
  if (two_sided_tree != nullptr) FreeTree(two_sided_tree);
}

int TColTree::TreeCheck(TMesh* mesh) {
  Update(mesh, &c_col_tree, false);
  return 0;
}

const TriangleTree* TColTree::TwoSidedTree(TMesh* mesh) {
  Update(mesh, &two_sided_tree, true);
  return two_sided_tree;
}

void TColTree::Update(TMesh* mesh, TriangleTree** tree, bool both_sides) {
  // A stale tree is rebuilt in the memory it holds.
  TriangleTree* old = nullptr;
  if (reset_col_tree == 1) {
    old = *tree;
    *tree = nullptr;
    TriangleTree*& other = both_sides ? c_col_tree : two_sided_tree;
    if (other != nullptr) FreeTree(other);
    other = nullptr;
    reset_col_tree = 0;
  }
  if (*tree != nullptr) {
    TreeRefineStep(*tree);
    return;
  }

  TreeBuilder* builder = NewTreeBuilder();
  if (old != nullptr) ReuseTreeArrays(old, builder);
  for (int i = 1; i <= mesh->CountSurfaces(); ++i) {
    TSurface* surf = mesh->GetSurface(i);
    if (surf == nullptr || surf->no_tris <= 0 || surf->no_verts <= 0) continue;
    // Never read past the arrays, whatever the counts say.
    const std::size_t verts_held = surf->vert_coords.size() / 3, tris_held = surf->tris.size() / 3;
    int n_verts = static_cast<int>(std::min<std::size_t>(surf->no_verts, verts_held));
    int n_tris = static_cast<int>(std::min<std::size_t>(surf->no_tris, tris_held));
    AddRenderSurface(builder, n_tris, n_verts, surf->tris.data(), surf->vert_coords.data(), i);
  }
  if (both_sides) {
    // Each triangle again with two corners swapped: its back becomes a front. The copies keep
    // the surface and triangle numbers, so a hit from behind names the triangle the program
    // made; they come after every original, so on an exact tie the copy is the later test.
    std::vector<TreeTriangle>& triangles = builder->triangles;
    const std::size_t originals = triangles.size();
    triangles.reserve(2 * originals);
    for (std::size_t t = 0; t < originals; ++t) {
      TreeTriangle back = triangles[t];
      std::swap(back.p1, back.p2);
      triangles.push_back(back);
    }
  }
  *tree = BuildTreeTaking(builder, old);
  FreeTreeBuilder(builder);
}

ColTransform EntityTransform(const TEntity* entity) {
  // Computed afresh from the entity and its ancestors: the cached matrix is only brought up to
  // date lazily (by a render or a global read), and an entity must be hit where it is now.
  const TMatrix global = entity->MQ_GetMatrix(1);
  const auto& g = global.grid;
  ColTransform t;
  t.m.i = {g[0][0], g[0][1], -g[0][2]};
  t.m.j = {g[1][0], g[1][1], -g[1][2]};
  t.m.k = {-g[2][0], -g[2][1], g[2][2]};
  t.t = {g[3][0], g[3][1], -g[3][2]};
  return t;
}

ColBox EntityBox(const TEntity* e) {
  return {{e->box_x, e->box_y, e->box_z},
          {e->box_x + e->box_w, e->box_y + e->box_h, e->box_z + e->box_d}};
}

const TriangleTree* EntityTree(TEntity* entity) {
  // A terrain's triangles are its grid's, walked as a height field.
  if (TTerrain* terrain = entity->AsTerrain()) {
    TTerrainGrid& grid = *terrain->grid;
    return entity->two_sided != 0 ? &grid.two_sided : &grid.one_sided;
  }
  TMesh* mesh = entity->AsMesh();
  if (mesh == nullptr || !mesh->col_tree) return nullptr;
  if (entity->two_sided != 0) return mesh->col_tree->TwoSidedTree(mesh);
  mesh->col_tree->TreeCheck(mesh);
  return mesh->col_tree->c_col_tree;
}
