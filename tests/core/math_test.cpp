// Conventions of the math kit: rotation signs and order, engine space against matrix space,
// the quaternion conversions and their branches.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"
#include "tests/core/expect_near.h"

namespace {

constexpr float kTol = 1e-4f;

Vec3 Transform(const TMatrix& m, Vec3 v, int w) {
  m.TransformVec(v.x, v.y, v.z, w);
  return v;
}

TMatrix Rotated(float pitch, float yaw, float roll) {
  TMatrix m = TMatrix::Create();
  m.Rotate(pitch, yaw, roll);
  return m;
}

// Row vector times the upper 3 x 3 of a matrix, straight in matrix space.
Vec3 RowTimes(const float (&v)[3], const TMatrix& m) {
  Vec3 r{0, 0, 0};
  float* out[3] = {&r.x, &r.y, &r.z};
  for (int j = 0; j < 3; ++j) {
    *out[j] = v[0] * m.grid[0][j] + v[1] * m.grid[1][j] + v[2] * m.grid[2][j];
  }
  return r;
}

float Det3(const TMatrix& m) {
  const auto& g = m.grid;
  return g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
         g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
         g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
}

// ---- rotations seen in engine space ----

struct RotationCase {
  float pitch, yaw, roll;
  Vec3 in, out;
};

TEST(MathRotation, AxesTurnAsTheSignConventionsSay) {
  const float c30 = std::cos(30 * M_PI / 180), s30 = 0.5f;
  const RotationCase cases[] = {
      {30, 0, 0, {0, 0, 1}, {0, 0.5f, c30}},    // positive pitch raises the nose
      {30, 0, 0, {0, 1, 0}, {0, c30, -s30}},
      {90, 0, 0, {0, 0, 1}, {0, 1, 0}},         // forward straight up
      {0, 90, 0, {0, 0, 1}, {-1, 0, 0}},        // positive yaw turns left
      {0, 90, 0, {1, 0, 0}, {0, 0, 1}},
      {0, 30, 0, {0, 1, 0}, {0, 1, 0}},
      {0, 0, 90, {1, 0, 0}, {0, 1, 0}},         // positive roll turns +X towards +Y
      {0, 0, 30, {0, 1, 0}, {-s30, c30, 0}},
      {0, 0, 30, {0, 0, 1}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << "," << c.yaw << "," << c.roll);
    ExpectVec(Transform(Rotated(c.pitch, c.yaw, c.roll), c.in, 0), c.out);
  }
}

TEST(MathRotation, RotateAppliesRollThenPitchThenYaw) {
  const Vec3 inputs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.5f, 0.8f}};
  for (const Vec3& v : inputs) {
    Vec3 stepwise = Transform(Rotated(0, 0, 25), v, 0);
    stepwise = Transform(Rotated(40, 0, 0), stepwise, 0);
    stepwise = Transform(Rotated(0, -70, 0), stepwise, 0);
    ExpectVec(Transform(Rotated(40, -70, 25), v, 0), stepwise);
  }
}

TEST(MathRotation, GetPitchYawRollInvertRotate) {
  const float angles[][3] = {
      {20, 40, 60}, {-50, 170, -30}, {0, 0, 0}, {85, -120, 179}, {-10, -90, 90}};
  for (const auto& a : angles) {
    const TMatrix m = Rotated(a[0], a[1], a[2]);
    EXPECT_NEAR(m.GetPitch(), a[0], 1e-3) << a[0] << "," << a[1] << "," << a[2];
    EXPECT_NEAR(m.GetYaw(), a[1], 1e-3);
    EXPECT_NEAR(m.GetRoll(), a[2], 1e-3);
  }
}

// An elementary rotation left-multiplies: on a rotated matrix it acts in the local frame.
TEST(MathRotation, ElementaryRotationActsInTheLocalFrame) {
  TMatrix m = Rotated(0, 90, 0);  // forward now along -X
  m.RotatePitch(90);              // local pitch: forward goes up, not sideways
  ExpectVec(Transform(m, {0, 0, 1}, 0), {0, 1, 0});
}

// ---- translation and the two spaces ----

TEST(MathMatrix, TranslationIsStoredInMatrixSpace) {
  TMatrix m = TMatrix::Create();
  m.SetTranslate(1, 2, -3);
  ExpectVec(Transform(m, {0, 0, 0}, 1), {1, 2, 3});
  ExpectVec(Transform(m, {4, 5, 6}, 0), {4, 5, 6});  // directions ignore it
  ExpectVec(Transform(m, {0, 0, 0}, 7), {1, 2, 3});  // w is clamped to 1
}

