// The matrices of the draw path, made by the engine and the 2D drawing from their own values
// (never read back from the graphics API): projections, texture matrices, products in
// OpenGL's order, and projecting points to window coordinates and back. Matrices are 16 floats (or doubles) column-major, as OpenGL takes them; a TMatrix's
// Data() is already in that layout.
//
// The float products and builders follow the order of operations OpenGL's matrix stacks use
// (each column of A x B summed from k = 0 to 3), so a matrix made here equals the one a
// fixed-function driver would have built from the same calls.
#pragma once

namespace view_math {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat4 Multiply(const float* a, const float* b);  // a x b
void Translate(Mat4& m, float x, float y, float z);      // m = m x T(x, y, z)
void RotateZ(Mat4& m, float degrees);                    // m = m x R(degrees about +z)
void Scale(Mat4& m, float x, float y, float z);          // m = m x S(x, y, z)
Mat4 Frustum(float left, float right, float bottom, float top, float near_, float far_);
Mat4 Ortho(float left, float right, float bottom, float top, float near_, float far_);
// The transpose of the upper 3 x 3 of a matrix (the inverse of a pure rotation), w row and
// column of the identity.
Mat4 RotationTranspose(const float* m);
// m x (x, y, z, w).
void Transform(const float* m, const float in[4], float out[4]);
// m's upper 3 x 3 times (x, y, z): a direction.
void TransformDirection(const float* m, const float in[3], float out[3]);

// A point through modelview and projection into window coordinates of viewport (x, y from the
// bottom left, z 0..1). False, leaving win as it was, when the point's w is 0.
bool Project(const double obj[3], const double* modelview, const double* projection,
             const int viewport[4], double win[3]);
// The inverse: window coordinates to a point. False, leaving obj as it was, when the product
// of the matrices has no inverse or the point's w is 0.
bool UnProject(const double win[3], const double* modelview, const double* projection,
               const int viewport[4], double obj[3]);

}  // namespace view_math
