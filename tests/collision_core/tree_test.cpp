// The triangle tree: its shape after a build and its query, including a randomised comparison
// of the accelerated query with a plain walk of the tree.
#include <algorithm>
#include <cmath>

#include "tests/collision_core/core_fixtures.h"

namespace {

// n small triangles facing up, their centres spread along x at the given spacing.
RawSurface Row(int n, float spacing) {
  RawSurface s;
  for (int k = 0; k < n; ++k) {
    float x = k * spacing;
    s.Triangle({x, 0, 0}, {x, 0, 0.1f}, {x + 0.1f, 0, 0});
  }
  return s;
}

std::vector<int> LeafList(const MedianTree& tree, const TriangleTreeNode& node) {
  return {tree.leaf_triangles.begin() + node.first,
          tree.leaf_triangles.begin() + node.first + node.count};
}

TEST(BuildTree, SixteenTrianglesMakeOneLeafSeventeenSplitEightNine) {
  TreePtr sixteen_tree = BuildFrom({Row(16, 1)});
  const MedianTree& sixteen = TreeMedian(sixteen_tree.get());
  EXPECT_EQ(sixteen.nodes.size(), 1u);
  EXPECT_EQ(sixteen.Root().count, 16);
  EXPECT_EQ(sixteen.Root().left, -1);

  TreePtr seventeen_tree = BuildFrom({Row(17, 1)});
  const MedianTree& seventeen = TreeMedian(seventeen_tree.get());
  const TriangleTreeNode& root = seventeen.Root();
  EXPECT_EQ(root.count, 0);
  ASSERT_GE(root.left, 0);
  ASSERT_GE(root.right, 0);
  const TriangleTreeNode& left = seventeen.nodes[root.left];
  const TriangleTreeNode& right = seventeen.nodes[root.right];
  EXPECT_EQ(left.count, 8);
  EXPECT_EQ(right.count, 9);
  // The row runs along x: the left half holds the lower centres, in order.
  EXPECT_EQ(LeafList(seventeen, left), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(LeafList(seventeen, right), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // Boxes enclose every corner below them.
  ExpectVec(root.box.a, 0, 0, 0);
  ExpectVec(root.box.b, 16.1f, 0, 0.1f);
  ExpectVec(left.box.b, 7.1f, 0, 0.1f);
}

// Seventeen point-like triangles in a box of ex by ey by ez. Triangle 0 has the lowest x,
// triangle 1 the lowest y, triangle 2 the lowest z; the rest share the box's centre (and one its
// far corner). So the root's left child starts with the triangle of the split axis.
int SplitAxisOf(float ex, float ey, float ez) {
  RawSurface s;
  auto point = [&s](ColVec p) { s.Triangle(p, p, p); };
  point({0, ey / 2, ez / 2});
  point({ex / 2, 0, ez / 2});
  point({ex / 2, ey / 2, 0});
  point({ex, ey, ez});
  for (int k = 0; k < 13; ++k) point({ex / 2, ey / 2, ez / 2});
  TreePtr tree = BuildFrom({s});
  const MedianTree& median = TreeMedian(tree.get());
  return median.leaf_triangles[median.nodes[median.Root().left].first];
}

TEST(BuildTree, SplitAxisIsTheLongestPreferringYThenZThenX) {
  struct Case {
    float ex, ey, ez;
    int axis;
  } cases[] = {
      {1, 1, 1, 1},       // cube: y
      {1, 0.5f, 1, 2},    // x = z > y: z
      {1, 1, 0.5f, 1},    // x = y > z: y
      {0.5f, 1, 1, 1},    // y = z > x: y
      {2, 1, 1, 0},       // x alone
      {0.5f, 0.5f, 2, 2}, // z alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitAxisOf(c.ex, c.ey, c.ez), c.axis) << c.ex << " " << c.ey << " " << c.ez;
  }
}

TEST(BuildTree, EqualCentresKeepTheirOrder) {
  // 200 identical triangles: every sort, long lists and short ones, meets equal keys.
  RawSurface s;
  for (int k = 0; k < 200; ++k) s.Triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  TreePtr tree = BuildFrom({s});
  std::vector<int> expected(200);
  for (int k = 0; k < 200; ++k) expected[k] = k;
  EXPECT_EQ(TreeMedian(tree.get()).leaf_triangles, expected);
  // A ray meets them all at the same time: the last in leaf order wins, across leaves.
  ColHit hit;
  ASSERT_TRUE(CollideTree(tree.get(), {{0.2f, 1, 0.2f}, {0, -2, 0}}, 0, Identity(), hit));
  EXPECT_EQ(hit.triangle, 199);
  ColHit sphere_hit;
  ASSERT_TRUE(CollideTree(tree.get(), {{0.2f, 1, 0.2f}, {0, -2, 0}}, 0.3f, Identity(), sphere_hit));
  EXPECT_EQ(sphere_hit.triangle, 199);
}

// The build as plainly as it can be written: stable_sort on the split axis at every node.
void ReferenceLeafOrder(const TriangleTree& tree, std::vector<int> list, std::vector<int>& out) {
  auto corner = [&tree](int tri, int k) {
    const TreeTriangle& t = tree.triangles[tri];
    return tree.vertices[k == 0 ? t.p0 : k == 1 ? t.p1 : t.p2];
  };
  if (list.size() <= 16) {
    out.insert(out.end(), list.begin(), list.end());
    return;
  }
  ColBox box = ColBox::Empty();
  for (int tri : list) {
    for (int k = 0; k < 3; ++k) box.Add(corner(tri, k));
  }
  float ex = box.b.x - box.a.x, ey = box.b.y - box.a.y, ez = box.b.z - box.a.z;
  float g = std::max({ex, ey, ez});
  int axis = ey == g ? 1 : ez == g ? 2 : 0;
  auto key = [&](int tri) {
    ColVec c = ((corner(tri, 0) + corner(tri, 1)) + corner(tri, 2)) * 0.33333334f;
    return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
  };
  std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return key(a) < key(b); });
  std::size_t half = list.size() / 2;
  ReferenceLeafOrder(tree, {list.begin(), list.begin() + half}, out);
  ReferenceLeafOrder(tree, {list.begin() + half, list.end()}, out);
}

TEST(BuildTree, LeafOrderMatchesAPlainStableSortBuild) {
  // Centres on a coarse grid, so long and short lists alike are full of equal keys, some
  // of them negative (the sort must order signs right) and some -0.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> cell(-6, 6);
  RawSurface s;
  for (int k = 0; k < 3000; ++k) {
    ColVec c{cell(rng) * 0.5f, cell(rng) * 0.25f, cell(rng) * 1.0f};
    s.Triangle(c + ColVec{-0.1f, 0, 0}, c + ColVec{0, 0, 0.1f}, c + ColVec{0.1f, 0, -0.1f});
  }
  s.Triangle({-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f});
  TreePtr tree = BuildFrom({s});
  std::vector<int> all(tree->triangles.size()), expected;
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  ReferenceLeafOrder(*tree, all, expected);
  EXPECT_EQ(TreeMedian(tree.get()).leaf_triangles, expected);
}

TEST(BuildTree, EmptyAndInvalidInput) {
  TreePtr empty = BuildFrom({});
  EXPECT_EQ(TreeMedian(empty.get()).Root().count, 0);
  EXPECT_EQ(TreeMedian(empty.get()).Root().left, -1);
  EXPECT_EQ(empty->wide[0].lanes, 0);
  ColHit hit;
  EXPECT_FALSE(CollideTree(empty.get(), {{0, 1, 0}, {0, -2, 0}}, 1, Identity(), hit));

  // A corner naming a vertex the surface does not have leaves that triangle out.
  RawSurface s;
  s.FloorQuad(-1, 1, -1, 1, 0);
  s.corners[5] = 99;
  TreePtr tree = BuildFrom({s});
  EXPECT_EQ(TreeMedian(tree.get()).leaf_triangles, std::vector<int>{0});
  EXPECT_EQ(tree->triangle_slot, std::vector<std::int32_t>{0});
  EXPECT_TRUE(CollideTree(tree.get(), {{-0.5f, 1, -0.5f}, {0, -2, 0}}, 0, Identity(), hit));
  ColHit other_half;
  EXPECT_FALSE(CollideTree(tree.get(), {{0.5f, 1, 0.5f}, {0, -2, 0}}, 0, Identity(), other_half));
}

TEST(CollideTree, SurfaceNumbersTriangleIndicesAndWideIndices) {
  // Surface 1 and 3 hold floors, surface 2 is empty; surface 3 has more than 32 768 vertices
  // before its triangle's corners.
  RawSurface first, empty, big;
  first.FloorQuad(-10, 0, -10, 10, 0);
  for (int k = 0; k < 40000; ++k) big.Vertex({100, 100, float(k)});
  big.FloorQuad(0, 10, -10, 10, 0);
  TreeBuilder* b = NewTreeBuilder();
  AddSurfaceData(b, first.Tris(), first.Verts(), first.corners.data(), first.coords.data(), 1);
  AddSurfaceData(b, 0, 0, nullptr, nullptr, 2);
  AddSurfaceData(b, big.Tris(), big.Verts(), big.corners.data(), big.coords.data(), 3);
  TreePtr tree(BuildTree(b));
  FreeTreeBuilder(b);

  ColHit left, right;
  ASSERT_TRUE(CollideTree(tree.get(), {{-5, 1, 5}, {0, -2, 0}}, 0, Identity(), left));
  EXPECT_EQ(left.surface, 1);
  EXPECT_EQ(left.triangle, 1);
  ASSERT_TRUE(CollideTree(tree.get(), {{5, 1, -5}, {0, -2, 0}}, 0, Identity(), right));
  EXPECT_EQ(right.surface, 3);
  EXPECT_EQ(right.triangle, 0);
  EXPECT_EQ(right.time, 0.5f);
}

TEST(CollideTree, TransformMovesScalesAndShearsTheTriangles) {
  RawSurface s;
  s.FloorQuad(-1, 1, -1, 1, 0);
  TreePtr tree = BuildFrom({s});
  ColTransform t;
  t.m.i = {2, 0, 0};
  t.m.j = {0.5f, 3, 0};  // shear: local y leans towards +x
  t.t = {10, 4, 0};
  ColHit hit;
  // The floor is now y = 4 over x in [8, 12].
  ASSERT_TRUE(CollideTree(tree.get(), {{11.5f, 8, 0}, {0, -8, 0}}, 0, t, hit));
  EXPECT_FLOAT_EQ(hit.time, 0.5f);
  ColHit outside;
  EXPECT_FALSE(CollideTree(tree.get(), {{12.5f, 8, 0}, {0, -8, 0}}, 0, t, outside));
  // A transform that cannot be inverted meets nothing.
  ColTransform flat;
  flat.m.j = {0, 0, 0};
  ColHit none;
  EXPECT_FALSE(CollideTree(tree.get(), {{0, 8, 0}, {0, -16, 0}}, 0, flat, none));
}

// A soup of random triangles, a closed noisy ball of them plus loose ones, all sizes and
// orientations.
TreePtr RandomSoup(std::mt19937& rng, int count) {
  std::uniform_real_distribution<float> u(-1, 1);
  RawSurface a, b;
  for (int k = 0; k < count; ++k) {
    ColVec c{u(rng) * 3, u(rng) * 3, u(rng) * 3};
    float size = k % 7 == 0 ? 1.5f : 0.3f;
    ColVec p0 = c + ColVec{u(rng), u(rng), u(rng)} * size;
    ColVec p1 = c + ColVec{u(rng), u(rng), u(rng)} * size;
    ColVec p2 = c + ColVec{u(rng), u(rng), u(rng)} * size;
    (k % 3 ? a : b).Triangle(p0, p1, p2);
  }
  // Coplanar neighbours sharing edges, so exact ties and edge hits occur.
  a.FloorQuad(-2, 0, -2, 0, -1);
  a.FloorQuad(0, 2, -2, 0, -1);
  b.FloorQuad(-2, 0, 0, 2, -1);
  return BuildFrom({a, b});
}

ColTransform RandomTransform(std::mt19937& rng, int kind) {
  std::uniform_real_distribution<float> u(-1, 1);
  ColTransform t;
  if (kind == 0) return t;
  t.t = {u(rng) * 2, u(rng) * 2, u(rng) * 2};
  if (kind == 1) return t;
  if (kind == 4) {  // axis scales, as an ellipsoid's sweep sees an unrotated mesh
    t.m.i.x = 1 + u(rng) * 0.5f;
    t.m.j.y = 1 + u(rng) * 0.5f;
    t.m.k.z = 1 + u(rng) * 0.5f;
    return t;
  }
  t.m.i = ColVec{1, 0, 0} + ColVec{u(rng), u(rng), u(rng)} * 0.5f;
  t.m.j = ColVec{0, 1, 0} + ColVec{u(rng), u(rng), u(rng)} * 0.5f;
  t.m.k = ColVec{0, 0, 1} + ColVec{u(rng), u(rng), u(rng)} * 0.5f;
  if (kind == 3) t.m.j = t.m.j * -1;  // mirrored
  return t;
}

// A floor quad (triangles 0 and 1 of surface 1) among 80 triangles with NaN or infinite corners.
RawSurface FloorAmongNonFinite() {
  RawSurface s;
  s.FloorQuad(-1, 1, -1, 1, 0);
  const float nan = std::nanf(""), inf = INFINITY;
  for (int k = 0; k < 40; ++k) {
    s.Triangle({nan, 0, float(k)}, {0, nan, 0}, {inf, -inf, nan});
    s.Triangle({float(k), nan, 0}, {inf, 0, 0}, {0, 0, inf});
  }
  return s;
}

TEST(CollideTree, NonFiniteVerticesNeitherCrashNorHideTheRest) {
  TreePtr tree = BuildFrom({FloorAmongNonFinite()});
  for (float radius : {0.0f, 0.5f}) {
    ColHit hit;
    ASSERT_TRUE(CollideTree(tree.get(), {{0.3f, 5, 0.2f}, {0, -10, 0}}, radius, Identity(), hit));
    EXPECT_EQ(hit.surface, 1);
    EXPECT_LE(hit.triangle, 1);
    EXPECT_FLOAT_EQ(hit.time, (5 - radius) / 10);
  }
}

// The same soup with every kind of transform, a sphere as well as a ray, and lines whose origin
// or direction is not finite or so long that 1 / d underflows: the plain walk's answer, bit for
// bit, with the sweep's culls that run before a group's boxes are made.
TEST(CollideTree, NonFiniteVerticesAndLinesAnswerAsThePlainWalk) {
  RawSurface s = FloorAmongNonFinite();
  for (int k = 0; k < 40; ++k) {
    s.Triangle({0.05f * k - 1, 0.5f, -1}, {0.05f * k - 1, 0.5f, 1}, {0.05f * k - 0.9f, 0.6f, 0});
  }
  const float nan = std::nanf(""), inf = INFINITY;
  TreePtr tree = BuildFrom({s});
  std::mt19937 rng(3);
  const ColLine lines[] = {{{0.3f, 5, 0.2f}, {0, -10, 0}},   {{0.3f, 5, 0.2f}, {0.2f, -10, 0.1f}},
                           {{inf, 5, 0.2f}, {0, -10, 0}},    {{0.3f, 5, 0.2f}, {0, -inf, 0}},
                           {{0.3f, 5, 0.2f}, {1e-3f, -1e38f, 1e-3f}}, {{nan, 5, 0}, {0, -1, 0}}};
  int hits = 0;
  for (int kind = 0; kind < 5; ++kind) {
    const ColTransform t = RandomTransform(rng, kind);
    for (const ColLine& line : lines) {
      for (float radius : {0.0f, 0.3f}) {
        ColHit expected, got;
        const bool e = ReferenceCollideTree(*tree, line, radius, t, expected);
        EXPECT_EQ(CollideTree(tree.get(), line, radius, t, got), e);
        EXPECT_EQ(got.time, expected.time);
        EXPECT_EQ(got.triangle, expected.triangle);
        EXPECT_EQ(got.normal.x, expected.normal.x);
        EXPECT_EQ(got.normal.y, expected.normal.y);
        hits += e;
      }
    }
  }
  EXPECT_GT(hits, 10);  // the comparisons cover contacts, not only misses
}

// The tree's number of the triangle hit names.
int TriangleOf(const TriangleTree& tree, const ColHit& hit) {
  for (std::size_t k = 0; k < tree.triangles.size(); ++k) {
    if (tree.triangles[k].surface == hit.surface && tree.triangles[k].index == hit.triangle) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// Runs `queries` random sweeps against a soup of `triangles` and compares the query with the
// plain walk, bit for bit; returns how many hit. Each query also runs with a hint: the answer
// itself (so the winner comes first and ties must still go by leaf order), a random triangle,
// one past the last, or another tree's.
int CompareWithPlainWalk(unsigned seed, int triangles, int queries, bool refined) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  TreePtr tree = RandomSoup(rng, triangles);
  LayOutTree(tree.get(), refined);
  const int count = static_cast<int>(tree->triangles.size());
  int hits = 0;
  for (int q = 0; q < queries; ++q) {
    ColTransform t = RandomTransform(rng, q % 5);
    float radius = (q / 5) % 3 == 0 ? 0 : ((q / 15) % 4 + 1) * 0.12f;
    if (q % 97 == 0) radius = -0.2f;  // nonsense, but it must not change the answer
    ColVec from{u(rng) * 6, u(rng) * 6, u(rng) * 6};
    ColVec to = q % 9 == 0 ? from + ColVec{u(rng), u(rng), u(rng)} * 0.3f
                           : ColVec{u(rng) * 6, u(rng) * 6, u(rng) * 6};
    if (q % 11 == 0) to = ColVec{from.x, to.y, from.z};  // axis-parallel
    ColLine line{from, to - from};
    ColHit expected, got;
    if (q % 13 == 0) expected.time = got.time = 0.4f;  // an earlier destination's contact
    ColHit hinted = got;
    bool e = ReferenceCollideTree(*tree, line, radius, t, expected);
    bool g = CollideTree(tree.get(), line, radius, t, got);
    ColTreeHint hint;
    switch (q % 4) {
      case 0: hint = {tree->serial, e ? TriangleOf(*tree, expected) : 0}; break;
      case 1: hint = {tree->serial, std::uniform_int_distribution<int>(0, count - 1)(rng)}; break;
      case 2: hint = {tree->serial, count}; break;
      case 3: hint = {tree->serial + 1, 0}; break;
    }
    const ColTreeHint hint_before = hint;
    bool h = CollideTree(tree.get(), line, radius, t, hinted, &hint);
    for (const ColHit* result : {&got, &hinted}) {
      EXPECT_EQ(result == &got ? g : h, e) << "query " << q;
      EXPECT_EQ(result->time, expected.time) << "query " << q;
      EXPECT_EQ(result->surface, expected.surface) << "query " << q;
      EXPECT_EQ(result->triangle, expected.triangle) << "query " << q;
      EXPECT_EQ(result->normal.x, expected.normal.x) << "query " << q;
      EXPECT_EQ(result->normal.y, expected.normal.y) << "query " << q;
      EXPECT_EQ(result->normal.z, expected.normal.z) << "query " << q;
    }
    // A hit leaves the hint naming the winner; a miss leaves it as it was.
    if (h) {
      EXPECT_EQ(hint.tree, tree->serial) << "query " << q;
      EXPECT_EQ(hint.place, TriangleOf(*tree, hinted)) << "query " << q;
    } else {
      EXPECT_EQ(hint.tree, hint_before.tree) << "query " << q;
      EXPECT_EQ(hint.place, hint_before.place) << "query " << q;
    }
    if (::testing::Test::HasFailure()) break;
    hits += g;
  }
  return hits;
}

// Both layouts the query walks: the quick build's and the refined one.
TEST(CollideTree, MatchesAPlainWalkOfTheTree) {
  // The comparisons must cover many contacts, not just misses.
  for (bool refined : {false, true}) EXPECT_GT(CompareWithPlainWalk(7, 600, 6000, refined), 1000);
}

// A tree deep enough that the walk meets wide nodes whose lanes mix leaves and inner nodes at
// several levels.
TEST(CollideTree, MatchesAPlainWalkOfADeepTree) {
  for (bool refined : {false, true}) EXPECT_GT(CompareWithPlainWalk(11, 20000, 400, refined), 200);
}

}  // namespace

// Strips 300 times as long as they are wide: a line that crosses one must hit it, however far
// along the strip. The query's quick rejection of triangles out of reach once lost the distance
// to such a triangle to rounding and dropped hits the plain walk finds.
TEST(CollideTree, LongThinTrianglesAreHitAlongTheirLength) {
  RawSurface strips;
  for (int k = 0; k < 400; ++k) {
    const float x = -4 + k * 0.02f;
    strips.Triangle({x, 0.1f, 0}, {x, 0.1f, 6}, {x + 0.02f, 0.1f, 0});
    strips.Triangle({x + 0.02f, 0.1f, 0}, {x, 0.1f, 6}, {x + 0.02f, 0.1f, 6});
  }
  TreePtr tree = BuildFrom({strips});
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 1);
  int hits = 0;
  for (int q = 0; q < 3000; ++q) {
    if (q == 1500) LayOutTree(tree.get(), !tree->refined);  // the other layout for the rest
    const ColVec to{-4 + 8 * u(rng), 0.1f, 6 * u(rng)};
    const ColVec from = to + ColVec{4 * u(rng) - 2, 2 + 2 * u(rng), 4 * u(rng) - 2};
    const ColLine line{from, (to - from) * 1.5f};
    ColHit expected, got;
    const bool e = ReferenceCollideTree(*tree, line, 0, Identity(), expected);
    const bool g = CollideTree(tree.get(), line, 0, Identity(), got);
    ASSERT_EQ(g, e) << "query " << q;
    EXPECT_EQ(got.triangle, expected.triangle) << "query " << q;
    EXPECT_EQ(got.time, expected.time) << "query " << q;
    hits += g;
  }
  EXPECT_EQ(hits, 3000);  // every line ends below the sheet
}

