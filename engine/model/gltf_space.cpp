// The glTF reader's geometry (gltf_space.h).
#include "engine/model/gltf_space.h"

#include <algorithm>
#include <cmath>

namespace gltf {

// Matrix and quaternion arithmetic in double precision; the Engine overloads at the end turn
// results into floats with z mirrored. Matrices act on column vectors: a * b applies b first, and
// the translation sits in column 3. Transform::Matrix builds translation * rotation * scale, and
// Decompose takes such a matrix apart again. Functions that fill only part of a Mat4 count on a
// default one being the identity.
Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 c;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a(r, k) * b(k, col);
      c(r, col) = sum;
    }
  }
  return c;
}

Vec3 TransformPoint(const Mat4& m, const float* p) {
  return {m(0, 0) * p[0] + m(0, 1) * p[1] + m(0, 2) * p[2] + m(0, 3),
          m(1, 0) * p[0] + m(1, 1) * p[1] + m(1, 2) * p[2] + m(1, 3),
          m(2, 0) * p[0] + m(2, 1) * p[1] + m(2, 2) * p[2] + m(2, 3)};
}

// Leaves out column 3, so translation has no effect; the length changes with the matrix's scale.
Vec3 TransformDirection(const Mat4& m, const float* v) {
  return {m(0, 0) * v[0] + m(0, 1) * v[1] + m(0, 2) * v[2],
          m(1, 0) * v[0] + m(1, 1) * v[1] + m(1, 2) * v[2],
          m(2, 0) * v[0] + m(2, 1) * v[1] + m(2, 2) * v[2]};
}

// Covers the upper-left 3x3 only; a negative result means the matrix mirrors.
double Det3(const Mat4& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
         m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The matrix that carries normals: the inverse transpose of the linear part up to a positive
// factor (its cofactors, turned when the determinant is negative).
Mat4 NormalMatrix(const Mat4& m) {
  Mat4 n;
  // For scale (-1, 1, 1) the cofactors are (1, -1, -1), pointing backwards; the sign turns them to
  // (-1, 1, 1).
  const double sign = Det3(m) < 0 ? -1 : 1;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Cyclic indices give each cofactor its sign without a separate factor. Nothing is divided,
      // so a flattening scale (1, 1, 0) still yields the normal (0, 0, 1).
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      n(r, c) = sign * (m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1));
    }
  }
  return n;
}

bool NearIdentity(const Mat4& m) {
  const Mat4 identity;
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(m.m[i] - identity.m[i]) > 1e-4) return false;
  }
  return true;
}

Quat Normalized(Quat q) {
  const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Written as a negation so that a NaN length also returns the default.
  if (!(len > 1e-12)) return {};
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// Expects unit quaternions, since their dot product is taken as a cosine.
Quat Slerp(Quat a, Quat b, double t) {
  double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot < 0) {  // the shorter way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // These linear weights stay for nearly equal rotations, where sin(angle) approaches zero;
  // Normalized restores the length.
  double wa = 1 - t, wb = t;
  if (dot < 0.9995) {
    const double angle = std::acos(std::min(dot, 1.0));
    wa = std::sin((1 - t) * angle) / std::sin(angle);
    wb = std::sin(t * angle) / std::sin(angle);
  }
  return Normalized(
      {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

Mat4 Transform::Matrix() const {
  const double x = r.x, y = r.y, z = r.z, w = r.w;
  Mat4 m;
  const double rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  const double scale[3] = {s.x, s.y, s.z};
  for (int row = 0; row < 3; ++row) {
    // Scaling the columns makes scale act before rotation.
    for (int col = 0; col < 3; ++col) m(row, col) = rot[row][col] * scale[col];
  }
  m(0, 3) = t.x;
  m(1, 3) = t.y;
  m(2, 3) = t.z;
  return m;
}

// Translation, rotation and scale of an affine matrix (a mirroring one gets a negative x scale).
Transform Decompose(const Mat4& m) {
  Transform tr;
  tr.t = {m(0, 3), m(1, 3), m(2, 3)};
  double scale[3];
  for (int c = 0; c < 3; ++c) {
    scale[c] = std::sqrt(m(0, c) * m(0, c) + m(1, c) * m(1, c) + m(2, c) * m(2, c));
  }
  // Column lengths can't tell which axis was mirrored, so x takes the sign and the rotation
  // absorbs the rest: scale (1, -1, 1) becomes (-1, 1, 1) with a half turn about z.
  if (Det3(m) < 0) scale[0] = -scale[0];
  tr.s = {scale[0], scale[1], scale[2]};
  // A collapsed axis has no direction to divide out, so the rotation stays at its default.
  if (!(std::fabs(scale[0]) > 1e-12 && scale[1] > 1e-12 && scale[2] > 1e-12)) return tr;
  double r[3][3];
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) r[row][c] = m(row, c) / scale[c];
  }
  // Each branch solves first for a component that is large, keeping the divisor s (four times it)
  // well away from zero.
  const double trace = r[0][0] + r[1][1] + r[2][2];
  Quat q;
  if (trace > 0) {
    const double s = 2 * std::sqrt(trace + 1);
    q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, s / 4};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const double s = 2 * std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]);
    q = {s / 4, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
  } else if (r[1][1] > r[2][2]) {
    const double s = 2 * std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]);
    q = {(r[0][1] + r[1][0]) / s, s / 4, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
  } else {
    const double s = 2 * std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]);
    q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, s / 4, (r[1][0] - r[0][1]) / s};
  }
  // Sheared columns are not perpendicular, so q may be off unit length here.
  tr.r = Normalized(q);
  return tr;
}

std::array<float, 3> Engine(const Vec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(-v.z)};
}

// The mirrored rotation (-x, -y, z, w), written as a description holds rotations: as the
// quaternion of the opposite turn (w, x, y, -z).
std::array<float, 4> Engine(const Quat& q) {
  return {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
          static_cast<float>(-q.z)};
}

}  // namespace gltf
