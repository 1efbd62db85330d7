// TColTree: owns a mesh's triangle tree and rebuilds it when the mesh's geometry changed.
// Every TMesh holds one; meshes made by CopyEntity share their source's.
#pragma once

#include "engine/core/object.h"

struct TriangleTree;
class TMesh;

class TColTree : public TObject {
 public:
  TColTree() = default;
  ~TColTree() override;

  TriangleTree* c_col_tree = nullptr;
  int reset_col_tree = 0;

  // Leaves c_col_tree holding a tree that matches mesh's surfaces (built or rebuilt as needed).
  int TreeCheck(TMesh* mesh);
};
