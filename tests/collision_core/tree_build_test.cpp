// The median tree against the build written as plainly as it can be: every node grows its box
// triangle by triangle in its list's order and stable-sorts the list on its split axis. The
// real build must give the very same tree, bit for bit (node boxes, with the sign of a zero
// bound; splits; leaf order), since picks and collisions break ties by its leaf order. And the
// tree the queries walk: every triangle in it once, boxes that hold what is below them, and
// each group's values as the one-at-a-time computations make them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/collision_core/core_fixtures.h"

namespace {

ColVec Corner(const TriangleTree& tree, int tri, int k) {
  const TreeTriangle& t = tree.triangles[tri];
  return tree.vertices[k == 0 ? t.p0 : k == 1 ? t.p1 : t.p2];
}

// The plain build of the nodes below `list`, appended to nodes and leaf order; returns the node.
int PlainBuild(const TriangleTree& tree, std::vector<int> list,
               std::vector<TriangleTreeNode>& nodes, std::vector<int>& leaf_order) {
  const int index = static_cast<int>(nodes.size());
  nodes.emplace_back();
  ColBox box = ColBox::Empty();
  for (int tri : list) {
    ColBox t = ColBox::Empty();
    for (int k = 0; k < 3; ++k) t.Add(Corner(tree, tri, k));
    box.a = {std::min(box.a.x, t.a.x), std::min(box.a.y, t.a.y), std::min(box.a.z, t.a.z)};
    box.b = {std::max(box.b.x, t.b.x), std::max(box.b.y, t.b.y), std::max(box.b.z, t.b.z)};
  }
  nodes[index].box = box;
  if (list.size() <= static_cast<std::size_t>(kTreeLeafSize)) {
    nodes[index].first = static_cast<int>(leaf_order.size());
    nodes[index].count = static_cast<int>(list.size());
    leaf_order.insert(leaf_order.end(), list.begin(), list.end());
    return index;
  }
  const float ex = box.b.x - box.a.x, ey = box.b.y - box.a.y, ez = box.b.z - box.a.z;
  const float g = std::max({ex, ey, ez});
  const int axis = ey == g ? 1 : ez == g ? 2 : 0;
  // The centre's coordinate, NaN sorting as +infinity (and -0 equal to +0, as < has it).
  auto key = [&](int tri) {
    const ColVec c = ((Corner(tree, tri, 0) + Corner(tree, tri, 1)) + Corner(tree, tri, 2)) *
                     0.33333334f;
    const float v = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    return std::isnan(v) ? INFINITY : v;
  };
  std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return key(a) < key(b); });
  const std::size_t half = list.size() / 2;
  const int left = PlainBuild(tree, {list.begin(), list.begin() + half}, nodes, leaf_order);
  const int right = PlainBuild(tree, {list.begin() + half, list.end()}, nodes, leaf_order);
  nodes[index].left = left;
  nodes[index].right = right;
  return index;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameBox(const ColBox& got, const ColBox& want, int node) {
  const float g[6] = {got.a.x, got.a.y, got.a.z, got.b.x, got.b.y, got.b.z};
  const float w[6] = {want.a.x, want.a.y, want.a.z, want.b.x, want.b.y, want.b.z};
  for (int c = 0; c < 6; ++c) {
    EXPECT_TRUE(SameBits(g[c], w[c])) << "node " << node << " bound " << c << ": " << g[c]
                                      << " against " << w[c];
  }
}

