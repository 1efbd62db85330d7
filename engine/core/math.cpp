// Vector, matrix and quaternion math. Trigonometry runs in double and is stored as float;
// angles are degrees throughout. See math.h for the two spaces and the matrix layout.
#include "engine/core/math.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

double SinDeg(double a) { return std::sin(a * kDegToRad); }
double CosDeg(double a) { return std::cos(a * kDegToRad); }
float Atan2Deg(double y, double x) { return static_cast<float>(std::atan2(y, x) * kRadToDeg); }

// Replaces rows a and b (columns 0..2) by  a' = c*a + s*b,  b' = -s*a + c*b. Each elementary
// rotation is this operation on one pair of rows with the sign of s chosen per axis.
void RotateRows(float (&g)[4][4], int a, int b, double angle) {
  const double c = CosDeg(angle);
  const double s = SinDeg(angle);
  for (int j = 0; j < 3; ++j) {
    const double ra = g[a][j];
    const double rb = g[b][j];
    g[a][j] = static_cast<float>(c * ra + s * rb);
    g[b][j] = static_cast<float>(-s * ra + c * rb);
  }
}

// out = a x b (row-vector product: a acts first). out may alias neither argument.
void MulInto(const float (&a)[4][4], const float (&b)[4][4], float (&out)[4][4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
  }
}

void CopyGrid(const float (&from)[4][4], float (&to)[4][4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) to[i][j] = from[i][j];
  }
}

// Values this close to zero are written as exactly 0 by the quaternion-to-matrix conversions.
void SnapToZero(float (&g)[4][4]) {
  for (auto& row : g) {
    for (float& v : row) {
      if (v > -0.0001f && v < 0.0001f) v = 0;
    }
  }
}

}  // namespace

// ---- TVector ----

TVector TVector::Create(float x, float y, float z) { return TVector(x, y, z); }
TVector TVector::Copy() const { return *this; }
TVector TVector::Add(const TVector& v) const { return TVector(x + v.x, y + v.y, z + v.z); }
TVector TVector::Subtract(const TVector& v) const { return TVector(x - v.x, y - v.y, z - v.z); }
TVector TVector::Multiply(float f) const { return TVector(x * f, y * f, z * f); }
TVector TVector::Divide(float f) const { return TVector(x / f, y / f, z / f); }
float TVector::Dot(const TVector& v) const { return x * v.x + y * v.y + z * v.z; }

TVector TVector::Cross(const TVector& v) const {
  return TVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

int TVector::Normalize() {
  const float k = 1.0f / std::sqrt(x * x + y * y + z * z);
  x *= k;
  y *= k;
  z *= k;
  return 0;
}

float TVector::Length() const { return std::sqrt(x * x + y * y + z * z); }
float TVector::SquaredLength() const { return x * x + y * y + z * z; }

float TVector::SetLength(float f) {
  Normalize();
  x *= f;
  y *= f;
  z *= f;
  return 0.0f;
}

int TVector::Compare(const TVector& other) const {
  const float mine[3] = {x, y, z};
  const float theirs[3] = {other.x, other.y, other.z};
  for (int i = 0; i < 3; ++i) {
    if (mine[i] - theirs[i] > EPSILON) return 1;
    if (mine[i] - theirs[i] < -EPSILON) return -1;
  }
  return 0;
}

float TVector::VectorYaw(float x, float /*y*/, float z) { return Atan2Deg(-x, z); }

float TVector::VectorPitch(float x, float y, float z) {
  const float pitch = Atan2Deg(std::sqrt(double(x) * x + double(z) * z), y) - 90.0f;
  return (pitch > -0.0001f && pitch < 0.0001f) ? 0.0f : pitch;
}

// ---- TMatrix ----

TMatrix TMatrix::Create() {
  TMatrix m;
  m.LoadIdentity();
  return m;
}

int TMatrix::LoadIdentity() {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) grid[i][j] = (i == j) ? 1.0f : 0.0f;
  }
  return 0;
}

TMatrix TMatrix::Copy() const { return *this; }

int TMatrix::Overwrite(const TMatrix& m) {
  CopyGrid(m.grid, grid);
  return 0;
}

