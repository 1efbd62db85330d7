// Spheres and ellipsoids sliding over a bumpy mesh as the collision pass moves them, every
// segment of every sweep compared with a plain walk of the median tree, bit for bit; and the
// same over a height field of the same bumps, against its triangles tested in number order. A
// sweep that slides runs along the faces it rests on, nearly parallel to them, where rounding
// can put a triangle's edge or corner contact a hair before the time its own test checks first
// (its face plane's, its edge cylinder's); a plain walk then skips or takes that contact by the
// order of its visits, and the query must answer as the walk does.
#include <algorithm>
#include <cmath>
#include <random>

#include "tests/collision_core/core_fixtures.h"

namespace {

float BumpHeight(float x, float z) {
  return 0.05f * std::sin(7 * x + 1) * std::sin(5 * z) + 0.02f * std::sin(23 * x * z);
}

// A bumpy square of 2 n^2 triangles over [-1, 1]^2, facing up.
RawSurface Bumps(int n) {
  RawSurface s;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = -1 + 2.0f * i / n, z = -1 + 2.0f * j / n;
      s.Vertex({x, BumpHeight(x, z), z});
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

// 400 movers, spheres and ellipsoids, dropped onto the bumps and sliding over them for 30
// frames (at_frame(frame) runs before each). Every segment of every sweep is answered by
// query(line, radius, scaled_transform, hit, hint) and by reference(line, radius,
// scaled_transform, hit), which must agree bit for bit; place maps the surface into the world.
template <typename Query, typename Reference, typename AtFrame>
void SlideAndCompare(unsigned seed, const ColTransform& place, Query&& query,
                     Reference&& reference, AtFrame&& at_frame) {
  std::mt19937 rng(seed);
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
    at_frame(frame);
    for (Mover& m : movers) {
      ColSweep sweep = NewSweep(m.at + m.step, m.at, m.radii);
      ColTransform scaled;
      scaled.m = sweep.scale.m;
      const ColTransform t{scaled.m * place.m, scaled.m * place.t};
      for (;;) {
        ColHit got, want;
        const bool g = query(sweep.segment, sweep.radius, t, got, &m.hint);
        const bool e = reference(sweep.segment, sweep.radius, t, want);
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

TEST(CollideTree, SlidingSweepsMatchAPlainWalk) {
  TreePtr tree = BuildFrom({Bumps(160)});
  SlideAndCompare(
      21, Identity(),
      [&](const ColLine& line, float r, const ColTransform& t, ColHit& hit, ColTreeHint* hint) {
        return CollideTree(tree.get(), line, r, t, hit, hint);
      },
      [&](const ColLine& line, float r, const ColTransform& t, ColHit& hit) {
        return ReferenceCollideTree(*tree, line, r, t, hit);
      },
      [&](int frame) {
        if (frame == 15) LayOutTree(tree.get(), !tree->refined);  // the other layout for the rest
      });
}

// The same bumps as a height field of (n + 1)^2 vertices one unit apart, with a flat corner
// (exact ties); field_to_world maps it onto [-1, 1]^2.
HeightField BumpField(int n, ColTransform& field_to_world) {
  HeightField field;
  ResetHeightField(field, n + 1);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = -1 + 2.0f * i / n, z = -1 + 2.0f * j / n;
      field.heights[static_cast<std::size_t>(j) * field.size + i] =
          x > 0.6f && z > 0.6f ? 0.01f : BumpHeight(x, z);
    }
  }
  UpdateHeightBlocks(field, 0, 0, n, n);
  field_to_world.m = {{2.0f / n, 0, 0}, {0, 1, 0}, {0, 0, 2.0f / n}};
  field_to_world.t = {-1, 0, -1};
  return field;
}

// A plain walk of the field's triangles as a mesh's plain walk has it (ReferenceCollideTree):
// every triangle whose box overlaps the sweep's box in the field's space, fronts in number order
// and then (both sides) the backs, through SweepTriangle on corners carried into caller space
// as the field's sweep carries them.
bool ReferenceCollideField(const HeightField& field, bool both_sides, const ColLine& line,
                           float r, const ColTransform& t, ColHit& hit) {
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  sweep.a = sweep.a - ColVec{r, r, r};
  sweep.b = sweep.b + ColVec{r, r, r};
  const ColTransform inv = t.Inverse();
  ColBox box = ColBox::Empty();
  for (int k = 0; k < 8; ++k) box.Add(inv * sweep.Corner(k));
  const int cells = field.Cells();
  auto clamp = [cells](float v) { return std::max(0, std::min(cells - 1, int(std::floor(v)))); };
  const int x0 = clamp(box.a.x - 1), x1 = clamp(box.b.x + 1);
  const int z0 = clamp(box.a.z - 1), z1 = clamp(box.b.z + 1);
  bool any = false;
  for (int side = 0; side < (both_sides ? 2 : 1); ++side) {
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        for (int k = 0; k < 2; ++k) {
          ColVec p0, p1, p2;
          HeightFieldTriangle(field, x, z, k, p0, p1, p2);
          ColBox own = ColBox::Empty();
          for (const ColVec& p : {p0, p1, p2}) own.Add(p);
          if (!own.Overlaps(box)) continue;
          if (side == 1) std::swap(p1, p2);
          if (SweepTriangle(hit, line, r, t * p0, t * p1, t * p2)) {
            any = true;
            hit.surface = 0;
            hit.triangle = 2 * (z * cells + x) + k;
          }
        }
      }
    }
  }
  return any;
}

// The field's sweep visits its blocks nearest first, not in number order; sliding sweeps must
// still answer as the plain walk does, contacts that hang on the order of the visits included.
// On one side and on both.
TEST(CollideHeightField, SlidingSweepsMatchAPlainWalk) {
  ColTransform field_to_world;
  const HeightField field = BumpField(160, field_to_world);
  const std::uint64_t serial = (std::uint64_t{1} << 63) | 77;
  bool both_sides = false;
  SlideAndCompare(
      10,  // a seed whose movers meet contacts that hang on the order within the 30 frames
      field_to_world,
      [&](const ColLine& line, float r, const ColTransform& t, ColHit& hit, ColTreeHint* hint) {
        return CollideHeightField(field, both_sides, serial, line, r, t, hit, hint);
      },
      [&](const ColLine& line, float r, const ColTransform& t, ColHit& hit) {
        return ReferenceCollideField(field, both_sides, line, r, t, hit);
      },
      [&](int frame) { both_sides = frame % 3 == 2; });
}

}  // namespace