void ExpectPlainBuild(const TriangleTree& tree) {
  const MedianTree& median = TreeMedian(&tree);
  std::vector<int> all;
  const auto n_verts = static_cast<std::int32_t>(tree.vertices.size());
  for (std::size_t k = 0; k < tree.triangles.size(); ++k) {
    const TreeTriangle& t = tree.triangles[k];
    if (std::max({t.p0, t.p1, t.p2}) < n_verts && std::min({t.p0, t.p1, t.p2}) >= 0) {
      all.push_back(static_cast<int>(k));
    }
  }
  std::vector<TriangleTreeNode> nodes;
  std::vector<int> leaf_order;
  PlainBuild(tree, all, nodes, leaf_order);
  EXPECT_EQ(median.leaf_triangles, leaf_order);
  ASSERT_EQ(median.nodes.size(), nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const int node = static_cast<int>(k);
    ExpectSameBox(median.nodes[k].box, nodes[k].box, node);
    EXPECT_EQ(median.nodes[k].left, nodes[k].left) << "node " << node;
    EXPECT_EQ(median.nodes[k].right, nodes[k].right) << "node " << node;
    EXPECT_EQ(median.nodes[k].first, nodes[k].first) << "node " << node;
    EXPECT_EQ(median.nodes[k].count, nodes[k].count) << "node " << node;
    if (::testing::Test::HasFailure()) return;
  }
}

bool Within(const ColBox& inner, const ColBox& outer) {
  return outer.a.x <= inner.a.x && outer.a.y <= inner.a.y && outer.a.z <= inner.a.z &&
         inner.b.x <= outer.b.x && inner.b.y <= outer.b.y && inner.b.z <= outer.b.z;
}

ColBox LaneBox(const TreeLayout::WideNode& node, int lane) {
  const auto& r = node.boxes.rows;
  return {{r[0][lane], r[1][lane], r[2][lane]}, {r[3][lane], r[4][lane], r[5][lane]}};
}

// Below wide node `index` (whose box is box): every lane's box within box, every leaf's
// triangles within its lane's box; counts how often each slot is reached.
void WalkLayout(const TriangleTree& tree, int index, const ColBox& box, std::vector<int>& seen) {
  const TreeLayout::WideNode& node = tree.wide[index];
  for (int lane = 0; lane < node.lanes; ++lane) {
    const ColBox lane_box = LaneBox(node, lane);
    EXPECT_TRUE(Within(lane_box, box)) << "node " << index << " lane " << lane;
    if (node.lane[lane] >= 0) {
      ASSERT_LT(node.lane[lane], static_cast<int>(tree.wide.size()));
      WalkLayout(tree, node.lane[lane], lane_box, seen);
      continue;
    }
    const int count = node.count[lane];
    ASSERT_GT(count, 0);
    for (int k = 0; k < (count + 3) / 4 * 4; ++k) {
      const std::size_t slot = 4 * static_cast<std::size_t>(~node.lane[lane]) + k;
      ASSERT_LT(slot, tree.slots.size());
      const int tri = tree.slots[slot].triangle;
      EXPECT_EQ(tri >= 0, k < count) << "slot " << slot;
      if (tri < 0) continue;
      ++seen[slot];
      ColBox t = ColBox::Empty();
      for (int c = 0; c < 3; ++c) t.Add(Corner(tree, tri, c));
      EXPECT_TRUE(Within(t, lane_box) || std::isnan(t.a.x + t.b.x + t.a.y + t.b.y + t.a.z + t.b.z))
          << "slot " << slot;
    }
  }
}

