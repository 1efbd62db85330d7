// The triangle tree: a bounding-box hierarchy over a mesh's triangles in mesh-local space, with
// at most kTreeLeafSize triangles per leaf, and its swept-sphere query.
//
// The build splits a node's triangle list at its median on the box's longest axis (ties prefer
// y, then z, then x), ordering by triangle centre with a stable sort, so the same mesh always
// builds the same tree.
//
// The query first does what the tree promises: the sweep's box is moved into tree space once,
// nodes and triangles whose boxes miss it are skipped, and each remaining triangle is moved into
// caller space and tested there (so the transform may scale and shear). On top of that it runs
// conservative culls that cannot change the answer: in tree space, a node or triangle the
// padded sweep cannot reach before the current best time is skipped; in caller space, the
// triangle test's own first steps (face plane, facing, time) run once and a triangle that no
// point of the sweep's contact stretch comes near is skipped. Nearer subtrees go first so the
// best time drops early; ties keep the rule that the triangle later in leaf order wins.
// tests/collision_core compares the query with a plain walk of the tree, bit for bit.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/collision/colcore.h"
#include "engine/collision/col_local.h"

TreeBuilder* NewTreeBuilder() { return new TreeBuilder; }

void FreeTreeBuilder(TreeBuilder* builder) { delete builder; }

void AddSurfaceData(TreeBuilder* builder, int n_tris, int n_verts, const std::uint32_t* corners,
                    const float* coords, int surface) {
  if (n_tris < 0) n_tris = 0;
  if (n_verts < 0) n_verts = 0;
  builder->triangles.reserve(builder->triangles.size() + n_tris);
  builder->vertices.reserve(builder->vertices.size() + n_verts);
  auto base = static_cast<std::uint32_t>(builder->vertices.size());
  for (int t = 0; t < n_tris; ++t) {
    const std::uint32_t* c = corners + 3 * t;
    const auto limit = static_cast<std::uint32_t>(n_verts);
    if (c[0] >= limit || c[1] >= limit || c[2] >= limit) {
      continue;  // names a vertex the surface does not have
    }
    TreeTriangle tri;
    tri.surface = surface;
    tri.p0 = static_cast<std::int32_t>(base + c[0]);
    tri.p1 = static_cast<std::int32_t>(base + c[1]);
    tri.p2 = static_cast<std::int32_t>(base + c[2]);
    tri.index = t;
    builder->triangles.push_back(tri);
  }
  for (int v = 0; v < n_verts; ++v) {
    builder->vertices.push_back({coords[3 * v], coords[3 * v + 1], coords[3 * v + 2]});
  }
}

