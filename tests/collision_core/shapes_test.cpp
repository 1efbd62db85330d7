// Swept sphere against a sphere and a box, the mode dispatch, and the response rules of the
// ellipsoid sweep that need hand-made contacts to reach.
#include <cmath>

#include "tests/collision_core/core_fixtures.h"

namespace {

TEST(SweepSphere, RadiiAddAndTheNormalPointsFromTheCentre) {
  ColHit hit;
  ASSERT_TRUE(SweepSphere(hit, {{0, 0, 0}, {0, 0, 10}}, 0, {0, 0, 5}, 2));
  EXPECT_FLOAT_EQ(hit.time, 0.3f);
  ExpectVec(hit.normal, 0, 0, -1);
  ColHit both;
  ASSERT_TRUE(SweepSphere(both, {{0, 0, 0}, {0, 0, 10}}, 1, {0, 0, 5}, 2));
  EXPECT_FLOAT_EQ(both.time, 0.2f);
  ColHit none;
  EXPECT_FALSE(SweepSphere(none, {{0, 0, 0}, {0, 0, 0}}, 1, {0, 0, 0.5f}, 2));  // no motion
  EXPECT_FALSE(SweepSphere(none, {{3.1f, 0, 0}, {0, 0, 10}}, 1, {0, 0, 5}, 2));
  EXPECT_FALSE(SweepSphere(none, {{0, 0, 10}, {0, 0, 10}}, 1, {0, 0, 5}, 2));  // moving away
}

TEST(SweepBox, EachFaceFromOutsideWithItsOutwardNormal) {
  ColBox box{{-1, -2, -3}, {1, 2, 3}};
  struct Case {
    ColVec from, d, normal;
    float time;
  } cases[] = {
      {{0, 0, -10}, {0, 0, 10}, {0, 0, -1}, 0.7f}, {{10, 0, 0}, {-10, 0, 0}, {1, 0, 0}, 0.9f},
      {{0, 0, 10}, {0, 0, -10}, {0, 0, 1}, 0.7f},  {{-10, 0, 0}, {10, 0, 0}, {-1, 0, 0}, 0.9f},
      {{0, 10, 0}, {0, -10, 0}, {0, 1, 0}, 0.8f},  {{0, -10, 0}, {0, 10, 0}, {0, -1, 0}, 0.8f},
  };
  for (const Case& c : cases) {
    ColHit hit;
    ASSERT_TRUE(SweepBox(hit, {c.from, c.d}, 0, box));
    EXPECT_FLOAT_EQ(hit.time, c.time);
    ExpectVec(hit.normal, c.normal.x, c.normal.y, c.normal.z);
  }
  // Past an edge, a sphere touches the edge with a normal between the two faces.
  ColHit edge;
  ASSERT_TRUE(SweepBox(edge, {{-10, 2.5f, 0}, {20, 0, 0}}, 1, box));
  ExpectVec(edge.normal, -std::sqrt(0.75f), 0.5f, 0);
}

TEST(SweepBox, EndsAtTheFirstFrontFaceReachedTooLate) {
  ColBox box{{-1, -1, -1}, {1, 1, 1}};
  ColHit hit;
  hit.time = 0.5f;  // an earlier destination was nearer
  EXPECT_FALSE(SweepBox(hit, {{0, 0, -10}, {0, 0, 10}}, 0, box));
  EXPECT_EQ(hit.time, 0.5f);
}

TEST(HitTest, DispatchesByModeAndTakesTheScaleOutOfBoxes) {
  ColTransform t;
  t.m.i = {0, 0, -2};  // local x along world -z, doubled
  t.m.j = {0, 2, 0};
  t.m.k = {2, 0, 0};   // local z along world x
  t.t = {5, 0, 0};
  ColBox box{{-1, -1, -1}, {1, 1, 3}};
  ColLine line{{20, 0, 0}, {-20, 0, 0}};
  ColHit hit;
  // The box's long side now reaches world x = 8, unscaled.
  ASSERT_TRUE(HitTest(hit, line, 0, t, nullptr, kColBox, 0, box));
  EXPECT_FLOAT_EQ(hit.time, 0.6f);
  ExpectVec(hit.normal, 1, 0, 0);
  ColHit sphere;
  ASSERT_TRUE(HitTest(sphere, line, 0, t, nullptr, kColSphere, 1, box));
  EXPECT_FLOAT_EQ(sphere.time, 0.7f);
  ColHit other;
  EXPECT_FALSE(HitTest(other, line, 0, t, nullptr, kColPolygon, 1, box));  // no tree
  EXPECT_FALSE(HitTest(other, line, 0, t, nullptr, 0, 1, box));
  EXPECT_FALSE(HitTest(other, line, 0, t, nullptr, 4, 1, box));
}

ColHit Contact(float time, ColVec normal) {
  ColHit h;
  h.time = time;
  h.normal = normal;
  return h;
}

TEST(SweepRespond, ParallelPlanesSendTheMoverBack) {
  ColSweep s = NewSweep({4, 0, 0}, {0, 0, 0}, {1, 1, 1});
  // A contact facing -x: the slide runs along x = const, here cut short.
  ColHit first = Contact(0.25f, {-1, 0, 0});
  ASSERT_FALSE(SweepRespond(s, first, 2));  // nothing left to slide along
  ColVec out;
  ASSERT_TRUE(SweepFinal(s, out));
  ExpectVec(out, 0.999f, 0, 0);

  // A slide along one plane, then a contact on a parallel plane whose slide lies behind it.
  ColSweep p = NewSweep({4, 0, 4}, {0, 0, 0}, {1, 1, 1});
  ColHit a = Contact(0.25f, {-1, 0, 0});
  ASSERT_TRUE(SweepRespond(p, a, 2));
  ASSERT_EQ(p.plane_count, 1);
  // Squeezed: right at the start of the slide, a wall facing back; sliding along it would put
  // the centre behind the first plane.
  p.segment.d.x = -0.1f;
  ColHit b = Contact(0.0f, {1, 0, 0});
  EXPECT_FALSE(SweepRespond(p, b, 2));
  EXPECT_EQ(p.hit_count, kSweepMaxHits);
  ASSERT_TRUE(SweepFinal(p, out));
  ExpectVec(out, 0, 0, 0);  // back to where it was before the update
}

TEST(SweepRespond, TheTenthContactSendsTheMoverBack) {
  // Moving down a long way over a floor that keeps being met again just ahead: every response
  // slides on, and the tenth ends the sweep back at the start.
  ColSweep s = NewSweep({100, -1, 0}, {0, 1, 0}, {1, 1, 1});
  int responses = 0;
  bool more = true;
  while (more && responses < 20) {
    ColHit h = Contact(0.0f, {0, 1, 0});
    s.segment.d.y = -0.5f;  // each slid segment dips again
    more = SweepRespond(s, h, 2);
    ++responses;
  }
  EXPECT_EQ(responses, kSweepMaxHits);
  EXPECT_EQ(s.hit_count, kSweepMaxHits);
  ColVec out;
  ASSERT_TRUE(SweepFinal(s, out));
  ExpectVec(out, 0, 1, 0);
}

TEST(SweepFinal, NoContactLeavesTheEntityAndEllipsoidsUnscale) {
  ColSweep s = NewSweep({0, -4, 0}, {0, 8, 0}, {1, 2, 1});
  EXPECT_EQ(s.y_scale, 0.5f);
  ExpectVec(s.segment.o, 0, 4, 0);
  ExpectVec(s.segment.d, 0, -6, 0);
  ColVec out;
  EXPECT_FALSE(SweepFinal(s, out));
  ColHit ground = Contact(0.5f, {0, 1, 0});  // centre at scaled y = 1
  EXPECT_FALSE(SweepRespond(s, ground, 1));
  ASSERT_TRUE(SweepFinal(s, out));
  ExpectVec(out, 0, 2.002f, 0);
  ExpectVec(s.contact_point, 0, 0, 0);
}

}  // namespace
