// The game's utility records, geometry tests and key names.
#include <gtest/gtest.h>

#include "game/text2d.h"
#include "game/utility.h"

// Small helpers are checked one by one with values that can be worked out by hand, many of them
// exactly on a boundary. Those cases fix which comparisons include equality: rectangle and polygon
// edges count as touching, while circles and ellipses need a real overlap. Changing < to <= in a
// helper would therefore show up here.
TEST(PointAngle, FollowsAtan2OfTheDifference) {
  EXPECT_FLOAT_EQ(pointAngle(0, 0, 0, 1), 90.0f);
  // Both results fit -atan2(y1 - y2, x1 - x2) in degrees: -atan2(-1, 0) is 90 and -atan2(0, -1) is
  // -180. The sign matters, as +180 would fail.
  EXPECT_FLOAT_EQ(pointAngle(0, 0, 1, 0), -180.0f);
}

TEST(GraphicsMode, LabelsWindowedAndFullScreen) {
  EXPECT_EQ(graphicsMode::Create(800, 600, 0).getDepth(), "Windowed");
  EXPECT_EQ(graphicsMode::Create(800, 600, 32).depth, "Full Screen");
  EXPECT_EQ(graphicsMode::Create(800, 600, 16).depth, "Full Screen");
  // 24 has no label, so the text is empty, whereas 1, 16 and 32 all read as full screen.
  EXPECT_EQ(graphicsMode::Create(800, 600, 24).depth, "");
  graphicsMode one = graphicsMode::Create(640, 480, 1);
  EXPECT_EQ(one.getDepth(), "Full Screen");
  EXPECT_EQ(one.getWidth(), 640);
  EXPECT_EQ(one.getHeight(), 480);
  EXPECT_EQ(one.getDepth2(), 1);
  graphicsMode fresh;
  EXPECT_EQ(fresh.width, 3);
  EXPECT_EQ(fresh.height, 3);
}

TEST(Geometry, RectanglesTouchingAtAnEdgeOverlap) {
  // The arguments are x, y, width and height: the first rectangle ends at x = 10, where the second
  // begins. A gap of 0.5 in the next case is enough to separate them.
  EXPECT_EQ(rectsOverlap(rect::Create(0, 0, 10, 10), rect::Create(10, 0, 5, 5)), 1);
  EXPECT_EQ(rectsOverlap(rect::Create(0, 0, 10, 10), rect::Create(10.5f, 0, 5, 5)), 0);
  EXPECT_EQ(rectsOverlap(rect::Create(0, 0, 10, 10), rect::Create(2, 2, 1, 1)), 1);
  // The nearest point of the rectangle is (10, 5), at distance 3, which is inside a radius of 3.5.
  EXPECT_EQ(rectCircleOverlap(rect::Create(0, 0, 10, 10), 13, 5, 3.5f), 1);
  EXPECT_EQ(rectCircleOverlap(rect::Create(0, 0, 10, 10), 13, 5, 3.0f), 0);  // nearest point exactly at radius
  EXPECT_EQ(rectCircleOverlap(rect::Create(0, 0, 10, 10), 5, 5, 0.1f), 1);   // centre inside
}

TEST(Geometry, ConvexPolygonUsesTruncatedEdgeNormals) {
  // A clockwise square in a y-down frame: points inside lie on the inner side of every edge.
  const std::vector<poly_vert> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The 4 is the number of corners to use from the list.
  EXPECT_EQ(pointInConvexPolygon(square, 4, 5, 5), 1);
  EXPECT_EQ(pointInConvexPolygon(square, 4, 15, 5), 0);
  EXPECT_EQ(pointOutsideConvexPolygon(square, 4, 15, 5), 1);
  EXPECT_EQ(pointInConvexPolygon(square, 4, 10, 5), 1);  // on an edge counts as inside
}

TEST(Geometry, CirclesEllipsesSegmentsAndDistance) {
  EXPECT_FLOAT_EQ(distance2D(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(circlesOverlap(0, 0, 1, 1.9f, 0, 1), 1);
  // The distance 2 equals the sum of the radii, so touching circles do not overlap.
  EXPECT_EQ(circlesOverlap(0, 0, 1, 2, 0, 1), 0);
  EXPECT_EQ(pointInEllipse(1.9f, 0, 0, 0, 2, 1), 1);
  // (0 / 2)² + (1 / 1)² is exactly 1, on the outline, and counts as outside; 1.9 along the long
  // axis gives about 0.9.
  EXPECT_EQ(pointInEllipse(0, 1, 0, 0, 2, 1), 0);
  // Segment (0,0)-(10,0): beside the middle, beyond an end within the radius, too far beyond.
  EXPECT_EQ(segmentCircleTest(0, 0, 10, 0, 5, 1, 1.5f), 1);
  EXPECT_EQ(segmentCircleTest(0, 0, 10, 0, 5, 2, 1.5f), 0);
  // One unit past the end is within 1.5 of the end point; at 12 the distance is 2 and the test
  // fails.
  EXPECT_EQ(segmentCircleTest(0, 0, 10, 0, 11, 0, 1.5f), 1);
  EXPECT_EQ(segmentCircleTest(0, 0, 10, 0, 12, 0, 1.5f), 0);
}

TEST(Calendar, GregorianLeapYears) {
  // Divisible by 100 but not by 400, so not a leap year; 2000 passes the 400 rule.
  EXPECT_EQ(isLeapYear(1900), 0);
  EXPECT_EQ(isLeapYear(2000), 1);
  EXPECT_EQ(isLeapYear(2012), 1);
  EXPECT_EQ(isLeapYear(2013), 0);
}

TEST(Characters, PlainCharactersAreOneSpaceDigitOrLetter) {
  for (const char* yes : {" ", "0", "9", "a", "z", "A", "Z"}) EXPECT_EQ(isPlainCharacter(yes), 1) << yes;
  // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range that is one too
  // wide. The empty and two-character strings fail on length.
  for (const char* no : {"", "ab", "-", "\n", "@", "["}) EXPECT_EQ(isPlainCharacter(no), 0) << no;
}

TEST(KeyNames, TableAndRanges) {
  EXPECT_EQ(keyName(27), "");
  EXPECT_EQ(keyName(48), "0");
  EXPECT_EQ(keyName(90), "Z");
  // Both ends of the numpad and function key ranges are checked, which catches a shifted offset.
  EXPECT_EQ(keyName(96), "Numpad 0");
  EXPECT_EQ(keyName(105), "Numpad 9");
  EXPECT_EQ(keyName(112), "F1");
  EXPECT_EQ(keyName(123), "F12");
  EXPECT_EQ(keyName(32), "Space");
  EXPECT_EQ(keyName(42), "'print");
  EXPECT_EQ(keyName(164), "Alt key (Left)");
  EXPECT_EQ(keyName(226), "Backslash");
  // Codes without a name, including negative ones, give an empty string.
  EXPECT_EQ(keyName(108), "");
  EXPECT_EQ(keyName(-1), "");
}
