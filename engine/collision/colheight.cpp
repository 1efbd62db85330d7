// Height fields: a terrain's triangles for picks and collisions, implicit in its grid of
// heights. A sweep walks the field's blocks nearest first, each block a box from the lowest to
// the highest height over its cells (a min-max quadtree), and tests the triangles of the cells
// it reaches with the test a mesh's triangles get (SweepTriangle), on corners carried into
// caller space, so a terrain answers as a mesh of the same triangles would.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "engine/collision/col_local.h"
#include "engine/collision/colcore.h"

namespace {

constexpr int kBlock = HeightField::kBlock;

// The vertices under block b of a level whose blocks span `cells` cells: first .. last.
void BlockVertices(int b, int cells, int total_cells, int& first, int& last) {
  first = b * cells;
  last = std::min((b + 1) * cells, total_cells);
}

// The sweep in the field's space: its line, its box (over times 0 .. 1, grown by the sphere's
// reach) and the reach of the sphere along each axis; for the slab test, per axis the
// reciprocal of the line's motion (0 where it does not move along the axis).
struct FieldQuery {
  ColVec o, d;
  ColBox box;
  ColBox exact;  // the sweep's box without the tolerance: a triangle's own box must meet it
  float pad[3] = {0, 0, 0};
  float o_axis[3], inv[3];
  bool still[3];