namespace {

void GrowBox(ColBox& box, const ColBox& other) {
  box.a = {std::min(box.a.x, other.a.x), std::min(box.a.y, other.a.y),
           std::min(box.a.z, other.a.z)};
  box.b = {std::max(box.b.x, other.b.x), std::max(box.b.y, other.b.y),
           std::max(box.b.z, other.b.z)};
}

float Axis(const ColVec& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

class Builder {
 public:
  Builder(TriangleTree& tree, const std::vector<ColBox>& tri_boxes,
          const std::vector<ColVec>& centres)
      : tree_(tree), tri_boxes_(tri_boxes), centres_(centres) {}

  int MakeNode(std::vector<int>& list, std::size_t lo, std::size_t hi) {
    int index = static_cast<int>(tree_.nodes.size());
    tree_.nodes.emplace_back();
    ColBox box = ColBox::Empty();
    for (std::size_t k = lo; k < hi; ++k) GrowBox(box, tri_boxes_[list[k]]);
    tree_.nodes[index].box = box;
    std::size_t count = hi - lo;
    if (count <= static_cast<std::size_t>(kTreeLeafSize)) {
      tree_.nodes[index].first = static_cast<int>(tree_.leaf_triangles.size());
      tree_.nodes[index].count = static_cast<int>(count);
      tree_.leaf_triangles.insert(tree_.leaf_triangles.end(), list.begin() + lo, list.begin() + hi);
      return index;
    }
    SortOnAxis(list, lo, hi, SplitAxis(box));
    std::size_t mid = lo + count / 2;
    int left = MakeNode(list, lo, mid);
    int right = MakeNode(list, mid, hi);
    tree_.nodes[index].left = left;
    tree_.nodes[index].right = right;
    return index;
  }

 private:
  // The longest extent; ties prefer y, then z, then x.
  static int SplitAxis(const ColBox& box) {
    float ex = box.b.x - box.a.x, ey = box.b.y - box.a.y, ez = box.b.z - box.a.z;
    float g = ex;
    if (ey > g) g = ey;
    if (ez > g) g = ez;
    if (ey == g) return 1;
    if (ez == g) return 2;
    return 0;
  }

  // Stable ascending order on the centre coordinate. The coordinate's bits are made to sort as
  // unsigned integers (NaN last, -0 as +0). Short lists use an insertion sort, middling ones a
  // sort on (key, position), long ones a least-significant-digit radix sort; all three keep
  // equal keys in their order.
  void SortOnAxis(std::vector<int>& list, std::size_t lo, std::size_t hi, int axis) {
    std::size_t n = hi - lo;
    items_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      float key = Axis(centres_[list[lo + k]], axis);
      key = std::isnan(key) ? INFINITY : key + 0.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &key, sizeof bits);
      items_[k] = {(bits & 0x80000000u) ? ~bits : bits | 0x80000000u, list[lo + k]};
    }
    if (n <= 32) {
      for (std::size_t k = 1; k < n; ++k) {
        Item item = items_[k];
        std::size_t j = k;
        for (; j > 0 && items_[j - 1].key > item.key; --j) items_[j] = items_[j - 1];
        items_[j] = item;
      }
    } else if (n <= 4096) {
      // The position below the key makes every key distinct, so any sort is stable.
      wide_.resize(n);
      for (std::size_t k = 0; k < n; ++k) wide_[k] = std::uint64_t{items_[k].key} << 32 | k;
      std::sort(wide_.begin(), wide_.end());
      other_.resize(n);
      for (std::size_t k = 0; k < n; ++k) other_[k] = items_[wide_[k] & 0xffffffffu];
      items_.swap(other_);
    } else {
      other_.resize(n);
      for (int shift = 0; shift < 32; shift += 11) {
        std::size_t count[2049] = {};
        for (const Item& it : items_) ++count[((it.key >> shift) & 2047u) + 1];
        for (int b = 0; b < 2048; ++b) count[b + 1] += count[b];
        for (const Item& it : items_) other_[count[(it.key >> shift) & 2047u]++] = it;
        items_.swap(other_);
      }
    }
    for (std::size_t k = 0; k < n; ++k) list[lo + k] = items_[k].triangle;
  }

  struct Item {
    std::uint32_t key;
    int triangle;
  };

  TriangleTree& tree_;
  const std::vector<ColBox>& tri_boxes_;
  const std::vector<ColVec>& centres_;
  std::vector<Item> items_, other_;  // scratch of SortOnAxis
  std::vector<std::uint64_t> wide_;
};

}  // namespace

