// The patch triangulations of every level and stitch mask, and the errors the grid measures for
// them: what the crack-free joins and the detail choice rest on.
#include "engine/terrain/terrain_patches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/terrain/terrain_grid.h"

namespace {

struct Corner {
  int i, j;
};

Corner CornerOf(int v, int n) { return {v % (n + 1), v / (n + 1)}; }

// Twice the signed area seen from +y with x right and z up (the engine's winding: clockwise is a
// front, so a front has negative area in this frame).
long long TwiceArea(const Corner& a, const Corner& b, const Corner& c) {
  return static_cast<long long>(b.i - a.i) * (c.j - a.j) -
         static_cast<long long>(c.i - a.i) * (b.j - a.j);
}

// The edges of the triangulation that lie on the patch's border, as sorted vertex pairs.
std::set<std::pair<int, int>> BorderEdges(const std::vector<std::uint16_t>& tris, int n) {
  std::map<std::pair<int, int>, int> uses;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      int a = tris[t + e], b = tris[t + (e + 1) % 3];
      if (a > b) std::swap(a, b);
      ++uses[{a, b}];
    }
  }
  std::set<std::pair<int, int>> border;
  for (const auto& [edge, count] : uses) {
    if (count == 1) border.insert(edge);
  }
  (void)n;
  return border;
}

TEST(TerrainPatches, EveryLevelAndMaskCoversThePatchOnceFacingUp) {
  for (int n : {1, 2, 4, 8, 16, 32}) {
    for (int mask = 0; mask < kStitchMasks; ++mask) {
      SCOPED_TRACE(testing::Message() << "n " << n << " mask " << mask);
      const std::vector<std::uint16_t> tris = PatchTriangles(n, mask);
      ASSERT_EQ(tris.size() % 3, 0u);
      long long area = 0;
      for (std::size_t t = 0; t < tris.size(); t += 3) {
        const long long a =
            TwiceArea(CornerOf(tris[t], n), CornerOf(tris[t + 1], n), CornerOf(tris[t + 2], n));
        ASSERT_LT(a, 0) << "triangle " << t / 3 << " is degenerate or faces down";
        area += -a;
      }
      EXPECT_EQ(area, 2LL * n * n);  // twice the patch's area: covered once, no overlap
      // Every edge is shared by two triangles except the border's, which close the patch's
      // outline exactly once (no hole inside).
      const auto border = BorderEdges(tris, n);
      long long border_length = 0;
      for (const auto& [a, b] : border) {
        const Corner ca = CornerOf(a, n), cb = CornerOf(b, n);
        const bool on_border = (ca.i == cb.i && (ca.i == 0 || ca.i == n)) ||
                               (ca.j == cb.j && (ca.j == 0 || ca.j == n));
        EXPECT_TRUE(on_border) << "open inner edge " << a << "-" << b;
        border_length += std::abs(ca.i - cb.i) + std::abs(ca.j - cb.j);
      }
      EXPECT_EQ(border_length, 4LL * n);
    }
  }
}

// The vertices a patch's border uses along one edge: all of them, or on a stitched edge only the
// even ones, which are exactly those of the coarser neighbour's edge.
TEST(TerrainPatches, StitchedEdgesKeepOnlyTheCoarserNeighboursVertices) {
  for (int n : {2, 4, 8, 32}) {
    for (int mask = 0; mask < kStitchMasks; ++mask) {
      const std::vector<std::uint16_t> tris = PatchTriangles(n, mask);
      std::set<int> used(tris.begin(), tris.end());
      const struct {
        PatchEdge edge;
        int i0, j0, di, dj;
      } edges[] = {{kEdgeSouth, 0, 0, 1, 0},
                   {kEdgeEast, n, 0, 0, 1},
                   {kEdgeNorth, 0, n, 1, 0},
                   {kEdgeWest, 0, 0, 0, 1}};
      for (const auto& e : edges) {
        for (int k = 0; k <= n; ++k) {
          const int v = (e.i0 + e.di * k) + (e.j0 + e.dj * k) * (n + 1);
          const bool stitched = (mask & e.edge) != 0;
          EXPECT_EQ(used.count(v) == 1, !stitched || k % 2 == 0)
              << "n " << n << " mask " << mask << " edge " << e.edge << " vertex " << k;
        }
      }
    }
  }
}

TEST(TerrainGrid, SizesAreTwoToTheKPlusOne) {
  for (int size : {3, 5, 33, 1025, 4097}) EXPECT_TRUE(IsTerrainSize(size)) << size;
  for (int size : {-1, 0, 1, 2, 4, 32, 1024, 1026, 8193}) EXPECT_FALSE(IsTerrainSize(size)) << size;
}