TMatrix TMatrix::Inverse() const {
  TMatrix inv;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) inv.grid[i][j] = grid[j][i];
  }
  const float t0 = grid[3][0], t1 = grid[3][1], t2 = grid[3][2];
  for (int i = 0; i < 3; ++i) {
    inv.grid[3][i] = -(t0 * grid[i][0] + t1 * grid[i][1] + t2 * grid[i][2]);
  }
  inv.grid[3][3] = 1.0f;
  return inv;
}

int TMatrix::Translate(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) grid[3][j] += x * grid[0][j] + y * grid[1][j] + z * grid[2][j];
  return 0;
}

int TMatrix::Rotate(float pitch, float yaw, float roll) {
  RotateYaw(yaw);
  RotatePitch(pitch);
  RotateRoll(roll);
  return 0;
}

// yaw: row0 <- c*row0 - s*row2, row2 <- s*row0 + c*row2
int TMatrix::RotateYaw(float angle) {
  RotateRows(grid, 0, 2, -double(angle));
  return 0;
}

// pitch: row1 <- c*row1 + s*row2, row2 <- -s*row1 + c*row2
int TMatrix::RotatePitch(float angle) {
  RotateRows(grid, 1, 2, angle);
  return 0;
}

// roll: row0 <- c*row0 + s*row1, row1 <- -s*row0 + c*row1
int TMatrix::RotateRoll(float angle) {
  RotateRows(grid, 0, 1, angle);
  return 0;
}

int TMatrix::FromQuaternion(float x, float y, float z, float w) {
  grid[0][0] = 1 - 2 * (y * y + z * z);
  grid[0][1] = 2 * (x * y + z * w);
  grid[0][2] = 2 * (x * z - y * w);
  grid[0][3] = 0;
  grid[1][0] = 2 * (x * y - z * w);
  grid[1][1] = 1 - 2 * (x * x + z * z);
  grid[1][2] = 2 * (y * z + x * w);
  grid[1][3] = 0;
  grid[2][0] = 2 * (x * z + y * w);
  grid[2][1] = 2 * (y * z - x * w);
  grid[2][2] = 1 - 2 * (x * x + y * y);
  grid[2][3] = 0;
  grid[3][0] = grid[3][1] = grid[3][2] = 0;
  grid[3][3] = 1;
  return 0;
}

int TMatrix::Multiply(const TMatrix& m) {
  float out[4][4];
  MulInto(m.grid, grid, out);
  CopyGrid(out, grid);
  return 0;
}

int TMatrix::TransformVec(float& x, float& y, float& z, int w) const {
  const float wf = w < 0 ? 0.0f : (w > 1 ? 1.0f : static_cast<float>(w));
  const float k = 1.0f / (grid[0][3] + grid[1][3] + grid[2][3] + grid[3][3]);
  const float mz = -z;  // into matrix space
  const float rx = (x * grid[0][0] + y * grid[1][0] + mz * grid[2][0] + wf * grid[3][0]) * k;
  const float ry = (x * grid[0][1] + y * grid[1][1] + mz * grid[2][1] + wf * grid[3][1]) * k;
  const float rz = (x * grid[0][2] + y * grid[1][2] + mz * grid[2][2] + wf * grid[3][2]) * k;
  x = rx;
  y = ry;
  z = -rz;  // back into engine space
  return 0;
}

int TMatrix::Transpose() {
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      const float t = grid[i][j];
      grid[i][j] = grid[j][i];
      grid[j][i] = t;
    }
  }
  return 0;
}

int TMatrix::SetTranslate(float x, float y, float z) {
  grid[3][0] = x;
  grid[3][1] = y;
  grid[3][2] = z;
  return 0;
}

int TMatrix::Scale(float x, float y, float z) {
  const float f[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) grid[i][j] *= f[i];
  }
  return 0;
}

int TMatrix::Multiply2(const TMatrix& m) {
  float out[4][4];
  MulInto(grid, m.grid, out);
  CopyGrid(out, grid);
  return 0;
}

float TMatrix::GetPitch() const {
  return -Atan2Deg(grid[2][1], std::sqrt(double(grid[2][0]) * grid[2][0] +
                                         double(grid[2][2]) * grid[2][2]));
}

float TMatrix::GetYaw() const { return Atan2Deg(grid[2][0], grid[2][2]); }

float TMatrix::GetRoll() const { return Atan2Deg(grid[0][1], grid[1][1]); }