TriangleTree* BuildTree(const TreeBuilder* builder) {
  auto* tree = new TriangleTree;
  tree->vertices = builder->vertices;
  tree->triangles = builder->triangles;
  const auto& verts = tree->vertices;
  const auto n_verts = static_cast<std::int64_t>(verts.size());
  std::size_t n = tree->triangles.size();

  std::vector<ColBox> boxes(n, ColBox::Empty());
  std::vector<ColVec> centres(n);
  std::vector<int> list;
  list.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const TreeTriangle& t = tree->triangles[k];
    if (t.p0 < 0 || t.p1 < 0 || t.p2 < 0 || t.p0 >= n_verts || t.p1 >= n_verts ||
        t.p2 >= n_verts) {
      continue;  // a corner outside the vertex list: not part of the tree
    }
    const ColVec& p0 = verts[t.p0];
    const ColVec& p1 = verts[t.p1];
    const ColVec& p2 = verts[t.p2];
    boxes[k].Add(p0);
    boxes[k].Add(p1);
    boxes[k].Add(p2);
    centres[k] = ((p0 + p1) + p2) * 0.33333334f;
    list.push_back(static_cast<int>(k));
  }

  {
    Builder b(*tree, boxes, centres);
    b.MakeNode(list, 0, list.size());
  }

  tree->slots.resize(tree->leaf_triangles.size());
  for (std::size_t k = 0; k < tree->slots.size(); ++k) {
    int tri_no = tree->leaf_triangles[k];
    const TreeTriangle& t = tree->triangles[tri_no];
    TriangleTree::Slot& slot = tree->slots[k];
    slot.p0 = verts[t.p0];
    slot.p1 = verts[t.p1];
    slot.p2 = verts[t.p2];
    slot.box = boxes[tri_no];
    slot.plane = ColPlane::FromPoints(slot.p0, slot.p1, slot.p2);
    slot.centre = centres[tri_no];
    float r2 = std::max({Dot(slot.p0 - slot.centre, slot.p0 - slot.centre),
                         Dot(slot.p1 - slot.centre, slot.p1 - slot.centre),
                         Dot(slot.p2 - slot.centre, slot.p2 - slot.centre)});
    slot.radius = std::sqrt(r2) * 1.0001f;
  }
  return tree;
}

void FreeTree(TriangleTree* tree) { delete tree; }

namespace {

// The sweep as the culls see it, in tree space. pad is the sphere's radius in tree space plus a
// tolerance for the rounding of the exact test, so a cull never removes a triangle that test
// would accept.
struct TreeQuery {
  ColBox box;  // the sweep's box, tree space
  ColVec o, d;
  float pad;
  float facing;            // 1, or -1 when the transform mirrors
  float facing_tolerance;  // n . d above this (times facing) is surely moving away
  // The slab test without flat axes: per axis whether the line enters through the maximum
  // side, and the line's origin moved by the pad towards the entry and the exit side.
  bool any_flat;  // an axis along which the line barely moves
  float inv_d[3];
  bool enter_max[3];
  float o_enter[3], o_exit[3];