// The layout the query walks: each triangle of the tree (and only those) in one slot, named
// right, and each group's corners, and the face plane and edge planes each triangle gets one
// at a time, bit for bit; unused lanes all zero.
void ExpectQueryLayout(const TriangleTree& tree) {
  ASSERT_EQ(tree.edges.size(), tree.refined ? tree.groups.size() : 0u);
  std::vector<int> seen(tree.slots.size(), 0);
  WalkLayout(tree, 0, tree.box, seen);
  const auto n_verts = static_cast<std::int32_t>(tree.vertices.size());
  ASSERT_EQ(tree.triangle_slot.size(), tree.triangles.size());
  for (std::size_t k = 0; k < tree.triangles.size(); ++k) {
    const TreeTriangle& t = tree.triangles[k];
    const bool valid = std::max({t.p0, t.p1, t.p2}) < n_verts && std::min({t.p0, t.p1, t.p2}) >= 0;
    const int slot = tree.triangle_slot[k];
    EXPECT_EQ(slot >= 0, valid) << "triangle " << k;
    if (slot < 0) continue;
    EXPECT_EQ(seen[slot], 1) << "triangle " << k;
    EXPECT_EQ(tree.slots[slot].triangle, static_cast<int>(k));
    EXPECT_EQ(tree.slots[slot].surface, t.surface);
    EXPECT_EQ(tree.slots[slot].index, t.index);
  }
  for (std::size_t s = 0; s < tree.slots.size(); ++s) {
    const TreeLayout::SlotGroup& group = tree.groups[s / 4];
    const int lane = static_cast<int>(s % 4);
    ColVec p[3];
    ColPlane plane, edges[3];
    const int tri = tree.slots[s].triangle;
    if (tri >= 0) {
      for (int c = 0; c < 3; ++c) p[c] = Corner(tree, tri, c);
      plane = ColPlane::FromPoints(p[0], p[1], p[2]);
      for (int e = 0; e < 3; ++e) {
        edges[e] = ColPlane::FromPoints(p[e] + plane.n, p[(e + 1) % 3], p[e]);
      }
    }
    float want[25] = {p[0].x,       p[0].y,       p[0].z,       p[1].x,       p[1].y,
                      p[1].z,       p[2].x,       p[2].y,       p[2].z,       plane.n.x,
                      plane.n.y,    plane.n.z,    plane.d,      edges[0].n.x, edges[0].n.y,
                      edges[0].n.z, edges[0].d,   edges[1].n.x, edges[1].n.y, edges[1].n.z,
                      edges[1].d,   edges[2].n.x, edges[2].n.y, edges[2].n.z, edges[2].d};
    float got[25];
    for (int row = 0; row < 9; ++row) got[row] = group.corner[row][lane];
    for (int row = 0; row < 4; ++row) {
      got[9 + row] = group.plane[row][lane];
      for (int e = 0; e < 3; ++e) {
        got[13 + 4 * e + row] = tree.refined ? tree.edges[s / 4].edge[e][row][lane] : 0;
        if (tree.refined) {
          EXPECT_TRUE(SameBits(tree.edges[s / 4].plane[row][lane], got[9 + row]));
        }
        if (!tree.refined) want[13 + 4 * e + row] = 0;  // only a refined tree keeps them
      }
    }
    for (int v = 0; v < 25; ++v) {
      // NaN planes (degenerate triangles) stay NaN; any NaN will do.
      const bool same = SameBits(got[v], want[v]) || (std::isnan(got[v]) && std::isnan(want[v]));
      EXPECT_TRUE(same) << "slot " << s << " value " << v << ": " << got[v] << " against "
                        << want[v];
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// Triangles on a coarse grid (so lists are full of equal keys, negative ones and -0 among
// them), a third of them with corners at -0 or +0 on their lowest x and y, and some
// non-finite ones.
RawSurface GridSoup(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> cell(-6, 6);
  RawSurface s;
  for (int k = 0; k < count; ++k) {
    ColVec c{cell(rng) * 0.5f, cell(rng) * 0.25f, cell(rng) * 1.0f};
    ColVec p0 = c + ColVec{-0.1f, 0, 0}, p1 = c + ColVec{0, 0, 0.1f},
           p2 = c + ColVec{0.1f, 0, -0.1f};
    if (k % 3 == 0) {
      const float zero = k % 2 ? -0.0f : 0.0f;
      p0.x = zero;
      p0.y = p1.y = p2.y = zero;
    }
    s.Triangle(p0, p1, p2);
  }
  const float nan = std::nanf("");
  s.Triangle({nan, 0, 0}, {0, nan, 1}, {INFINITY, -INFINITY, 0});
  s.Triangle({-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f});
  return s;
}

// Boxes of twelve triangles on a grid with random heights: equal keys in long runs on all
// three axes.
RawSurface Blocks(unsigned seed, int n) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> height(1, 4);
  RawSurface s;
  for (int gz = 0; gz < n; ++gz) {
    for (int gx = 0; gx < n; ++gx) {
      const float x0 = float(gx), x1 = gx + 0.5f, z0 = float(gz), z1 = gz + 0.5f;
      const float h = 0.25f * height(rng);
      s.FloorQuad(x0, x1, z0, z1, h);
      s.FloorQuad(x1, x0, z0, z1, 0);
      for (float x : {x0, x1}) {
        s.Triangle({x, 0, z0}, {x, h, z0}, {x, 0, z1});
        s.Triangle({x, h, z0}, {x, h, z1}, {x, 0, z1});
      }
      for (float z : {z0, z1}) {
        s.Triangle({x0, 0, z}, {x1, 0, z}, {x0, h, z});
        s.Triangle({x1, 0, z}, {x1, h, z}, {x0, h, z});
      }
    }
  }
  return s;
}

// Strips as long as the sheet and a thousandth as wide, some stacked exactly on others.
RawSurface Strips(int count) {
  RawSurface s;
  for (int k = 0; k < count; ++k) {
    const float x = (k % (count / 3)) * 0.001f;
    s.Triangle({x, 0, -1}, {x, 0.01f, 1}, {x + 0.001f, 0, -1});
  }
  return s;
}

// Random triangles of all sizes in a cube, split over three surfaces, with corners naming
// vertices a surface does not have.
std::vector<RawSurface> Soup(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<RawSurface> surfaces(3);
  for (int k = 0; k < count; ++k) {
    const ColVec c{u(rng) * 5, u(rng) * 5, u(rng) * 5};
    const float size = k % 5 == 0 ? 2.0f : 0.1f;
    surfaces[k % 3].Triangle(c + ColVec{u(rng), u(rng), u(rng)} * size,
                             c + ColVec{u(rng), u(rng), u(rng)} * size,
                             c + ColVec{u(rng), u(rng), u(rng)} * size);
  }
  surfaces[1].corners[4] = 1000000;
  surfaces[2].corners[0] = static_cast<std::uint32_t>(surfaces[2].Verts());
  return surfaces;
}

struct BuildCase {
  const char* name;
  std::vector<RawSurface> surfaces;
};

std::vector<BuildCase> BuildCases() {
  return {
      {"grid soup", {GridSoup(3, 3000)}},
      {"grid soup, long lists", {GridSoup(5, 20000)}},
      {"blocks", {Blocks(2, 40)}},
      {"strips", {Strips(3000)}},
      {"random soup", Soup(9, 12000)},
      {"one leaf", {GridSoup(4, 15)}},
  };
}

TEST(BuildTree, EveryNodeAndLeafMatchesAPlainStableSortBuild) {
  for (const BuildCase& c : BuildCases()) {
    SCOPED_TRACE(c.name);
    TreePtr tree = BuildFrom(c.surfaces);
    ExpectPlainBuild(*tree);
    for (bool refined : {false, true}) {
      SCOPED_TRACE(refined ? "refined" : "quick");
      LayOutTree(tree.get(), refined);
      EXPECT_EQ(tree->refined, refined);
      ExpectQueryLayout(*tree);
    }
  }
}

// A rebuild that takes over the tree it replaces, and the builder's own arrays, makes the tree
// a fresh build makes, under a new serial.
TEST(BuildTree, RebuildInTheOldTreesMemoryMatchesAFreshBuild) {
  const std::vector<BuildCase> cases = BuildCases();
  TriangleTree* tree = nullptr;
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    TreeBuilder* b = NewTreeBuilder();
    if (tree != nullptr) ReuseTreeArrays(tree, b);
    int number = 1;
    for (const RawSurface& s : c.surfaces) {
      AddSurfaceData(b, s.Tris(), s.Verts(), s.corners.data(), s.coords.data(), number++);
    }
    const std::uint64_t old_serial = tree != nullptr ? tree->serial : 0;
    tree = BuildTreeTaking(b, tree);
    EXPECT_TRUE(b->vertices.empty() && b->triangles.empty());
    FreeTreeBuilder(b);
    TreePtr fresh = BuildFrom(c.surfaces);
    EXPECT_NE(tree->serial, old_serial);
    EXPECT_NE(tree->serial, fresh->serial);
    EXPECT_EQ(TreeMedian(tree).leaf_triangles, TreeMedian(fresh.get()).leaf_triangles);
    ExpectSameBox(tree->box, fresh->box, 0);
    EXPECT_EQ(tree->triangle_slot, fresh->triangle_slot);
    ASSERT_EQ(tree->groups.size(), fresh->groups.size());
    EXPECT_EQ(std::memcmp(tree->groups.data(), fresh->groups.data(),
                          fresh->groups.size() * sizeof(TreeLayout::SlotGroup)),
              0);
    ASSERT_EQ(tree->wide.size(), fresh->wide.size());
    for (std::size_t k = 0; k < fresh->wide.size(); ++k) {
      EXPECT_EQ(std::memcmp(&tree->wide[k].boxes, &fresh->wide[k].boxes,
                            sizeof(TreeLayout::Boxes4)),
                0);
      EXPECT_EQ(tree->wide[k].lanes, fresh->wide[k].lanes);
      for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(tree->wide[k].lane[lane], fresh->wide[k].lane[lane]);
        EXPECT_EQ(tree->wide[k].count[lane], fresh->wide[k].count[lane]);
      }
    }
    ASSERT_EQ(tree->slots.size(), fresh->slots.size());
    for (std::size_t k = 0; k < fresh->slots.size(); ++k) {
      EXPECT_EQ(tree->slots[k].surface, fresh->slots[k].surface);
      EXPECT_EQ(tree->slots[k].index, fresh->slots[k].index);
      EXPECT_EQ(tree->slots[k].triangle, fresh->slots[k].triangle);
    }
  }
  FreeTree(tree);
}

