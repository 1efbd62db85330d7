// The engine's own matrices: projections made as OpenGL's matrix calls would make them, and
// projecting points to window coordinates and back (CameraProject and CameraPick use these).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/view_math.h"

namespace {

using view_math::Mat4;

TEST(ViewMath, FrustumAndOrthoMapTheirBoxToTheUnitCube) {
  const Mat4 f = view_math::Frustum(-1, 1, -0.75f, 0.75f, 1, 1000);
  // The near rectangle's corner goes to (1, 1, -1), a point on the far plane to z = 1.
  const float near_corner[4] = {1, 0.75f, -1, 1};
  float clip[4];
  view_math::Transform(f.m, near_corner, clip);
  EXPECT_NEAR(clip[0] / clip[3], 1, 1e-6);
  EXPECT_NEAR(clip[1] / clip[3], 1, 1e-6);
  EXPECT_NEAR(clip[2] / clip[3], -1, 1e-5);
  const float far_point[4] = {0, 0, -1000, 1};
  view_math::Transform(f.m, far_point, clip);
  EXPECT_NEAR(clip[2] / clip[3], 1, 1e-5);

  const Mat4 o = view_math::Ortho(0, 800, 600, 0, -1, 1);  // the 2D pixel space
  const float top_left[4] = {0, 0, 0, 1}, bottom_right[4] = {800, 600, 0, 1};
  view_math::Transform(o.m, top_left, clip);
  EXPECT_FLOAT_EQ(clip[0], -1);
  EXPECT_FLOAT_EQ(clip[1], 1);
  view_math::Transform(o.m, bottom_right, clip);
  EXPECT_FLOAT_EQ(clip[0], 1);
  EXPECT_FLOAT_EQ(clip[1], -1);
}

TEST(ViewMath, TranslateRotateScaleCompose) {
  Mat4 m;
  view_math::Translate(m, 2, 3, 0);
  view_math::RotateZ(m, 90);
  view_math::Scale(m, 2, 1, 1);
  // (1, 0) scaled to (2, 0), turned to (0, 2), moved to (2, 5).
  const float p[4] = {1, 0, 0, 1};
  float out[4];
  view_math::Transform(m.m, p, out);
  EXPECT_NEAR(out[0], 2, 1e-6);
  EXPECT_NEAR(out[1], 5, 1e-6);
  const Mat4 t = view_math::RotationTranspose(m.m);
  const Mat4 product = view_math::Multiply(m.m, t.m);  // rotation x scale x its transpose
  EXPECT_NEAR(product.m[0], 1, 1e-6);  // x axis scaled by 2 then turned: stays length 1 in x
  EXPECT_NEAR(product.m[5], 4, 1e-6);
}

TEST(ViewMath, ProjectAndUnProjectAreInverse) {
  const Mat4 f = view_math::Frustum(-0.5f, 0.5f, -0.4f, 0.4f, 1, 100);
  Mat4 view;
  view_math::Translate(view, 0.3f, -0.2f, -5);
  view_math::RotateZ(view, 30);
  double projection[16], modelview[16];
  for (int i = 0; i < 16; ++i) {
    projection[i] = f.m[i];
    modelview[i] = view.m[i];
  }
  const int viewport[4] = {10, 20, 640, 480};
  const double points[][3] = {{0, 0, 0}, {1, -2, 3}, {-0.7, 0.4, -20}};
  for (const auto& p : points) {
    double win[3] = {}, back[3] = {};
    ASSERT_TRUE(view_math::Project(p, modelview, projection, viewport, win));
    ASSERT_TRUE(view_math::UnProject(win, modelview, projection, viewport, back));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-6) << i;
  }
  // A point on the camera's axis lands on the viewport's centre.
  Mat4 shifted;
  view_math::Translate(shifted, 0.3f, -0.2f, -5);
  for (int i = 0; i < 16; ++i) modelview[i] = shifted.m[i];
  const double ahead[3] = {-0.3, 0.2, -7};
  double win[3] = {};
  ASSERT_TRUE(view_math::Project(ahead, modelview, projection, viewport, win));
  EXPECT_NEAR(win[0], 10 + 320, 1e-4);
  EXPECT_NEAR(win[1], 20 + 240, 1e-4);
}

TEST(ViewMath, SingularMatricesAndZeroWLeaveTheOutputAlone) {
  const double zero[16] = {};
  const int viewport[4] = {0, 0, 800, 600};
  double out[3] = {7, 8, 9};
  const double win[3] = {1, 2, 0.5};
  EXPECT_FALSE(view_math::UnProject(win, zero, zero, viewport, out));
  EXPECT_FALSE(view_math::Project(win, zero, zero, viewport, out));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[2], 9);
}

}  // namespace