TEST(TerrainGrid, PatchesAndLevelsFollowTheSize) {
  struct Case {
    int size, patch_cells, patches, levels;
  } cases[] = {{3, 2, 1, 2}, {17, 16, 1, 5}, {33, 32, 1, 6}, {65, 32, 2, 6}, {1025, 32, 32, 6}};
  for (const Case& c : cases) {
    TTerrainGrid grid(c.size);
    EXPECT_EQ(grid.patch_cells, c.patch_cells) << c.size;
    EXPECT_EQ(grid.patches, c.patches) << c.size;
    EXPECT_EQ(grid.levels, c.levels) << c.size;
  }
}

// A plane is drawn exactly at every level; a spike costs its full height wherever a level drops
// it, and nothing in the patches it is not part of.
TEST(TerrainGrid, ErrorsMeasureWhatEachLevelLeavesOut) {
  TTerrainGrid grid(65);
  std::vector<float> plane(65 * 65);
  for (int z = 0; z < 65; ++z) {
    for (int x = 0; x < 65; ++x)
      plane[static_cast<std::size_t>(z) * 65 + x] = (x + 2.0f * z) / 200.0f;
  }
  grid.SetHeights(plane);
  for (int p = 0; p < grid.PatchCount(); ++p) {
    for (int level = 0; level < grid.levels; ++level) {
      EXPECT_NEAR(grid.Errors(p)[level], 0, 1e-5) << "patch " << p << " level " << level;
    }
  }
  TTerrainGrid spiky(65);
  spiky.SetHeight(5, 7, 0.75f);  // odd: gone from level 1 on, in patch 0 only
  EXPECT_EQ(spiky.Errors(0)[0], 0);
  for (int level = 1; level < spiky.levels; ++level) {
    EXPECT_FLOAT_EQ(spiky.Errors(0)[level], 0.75f) << level;
    for (int p = 1; p < 4; ++p) EXPECT_EQ(spiky.Errors(p)[level], 0) << p << " " << level;
  }
}

// The errors never fall as the level rises, and match a direct measure: the largest distance
// between the grid and the patch's triangles at that level with every edge stitched.
TEST(TerrainGrid, ErrorsRiseWithTheLevelAndBoundTheStitchedPatch) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> height(0, 1);
  TTerrainGrid grid(65);
  std::vector<float> heights(65 * 65);
  for (float& h : heights) h = height(rng);
  grid.SetHeights(heights);
  for (int p = 0; p < grid.PatchCount(); ++p) {
    const float* error = grid.Errors(p);
    const int ox = (p % grid.patches) * 32, oz = (p / grid.patches) * 32;
    for (int level = 1; level < grid.levels; ++level) {
      EXPECT_GE(error[level], error[level - 1]);
      const int step = 1 << level, n = 32 >> level;
      for (int mask : {0, kStitchMasks - 1}) {
        const std::vector<std::uint16_t>& tris = grid.Triangles(level, mask);
        // Sample each triangle at its grid points by barycentric weights.
        for (std::size_t t = 0; t < tris.size(); t += 3) {
          float cx[3], cz[3], ch[3];
          for (int c = 0; c < 3; ++c) {
            cx[c] = static_cast<float>(ox + (tris[t + c] % (n + 1)) * step);
            cz[c] = static_cast<float>(oz + (tris[t + c] / (n + 1)) * step);
            ch[c] = grid.Height(static_cast<int>(cx[c]), static_cast<int>(cz[c]));
          }
          const float det = (cx[1] - cx[0]) * (cz[2] - cz[0]) - (cx[2] - cx[0]) * (cz[1] - cz[0]);
          for (int z = static_cast<int>(std::min({cz[0], cz[1], cz[2]}));
               z <= std::max({cz[0], cz[1], cz[2]}); ++z) {
            for (int x = static_cast<int>(std::min({cx[0], cx[1], cx[2]}));
                 x <= std::max({cx[0], cx[1], cx[2]}); ++x) {
              const float w1 =
                  ((x - cx[0]) * (cz[2] - cz[0]) - (cx[2] - cx[0]) * (z - cz[0])) / det;
              const float w2 =
                  ((cx[1] - cx[0]) * (z - cz[0]) - (x - cx[0]) * (cz[1] - cz[0])) / det;
              const float w0 = 1 - w1 - w2;
              if (w0 < -1e-6f || w1 < -1e-6f || w2 < -1e-6f) continue;
              const float at = w0 * ch[0] + w1 * ch[1] + w2 * ch[2];
              ASSERT_LE(std::fabs(at - grid.Height(x, z)), error[level] + 1e-5f)
                  << "patch " << p << " level " << level << " mask " << mask << " at " << x << ","
                  << z;
            }
          }
        }
      }
    }
  }
}

}  // namespace