// The rotation taking unit vector f onto unit vector t (f x grid = t), after Moller and Hughes,
// "Efficiently building a matrix to rotate one vector to another" (1999): the general case is
// the closed form of the axis-angle matrix about f x t; nearly parallel or opposite vectors go
// through two Householder reflections about an axis well away from f.
int TMatrix::FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz) {
  const float f[3] = {fx, fy, fz};
  const float t[3] = {tx, ty, tz};
  const float v[3] = {fy * tz - fz * ty, fz * tx - fx * tz, fx * ty - fy * tx};
  const float e = fx * tx + fy * ty + fz * tz;

  if (std::fabs(e) > 0.999999f) {
    float a[3] = {0, 0, 0};
    const float ax = std::fabs(fx), ay = std::fabs(fy), az = std::fabs(fz);
    if (ax < ay && ax < az) {
      a[0] = 1;
    } else if (ay <= ax && ay < az) {
      a[1] = 1;
    } else {
      a[2] = 1;
    }
    float u[3], q[3];
    for (int i = 0; i < 3; ++i) {
      u[i] = a[i] - f[i];
      q[i] = a[i] - t[i];
    }
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const float qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    const float uq = u[0] * q[0] + u[1] * q[1] + u[2] * q[2];
    const float c1 = uu == 0 ? 10000.0f : 2.0f / uu;
    const float c2 = qq == 0 ? 10000.0f : 2.0f / qq;
    const float c3 = c1 * c2 * uq;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        grid[j][i] = -c1 * u[i] * u[j] - c2 * q[i] * q[j] + c3 * q[i] * u[j];
      }
    }
    grid[0][0] += 1;
    grid[1][1] += 1;
    grid[2][2] += 1;
  } else {
    const float h = 1.0f / (1.0f + e);
    grid[0][0] = e + h * v[0] * v[0];
    grid[0][1] = h * v[0] * v[1] + v[2];
    grid[0][2] = h * v[0] * v[2] - v[1];
    grid[1][0] = h * v[0] * v[1] - v[2];
    grid[1][1] = e + h * v[1] * v[1];
    grid[1][2] = h * v[1] * v[2] + v[0];
    grid[2][0] = h * v[0] * v[2] + v[1];
    grid[2][1] = h * v[1] * v[2] - v[0];
    grid[2][2] = e + h * v[2] * v[2];
  }
  grid[0][3] = grid[1][3] = grid[2][3] = 0;
  grid[3][0] = grid[3][1] = grid[3][2] = 0;
  grid[3][3] = 1;
  return 0;
}

// Rotation part to quaternion; the branch on the largest diagonal term keeps s away from 0.
int TMatrix::ToQuat(float& x, float& y, float& z, float& w) const {
  const auto& g = grid;
  const float tr = g[0][0] + g[1][1] + g[2][2] + 1.0f;
  if (tr > 0.0001f) {
    const float s = 0.5f / std::sqrt(tr);
    w = 0.25f / s;
    x = s * (g[1][2] - g[2][1]);
    y = s * (g[2][0] - g[0][2]);
    z = s * (g[0][1] - g[1][0]);
  } else if (g[0][0] > g[1][1] && g[0][0] > g[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + g[0][0] - g[1][1] - g[2][2]);
    w = (g[1][2] - g[2][1]) / s;
    x = 0.25f * s;
    y = (g[1][0] + g[0][1]) / s;
    z = (g[2][0] + g[0][2]) / s;
  } else if (g[1][1] > g[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + g[1][1] - g[0][0] - g[2][2]);
    w = (g[2][0] - g[0][2]) / s;
    x = (g[1][0] + g[0][1]) / s;
    y = 0.25f * s;
    z = (g[2][1] + g[1][2]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + g[2][2] - g[0][0] - g[1][1]);
    w = (g[0][1] - g[1][0]) / s;
    x = (g[2][0] + g[0][2]) / s;
    y = (g[2][1] + g[1][2]) / s;
    z = 0.25f * s;
  }
  return 0;
}

// ---- TQuaternion ----

