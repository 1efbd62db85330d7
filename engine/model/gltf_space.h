// The glTF reader's geometry: vectors, quaternions and matrices in glTF's space (right-handed,
// column vectors, matrices column-major as in the file), a node's transform, and the mirror into
// the engine's space. Internal to the glTF reader.
//
// glTF is right-handed with the asset's front towards +z; the engine is left-handed with +z
// forward. Mirroring z keeps what a viewer looking at the asset's front sees (x right, y up)
// for a camera looking along +z at the model: positions and normals (x, y, z) become
// (x, y, -z), translations likewise, and a rotation (x, y, z, w) becomes (-x, -y, z, w); a
// triangle's corners are then reversed so that its front stays outside.
#pragma once

#include <array>


namespace gltf {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};

struct Mat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double operator()(int row, int col) const { return m[col * 4 + row]; }
  double& operator()(int row, int col) { return m[col * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec3 TransformPoint(const Mat4& m, const float* p);
Vec3 TransformDirection(const Mat4& m, const float* v);  // the 3 x 3 part only
double Det3(const Mat4& m);                              // of the 3 x 3 part
// The matrix that carries normals: the inverse transpose of the 3 x 3 part up to a positive
// factor.
Mat4 NormalMatrix(const Mat4& m);
bool NearIdentity(const Mat4& m);
Quat Normalized(Quat q);  // the identity for a quaternion of length 0
Quat Slerp(Quat a, Quat b, double t);

// A node's transform: translation, rotation, scale.
struct Transform {
  Vec3 t;
  Quat r;
  Vec3 s{1, 1, 1};
  Mat4 Matrix() const;
};

// Translation, rotation and scale of an affine matrix (a mirroring one gets a negative x scale).
Transform Decompose(const Mat4& m);

// The engine's space, as a model description holds it: a position, and a rotation (w, x, y, z).
std::array<float, 3> Engine(const Vec3& v);
std::array<float, 4> Engine(const Quat& q);

}  // namespace gltf