TEST(MathMatrix, TranslateMovesAlongTheLocalAxes) {
  TMatrix m = Rotated(0, 90, 0);
  m.Translate(1, 0, 0);  // matrix-space local x: the rotated X axis, engine +Z
  ExpectVec(Transform(m, {0, 0, 0}, 1), {0, 0, 1});
  EXPECT_EQ(m.grid[3][3], 1.0f);
}

TEST(MathMatrix, TransformVecDividesByTheFourthColumnSum) {
  TMatrix m = TMatrix::Create();
  m.grid[3][3] = 2;
  ExpectVec(Transform(m, {2, 4, 6}, 1), {1, 2, 3});
}

TEST(MathMatrix, ScaleActsOnTheLocalAxes) {
  TMatrix m = Rotated(0, 90, 0);
  m.Scale(2, 3, 4);
  ExpectVec(Transform(m, {1, 0, 0}, 0), {0, 0, 2});
  ExpectVec(Transform(m, {0, 1, 0}, 0), {0, 3, 0});
}

TEST(MathMatrix, MultiplyOrderAndAliasing) {
  TMatrix a = Rotated(10, 20, 30);
  a.SetTranslate(1, -2, 3);
  TMatrix b = Rotated(-40, 5, 60);
  b.SetTranslate(-4, 0.5f, 2);
  const Vec3 v{0.7f, -1.1f, 2.3f};

  TMatrix ba = a;
  ba.Multiply(b);  // b acts first
  ExpectVec(Transform(ba, v, 1), Transform(a, Transform(b, v, 1), 1));

  TMatrix ab = a;
  ab.Multiply2(b);  // a acts first
  ExpectVec(Transform(ab, v, 1), Transform(b, Transform(a, v, 1), 1));

  TMatrix sq = a;
  sq.Multiply(sq);
  ExpectVec(Transform(sq, v, 1), Transform(a, Transform(a, v, 1), 1));
  TMatrix sq2 = a;
  sq2.Multiply2(sq2);
  ExpectMatrixNear(sq2, sq);
}

TEST(MathMatrix, InverseUndoesRotationAndTranslation) {
  TMatrix m = Rotated(33, -71, 12);
  m.SetTranslate(5, -6, 7);
  const TMatrix inv = m.Inverse();
  TMatrix product = m;
  product.Multiply2(inv);
  ExpectMatrixNear(product, TMatrix::Create());
  ExpectVec(Transform(inv, Transform(m, {1, 2, 3}, 1), 1), {1, 2, 3});
  EXPECT_EQ(m.grid[3][0], 5.0f);  // receiver unchanged
}

TEST(MathMatrix, TransposeIsFull4x4) {
  TMatrix m;
  for (int i = 0; i < 16; ++i) m.Data()[i] = static_cast<float>(i);
  m.Transpose();
  EXPECT_EQ(m.grid[0][3], 12.0f);
  EXPECT_EQ(m.grid[3][0], 3.0f);
  EXPECT_EQ(m.grid[1][2], 9.0f);
}

// ---- quaternions ----

TEST(MathQuaternion, AxisAngleQuaternionMatchesTheElementaryRotation) {
  const float angle = 37;
  struct {
    float ax, ay, az;
    int (TMatrix::*rotate)(float);
  } axes[] = {{1, 0, 0, &TMatrix::RotatePitch}, {0, 1, 0, &TMatrix::RotateYaw},
              {0, 0, 1, &TMatrix::RotateRoll}};
  for (const auto& a : axes) {
    float qx, qy, qz, qw;
    AxisAngleToQuat(angle, a.ax, a.ay, a.az, qx, qy, qz, qw);
    TMatrix from_q;
    from_q.FromQuaternion(qx, qy, qz, qw);
    TMatrix expected = TMatrix::Create();
    (expected.*a.rotate)(angle);
    ExpectMatrixNear(from_q, expected);
  }
}

// Each case lands in a different branch of ToQuat: the trace branch, then the three branches
// on the largest diagonal element (half turns about X, Y and Z).
TEST(MathQuaternion, ToQuatReproducesTheRotationInEveryBranch) {
  const TMatrix rotations[] = {Rotated(25, -60, 110), Rotated(180, 0, 0), Rotated(0, 180, 0),
                               Rotated(0, 0, 180), Rotated(179.99f, 0, 0)};
  for (const TMatrix& m : rotations) {
    float x, y, z, w;
    m.ToQuat(x, y, z, w);
    EXPECT_NEAR(x * x + y * y + z * z + w * w, 1.0f, 1e-4);
    TMatrix back;
    back.FromQuaternion(x, y, z, w);
    ExpectMatrixNear(back, m);
  }
}