  void Prepare() {
    const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
    for (int axis = 0; axis < 3; ++axis) {
      o_axis[axis] = oo[axis];
      still[axis] = dd[axis] == 0;
      inv[axis] = still[axis] ? 0 : 1 / dd[axis];
    }
  }
};

// One axis of BoxTimes: the times the line is within lo .. hi (grown by the pad) along it, and
// whether that range lies within the sweep's box at all.
struct Slab {
  float t0 = -INFINITY, t1 = INFINITY;
  bool meets = true;
};

__attribute__((always_inline)) inline Slab AxisSlab(const FieldQuery& q, int axis, float lo,
                                                    float hi) {
  const float box_lo[3] = {q.box.a.x, q.box.a.y, q.box.a.z};
  const float box_hi[3] = {q.box.b.x, q.box.b.y, q.box.b.z};
  Slab s;
  lo -= q.pad[axis];
  hi += q.pad[axis];
  if (lo > box_hi[axis] || hi < box_lo[axis]) {
    s.meets = false;
    return s;
  }
  if (q.still[axis]) {
    s.meets = !(q.o_axis[axis] < lo || q.o_axis[axis] > hi);
    return s;
  }
  float ta = (lo - q.o_axis[axis]) * q.inv[axis];
  float tb = (hi - q.o_axis[axis]) * q.inv[axis];
  if (ta > tb) std::swap(ta, tb);
  s.t0 = ta;
  s.t1 = tb;
  return s;
}

// AxisSlab for column or row c of cells (axis 0 or 2), which must also meet the sweep's exact
// box: a mesh's walk tests only the triangles whose own boxes meet it, and the padded slab may
// let through one that the triangle test would meet at a time before the start (a sweep that
// starts touching it).
Slab CellSlab(const FieldQuery& q, int axis, int c) {
  const float lo = static_cast<float>(c), hi = c + 1.0f;
  Slab s = AxisSlab(q, axis, lo, hi);
  const float exact_lo = axis == 0 ? q.exact.a.x : q.exact.a.z;
  const float exact_hi = axis == 0 ? q.exact.b.x : q.exact.b.z;
  s.meets = s.meets && ColBox::Max(lo, exact_lo) <= ColBox::Min(hi, exact_hi);
  return s;
}

// The times [t0, t1] at which the query's line is inside the box grown by the pad; false when
// never, or when the box is outside the sweep's box. NaN never culls.
bool BoxTimes(const FieldQuery& q, const ColBox& box, float& t0, float& t1) {
  const float lo[3] = {box.a.x, box.a.y, box.a.z}, hi[3] = {box.b.x, box.b.y, box.b.z};
  t0 = -INFINITY;
  t1 = INFINITY;
  for (int axis = 0; axis < 3; ++axis) {
    const Slab s = AxisSlab(q, axis, lo[axis], hi[axis]);
    if (!s.meets) return false;
    if (s.t0 > t0) t0 = s.t0;
    if (s.t1 < t1) t1 = s.t1;
  }
  return !(t0 > t1);
}

bool Finite(const ColVec& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One sweep against the field: the triangles of one block at a time.
//
// The blocks go nearest first, not in the triangles' number order, and a sphere's edge or
// corner contact can come out of the rounding a hair before the time at which the triangle
// test looks first (its face plane's, its edge cylinder's): in number order the test takes or
// skips such a contact by the best time it holds then. So a sphere's sweep tests each triangle
// whatever its face plane's time and notes such contacts (ContactsHanging); when one comes no
// later than the answer, the sweep is answered again by the plain walk in number order
// (PlainWalk), which is what the field's answer is.
class FieldSweep {
 public:
  FieldSweep(const HeightField& field, bool both_sides, const ColLine& line, float r,
             const ColTransform& transform, ColHit& hit)
      : f_(field),
        sides_(both_sides ? 3 : 1),
        line_(line),
        r_(r),
        t_(transform),
        hit_(hit),
        triangles_(2 * field.Cells() * field.Cells()) {}

  // Tests the cells of level-0 block (bx, bz) whose boxes the sweep reaches before its best
  // contact so far, their corners carried into caller space as they are needed. A cell's box
  // test is BoxTimes' with the slabs of its column and row worked out once for the block.
  void TestBlock(int bx, int bz, const FieldQuery& q) {
    int x0, x1, z0, z1;
    BlockVertices(bx, kBlock, f_.Cells(), x0, x1);
    BlockVertices(bz, kBlock, f_.Cells(), z0, z1);
    Slab column[kBlock], row[kBlock];
    for (int x = x0; x < x1; ++x) column[x - x0] = CellSlab(q, 0, x);
    for (int z = z0; z < z1; ++z) row[z - z0] = CellSlab(q, 2, z);
    ColVec corner[kBlock + 1][kBlock + 1];
    bool carried[kBlock + 1][kBlock + 1] = {};
    auto at = [&](int x, int z) -> const ColVec& {
      ColVec& c = corner[z - z0][x - x0];
      if (!carried[z - z0][x - x0]) {
        c = Carried(x, z);
        carried[z - z0][x - x0] = true;
      }
      return c;
    };
    for (int z = z0; z < z1; ++z) {
      for (int x = x0; x < x1; ++x) TestCell(x, z, q, column[x - x0], row[z - z0], hit_.time, at);
    }
  }

  // Whether the answer may hang on the order of the visits (see the class comment), and the
  // largest gap noted between such a contact and the time its test checked before it.
  bool Hanging() const { return !(hanging_.time > hit_.time); }
  float hanging_gap() const { return hanging_.gap; }

  // The answer as the triangles tested in number order give it, fronts and then (both sides)
  // backs, from the hit the sweep started with: those in the cells of the sweep's box that it
  // can reach by time limit. One it cannot reach so soon has no contact before then, and at
  // most lowers the best time to after limit on its turn, which passes over no triangle that
  // meets the sweep before.
  void PlainWalk(const FieldQuery& q, const ColHit& incoming, float limit) {
    hit_ = incoming;
    any_ = false;
    plain_ = true;
    const int cells = f_.Cells();
    auto cell_of = [cells](float v) {  // NaN and beyond the field: its first or last cell
      if (!(v >= 0)) return 0;
      return v < cells - 1 ? static_cast<int>(v) : cells - 1;
    };
    const int x0 = cell_of(q.exact.a.x - 1), x1 = cell_of(q.exact.b.x + 1);
    const int z0 = cell_of(q.exact.a.z - 1), z1 = cell_of(q.exact.b.z + 1);
    auto at = [this](int x, int z) { return Carried(x, z); };
    const int sides = sides_;
    for (int side = 1; side <= 2; ++side) {
      if (!(sides & side)) continue;
      sides_ = side;
      for (int z = z0; z <= z1; ++z) {
        const Slab zs = CellSlab(q, 2, z);
        for (int x = x0; x <= x1; ++x) TestCell(x, z, q, CellSlab(q, 0, x), zs, limit, at);
      }
    }
    sides_ = sides;
  }

  bool any() const { return any_; }
  int best() const { return best_; }
  int accepted() const { return accepted_; }  // contacts taken so far

 private:
  ColVec Carried(int x, int z) const {
    return t_ * ColVec{static_cast<float>(x), f_.At(x, z), static_cast<float>(z)};
  }

  // The triangles of cell (x, z) when the sweep reaches the cell's box by time until (xs and zs:
  // the CellSlabs of its column and row); at(x, z) gives a vertex in caller space.
  template <typename At>
  __attribute__((always_inline)) void TestCell(int x, int z, const FieldQuery& q, const Slab& xs,
                                               const Slab& zs, float until, At&& at) {
    if (!xs.meets || !zs.meets) return;
    const float h00 = f_.At(x, z), h10 = f_.At(x + 1, z), h01 = f_.At(x, z + 1),
                h11 = f_.At(x + 1, z + 1);
    const Slab ys =
        AxisSlab(q, 1, std::min({h00, h10, h01, h11}), std::max({h00, h10, h01, h11}));
    const float t0 = std::max({xs.t0, ys.t0, zs.t0}), t1 = std::min({xs.t1, ys.t1, zs.t1});
    if (!ys.meets || t0 > t1 || t0 > until) return;
    // Each triangle spans its cell's column and row (CellSlab has them against the sweep's
    // exact box); its heights must meet the box too.
    auto meets = [&q](float ha, float hb, float hc) {
      return ColBox::Max(std::min({ha, hb, hc}), q.exact.a.y) <=
             ColBox::Min(std::max({ha, hb, hc}), q.exact.b.y);
    };
    const bool even = ((x + z) & 1) == 0;
    const bool first = even ? meets(h00, h01, h11) : meets(h00, h01, h10);
    const bool second = even ? meets(h00, h11, h10) : meets(h10, h01, h11);
    if (!first && !second) return;
    const ColVec& v00 = at(x, z);
    const ColVec& v10 = at(x + 1, z);
    const ColVec& v01 = at(x, z + 1);
    const ColVec& v11 = at(x + 1, z + 1);
    const int n = 2 * (z * f_.Cells() + x);
    if (even) {
      if (first) Test(n, v00, v01, v11);
      if (second) Test(n + 1, v00, v11, v10);
    } else {
      if (first) Test(n, v00, v01, v10);
      if (second) Test(n + 1, v10, v01, v11);
    }
  }

  // The front, then (both sides) the back, ranked after every front as in a two-sided tree.
  void Test(int n, const ColVec& p0, const ColVec& p1, const ColVec& p2) {
    if (sides_ & 1) TestOne(n, n, p0, p1, p2);
    if (sides_ & 2) TestOne(n, triangles_ + n, p0, p2, p1);
  }

  // A triangle ranked before the best so far must beat it; one ranked after may tie it.
  void TestOne(int n, int rank, const ColVec& p0, const ColVec& p1, const ColVec& p2) {
    const float saved = hit_.time;
    if (any_ && rank < best_rank_) hit_.time = std::nextafter(saved, -INFINITY);
    if (Sweep(p0, p1, p2)) {
      any_ = true;
      ++accepted_;
      best_ = n;
      best_rank_ = rank;
    } else {
      hit_.time = saved;
    }
  }

  // SweepTriangle; for a sphere outside the plain walk, also past a face plane met after the
  // best time, noting the contacts that hang on the order.
  bool Sweep(const ColVec& p0, const ColVec& p1, const ColVec& p2) {
    if (plain_ || !(r_ > 0)) return SweepTriangle(hit_, line_, r_, p0, p1, p2);
    const ColPlane face = ColPlane::FromPoints(p0, p1, p2);
    const float nd = Dot(face.n, line_.d);
    if (!(nd < 0)) return false;
    const float t = FacePlaneTime(face, line_, r_, nd);
    if (!SweepTriangleFace(hit_, line_, r_, p0, p1, p2, face, t, &hanging_)) return false;
    // A contact before its own face's plane time: the plain walk skips it when it comes to the
    // triangle with a best time already below that plane time.
    if (hit_.time < t) hanging_.Note(hit_.time, t);
    return true;
  }

  const HeightField& f_;
  int sides_;  // 1 fronts, 2 backs, 3 both
  const ColLine& line_;
  float r_;
  const ColTransform& t_;
  ColHit& hit_;
  int triangles_;
  bool plain_ = false;
  ContactsHanging hanging_;
  bool any_ = false;
  int accepted_ = 0;
  int best_ = 0, best_rank_ = 0;
};

}  // namespace

void ResetHeightField(HeightField& field, int size) {
  field.levels.clear();
  field.size = size < 2 ? 0 : size;
  field.heights.assign(static_cast<std::size_t>(field.size) * field.size, 0.0f);
  if (field.size == 0) return;
  int blocks = (field.Cells() + kBlock - 1) / kBlock;
  for (;;) {
    HeightField::Level level;
    level.blocks = blocks;
    level.low.assign(static_cast<std::size_t>(blocks) * blocks, 0.0f);
    level.high.assign(static_cast<std::size_t>(blocks) * blocks, 0.0f);
    field.levels.push_back(std::move(level));
    if (blocks == 1) break;
    blocks = (blocks + 1) / 2;
  }
}

void UpdateHeightBlocks(HeightField& field, int x0, int z0, int x1, int z1) {
  if (field.size == 0) return;
  const int cells = field.Cells();
  // A vertex belongs to the cells on both its sides.
  int bx0 = std::clamp(x0 - 1, 0, cells - 1) / kBlock, bx1 = std::clamp(x1, 0, cells - 1) / kBlock;
  int bz0 = std::clamp(z0 - 1, 0, cells - 1) / kBlock, bz1 = std::clamp(z1, 0, cells - 1) / kBlock;
  HeightField::Level& base = field.levels[0];
  for (int bz = bz0; bz <= bz1; ++bz) {
    for (int bx = bx0; bx <= bx1; ++bx) {
      int vx0, vx1, vz0, vz1;
      BlockVertices(bx, kBlock, cells, vx0, vx1);
      BlockVertices(bz, kBlock, cells, vz0, vz1);
      float low = INFINITY, high = -INFINITY;
      for (int z = vz0; z <= vz1; ++z) {
        for (int x = vx0; x <= vx1; ++x) {
          low = std::min(low, field.At(x, z));
          high = std::max(high, field.At(x, z));
        }
      }
      const std::size_t i = static_cast<std::size_t>(bz) * base.blocks + bx;
      base.low[i] = low;
      base.high[i] = high;
    }
  }
  for (std::size_t l = 1; l < field.levels.size(); ++l) {
    const HeightField::Level& below = field.levels[l - 1];
    HeightField::Level& level = field.levels[l];
    bx0 /= 2, bx1 /= 2, bz0 /= 2, bz1 /= 2;
    for (int bz = bz0; bz <= bz1; ++bz) {
      for (int bx = bx0; bx <= bx1; ++bx) {
        float low = INFINITY, high = -INFINITY;
        for (int cz = 2 * bz; cz <= std::min(2 * bz + 1, below.blocks - 1); ++cz) {
          for (int cx = 2 * bx; cx <= std::min(2 * bx + 1, below.blocks - 1); ++cx) {
            const std::size_t c = static_cast<std::size_t>(cz) * below.blocks + cx;
            low = std::min(low, below.low[c]);
            high = std::max(high, below.high[c]);
          }
        }
        const std::size_t i = static_cast<std::size_t>(bz) * level.blocks + bx;
        level.low[i] = low;
        level.high[i] = high;
      }
    }
  }
}

void HeightFieldTriangle(const HeightField& field, int x, int z, int k, ColVec& p0, ColVec& p1,
                         ColVec& p2) {
  auto at = [&field](int vx, int vz) {
    return ColVec{static_cast<float>(vx), field.At(vx, vz), static_cast<float>(vz)};
  };
  const ColVec v00 = at(x, z), v10 = at(x + 1, z), v01 = at(x, z + 1), v11 = at(x + 1, z + 1);
  if (((x + z) & 1) == 0) {
    p0 = v00;
    p1 = k == 0 ? v01 : v11;
    p2 = k == 0 ? v11 : v10;
  } else {
    p0 = k == 0 ? v00 : v10;
    p1 = v01;
    p2 = k == 0 ? v10 : v11;
  }
}

void NameHeightFieldTree(TriangleTree& tree, const HeightField* field, bool both_sides) {
  static std::atomic<std::uint64_t> last{0};
  tree.height_field = field;
  tree.height_field_both_sides = both_sides;
  tree.serial = (std::uint64_t{1} << 63) | ++last;
}

bool CollideHeightField(const HeightField& field, bool both_sides, std::uint64_t serial,
                        const ColLine& line, float r, const ColTransform& transform, ColHit& hit,
                        ColTreeHint* hint) {
  if (field.size < 2 || field.levels.empty()) return false;
  if (line.d.x == 0 && line.d.y == 0 && line.d.z == 0) return false;  // no motion, no contact
  const ColTransform inv = transform.Inverse();
  if (!Finite(inv.m.i) || !Finite(inv.m.j) || !Finite(inv.m.k) || !Finite(inv.t)) return false;

  // The sweep's box in caller space, then its corners in field space.
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  sweep.a = sweep.a - ColVec{r, r, r};
  sweep.b = sweep.b + ColVec{r, r, r};
  FieldQuery q;
  q.box = ColBox::Empty();
  for (int k = 0; k < 8; ++k) q.box.Add(inv * sweep.Corner(k));
  q.o = inv * line.o;
  q.d = inv.m * line.d;
  // The sphere's reach along field axis a is |r| times the length of row a of the inverse. The
  // tolerance covers the rounding of corners carried into caller space and back, so the boxes
  // never cull a triangle the test would meet.
  const ColMatrix rows = inv.m.Transpose();
  const float magnitude =
      1 + std::max({std::fabs(q.box.a.x), std::fabs(q.box.a.y), std::fabs(q.box.a.z),
                    std::fabs(q.box.b.x), std::fabs(q.box.b.y), std::fabs(q.box.b.z)});
  const float conditioning =
      std::max({Length(inv.m.i), Length(inv.m.j), Length(inv.m.k)}) *
      std::max({Length(transform.m.i), Length(transform.m.j), Length(transform.m.k)});
  const float tolerance = 1e-4f * magnitude * (1 + conditioning);
  q.pad[0] = std::fabs(r) * Length(rows.i) + tolerance;
  q.pad[1] = std::fabs(r) * Length(rows.j) + tolerance;
  q.pad[2] = std::fabs(r) * Length(rows.k) + tolerance;
  q.exact = q.box;
  q.box.a = q.box.a - ColVec{tolerance, tolerance, tolerance};
  q.box.b = q.box.b + ColVec{tolerance, tolerance, tolerance};
  q.Prepare();

  const int cells = field.Cells();
  auto block_box = [&field, cells](int level, int bx, int bz) {
    const HeightField::Level& l = field.levels[static_cast<std::size_t>(level)];
    const int span = kBlock << level;
    int x0, x1, z0, z1;
    BlockVertices(bx, span, cells, x0, x1);
    BlockVertices(bz, span, cells, z0, z1);
    const std::size_t i = static_cast<std::size_t>(bz) * l.blocks + bx;
    return ColBox{{static_cast<float>(x0), l.low[i], static_cast<float>(z0)},
                  {static_cast<float>(x1), l.high[i], static_cast<float>(z1)}};
  };

  // Nearer blocks first; each entry keeps the time the sweep reaches its box. A visit pops one
  // entry and pushes at most four, so the stack stays within 3 entries a level (fewer than 32
  // levels, as a side has fewer than 2^31 cells), plus the root and the hint.
  struct Pending {
    int level, bx, bz;
    float enter;
  };
  std::array<Pending, 3 * 32 + 2> stack;
  int depth = 0;
  const int top = static_cast<int>(field.levels.size()) - 1;
  float t0, t1;
  if (!BoxTimes(q, block_box(top, 0, 0), t0, t1)) return false;
  stack[depth++] = {top, 0, 0, t0};
  const int base_blocks = field.levels[0].blocks;
  int hinted = -1;
  if (hint != nullptr && hint->tree == serial && hint->place >= 0 &&
      hint->place < base_blocks * base_blocks) {
    hinted = hint->place;
    stack[depth++] = {0, hinted % base_blocks, hinted / base_blocks, -INFINITY};
  }

  const ColHit incoming = hit;
  FieldSweep sweeper(field, both_sides, line, r, transform, hit);
  bool hinted_seen = false;
  int best_block = -1;
  while (depth > 0) {
    const Pending p = stack[static_cast<std::size_t>(--depth)];
    if (p.enter > hit.time) continue;
    if (p.level == 0) {
      const int id = p.bz * base_blocks + p.bx;
      if (id == hinted) {
        if (hinted_seen) continue;
        hinted_seen = true;
      }
      const int before = sweeper.accepted();
      sweeper.TestBlock(p.bx, p.bz, q);
      if (sweeper.accepted() != before) best_block = id;
      continue;
    }
    // The children, pushed farthest first so the nearest is visited next.
    const int blocks = field.levels[static_cast<std::size_t>(p.level - 1)].blocks;
    Pending next[4];
    int n = 0;
    for (int cz = 2 * p.bz; cz <= std::min(2 * p.bz + 1, blocks - 1); ++cz) {
      for (int cx = 2 * p.bx; cx <= std::min(2 * p.bx + 1, blocks - 1); ++cx) {
        if (!BoxTimes(q, block_box(p.level - 1, cx, cz), t0, t1) || t0 > hit.time) continue;
        int j = n++;
        for (; j > 0 && next[j - 1].enter < t0; --j) next[j] = next[j - 1];
        next[j] = {p.level - 1, cx, cz, t0};
      }
    }
    for (int k = 0; k < n; ++k) stack[static_cast<std::size_t>(depth++)] = next[k];
  }
  if (sweeper.Hanging()) {
    const float window = 4 * sweeper.hanging_gap() + 1e-6f * (1 + std::fabs(hit.time));
    sweeper.PlainWalk(q, incoming, std::min(incoming.time, hit.time + window));
    if (sweeper.any()) {
      const int cell = sweeper.best() / 2;
      best_block = (cell / cells / kBlock) * base_blocks + cell % cells / kBlock;
    }
  }
  if (!sweeper.any()) return false;
  hit.surface = 0;
  hit.triangle = sweeper.best();
  if (hint != nullptr) *hint = {serial, best_block};
  return true;
}
