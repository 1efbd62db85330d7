// Vector, matrix and quaternion math. All values are 32-bit floats, all angles degrees.
//
// Two spaces: engine space (what commands take and return: left-handed, +X right, +Y up,
// +Z forward) and matrix space (engine space with z negated, what TMatrix and surface vertex
// data hold, so they go to OpenGL unchanged). TMatrix::TransformVec converts on the way in and
// out; an entity's position is stored into its matrix as (px, py, -pz).
//
// TMatrix is in row-vector form: rows 0..2 are the images of the X, Y, Z axes, row 3 the
// translation. grid[i][j] is row i, column j; read as 16 consecutive floats it is exactly
// OpenGL's column-major layout.
#pragma once

class TVector {
 public:
  static constexpr int EPSILON = 0;  // tolerance of Compare, which therefore compares exactly

  float x = 0, y = 0, z = 0;

  TVector() = default;
  TVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static TVector Create(float x, float y, float z);
  TVector Copy() const;
  TVector Add(const TVector& v) const;
  TVector Subtract(const TVector& v) const;
  TVector Multiply(float f) const;
  TVector Divide(float f) const;
  float Dot(const TVector& v) const;
  TVector Cross(const TVector& v) const;
  int Normalize();
  float Length() const;
  float SquaredLength() const;
  float SetLength(float f);
  int Compare(const TVector& other) const;
  static float VectorYaw(float x, float y, float z);
  static float VectorPitch(float x, float y, float z);
};

class TMatrix {
 public:
  float grid[4][4] = {};  // a new matrix is all zeros; Create() gives the identity

  static TMatrix Create();
  int LoadIdentity();
  TMatrix Copy() const;
  int Overwrite(const TMatrix& m);
  TMatrix Inverse() const;  // rigid inverse: exact for rotation + translation only
  int Translate(float x, float y, float z);
  int Rotate(float pitch, float yaw, float roll);
  int RotatePitch(float angle);
  int RotateYaw(float angle);
  int RotateRoll(float angle);
  int FromQuaternion(float x, float y, float z, float w);
  int Multiply(const TMatrix& m);  // this = m x this (m acts first)
  int TransformVec(float& x, float& y, float& z, int w) const;  // engine space in and out
  int Transpose();
  int SetTranslate(float x, float y, float z);
  int Scale(float x, float y, float z);
  int Multiply2(const TMatrix& m);  // this = this x m (this acts first)
  float GetPitch() const;
  float GetYaw() const;
  float GetRoll() const;
  int FromToRotation(float fx, float fy, float fz, float tx, float ty, float tz);
  int ToQuat(float& x, float& y, float& z, float& w) const;

  const float* Data() const { return &grid[0][0]; }
  float* Data() { return &grid[0][0]; }
};

class TQuaternion {
 public:
  float w = 0, x = 0, y = 0, z = 0;

  static int QuatToMat(float w, float x, float y, float z, TMatrix& m);
  static int QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  static int Slerp(float a1, float a2, float a3, float a4, float b1, float b2, float b3, float b4,
                   float& o1, float& o2, float& o3, float& o4, float t);
};

class TUtility {
 public:
  static float UpdateValue(float current, float target, float rate);
};

float VectorLength(float x, float y, float z);
int AxisAngleToQuat(float angle, float ax, float ay, float az, float& qx, float& qy, float& qz,
                    float& qw);
TMatrix ScaleRotation(const TMatrix& m, float fraction);
