// Spheres and ellipsoids sliding over a bumpy mesh as the collision pass moves them, every
// segment of every sweep compared with a plain walk of the median tree, bit for bit. A sweep
// that slides runs along the faces it rests on, nearly parallel to them, where rounding can put
// a triangle's edge or corner contact a hair before the time its own test checks first (its
// face plane's, its edge cylinder's); a plain walk then skips or takes that contact by the order
// of its visits, and the query must answer as the walk does.
#include <cmath>
#include <random>

#include "tests/collision_core/core_fixtures.h"

namespace {

// A bumpy square of 2 n^2 triangles over [-1, 1]^2, facing up.
RawSurface Bumps(int n) {
  RawSurface s;
  auto height = [](float x, float z) {
    return 0.05f * std::sin(7 * x + 1) * std::sin(5 * z) + 0.02f * std::sin(23 * x * z);
  };
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = -1 + 2.0f * i / n, z = -1 + 2.0f * j / n;
      s.Vertex({x, height(x, z), z});
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t a = j * (n + 1) + i, b = a + n + 1;
      s.corners.insert(s.corners.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  return s;
}

TEST(CollideTree, SlidingSweepsMatchAPlainWalk) {
  TreePtr tree = BuildFrom({Bumps(160)});
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> u(-1, 1);
  struct Mover {
    ColVec at, step, radii;
    ColTreeHint hint;
  };
  std::vector<Mover> movers(400);
  for (std::size_t k = 0; k < movers.size(); ++k) {
    const float rx = 0.05f, ry = k % 2 ? 0.075f : 0.05f;  // ellipsoids and spheres
    movers[k] = {{u(rng) * 0.8f, 0.2f, u(rng) * 0.8f}, {u(rng) * 0.01f, -0.02f, u(rng) * 0.01f},
                 {rx, ry, rx}, ColTreeHint()};
  }
  int queries = 0, contacts = 0;
  for (int frame = 0; frame < 30; ++frame) {
    if (frame == 15) LayOutTree(tree.get(), !tree->refined);  // the other layout for the rest
    for (Mover& m : movers) {
      ColSweep sweep = NewSweep(m.at + m.step, m.at, m.radii);
      ColTransform scaled;
      scaled.m = sweep.scale.m;
      for (;;) {
        ColHit got, want;
        const bool g = CollideTree(tree.get(), sweep.segment, sweep.radius, scaled, got, &m.hint);
        const bool e = ReferenceCollideTree(*tree, sweep.segment, sweep.radius, scaled, want);
        ++queries;
        ASSERT_EQ(g, e) << "frame " << frame << " query " << queries;
        ASSERT_EQ(got.time, want.time) << "frame " << frame << " query " << queries;
        ASSERT_EQ(got.triangle, want.triangle) << "frame " << frame << " query " << queries;
        ASSERT_EQ(got.normal.x, want.normal.x) << "frame " << frame << " query " << queries;
        ASSERT_EQ(got.normal.y, want.normal.y) << "frame " << frame << " query " << queries;
        ASSERT_EQ(got.normal.z, want.normal.z) << "frame " << frame << " query " << queries;
        if (!g) break;
        ++contacts;
        if (!SweepRespond(sweep, got, 2)) break;
      }
      ColVec end = m.at + m.step;  // where the mover stays when it met nothing
      SweepFinal(sweep, end);
      m.at = end;
    }
  }
  // The movers land and then slide: most sweeps meet the surface.
  EXPECT_GT(contacts, queries / 3);
}

}  // namespace