TEST(MathQuaternion, QuatToMatIsTheTransposeAndKeepsTheTranslationRow) {
  float qx, qy, qz, qw;
  AxisAngleToQuat(50, 0.6f, 0.0f, 0.8f, qx, qy, qz, qw);
  TMatrix m;
  m.SetTranslate(5, 6, 7);
  m.grid[0][3] = 0.25f;
  TQuaternion::QuatToMat(qw, qx, qy, qz, m);

  TMatrix expected;
  expected.FromQuaternion(qx, qy, qz, qw);
  expected.Transpose();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.grid[i][j], expected.grid[i][j], kTol);
  }
  EXPECT_EQ(m.grid[3][0], 5.0f);
  EXPECT_EQ(m.grid[3][2], 7.0f);
  EXPECT_EQ(m.grid[0][3], 0.25f);
  EXPECT_EQ(m.grid[3][3], 1.0f);
}

TEST(MathQuaternion, QuatToMatSnapsTinyElementsToExactZero) {
  float qx, qy, qz, qw;
  AxisAngleToQuat(90, 0, 1, 0, qx, qy, qz, qw);  // cos 90 comes out near, not at, 0
  TMatrix m;
  m.grid[3][1] = 0.00005f;  // snapping covers all sixteen elements
  m.grid[3][2] = -0.00009f;
  TQuaternion::QuatToMat(qw, qx, qy, qz, m);
  EXPECT_EQ(m.grid[0][0], 0.0f);
  EXPECT_EQ(m.grid[2][2], 0.0f);
  EXPECT_EQ(m.grid[3][1], 0.0f);
  EXPECT_EQ(m.grid[3][2], 0.0f);
  EXPECT_NEAR(std::fabs(m.grid[0][2]), 1.0f, kTol);
}

// QuatToEuler reads the inverse rotation, so yaw and roll come out negated but pitch does not.
TEST(MathQuaternion, QuatToEulerSigns) {
  struct {
    float ax, ay, az;
    float pitch, yaw, roll;
  } cases[] = {{1, 0, 0, 30, 0, 0}, {0, 1, 0, 0, -30, 0}, {0, 0, 1, 0, 0, -30}};
  for (const auto& c : cases) {
    float qx, qy, qz, qw, p, y, r;
    AxisAngleToQuat(30, c.ax, c.ay, c.az, qx, qy, qz, qw);
    TQuaternion::QuatToEuler(qw, qx, qy, qz, p, y, r);
    EXPECT_NEAR(p, c.pitch, 1e-3);
    EXPECT_NEAR(y, c.yaw, 1e-3);
    EXPECT_NEAR(r, c.roll, 1e-3);
  }
}

