// Shared by the collision core tests: small geometry builders and a literal, unaccelerated
// evaluation of the tree query to compare the real one against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/colcore.h"

struct TreeDeleter {
  void operator()(TriangleTree* t) const { FreeTree(t); }
};
using TreePtr = std::unique_ptr<TriangleTree, TreeDeleter>;

// One surface's raw arrays, as AddSurfaceData takes them.
struct RawSurface {
  std::vector<float> coords;
  std::vector<std::uint32_t> corners;

  std::uint32_t Vertex(const ColVec& v) {
    coords.insert(coords.end(), {v.x, v.y, v.z});
    return static_cast<std::uint32_t>(coords.size() / 3 - 1);
  }
  void Triangle(const ColVec& a, const ColVec& b, const ColVec& c) {
    std::uint32_t ia = Vertex(a), ib = Vertex(b), ic = Vertex(c);
    corners.insert(corners.end(), {ia, ib, ic});
  }
  // Two triangles covering [x0, x1] x [z0, z1] at height y, facing up.
  void FloorQuad(float x0, float x1, float z0, float z1, float y) {
    Triangle({x0, y, z0}, {x0, y, z1}, {x1, y, z0});
    Triangle({x1, y, z0}, {x0, y, z1}, {x1, y, z1});
  }
  int Tris() const { return static_cast<int>(corners.size() / 3); }
  int Verts() const { return static_cast<int>(coords.size() / 3); }
};

inline TreePtr BuildFrom(const std::vector<RawSurface>& surfaces) {
  TreeBuilder* b = NewTreeBuilder();
  int number = 1;
  for (const RawSurface& s : surfaces) {
    AddSurfaceData(b, s.Tris(), s.Verts(), s.corners.data(), s.coords.data(), number++);
  }
  TreePtr tree(BuildTree(b));
  FreeTreeBuilder(b);
  return tree;
}

inline ColTransform Identity() { return {}; }

// The query as a plain walk of the median tree: every node in left-right order, every triangle
// in list order, only the box tests for culling.
inline bool ReferenceCollideNode(const TriangleTree& tree, const MedianTree& median, int node_no,
                                 const ColLine& line, float r, const ColTransform& t,
                                 const ColBox& box, ColHit& hit) {
  const TriangleTreeNode& node = median.nodes[node_no];
  if (!node.box.Overlaps(box)) return false;
  bool any = false;
  if (node.count == 0) {
    for (int child : {node.left, node.right}) {
      if (child >= 0) any = ReferenceCollideNode(tree, median, child, line, r, t, box, hit) || any;
    }
    return any;
  }
  for (int k = node.first; k < node.first + node.count; ++k) {
    const TreeTriangle& tri = tree.triangles[median.leaf_triangles[k]];
    const ColVec& p0 = tree.vertices[tri.p0];
    const ColVec& p1 = tree.vertices[tri.p1];
    const ColVec& p2 = tree.vertices[tri.p2];
    ColBox tb = ColBox::Empty();
    tb.Add(p0);
    tb.Add(p1);
    tb.Add(p2);
    if (!tb.Overlaps(box)) continue;
    if (SweepTriangle(hit, line, r, t * p0, t * p1, t * p2)) {
      hit.surface = tri.surface;
      hit.triangle = tri.index;
      any = true;
    }
  }
  return any;
}

inline bool ReferenceCollideTree(const TriangleTree& tree, const ColLine& line, float r,
                                 const ColTransform& t, ColHit& hit) {
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  sweep.a = sweep.a - ColVec{r, r, r};
  sweep.b = sweep.b + ColVec{r, r, r};
  ColTransform inv = t.Inverse();
  ColBox box = ColBox::Empty();
  for (int k = 0; k < 8; ++k) box.Add(inv * sweep.Corner(k));
  return ReferenceCollideNode(tree, TreeMedian(&tree), 0, line, r, t, box, hit);
}

inline void ExpectVec(const ColVec& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}