// A surface in the renderer's form (corners in the opposite order, z negated, 16-bit) gives the
// triangles AddSurfaceData gets in the program's form, bad corners left out alike.
TEST(AddRenderSurface, MatchesTheProgramsFormAddedDirectly) {
  RawSurface s = GridSoup(8, 50);
  s.corners[7] = 70000;  // beyond 16 bits: becomes a 16-bit index the surface still lacks
  s.corners[10] = static_cast<std::uint32_t>(s.Verts());
  std::vector<std::uint16_t> tris(s.corners.size());
  for (int t = 0; t < s.Tris(); ++t) {
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = s.corners[3 * t + 2 - c];
      tris[3 * t + c] = static_cast<std::uint16_t>(v > 0xffffu ? 0xffffu : v);
    }
  }
  std::vector<float> gl = s.coords;
  for (std::size_t v = 2; v < gl.size(); v += 3) gl[v] = -gl[v];
  RawSurface program = s;
  program.corners[7] = 0xffffu;

  TreeBuilder* direct = NewTreeBuilder();
  TreeBuilder* render = NewTreeBuilder();
  AddSurfaceData(direct, 2, 3, program.corners.data(), program.coords.data(), 1);
  AddSurfaceData(direct, program.Tris(), program.Verts(), program.corners.data(),
                 program.coords.data(), 2);
  AddRenderSurface(render, 2, 3, tris.data(), gl.data(), 1);
  AddRenderSurface(render, s.Tris(), s.Verts(), tris.data(), gl.data(), 2);
  ASSERT_EQ(render->triangles.size(), direct->triangles.size());
  EXPECT_EQ(direct->triangles.size(), static_cast<std::size_t>(1 + s.Tris() - 2));
  for (std::size_t k = 0; k < direct->triangles.size(); ++k) {
    const TreeTriangle& a = render->triangles[k];
    const TreeTriangle& b = direct->triangles[k];
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.p0, b.p0);
    EXPECT_EQ(a.p1, b.p1);
    EXPECT_EQ(a.p2, b.p2);
  }
  ASSERT_EQ(render->vertices.size(), direct->vertices.size());
  for (std::size_t k = 0; k < direct->vertices.size(); ++k) {
    EXPECT_TRUE(SameBits(render->vertices[k].x, direct->vertices[k].x));
    EXPECT_TRUE(SameBits(render->vertices[k].y, direct->vertices[k].y));
    EXPECT_TRUE(SameBits(render->vertices[k].z, direct->vertices[k].z));
  }
  FreeTreeBuilder(direct);
  FreeTreeBuilder(render);
}

}  // namespace
