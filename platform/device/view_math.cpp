#include "platform/device/view_math.h"

#include <cmath>

namespace view_math {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Element (row, column) of a column-major matrix.
inline float& At(float* m, int row, int col) { return m[col * 4 + row]; }
inline float At(const float* m, int row, int col) { return m[col * 4 + row]; }

// r = a x b for doubles.
void MultiplyD(const double* a, const double* b, double* r) {
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      r[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                         a[2 * 4 + row] * b[col * 4 + 2] + a[3 * 4 + row] * b[col * 4 + 3];
    }
  }
}

void TransformD(const double* m, const double in[4], double out[4]) {
  for (int i = 0; i < 4; ++i) {
    out[i] = in[0] * m[0 * 4 + i] + in[1] * m[1 * 4 + i] + in[2] * m[2 * 4 + i] + in[3] * m[3 * 4 + i];
  }
}

// The inverse by cofactors, from the 2 x 2 minors of the first two and last two rows. False
// for a singular matrix.
bool InvertD(const double* m, double* inv) {
  auto a = [m](int row, int col) { return m[col * 4 + row]; };
  const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0) return false;
  const double k = 1.0 / det;
  double r[4][4];  // r[row][col]
  r[0][0] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
  r[0][1] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
  r[0][2] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
  r[0][3] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
  r[1][0] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
  r[1][1] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
  r[1][2] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
  r[1][3] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
  r[2][0] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
  r[2][1] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
  r[2][2] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
  r[2][3] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
  r[3][0] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
  r[3][1] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
  r[3][2] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
  r[3][3] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) inv[col * 4 + row] = r[row][col];
  }
  return true;
}

}  // namespace

Mat4 Multiply(const float* a, const float* b) {
  Mat4 p;
  for (int i = 0; i < 4; ++i) {
    const float ai0 = At(a, i, 0), ai1 = At(a, i, 1), ai2 = At(a, i, 2), ai3 = At(a, i, 3);
    for (int j = 0; j < 4; ++j) {
      At(p.m, i, j) = ai0 * At(b, 0, j) + ai1 * At(b, 1, j) + ai2 * At(b, 2, j) + ai3 * At(b, 3, j);
    }
  }
  return p;
}

void Translate(Mat4& mat, float x, float y, float z) {
  float* m = mat.m;
  m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
  m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
  m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
  m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void RotateZ(Mat4& mat, float degrees) {
  const float s = static_cast<float>(std::sin(degrees * kPi / 180.0));
  const float c = static_cast<float>(std::cos(degrees * kPi / 180.0));
  Mat4 r;
  At(r.m, 0, 0) = c;
  At(r.m, 1, 1) = c;
  At(r.m, 0, 1) = -s;
  At(r.m, 1, 0) = s;
  mat = Multiply(mat.m, r.m);
}

void Scale(Mat4& mat, float x, float y, float z) {
  float* m = mat.m;
  for (int row = 0; row < 4; ++row) {
    m[row] *= x;
    m[4 + row] *= y;
    m[8 + row] *= z;
  }
}

Mat4 Frustum(float left, float right, float bottom, float top, float near_, float far_) {
  Mat4 f;
  At(f.m, 0, 0) = (2.0f * near_) / (right - left);
  At(f.m, 1, 1) = (2.0f * near_) / (top - bottom);
  At(f.m, 0, 2) = (right + left) / (right - left);
  At(f.m, 1, 2) = (top + bottom) / (top - bottom);
  At(f.m, 2, 2) = -(far_ + near_) / (far_ - near_);
  At(f.m, 2, 3) = -(2.0f * far_ * near_) / (far_ - near_);
  At(f.m, 3, 2) = -1.0f;
  At(f.m, 3, 3) = 0.0f;
  return f;
}

Mat4 Ortho(float left, float right, float bottom, float top, float near_, float far_) {
  Mat4 o;
  At(o.m, 0, 0) = 2.0f / (right - left);
  At(o.m, 0, 3) = -(right + left) / (right - left);
  At(o.m, 1, 1) = 2.0f / (top - bottom);
  At(o.m, 1, 3) = -(top + bottom) / (top - bottom);
  At(o.m, 2, 2) = -2.0f / (far_ - near_);
  At(o.m, 2, 3) = -(far_ + near_) / (far_ - near_);
  return o;
}

Mat4 RotationTranspose(const float* m) {
  Mat4 t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) t.m[c * 4 + r] = m[r * 4 + c];
  }
  return t;
}

void Transform(const float* m, const float in[4], float out[4]) {
  for (int i = 0; i < 4; ++i) {
    out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i] * in[3];
  }
}

void TransformDirection(const float* m, const float in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2];
}

bool Project(const double obj[3], const double* modelview, const double* projection,
             const int viewport[4], double win[3]) {
  const double in[4] = {obj[0], obj[1], obj[2], 1.0};
  double eye[4], clip[4];
  TransformD(modelview, in, eye);
  TransformD(projection, eye, clip);
  if (clip[3] == 0.0) return false;
  for (int i = 0; i < 3; ++i) clip[i] = clip[i] / clip[3] * 0.5 + 0.5;
  win[0] = clip[0] * viewport[2] + viewport[0];
  win[1] = clip[1] * viewport[3] + viewport[1];
  win[2] = clip[2];
  return true;
}

bool UnProject(const double win[3], const double* modelview, const double* projection,
               const int viewport[4], double obj[3]) {
  double product[16], inverse[16];
  MultiplyD(projection, modelview, product);
  if (!InvertD(product, inverse)) return false;
  if (viewport[2] == 0 || viewport[3] == 0) return false;
  const double in[4] = {(win[0] - viewport[0]) / viewport[2] * 2 - 1,
                        (win[1] - viewport[1]) / viewport[3] * 2 - 1, win[2] * 2 - 1, 1.0};
  double out[4];
  TransformD(inverse, in, out);
  if (out[3] == 0.0) return false;
  for (int i = 0; i < 3; ++i) obj[i] = out[i] / out[3];
  return true;
}

}  // namespace view_math
