// TColTree: owns a mesh's triangle tree and rebuilds it when the mesh's geometry changed.
// Every TMesh holds one; meshes made by CopyEntity share their source's. For entities that pick
// and collide on both sides of their triangles (EntityTwoSided) it also keeps, once asked for,
// a second tree holding every triangle twice, the second time turned round.
#pragma once

#include "engine/core/object.h"

struct TriangleTree;
class TMesh;

class TColTree : public TObject {
 public:
  TColTree() = default;
  ~TColTree() override;

  TriangleTree* c_col_tree = nullptr;
  TriangleTree* two_sided_tree = nullptr;
  int reset_col_tree = 0;  // both trees are stale

  // Leaves c_col_tree holding a tree that matches mesh's surfaces (built or rebuilt as needed).
  int TreeCheck(TMesh* mesh);
  // The same for two_sided_tree, which it returns.
  const TriangleTree* TwoSidedTree(TMesh* mesh);

 private:
  // Brings *tree (c_col_tree or two_sided_tree) up to date; a stale one is rebuilt in its own
  // memory, and the other one, stale too, is dropped, to be built again when asked for.
  void Update(TMesh* mesh, TriangleTree** tree, bool both_sides);
};