TEST(MathQuaternion, SlerpEndpointsMidpointAndSpecialInputs) {
  float a[4], b[4], o[4];
  AxisAngleToQuat(0, 0, 1, 0, a[1], a[2], a[3], a[0]);
  AxisAngleToQuat(90, 0, 1, 0, b[1], b[2], b[3], b[0]);
  float half[4];
  AxisAngleToQuat(45, 0, 1, 0, half[1], half[2], half[3], half[0]);

  auto slerp = [&](const float* p, const float* q, float t) {
    return TQuaternion::Slerp(p[0], p[1], p[2], p[3], q[0], q[1], q[2], q[3], o[0], o[1], o[2],
                              o[3], t);
  };
  EXPECT_EQ(slerp(a, b, 0.5f), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(o[i], half[i], kTol);
  slerp(a, b, 1.0f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(o[i], b[i], kTol);

  // Within 0.001 in every component: the first input, unchanged, and 1.
  const float near_b[4] = {b[0] + 0.0009f, b[1] - 0.0009f, b[2], b[3] + 0.0005f};
  EXPECT_EQ(slerp(b, near_b, 0.7f), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o[i], b[i]);

  // q and -q are the same rotation: the shorter arc is no arc at all.
  const float neg_b[4] = {-b[0], -b[1], -b[2], -b[3]};
  EXPECT_EQ(slerp(b, neg_b, 0.5f), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(o[i], b[i], kTol);

  // Nearly parallel but not within 0.001: the linear fallback, no division by sin 0.
  const float c[4] = {1, 0, 0, 0};
  const float d[4] = {0.99995f, 0.0099f, 0, 0};
  EXPECT_EQ(slerp(c, d, 0.5f), 0);
  EXPECT_NEAR(o[0], 0.999975f, 1e-6);
  EXPECT_NEAR(o[1], 0.00495f, 1e-6);
}

// ---- FromToRotation and ScaleRotation ----

TEST(MathMatrix, FromToRotationMapsFOntoT) {
  const float r = 1.0f / std::sqrt(3.0f);
  const float cases[][6] = {
      {1, 0, 0, 0, 1, 0},       // general branch
      {0, 0, 1, 0, 0, -1},      // opposite: parallel branch
      {0, 1, 0, 0, 1, 0},       // equal: parallel branch
      {r, r, r, -r, -r, -r},    // opposite, equal components (ties)
      {1, 0, 0, -1, 0, 0},      // opposite along x (axis Y chosen)
      {0.6f, 0, 0.8f, 0, 0.8f, -0.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << " -> " << c[3]
                                    << "," << c[4] << "," << c[5]);
    TMatrix m = TMatrix::Create();
    m.FromToRotation(c[0], c[1], c[2], c[3], c[4], c[5]);
    const float f[3] = {c[0], c[1], c[2]};
    ExpectVec(RowTimes(f, m), {c[3], c[4], c[5]});
    EXPECT_NEAR(Det3(m), 1.0f, kTol);  // a rotation, not a reflection
    EXPECT_EQ(m.grid[3][3], 1.0f);
    EXPECT_EQ(m.grid[0][3], 0.0f);
  }
}

TEST(MathMatrix, ScaleRotationScalesTheAngleAboutTheSameAxis) {
  const TMatrix yaw80 = Rotated(0, 80, 0);
  ExpectMatrixNear(ScaleRotation(yaw80, 0.5f), Rotated(0, 40, 0));
  ExpectMatrixNear(ScaleRotation(yaw80, 1.0f), yaw80);
  ExpectMatrixNear(ScaleRotation(TMatrix::Create(), 0.3f), TMatrix::Create());

  const TMatrix tilted = Rotated(30, 45, 0);
  const TMatrix half = ScaleRotation(tilted, 0.5f);
  TMatrix twice = half;
  twice.Multiply2(half);
  ExpectMatrixNear(twice, tilted);

  // An exact half turn has w = 0 and comes back as a copy, translation included.
  TMatrix half_turn = TMatrix::Create();
  half_turn.grid[0][0] = half_turn.grid[2][2] = -1;
  half_turn.SetTranslate(1, 2, 3);
  ExpectMatrixNear(ScaleRotation(half_turn, 0.5f), half_turn, 0);
}

// ---- vectors and small helpers ----

TEST(MathVector, YawAndPitchOfDirections) {
  EXPECT_FLOAT_EQ(TVector::VectorYaw(1, 0, 0), -90);
  EXPECT_FLOAT_EQ(TVector::VectorYaw(-1, 0, 0), 90);
  EXPECT_FLOAT_EQ(TVector::VectorYaw(0, 5, 1), 0);
  EXPECT_FLOAT_EQ(TVector::VectorPitch(0, 1, 0), -90);
  EXPECT_FLOAT_EQ(TVector::VectorPitch(0, -1, 0), 90);
  EXPECT_EQ(TVector::VectorPitch(1, 0, 0), 0.0f);  // exactly, not -0.0000x
  EXPECT_EQ(TVector::VectorPitch(0, 0, 3), 0.0f);
  EXPECT_NEAR(TVector::VectorPitch(0, 1, 1), -45, 1e-4);
}

TEST(MathVector, CompareIsLexicographic) {
  const struct {
    TVector a, b;
    int want;
  } cases[] = {{{1, 5, 5}, {1, 4, 9}, 1},  {{1, 4, 9}, {1, 5, 5}, -1}, {{2, 0, 0}, {1, 9, 9}, 1},
               {{1, 2, 3}, {1, 2, 4}, -1}, {{1, 2, 3}, {1, 2, 3}, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.a.Compare(c.b), c.want);
}

TEST(MathVector, ArithmeticAndLength) {
  const TVector a(1, 2, 3), b(4, -5, 6);
  const TVector cross = a.Cross(b);
  EXPECT_FLOAT_EQ(cross.x, 27);
  EXPECT_FLOAT_EQ(cross.y, 6);
  EXPECT_FLOAT_EQ(cross.z, -13);
  EXPECT_FLOAT_EQ(a.Dot(b), 12);
  EXPECT_FLOAT_EQ(a.Subtract(b).x, -3);
  EXPECT_FLOAT_EQ(a.Divide(2).z, 1.5f);

  TVector v(3, 0, 4);
  EXPECT_FLOAT_EQ(v.Length(), 5);
  EXPECT_FLOAT_EQ(v.SquaredLength(), 25);
  EXPECT_EQ(v.SetLength(10), 0.0f);
  EXPECT_FLOAT_EQ(v.x, 6);
  EXPECT_FLOAT_EQ(v.z, 8);
  EXPECT_FLOAT_EQ(VectorLength(2, 3, 6), 7);
  EXPECT_FLOAT_EQ(TUtility::UpdateValue(10, 20, 0.25f), 12.5f);
}

}  // namespace