// Rays and spheres straight down onto a floor of quads, through the grid's lines and corners,
// where two to six triangles are met at exactly the same time: the triangle later in leaf order
// answers, as the plain walk says, although the query visits the nearest boxes first.
TEST(CollideTree, TiesGoByLeafOrderWhateverTheOrderOfTheVisits) {
  RawSurface floor;
  for (int gz = 0; gz < 24; ++gz) {
    for (int gx = 0; gx < 24; ++gx) {
      // Every quad once, in a scrambled order (the map's determinant, 29, is prime to 24), so
      // the triangle numbers do not follow the grid.
      const int x = (gx * 5 + gz * 2) % 24, z = (gx * 3 + gz * 7) % 24;
      floor.FloorQuad(float(x), float(x + 1), float(z), float(z + 1), 0);
    }
  }
  TreePtr tree = BuildFrom({floor});
  int ties = 0;
  for (int k = 0; k < 200; ++k) {
    if (k == 100) LayOutTree(tree.get(), !tree->refined);  // the other layout for the rest
    // Points on the grid's lines: half of them on a corner.
    const float x = float(k % 23 + 1), z = float(k / 23 % 23 + 1) + (k % 2 ? 0.5f : 0.0f);
    for (float radius : {0.0f, 0.25f}) {
      const ColLine line{{x, 1, z}, {0, -2, 0}};
      ColHit expected, got;
      ASSERT_EQ(CollideTree(tree.get(), line, radius, Identity(), got),
                ReferenceCollideTree(*tree, line, radius, Identity(), expected));
      EXPECT_EQ(got.triangle, expected.triangle) << x << " " << z << " r " << radius;
      EXPECT_EQ(got.time, expected.time) << x << " " << z << " r " << radius;
      // A tie: a triangle other than the answer is met at the same time.
      ColHit first;
      first.time = got.time;
      for (int tri = 0; tri < floor.Tris(); ++tri) {
        ColHit alone = first;
        const std::uint32_t* c = &floor.corners[3 * tri];
        auto at = [&floor](std::uint32_t v) {
          return ColVec{floor.coords[3 * v], floor.coords[3 * v + 1], floor.coords[3 * v + 2]};
        };
        if (tri != got.triangle &&
            SweepTriangle(alone, line, radius, at(c[0]), at(c[1]), at(c[2])) &&
            alone.time == got.time) {
          ++ties;
          break;
        }
      }
    }
  }
  EXPECT_GT(ties, 100);
}