  void Prepare() {
    const float dd[3] = {d.x, d.y, d.z};
    const float oo[3] = {o.x, o.y, o.z};
    any_flat = false;
    for (int axis = 0; axis < 3; ++axis) {
      // Below this, 1 / d could overflow: such lines take the careful path.
      bool flat = !(std::fabs(dd[axis]) >= 1e-30f);
      any_flat = any_flat || flat;
      inv_d[axis] = flat ? 0 : 1.0f / dd[axis];
      enter_max[axis] = dd[axis] < 0;
      o_enter[axis] = enter_max[axis] ? oo[axis] - pad : oo[axis] + pad;
      o_exit[axis] = enter_max[axis] ? oo[axis] + pad : oo[axis] - pad;
    }
  }
};

// The times [t0, t1] at which the line is inside box grown by q.pad; false when it never is.
// Comparisons are written so that NaN never culls.
bool LineInBoxCareful(const TreeQuery& q, const ColBox& box, float& t0, float& t1) {
  t0 = -INFINITY;
  t1 = INFINITY;
  const float lo[3] = {box.a.x - q.pad, box.a.y - q.pad, box.a.z - q.pad};
  const float hi[3] = {box.b.x + q.pad, box.b.y + q.pad, box.b.z + q.pad};
  const float o[3] = {q.o.x, q.o.y, q.o.z};
  const float d[3] = {q.d.x, q.d.y, q.d.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
      continue;
    }
    float inv = 1.0f / d[axis];
    float ta = (lo[axis] - o[axis]) * inv;
    float tb = (hi[axis] - o[axis]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
  }
  return !(t0 > t1);
}

__attribute__((always_inline)) inline bool LineInBox(const TreeQuery& q, const ColBox& box,
                                                     float& t0, float& t1) {
  if (q.any_flat) return LineInBoxCareful(q, box, t0, t1);
  float ex = ((q.enter_max[0] ? box.b.x : box.a.x) - q.o_enter[0]) * q.inv_d[0];
  float ey = ((q.enter_max[1] ? box.b.y : box.a.y) - q.o_enter[1]) * q.inv_d[1];
  float ez = ((q.enter_max[2] ? box.b.z : box.a.z) - q.o_enter[2]) * q.inv_d[2];
  float xx = ((q.enter_max[0] ? box.a.x : box.b.x) - q.o_exit[0]) * q.inv_d[0];
  float xy = ((q.enter_max[1] ? box.a.y : box.b.y) - q.o_exit[1]) * q.inv_d[1];
  float xz = ((q.enter_max[2] ? box.a.z : box.b.z) - q.o_exit[2]) * q.inv_d[2];
  t0 = std::max(std::max(ex, ey), ez);
  t1 = std::min(std::min(xx, xy), xz);
  return !(t0 > t1);
}

// Whether the padded sweep can touch the slot's triangle at some time up to limit.
inline bool SlotReachable(const TreeQuery& q, const TriangleTree::Slot& s, bool sphere,
                          float limit) {
  // Moving clearly away from the front side (the transform keeps the sign of n . d, or flips
  // it when it mirrors).
  float sd = Dot(s.plane.n, q.d);
  if (sd * q.facing > q.facing_tolerance) return false;
  float t0, t1;
  if (!LineInBox(q, s.box, t0, t1) || t0 > limit) return false;
  // Within pad of the face plane.
  float s0 = s.plane.Distance(q.o);
  if (sd == 0) {
    if (std::fabs(s0) > q.pad) return false;
  } else {
    float ta = (-q.pad - s0) / sd;
    float tb = (q.pad - s0) / sd;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (t0 > t1 || t0 > limit) return false;
  }
  if (!sphere) return true;
  // Within pad of the sphere around the triangle.
  ColVec rel = q.o - s.centre;
  float reach = s.radius + q.pad;
  float qa = Dot(q.d, q.d);
  float qb = 2 * Dot(rel, q.d);
  float qc = Dot(rel, rel) - reach * reach;
  float disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return false;
  float root = std::sqrt(disc);
  float ta = (-qb - root) / (2 * qa);
  float tb = (-qb + root) / (2 * qa);
  return !(ta > limit || ta > t1 || tb < t0);
}

// An upper bound of the matrix's largest singular value: sqrt(max column sum x max row sum)
// of the absolute entries: exact for axis scales, at most sqrt(3) times too large otherwise.
float NormBound(const ColMatrix& m) {
  auto col = [](const ColVec& c) { return std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z); };
  float cols = std::max({col(m.i), col(m.j), col(m.k)});
  ColMatrix t = m.Transpose();
  float rows = std::max({col(t.i), col(t.j), col(t.k)});
  return std::sqrt(cols * rows) * 1.0001f;
}

