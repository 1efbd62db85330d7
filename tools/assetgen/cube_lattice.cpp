#include "tools/assetgen/cube_lattice.h"

#include <cmath>

namespace assetgen {

namespace {

// Face normal, u and v axes with u x v = normal, so every face's cells run counter-clockwise
// about the outward normal.
constexpr int kAxes[6][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

}  // namespace

CubeLattice::CubeLattice(int cells_per_face) : n_(cells_per_face) {}

void CubeLattice::Coords(int face, int i, int j, int out[3]) const {
  const int h = n_ / 2;
  for (int k = 0; k < 3; ++k) {
    out[k] = kAxes[face][0][k] * h + kAxes[face][1][k] * (i - h) + kAxes[face][2][k] * (j - h);
  }
}

std::int64_t CubeLattice::Key(int face, int i, int j) const {
  int c[3];
  Coords(face, i, j, c);
  const std::int64_t span = n_ + 1;
  return ((c[0] + n_) * span * 4 + (c[1] + n_)) * span * 4 + (c[2] + n_);
}

double CubeLattice::Warp(int c) const {
  const int h = n_ / 2;
  if (c == h) return 1.0;
  if (c == -h) return -1.0;
  return std::tan(double(c) / h * kPi / 4);
}

Vec3 CubeLattice::Direction(int face, int i, int j) const {
  int c[3];
  Coords(face, i, j, c);
  return Normalize(Vec3{Warp(c[0]), Warp(c[1]), Warp(c[2])});
}

}  // namespace assetgen
