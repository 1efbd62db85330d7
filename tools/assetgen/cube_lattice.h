// A sphere cut into six cube faces of n x n cells (equal-angle mapping). Lattice points are
// named by integer cube coordinates, so a point on a face border has the same key and the very
// same direction on both faces: meshes built on the lattice have no cracks.
#pragma once

#include <cstdint>

#include "tools/assetgen/vec3.h"

namespace assetgen {

class CubeLattice {
 public:
  explicit CubeLattice(int cells_per_face);  // even

  int n() const { return n_; }
  // Integer cube coordinates of lattice point (i, j), 0 <= i, j <= n, of face 0..5.
  void Coords(int face, int i, int j, int out[3]) const;
  std::int64_t Key(int face, int i, int j) const;
  Vec3 Direction(int face, int i, int j) const;  // unit length

 private:
  double Warp(int c) const;
  int n_;
};

}  // namespace assetgen