bool Finite(const ColVec& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float MaxAbs(const ColVec& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// The largest float below t.
inline float NextBelow(float t) { return std::nextafter(t, -INFINITY); }

// Squared distance from p to the triangle a, b, c (closest point by Voronoi regions, after
// Ericson, Real-Time Collision Detection, 5.1.5).
float PointTriangleDistanceSq(const ColVec& p, const ColVec& a, const ColVec& b, const ColVec& c) {
  ColVec ab = b - a, ac = c - a, ap = p - a;
  float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return Dot(ap, ap);
  ColVec bp = p - b;
  float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return Dot(bp, bp);
  float vc = d1 * d4 - d3 * d2;
  auto to = [&p](const ColVec& q) { return Dot(p - q, p - q); };
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return to(a + ab * (d1 / (d1 - d3)));
  ColVec cp = p - c;
  float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return Dot(cp, cp);
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return to(a + ac * (d2 / (d2 - d6)));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    return to(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  float denom = 1 / (va + vb + vc);
  return to(a + ab * (vb * denom) + ac * (vc * denom));
}

// Whether the sphere can touch triangle p0, p1, p2 (caller space) at some time up to limit,
// given that it reaches the face plane at time t (nd = n . d < 0). Any contact happens while
// the centre is within r of the plane, that is between t and t + 2r / |nd|, and within r of the
// triangle; the test asks whether the triangle comes within reach of the middle of that stretch
// of the line. tolerance covers the rounding of the exact test.
bool ContactPossible(const ColLine& line, float line_length, float r, const ColVec& p0,
                     const ColVec& p1, const ColVec& p2, float nd, float t, float limit,
                     float magnitude) {
  float tri_magnitude = std::max({MaxAbs(p0), MaxAbs(p1), MaxAbs(p2)});
  float tolerance = 1e-4f * (1 + std::max(magnitude, tri_magnitude));
  float rate = -nd;
  float begin = t - tolerance / rate;
  // A negative radius puts the contact behind the plane: the reach is its size either way.
  float reach_r = std::fabs(r);
  float end = std::min(limit, t + (2 * reach_r + 2 * tolerance) / rate);
  ColVec middle = line.At(0.5f * (begin + end));
  float half = 0.5f * (end - begin) * line_length;
  float reach = reach_r + half + tolerance;
  return !(PointTriangleDistanceSq(middle, p0, p1, p2) > reach * reach);
}

}  // namespace

bool CollideTree(const TriangleTree* tree, const ColLine& line, float r,
                 const ColTransform& transform, ColHit& hit) {
  if (tree == nullptr || tree->nodes.empty()) return false;
  if (line.d.x == 0 && line.d.y == 0 && line.d.z == 0) return false;  // no motion, no contact

  // The sweep's box in caller space, then its eight corners in tree space.
  ColBox sweep = ColBox::Empty();
  sweep.Add(line.o);
  sweep.Add(line.At(1.0f));
  sweep.a = sweep.a - ColVec{r, r, r};
  sweep.b = sweep.b + ColVec{r, r, r};
  const ColMatrix& m = transform.m;
  const bool diagonal_matrix = m.i.y == 0 && m.i.z == 0 && m.j.x == 0 && m.j.z == 0 &&
                               m.k.x == 0 && m.k.y == 0;
  const bool identity = diagonal_matrix && m.i.x == 1 && m.j.y == 1 && m.k.z == 1 &&
                        transform.t.x == 0 && transform.t.y == 0 && transform.t.z == 0;
  const bool diagonal = diagonal_matrix && !identity;

  TreeQuery q;
  float inv_norm, conditioning;
  if (identity) {
    // What the general path computes for the identity, without the arithmetic.
    q.box = sweep;
    q.o = line.o;
    q.d = line.d;
    inv_norm = NormBound(m);
    conditioning = inv_norm * inv_norm;
    q.facing = 1;
  } else {
    ColTransform inv = transform.Inverse();
    if (!Finite(inv.m.i) || !Finite(inv.m.j) || !Finite(inv.m.k) || !Finite(inv.t)) return false;
    q.box = ColBox::Empty();
    for (int k = 0; k < 8; ++k) q.box.Add(inv * sweep.Corner(k));
    q.o = inv * line.o;
    q.d = inv.m * line.d;
    inv_norm = NormBound(inv.m);
    conditioning = inv_norm * NormBound(m);
    q.facing = m.Determinant() < 0 ? -1.0f : 1.0f;
  }
  float magnitude = 1 + std::max({MaxAbs(q.box.a), MaxAbs(q.box.b), MaxAbs(q.o)});
  q.pad = std::fabs(r) * inv_norm + 3e-5f * magnitude * conditioning;
  q.facing_tolerance = 1e-4f * conditioning * Length(q.d);
  q.Prepare();
  const bool sphere = r > 0;
  const float caller_magnitude = std::max(MaxAbs(sweep.a), MaxAbs(sweep.b));
  const float line_length = Length(line.d);

  // Nearer subtrees first; each entry keeps the time the sweep reaches its box.
  // inside: the node's box lies within the sweep's box, and so does everything below it, so
  // the box tests can be skipped there.
  struct Pending {
    int node;
    float enter;
    bool inside;
  };
  auto within = [&q](const ColBox& box) {
    return box.a.x >= q.box.a.x && box.a.y >= q.box.a.y && box.a.z >= q.box.a.z &&
           box.b.x <= q.box.b.x && box.b.y <= q.box.b.y && box.b.z <= q.box.b.z;
  };
  Pending stack[64];
  int depth = 0;
  float t0, t1;
  const TriangleTreeNode& root = tree->nodes[0];
  if (!root.box.Overlaps(q.box) || !LineInBox(q, root.box, t0, t1)) return false;
  stack[depth++] = {0, t0, within(root.box)};

  bool any = false;
  int best_slot = -1;  // leaf position of this query's best triangle so far
  while (depth > 0) {
    Pending p = stack[--depth];
    if (p.enter > hit.time) continue;
    const TriangleTreeNode& node = tree->nodes[p.node];
    if (node.count == 0) {
      // Push the farther child first so the nearer one is visited next.
      float enter[2] = {INFINITY, INFINITY};
      bool inside[2] = {p.inside, p.inside};
      const int children[2] = {node.left, node.right};
      for (int c = 0; c < 2; ++c) {
        if (children[c] < 0) continue;
        const ColBox& box = tree->nodes[children[c]].box;
        if (!p.inside) {
          if (!box.Overlaps(q.box)) continue;
          inside[c] = within(box);
        }
        if (LineInBox(q, box, t0, t1) && !(t0 > hit.time)) enter[c] = t0;
      }
      int near = enter[1] < enter[0] ? 1 : 0;
      for (int c : {1 - near, near}) {
        if (enter[c] != INFINITY) stack[depth++] = {children[c], enter[c], inside[c]};
      }
      continue;
    }
    for (int k = node.first; k < node.first + node.count; ++k) {
      const TriangleTree::Slot& slot = tree->slots[k];
      if (!p.inside && !slot.box.Overlaps(q.box)) continue;
      // A triangle earlier in leaf order than the best so far must beat it, not tie.
      float best_time = hit.time;
      float limit = k < best_slot ? NextBelow(best_time) : best_time;
      if (!SlotReachable(q, slot, sphere, limit)) continue;
      // The first steps of SweepTriangle, then a cull on where the contact could be. Without a
      // transform the corners and so the face plane are the tree's own.
      ColVec p0 = slot.p0, p1 = slot.p1, p2 = slot.p2;
      ColPlane face = slot.plane;
      if (diagonal) {
        // The same values the full product gives when the off-diagonal entries are 0.
        const ColVec scale{m.i.x, m.j.y, m.k.z};
        auto apply = [&scale, &transform](const ColVec& p) {
          return ColVec{scale.x * p.x + transform.t.x, scale.y * p.y + transform.t.y,
                        scale.z * p.z + transform.t.z};
        };
        p0 = apply(p0);
        p1 = apply(p1);
        p2 = apply(p2);
        face = ColPlane::FromPoints(p0, p1, p2);
      } else if (!identity) {
        p0 = transform * p0;
        p1 = transform * p1;
        p2 = transform * p2;
        face = ColPlane::FromPoints(p0, p1, p2);
      }
      float nd = Dot(face.n, line.d);
      if (!(nd < 0)) continue;
      float t = FacePlaneTime(face, line, r, nd);
      if (t > limit) continue;
      if (!ContactPossible(line, line_length, r, p0, p1, p2, nd, t, limit, caller_magnitude)) {
        continue;
      }
      hit.time = limit;
      if (SweepTriangleFace(hit, line, r, p0, p1, p2, face, t)) {
        const TreeTriangle& tri = tree->triangles[tree->leaf_triangles[k]];
        hit.surface = tri.surface;
        hit.triangle = tri.index;
        best_slot = k;
        any = true;
      } else {
        hit.time = best_time;
      }
    }
  }
  return any;
}