// Writes the transpose of FromQuaternion(x, y, z, w), the inverse rotation, into the upper
// 3 x 3 of m; the translation row and column 3 (but for grid[3][3] = 1) keep their values.
int TQuaternion::QuatToMat(float w, float x, float y, float z, TMatrix& m) {
  auto& g = m.grid;
  g[0][0] = 1 - 2 * (y * y + z * z);
  g[0][1] = 2 * (x * y - w * z);
  g[0][2] = 2 * (x * z + w * y);
  g[1][0] = 2 * (x * y + w * z);
  g[1][1] = 1 - 2 * (z * z + x * x);
  g[1][2] = 2 * (y * z - w * x);
  g[2][0] = 2 * (x * z - w * y);
  g[2][1] = 2 * (y * z + w * x);
  g[2][2] = 1 - 2 * (y * y + x * x);
  g[3][3] = 1;
  SnapToZero(g);
  return 0;
}

// Unlike TMatrix::GetPitch, the pitch here has no minus sign (it reads the inverse rotation).
int TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw,
                             float& roll) {
  TMatrix m;
  QuatToMat(w, x, y, z, m);
  const auto& g = m.grid;
  pitch = Atan2Deg(g[2][1], std::sqrt(double(g[2][0]) * g[2][0] + double(g[2][2]) * g[2][2]));
  yaw = Atan2Deg(g[2][0], g[2][2]);
  roll = Atan2Deg(g[0][1], g[1][1]);
  return 0;
}

// Spherical linear interpolation (Shoemake, "Animating rotation with quaternion curves", 1985),
// taking the shorter arc and falling back to linear interpolation for nearly equal inputs.
int TQuaternion::Slerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                       float b4, float& o1, float& o2, float& o3, float& o4, float t) {
  if (std::fabs(a1 - b1) < 0.001f && std::fabs(a2 - b2) < 0.001f && std::fabs(a3 - b3) < 0.001f &&
      std::fabs(a4 - b4) < 0.001f) {
    o1 = a1;
    o2 = a2;
    o3 = a3;
    o4 = a4;
    return 1;
  }
  float d = a1 * b1 + a2 * b2 + a3 * b3 + a4 * b4;
  if (d <= 0) {
    b1 = -b1;
    b2 = -b2;
    b3 = -b3;
    b4 = -b4;
    d = -d;
  }
  double s0, s1;
  if (1.0f - d > 0.0001f) {
    const double omega = std::acos(double(d)) * kRadToDeg;
    const double sin_omega = SinDeg(omega);
    s0 = SinDeg((1.0 - t) * omega) / sin_omega;
    s1 = SinDeg(t * omega) / sin_omega;
  } else {
    s0 = 1.0 - t;
    s1 = t;
  }
  o1 = static_cast<float>(s0 * a1 + s1 * b1);
  o2 = static_cast<float>(s0 * a2 + s1 * b2);
  o3 = static_cast<float>(s0 * a3 + s1 * b3);
  o4 = static_cast<float>(s0 * a4 + s1 * b4);
  return 0;
}

// ---- TUtility and free functions ----

float TUtility::UpdateValue(float current, float target, float rate) {
  return current + (target - current) * rate;
}

float VectorLength(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

int AxisAngleToQuat(float angle, float ax, float ay, float az, float& qx, float& qy, float& qz,
                    float& qw) {
  const double s = SinDeg(angle / 2.0);
  qx = static_cast<float>(s * ax);
  qy = static_cast<float>(s * ay);
  qz = static_cast<float>(s * az);
  qw = static_cast<float>(CosDeg(angle / 2.0));
  return 0;
}

// The same axis as m's rotation with fraction times its angle, through the quaternion of m.
TMatrix ScaleRotation(const TMatrix& m, float fraction) {
  TMatrix result = TMatrix::Create();
  float x, y, z, w;
  m.ToQuat(x, y, z, w);
  if (w == 0) return m.Copy();
  if (w > 1) {
    const float sq = x * x + y * y + z * z + w * w;
    if (sq != 0) {
      x /= sq;
      y /= sq;
      z /= sq;
      w /= sq;
    }
  }
  double angle = 2.0 * std::acos(double(w)) * kRadToDeg;
  const double s = std::sqrt(1.0 - double(w) * w);
  float axis[3] = {x, y, z};
  if (s >= 0.001) {
    for (float& c : axis) c = static_cast<float>(c / s);
  }
  angle *= fraction;
  float qx, qy, qz, qw;
  AxisAngleToQuat(static_cast<float>(angle), axis[0], axis[1], axis[2], qx, qy, qz, qw);
  result.FromQuaternion(qx, qy, qz, qw);
  return result;
}
