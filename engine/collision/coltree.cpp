// The triangle tree: a bounding-box hierarchy over a mesh's triangles in mesh-local space, with
// at most kTreeLeafSize triangles per leaf, and its swept-sphere query.
//
// The build splits a node's triangle list at its median on the box's longest axis (ties prefer
// y, then z, then x), ordering by triangle centre as a stable sort at every node would, so the
// same mesh always builds the same tree. No list is sorted: a selection finds each node's lower
// half (see ListOrder for why that gives the same tree), working on one array of centre keys
// that lives from one build to the next; a rebuild reuses the old tree's arrays.
//
// The query first does what the tree promises: the sweep's box is moved into tree space once,
// nodes and triangles whose boxes miss it are skipped, and each remaining triangle is moved into
// caller space and tested there (so the transform may scale and shear). On top of that it runs
// conservative culls that cannot change the answer: in tree space, a node or triangle the
// padded sweep cannot reach before the current best time is skipped; in caller space, the
// triangle test's own first steps (face plane, facing, time) run once and a triangle that no
// point of the sweep's contact stretch comes near is skipped. Nearer subtrees go first so the
// best time drops early, and before them the leaf a ColTreeHint names; ties keep the rule that
// the triangle later in leaf order wins, whatever the order of the visits.
//
// The walk reads a second layout made at build time: the binary tree two levels at a time, so a
// node holds four child boxes side by side, and each leaf's triangles in groups of four with
// their planes, bounding spheres and corners side by side. The tree-space culls then run on four
// boxes or triangles at once, computing the very values the one-at-a-time tests would.
// tests/collision_core compares the query with a plain walk of the tree, bit for bit.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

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

void AddRenderSurface(TreeBuilder* builder, int n_tris, int n_verts, const std::uint16_t* tris,
                      const float* coords, int surface) {
  if (n_tris < 0) n_tris = 0;
  if (n_verts < 0) n_verts = 0;
  builder->triangles.reserve(builder->triangles.size() + n_tris);
  auto base = static_cast<std::uint32_t>(builder->vertices.size());
  const auto limit = static_cast<std::uint32_t>(n_verts);
  for (int t = 0; t < n_tris; ++t) {
    const std::uint16_t* c = tris + 3 * t;
    if (c[0] >= limit || c[1] >= limit || c[2] >= limit) continue;
    TreeTriangle tri;
    tri.surface = surface;
    tri.p0 = static_cast<std::int32_t>(base + c[2]);
    tri.p1 = static_cast<std::int32_t>(base + c[1]);
    tri.p2 = static_cast<std::int32_t>(base + c[0]);
    tri.index = t;
    builder->triangles.push_back(tri);
  }
  builder->vertices.resize(builder->vertices.size() + n_verts);
  ColVec* out = builder->vertices.data() + base;
  for (int v = 0; v < n_verts; ++v) {
    out[v] = {coords[3 * v], coords[3 * v + 1], -coords[3 * v + 2]};
  }
}

namespace {

// Four floats side by side, with the few operations the box tests need. min and max keep the
// scalar rule: Max(a, b) is a > b ? a : b, Min(a, b) is a < b ? a : b. Comparisons give a bit
// per lane.
#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 Load(const float* p) { return {_mm_load_ps(p)}; }
inline F4 LoadUnaligned(const float* p) { return {_mm_loadu_ps(p)}; }
inline F4 Splat(float f) { return {_mm_set1_ps(f)}; }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a.v); }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 operator-(F4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline F4 Sqrt(F4 a) { return {_mm_sqrt_ps(a.v)}; }
inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline int LessEqual(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
inline int Greater(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)); }
#else
struct F4 {
  float v[4];
};
template <typename Op>
inline F4 Each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
template <typename Op>
inline int Bits(F4 a, F4 b, Op op) {
  return op(a.v[0], b.v[0]) | op(a.v[1], b.v[1]) << 1 | op(a.v[2], b.v[2]) << 2 |
         op(a.v[3], b.v[3]) << 3;
}
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 LoadUnaligned(const float* p) { return Load(p); }
inline F4 Splat(float f) { return {{f, f, f, f}}; }
inline void Store(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline F4 operator+(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
inline F4 operator-(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
inline F4 operator*(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
inline F4 operator/(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
inline F4 operator-(F4 a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }
inline F4 Sqrt(F4 a) {
  return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}};
}
inline F4 Max(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline F4 Min(F4 a, F4 b) { return Each(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline int LessEqual(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x <= y; }); }
inline int Greater(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x > y; }); }
#endif

// A triangle as the build sees it: its centre's coordinates as keys that order as the floats
// do (NaN as +infinity, -0 as +0), and its number.
struct BuildItem {
  std::uint32_t key[3];
  int tri;
};

std::uint32_t CentreKey(float coordinate) {
  float key = std::isnan(coordinate) ? INFINITY : coordinate + 0.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// The order a node's triangles come in when every node stable-sorts its list on its split
// axis: a stable sort on a list already in order T orders by (key, T). So a node's order is by
// the key of the axis its parent split on, ties by the axis split on before that (the same axis
// again adds nothing), and so on, and last by triangle number, the order the root starts from.
// The build compares by that order instead of keeping lists sorted, and gets the same tree.
struct ListOrder {
  int axes[3] = {0, 0, 0};
  int count = 0;

  // The order of a list this order's list is stable-sorted into on `axis`.
  ListOrder Then(int axis) const {
    ListOrder next;
    next.axes[next.count++] = axis;
    for (int k = 0; k < count; ++k) {
      if (axes[k] != axis) next.axes[next.count++] = axes[k];
    }
    return next;
  }
  bool Less(const BuildItem& a, const BuildItem& b) const {
    for (int k = 0; k < count; ++k) {
      const std::uint32_t ka = a.key[axes[k]], kb = b.key[axes[k]];
      if (ka != kb) return ka < kb;
    }
    return a.tri < b.tri;
  }
};

float& Component(ColBox& box, int c) {
  ColVec& v = c < 3 ? box.a : box.b;
  return c % 3 == 0 ? v.x : c % 3 == 1 ? v.y : v.z;
}

// Scratch of a build, kept from one build to the next on the same thread, so that building
// tree after tree does not take fresh memory from the system (and fault it in) every time.
struct BuildScratch {
  std::vector<ColBox> boxes;       // by triangle number
  std::vector<BuildItem> items;    // the triangles in the tree
  std::vector<BuildItem> spare;    // room for RadixSplit
};

// Larger scratch (in triangles) is let go after the build.
constexpr std::size_t kKeptScratch = 1 << 20;

// Splits a node's triangle list at its median on the box's longest axis (ties prefer y, then
// z, then x): the lower half of the list in the node's sorting order goes left. A selection
// finds that half, so no list is ever sorted, but every node gets the same triangles, and every
// leaf the same order, as when each node stable-sorts its list (see ListOrder).
class Builder {
 public:
  Builder(TriangleTree& tree, BuildScratch& scratch) : tree_(tree), scratch_(scratch) {}

  int MakeNode(std::size_t lo, std::size_t hi, const ListOrder& order) {
    int index = static_cast<int>(tree_.nodes.size());
    tree_.nodes.emplace_back();
    const ColBox box = NodeBox(lo, hi, order);
    tree_.nodes[index].box = box;
    std::size_t count = hi - lo;
    BuildItem* items = scratch_.items.data();
    if (count <= static_cast<std::size_t>(kTreeLeafSize)) {
      // A leaf keeps its list in the order its parent's sort leaves it in.
      for (std::size_t k = lo + 1; k < hi; ++k) {
        const BuildItem item = items[k];
        std::size_t j = k;
        for (; j > lo && order.Less(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
      }
      tree_.nodes[index].first = static_cast<int>(tree_.leaf_triangles.size());
      tree_.nodes[index].count = static_cast<int>(count);
      for (std::size_t k = lo; k < hi; ++k) tree_.leaf_triangles.push_back(items[k].tri);
      return index;
    }
    const int axis = SplitAxis(box);
    const ListOrder sorted = order.Then(axis);
    const std::size_t mid = lo + count / 2;
    // The list in three, keys below the median's, equal to it and above it; of the equal
    // ones, those first in the order then go left with the ones below.
    std::size_t below, above;
    if (count >= kRadixNode) {
      RadixSplit(lo, hi, axis, below, above);
    } else {
      // The lower half by key alone, then the keys equal to the median's gathered around the
      // middle.
      std::nth_element(
          items + lo, items + mid, items + hi,
          [axis](const BuildItem& a, const BuildItem& b) { return a.key[axis] < b.key[axis]; });
      const std::uint32_t median = items[mid].key[axis];
      below = mid;
      above = mid + 1;
      for (std::size_t k = mid; k-- > lo;) {
        if (items[k].key[axis] == median) std::swap(items[k], items[--below]);
      }
      for (std::size_t k = mid + 1; k < hi; ++k) {
        if (items[k].key[axis] == median) std::swap(items[k], items[above++]);
      }
    }
    if (mid > below) {
      std::nth_element(
          items + below, items + mid, items + above,
          [&sorted](const BuildItem& a, const BuildItem& b) { return sorted.Less(a, b); });
    }
    int left = MakeNode(lo, mid, sorted);
    int right = MakeNode(mid, hi, sorted);
    tree_.nodes[index].left = left;
    tree_.nodes[index].right = right;
    return index;
  }

 private:
  // Lists at least this long are split by RadixSplit.
  static constexpr std::size_t kRadixNode = 128;

  // Finds the median key of items[lo, hi) on axis a byte at a time from the top (counting, at
  // each step, the keys that share the bytes found so far), then moves the keys below it to
  // the front and those above it to the back, the equal ones between: items[below, above).
  void RadixSplit(std::size_t lo, std::size_t hi, int axis, std::size_t& below,
                  std::size_t& above) {
    BuildItem* items = scratch_.items.data();
    const std::size_t rank = (hi - lo) / 2;
    std::uint32_t prefix = 0, mask = 0;
    std::size_t less = 0, equal = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
      std::uint32_t count[256] = {};
      for (std::size_t k = lo; k < hi; ++k) {
        const std::uint32_t key = items[k].key[axis];
        count[(key >> shift) & 255u] += (key & mask) == prefix;
      }
      std::uint32_t digit = 0;
      while (less + count[digit] <= rank) less += count[digit++];
      prefix |= digit << shift;
      mask |= 255u << shift;
      equal = count[digit];
    }
    std::size_t cursor[3] = {0, less, less + equal};
    BuildItem* spare = scratch_.spare.data();
    for (std::size_t k = lo; k < hi; ++k) {
      const std::uint32_t key = items[k].key[axis];
      spare[cursor[(key >= prefix) + (key > prefix)]++] = items[k];
    }
    std::memcpy(items + lo, spare, (hi - lo) * sizeof(BuildItem));
    below = lo + less;
    above = below + equal;
  }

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

  // The box of the triangles' boxes, as growing an empty box by each in the list's order makes
  // it: values do not depend on the order, except that a bound of 0 takes its sign from the
  // first triangle in order that has a 0 there (triangle boxes never hold NaN).
  ColBox NodeBox(std::size_t lo, std::size_t hi, const ListOrder& order) const {
    const BuildItem* items = scratch_.items.data();
    const ColBox* boxes = scratch_.boxes.data();
    // Four lanes at a time: the minimum of (a.x, a.y, a.z, b.x) and the maximum of (a.z, b.x,
    // b.y, b.z), each as the comparisons t < box ? t : box and box < t ? t : box.
    F4 low = Splat(INFINITY), high = Splat(-INFINITY);
    static_assert(sizeof(ColBox) == 6 * sizeof(float), "a box is six floats");
    for (std::size_t k = lo; k < hi; ++k) {
      const float* t = reinterpret_cast<const float*>(boxes + items[k].tri);
      low = Min(LoadUnaligned(t), low);
      high = Max(LoadUnaligned(t + 2), high);
    }
    alignas(16) float lows[4], highs[4];
    Store(lows, low);
    Store(highs, high);
    ColBox box{{lows[0], lows[1], lows[2]}, {highs[1], highs[2], highs[3]}};
    for (int c = 0; c < 6; ++c) {
      if (Component(box, c) != 0) continue;
      // Only zeros of both signs leave the order to decide.
      const bool negative = std::signbit(Component(box, c));
      bool mixed = false;
      for (std::size_t k = lo; k < hi && !mixed; ++k) {
        ColBox t = boxes[items[k].tri];
        mixed = Component(t, c) == 0 && std::signbit(Component(t, c)) != negative;
      }
      if (!mixed) continue;
      const BuildItem* first = nullptr;
      for (std::size_t k = lo; k < hi; ++k) {
        ColBox t = boxes[items[k].tri];
        if (Component(t, c) == 0 && (first == nullptr || order.Less(items[k], *first))) {
          first = &items[k];
        }
      }
      ColBox t = boxes[first->tri];
      Component(box, c) = Component(t, c);
    }
    return box;
  }

  TriangleTree& tree_;
  BuildScratch& scratch_;
};

using Boxes4 = TriangleTree::Boxes4;

void SetLane(Boxes4& boxes, int lane, const ColBox& box) {
  const float values[6] = {box.a.x, box.a.y, box.a.z, box.b.x, box.b.y, box.b.z};
  for (int row = 0; row < 6; ++row) boxes.rows[row][lane] = values[row];
}

Boxes4 EmptyBoxes() {
  Boxes4 boxes;
  for (int lane = 0; lane < 4; ++lane) SetLane(boxes, lane, ColBox::Empty());
  return boxes;
}

bool IsLeaf(const TriangleTreeNode& node) {
  return node.count > 0 || (node.left < 0 && node.right < 0);
}

// The groups of the leaf whose triangles are leaf_triangles[first .. first + count): corners,
// face planes as ColPlane::FromPoints makes them, and spheres around the triangles, four lanes
// at a time with the very operations, in the same order, of one triangle at a time.
void AddLeafGroups(TriangleTree& tree, int first, int count) {
  const F4 third = Splat(0.33333334f), grow = Splat(1.0001f);
  for (int k = 0; k < count; k += 4) {
    tree.groups.emplace_back();
    TriangleTree::SlotGroup& group = tree.groups.back();
    const int used = std::min(4, count - k);
    for (int lane = 0; lane < 4; ++lane) {
      // Unused lanes get zero corners here and a zero plane and sphere below; the query never
      // lets them through.
      ColVec corners[3];
      if (lane < used) {
        const TreeTriangle& t = tree.triangles[tree.leaf_triangles[first + k + lane]];
        corners[0] = tree.vertices[t.p0];
        corners[1] = tree.vertices[t.p1];
        corners[2] = tree.vertices[t.p2];
      }
      for (int c = 0; c < 3; ++c) {
        group.corner[3 * c][lane] = corners[c].x;
        group.corner[3 * c + 1][lane] = corners[c].y;
        group.corner[3 * c + 2][lane] = corners[c].z;
      }
    }
    F4 p[3][3];
    for (int c = 0; c < 3; ++c) {
      for (int axis = 0; axis < 3; ++axis) p[c][axis] = Load(group.corner[3 * c + axis]);
    }
    // ColPlane::FromPoints.
    const F4 e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const F4 e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    F4 nx = e1[1] * e2[2] - e1[2] * e2[1];
    F4 ny = e1[2] * e2[0] - e1[0] * e2[2];
    F4 nz = e1[0] * e2[1] - e1[1] * e2[0];
    const F4 length = Sqrt(nx * nx + ny * ny + nz * nz);
    nx = nx / length;
    ny = ny / length;
    nz = nz / length;
    const F4 d = -(nx * p[0][0] + ny * p[0][1] + nz * p[0][2]);
    // The sphere: the centre, and the farthest corner's distance (the first of equals, as
    // std::max keeps it) grown a little.
    F4 centre[3];
    for (int axis = 0; axis < 3; ++axis) {
      centre[axis] = ((p[0][axis] + p[1][axis]) + p[2][axis]) * third;
    }
    F4 r2;
    for (int c = 0; c < 3; ++c) {
      const F4 dx = p[c][0] - centre[0], dy = p[c][1] - centre[1], dz = p[c][2] - centre[2];
      const F4 dist2 = dx * dx + dy * dy + dz * dz;
      r2 = c == 0 ? dist2 : Max(dist2, r2);
    }
    const F4 radius = Sqrt(r2) * grow;
    const F4 plane[4] = {nx, ny, nz, d};
    const F4 sphere[4] = {centre[0], centre[1], centre[2], radius};
    for (int row = 0; row < 4; ++row) {
      Store(group.plane[row], plane[row]);
      Store(group.sphere[row], sphere[row]);
      for (int lane = used; lane < 4; ++lane) group.plane[row][lane] = group.sphere[row][lane] = 0;
    }
  }
}

// The wide layout below binary node n; returns n's lane (a wide node, or ~ a leaf).
int AddWide(TriangleTree& tree, int n) {
  const TriangleTreeNode& node = tree.nodes[n];
  if (IsLeaf(node)) {
    TriangleTree::WideLeaf leaf;
    leaf.first = node.first;
    leaf.count = node.count;
    leaf.group = static_cast<int>(tree.groups.size());
    AddLeafGroups(tree, node.first, node.count);
    tree.wide_leaves.push_back(leaf);
    return ~static_cast<int>(tree.wide_leaves.size() - 1);
  }
  int members[4];
  int lanes = 0;
  for (int c : {node.left, node.right}) {
    if (c < 0) continue;
    const TriangleTreeNode& child = tree.nodes[c];
    if (IsLeaf(child)) {
      members[lanes++] = c;
      continue;
    }
    for (int g : {child.left, child.right}) {
      if (g >= 0) members[lanes++] = g;
    }
  }
  const int index = static_cast<int>(tree.wide.size());
  tree.wide.emplace_back();
  tree.wide[index].boxes = EmptyBoxes();
  tree.wide[index].lanes = lanes;
  for (int lane = 0; lane < lanes; ++lane) {
    const int ref = AddWide(tree, members[lane]);  // may move tree.wide
    tree.wide[index].lane[lane] = ref;
    SetLane(tree.wide[index].boxes, lane, tree.nodes[members[lane]].box);
  }
  return index;
}

// The groups are most of a tree's memory, written once at build time. Where the system backs
// memory with 2 MB pages only when asked, asking spares the build a page fault every 4 KB.
void AskForLargePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLarge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// Builds the tree over tree->vertices and tree->triangles.
void BuildInPlace(TriangleTree* tree) {
  static std::atomic<std::uint64_t> last_serial{0};
  tree->serial = ++last_serial;
  const auto& verts = tree->vertices;
  const auto n_verts = static_cast<std::int64_t>(verts.size());
  std::size_t n = tree->triangles.size();

  thread_local BuildScratch scratch;
  if (scratch.boxes.size() < n) {
    scratch.boxes.resize(n);
    scratch.items.resize(n);
    scratch.spare.resize(n);
  }
  ColBox* boxes = scratch.boxes.data();
  BuildItem* items = scratch.items.data();
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TreeTriangle& t = tree->triangles[k];
    if (t.p0 < 0 || t.p1 < 0 || t.p2 < 0 || t.p0 >= n_verts || t.p1 >= n_verts ||
        t.p2 >= n_verts) {
      continue;  // a corner outside the vertex list: not part of the tree
    }
    const ColVec& p0 = verts[t.p0];
    const ColVec& p1 = verts[t.p1];
    const ColVec& p2 = verts[t.p2];
    ColBox box = ColBox::Empty();
    box.Add(p0);
    box.Add(p1);
    box.Add(p2);
    boxes[k] = box;
    const ColVec centre = ((p0 + p1) + p2) * 0.33333334f;
    items[count++] = {{CentreKey(centre.x), CentreKey(centre.y), CentreKey(centre.z)},
                      static_cast<int>(k)};
  }

  // Median splits leave at least half a leaf's worth in every leaf of a split node.
  const std::size_t leaves = count / (kTreeLeafSize / 2) + 1;
  tree->nodes.reserve(2 * leaves);
  tree->leaf_triangles.reserve(count);
  Builder(*tree, scratch).MakeNode(0, count, ListOrder{});
  if (scratch.boxes.size() > kKeptScratch) scratch = BuildScratch();

  tree->slots.resize(tree->leaf_triangles.size());
  for (std::size_t k = 0; k < tree->slots.size(); ++k) {
    int tri_no = tree->leaf_triangles[k];
    const TreeTriangle& t = tree->triangles[tri_no];
    TriangleTree::Slot& slot = tree->slots[k];
    slot.surface = t.surface;
    slot.index = t.index;
  }
  std::size_t leaf_count = 0, group_count = 0;
  for (const TriangleTreeNode& node : tree->nodes) {
    if (IsLeaf(node)) {
      ++leaf_count;
      group_count += static_cast<std::size_t>(node.count + 3) / 4;
    }
  }
  tree->wide.reserve(tree->nodes.size() - leaf_count);  // at most one per inner node
  tree->wide_leaves.reserve(leaf_count);
  tree->groups.reserve(group_count);
  AskForLargePages(tree->groups.data(), group_count * sizeof(TriangleTree::SlotGroup));
  tree->wide_root = AddWide(*tree, 0);
}

}  // namespace

TriangleTree* BuildTree(const TreeBuilder* builder) {
  auto* tree = new TriangleTree;
  tree->vertices = builder->vertices;
  tree->triangles = builder->triangles;
  BuildInPlace(tree);
  return tree;
}

TriangleTree* BuildTreeTaking(TreeBuilder* builder, TriangleTree* old) {
  TriangleTree* tree = old;
  if (tree == nullptr) {
    tree = new TriangleTree;
  } else {
    // Emptied, keeping the memory of its arrays: the new tree fills them again.
    tree->nodes.clear();
    tree->leaf_triangles.clear();
    tree->slots.clear();
    tree->wide.clear();
    tree->wide_leaves.clear();
    tree->groups.clear();
  }
  tree->vertices.swap(builder->vertices);
  tree->triangles.swap(builder->triangles);
  builder->vertices.clear();
  builder->triangles.clear();
  BuildInPlace(tree);
  return tree;
}

void ReuseTreeArrays(TriangleTree* old, TreeBuilder* builder) {
  builder->vertices.swap(old->vertices);
  builder->triangles.swap(old->triangles);
  builder->vertices.clear();
  builder->triangles.clear();
}

void FreeTree(TriangleTree* tree) { delete tree; }

namespace {

// The sweep as the culls see it, in tree space. pad is the sphere's radius in tree space plus a
// tolerance for the rounding of the exact test, so a cull never removes a triangle that test
// would accept. The sphere becomes an ellipsoid there when the transform scales unevenly:
// pad bounds it in every direction, axis_pad per tree axis.
struct TreeQuery {
  ColBox box;  // the sweep's box, tree space
  ColVec o, d;
  float pad;
  float axis_pad[3];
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
      o_enter[axis] = enter_max[axis] ? oo[axis] - axis_pad[axis] : oo[axis] + axis_pad[axis];
      o_exit[axis] = enter_max[axis] ? oo[axis] + axis_pad[axis] : oo[axis] - axis_pad[axis];
    }
  }
};

// The times [t0, t1] at which the line is inside box grown by q.axis_pad; false when it never
// is.
// Comparisons are written so that NaN never culls.
bool LineInBoxCareful(const TreeQuery& q, const ColBox& box, float& t0, float& t1) {
  t0 = -INFINITY;
  t1 = INFINITY;
  const float lo[3] = {box.a.x - q.axis_pad[0], box.a.y - q.axis_pad[1], box.a.z - q.axis_pad[2]};
  const float hi[3] = {box.b.x + q.axis_pad[0], box.b.y + q.axis_pad[1], box.b.z + q.axis_pad[2]};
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

// The query's values spread over four lanes, for testing four boxes at once.
struct QueryLanes {
  F4 box_a[3], box_b[3];  // the sweep's box
  F4 o_enter[3], o_exit[3], inv_d[3];
  int enter_row[3], exit_row[3];  // per axis, the Boxes4 row the line enters and leaves by
  F4 o[3], d[3];
  F4 pad, neg_pad, facing, facing_tolerance;
  F4 dd;  // Dot(d, d)
  // The sphere cull's frame: tree space (reach pad), or with caller set, caller space: relative
  // positions go through m, the line moves by d_caller, and a triangle's sphere grows by m_norm
  // and caller_pad.
  bool caller = false;
  F4 m[3][3];  // m[column][row]
  F4 d_caller[3], dd_caller, m_norm, caller_pad;
  // With caller set, the face-plane cull pads each plane by the ellipsoid's reach along its
  // normal n, |r| |inv_m^T n|, plus the tolerance.
  F4 inv_m[3][3];  // inv_m[column][row]
  F4 abs_r, pad_tolerance;

  void Transformed(const ColMatrix& matrix, const ColMatrix& inverse, const ColVec& d, float norm,
                   float pad, float r, float tolerance) {
    caller = true;
    const ColVec columns[3] = {matrix.i, matrix.j, matrix.k};
    const ColVec inv_columns[3] = {inverse.i, inverse.j, inverse.k};
    for (int c = 0; c < 3; ++c) {
      m[c][0] = Splat(columns[c].x);
      m[c][1] = Splat(columns[c].y);
      m[c][2] = Splat(columns[c].z);
      inv_m[c][0] = Splat(inv_columns[c].x);
      inv_m[c][1] = Splat(inv_columns[c].y);
      inv_m[c][2] = Splat(inv_columns[c].z);
    }
    abs_r = Splat(std::fabs(r));
    pad_tolerance = Splat(tolerance);
    d_caller[0] = Splat(d.x);
    d_caller[1] = Splat(d.y);
    d_caller[2] = Splat(d.z);
    dd_caller = Splat(Dot(d, d));
    m_norm = Splat(norm);
    caller_pad = Splat(pad);
  }

  explicit QueryLanes(const TreeQuery& q)
      : pad(Splat(q.pad)),
        neg_pad(Splat(-q.pad)),
        facing(Splat(q.facing)),
        facing_tolerance(Splat(q.facing_tolerance)),
        dd(Splat(Dot(q.d, q.d))) {
    const float a[3] = {q.box.a.x, q.box.a.y, q.box.a.z};
    const float b[3] = {q.box.b.x, q.box.b.y, q.box.b.z};
    const float oo[3] = {q.o.x, q.o.y, q.o.z};
    const float dd[3] = {q.d.x, q.d.y, q.d.z};
    for (int axis = 0; axis < 3; ++axis) {
      o[axis] = Splat(oo[axis]);
      d[axis] = Splat(dd[axis]);
      box_a[axis] = Splat(a[axis]);
      box_b[axis] = Splat(b[axis]);
      o_enter[axis] = Splat(q.o_enter[axis]);
      o_exit[axis] = Splat(q.o_exit[axis]);
      inv_d[axis] = Splat(q.inv_d[axis]);
      enter_row[axis] = q.enter_max[axis] ? 3 + axis : axis;
      exit_row[axis] = q.enter_max[axis] ? axis : 3 + axis;
    }
  }
};

// What TestBoxes found for the lanes it passed.
struct LaneTimes {
  alignas(16) float t0[4] = {0, 0, 0, 0};
  alignas(16) float t1[4] = {0, 0, 0, 0};
  int inside = 0;  // lanes whose box lies within the sweep's box
};

// Four boxes at once: the lanes of `lanes` (a bit each) whose box overlaps the sweep's box
// (skipped when inside: the parent's box lies within it) and which the padded line enters by
// `time`; with the times [t0, t1] the line is inside each. The same tests, value for value, as
// Overlaps and LineInBox on one box.
__attribute__((always_inline)) inline int TestBoxes(const TreeQuery& q, const QueryLanes& ql,
                                                     const TriangleTree::Boxes4& boxes, int lanes,
                                                     bool inside, float time, LaneTimes& out) {
  if (inside) {
    out.inside = 15;
  } else {
    F4 a[3], b[3];
    int overlap = lanes, within = 15;
    for (int axis = 0; axis < 3; ++axis) {
      a[axis] = Load(boxes.rows[axis]);
      b[axis] = Load(boxes.rows[3 + axis]);
      overlap &= LessEqual(Max(a[axis], ql.box_a[axis]), Min(b[axis], ql.box_b[axis]));
      within &= LessEqual(ql.box_a[axis], a[axis]) & LessEqual(b[axis], ql.box_b[axis]);
    }
    lanes = overlap;
    out.inside = within;
    if (lanes == 0) return 0;
  }
  if (q.any_flat) {
    for (int lane = 0; lane < 4; ++lane) {
      if (!(lanes >> lane & 1)) continue;
      const ColBox box{{boxes.rows[0][lane], boxes.rows[1][lane], boxes.rows[2][lane]},
                       {boxes.rows[3][lane], boxes.rows[4][lane], boxes.rows[5][lane]}};
      if (!LineInBoxCareful(q, box, out.t0[lane], out.t1[lane]) || out.t0[lane] > time) {
        lanes &= ~(1 << lane);
      }
    }
    return lanes;
  }
  F4 enter[3], exit[3];
  for (int axis = 0; axis < 3; ++axis) {
    enter[axis] = (Load(boxes.rows[ql.enter_row[axis]]) - ql.o_enter[axis]) * ql.inv_d[axis];
    exit[axis] = (Load(boxes.rows[ql.exit_row[axis]]) - ql.o_exit[axis]) * ql.inv_d[axis];
  }
  F4 t0 = Max(Max(enter[0], enter[1]), enter[2]);
  F4 t1 = Min(Min(exit[0], exit[1]), exit[2]);
  Store(out.t0, t0);
  Store(out.t1, t1);
  // Written so that NaN never culls.
  return lanes & ~Greater(t0, t1) & ~Greater(t0, Splat(time));
}

// The culls of four slots at once, on the lanes of `lanes` with the box times TestBoxes found:
// the lanes whose triangle the padded sweep may touch by `time`. A lane goes when the sweep
// moves clearly away from the front side (the transform keeps the sign of n . d, or flips it
// when it mirrors), or is within pad of the face plane only outside the box times or after
// `time`, or (for a sphere) never comes within pad of the sphere around the triangle while in
// reach of the box and the plane. A line parallel to the plane meets it at no time: the
// divisions give infinities that keep the box times when it runs within pad of the plane and
// cull it otherwise. NaN never culls.
__attribute__((always_inline)) inline int TestSlots(const QueryLanes& ql,
                                                     const TriangleTree::SlotGroup& group,
                                                     int lanes, bool sphere, float time,
                                                     const LaneTimes& times) {
  const F4 zero = Splat(0);
  const F4 nx = Load(group.plane[0]), ny = Load(group.plane[1]), nz = Load(group.plane[2]);
  const F4 sd = nx * ql.d[0] + ny * ql.d[1] + nz * ql.d[2];
  lanes &= ~Greater(sd * ql.facing, ql.facing_tolerance);
  const F4 s0 = nx * ql.o[0] + ny * ql.o[1] + nz * ql.o[2] + Load(group.plane[3]);
  F4 pad = ql.pad, neg_pad = ql.neg_pad;
  if (ql.caller) {
    const F4 wx = ql.inv_m[0][0] * nx + ql.inv_m[0][1] * ny + ql.inv_m[0][2] * nz;
    const F4 wy = ql.inv_m[1][0] * nx + ql.inv_m[1][1] * ny + ql.inv_m[1][2] * nz;
    const F4 wz = ql.inv_m[2][0] * nx + ql.inv_m[2][1] * ny + ql.inv_m[2][2] * nz;
    pad = ql.abs_r * Sqrt(wx * wx + wy * wy + wz * wz) + ql.pad_tolerance;
    neg_pad = -pad;
  }
  const F4 ta = (neg_pad - s0) / sd;
  const F4 tb = (pad - s0) / sd;
  const F4 t0 = Max(Min(tb, ta), Load(times.t0));
  const F4 t1 = Min(Max(ta, tb), Load(times.t1));
  const F4 until = Splat(time);
  lanes &= ~(Greater(t0, t1) | Greater(t0, until));
  if (!sphere || lanes == 0) return lanes;
  // The line's times within reach of the sphere: the roots of |rel + d t|^2 = reach^2.
  F4 rx = ql.o[0] - Load(group.sphere[0]);
  F4 ry = ql.o[1] - Load(group.sphere[1]);
  F4 rz = ql.o[2] - Load(group.sphere[2]);
  const F4* d = ql.d;
  F4 dd = ql.dd;
  F4 reach = Load(group.sphere[3]) + ql.pad;
  if (ql.caller) {
    const F4 x = rx, y = ry, z = rz;
    rx = ql.m[0][0] * x + ql.m[1][0] * y + ql.m[2][0] * z;
    ry = ql.m[0][1] * x + ql.m[1][1] * y + ql.m[2][1] * z;
    rz = ql.m[0][2] * x + ql.m[1][2] * y + ql.m[2][2] * z;
    d = ql.d_caller;
    dd = ql.dd_caller;
    reach = Load(group.sphere[3]) * ql.m_norm + ql.caller_pad;
  }
  const F4 qb = Splat(2) * (rx * d[0] + ry * d[1] + rz * d[2]);
  const F4 qc = (rx * rx + ry * ry + rz * rz) - reach * reach;
  const F4 disc = qb * qb - Splat(4) * dd * qc;
  lanes &= ~Greater(zero, disc);
  const F4 root = Sqrt(disc);
  const F4 two_a = Splat(2) * dd;
  const F4 enter = (-qb - root) / two_a;
  const F4 leave = (-qb + root) / two_a;
  return lanes & ~(Greater(enter, until) | Greater(enter, t1) | Greater(t0, leave));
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
// Ericson, Real-Time Collision Detection, 5.1.5). In double: in float, the products lose the
// distance to a triangle hundreds of times longer than wide by more than the caller's tolerance.
double PointTriangleDistanceSq(const ColVec& pf, const ColVec& af, const ColVec& bf,
                               const ColVec& cf) {
  struct V {
    double x, y, z;
    V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator*(double k) const { return {x * k, y * k, z * k}; }
  };
  auto dot = [](const V& u, const V& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const V p{pf.x, pf.y, pf.z}, a{af.x, af.y, af.z}, b{bf.x, bf.y, bf.z}, c{cf.x, cf.y, cf.z};
  V ab = b - a, ac = c - a, ap = p - a;
  double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return dot(ap, ap);
  V bp = p - b;
  double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return dot(bp, bp);
  double vc = d1 * d4 - d3 * d2;
  auto to = [&](const V& q) { return dot(p - q, p - q); };
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return to(a + ab * (d1 / (d1 - d3)));
  V cp = p - c;
  double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return dot(cp, cp);
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return to(a + ac * (d2 / (d2 - d6)));
  double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    return to(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  double denom = 1 / (va + vb + vc);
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
  return !(PointTriangleDistanceSq(middle, p0, p1, p2) > double(reach) * reach);
}

// The boxes of a group's triangles, made from their corners as ColBox::Add makes them.
TriangleTree::Boxes4 CornerBoxes(const TriangleTree::SlotGroup& group) {
  TriangleTree::Boxes4 boxes;
  for (int axis = 0; axis < 3; ++axis) {
    F4 lo = Splat(INFINITY), hi = Splat(-INFINITY);
    for (int c = 0; c < 3; ++c) {
      const F4 p = Load(group.corner[3 * c + axis]);
      lo = Min(p, lo);
      hi = Max(p, hi);
    }
    Store(boxes.rows[axis], lo);
    Store(boxes.rows[3 + axis], hi);
  }
  return boxes;
}

// Asks for the memory a leaf's visit reads, so its loads overlap rather than wait in turn.
void PrefetchLeaf(const TriangleTree& tree, const TriangleTree::WideLeaf& leaf) {
  const char* begin = reinterpret_cast<const char*>(&tree.groups[leaf.group]);
  const std::size_t bytes = sizeof(TriangleTree::SlotGroup) * ((leaf.count + 3) / 4);
  for (std::size_t k = 0; k < bytes; k += 64) __builtin_prefetch(begin + k);
}

}  // namespace

bool CollideTree(const TriangleTree* tree, const ColLine& line, float r,
                 const ColTransform& transform, ColHit& hit, ColTreeHint* hint) {
  if (tree != nullptr && tree->height_field != nullptr) {
    return CollideHeightField(*tree->height_field, tree->height_field_both_sides, tree->serial,
                              line, r, transform, hit, hint);
  }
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
  ColMatrix inv_m;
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
    inv_m = inv.m;
    q.box = ColBox::Empty();
    for (int k = 0; k < 8; ++k) q.box.Add(inv * sweep.Corner(k));
    q.o = inv * line.o;
    q.d = inv.m * line.d;
    inv_norm = NormBound(inv.m);
    conditioning = inv_norm * NormBound(m);
    q.facing = m.Determinant() < 0 ? -1.0f : 1.0f;
  }
  float magnitude = 1 + std::max({MaxAbs(q.box.a), MaxAbs(q.box.b), MaxAbs(q.o)});
  const float tolerance = 3e-5f * magnitude * conditioning;
  q.pad = std::fabs(r) * inv_norm + tolerance;
  for (int axis = 0; axis < 3; ++axis) q.axis_pad[axis] = q.pad;
  if (!identity) {
    // The ellipsoid's reach along tree axis a is |r| times the length of row a of the inverse.
    const ColMatrix rows = inv_m.Transpose();
    const ColVec row[3] = {rows.i, rows.j, rows.k};
    for (int axis = 0; axis < 3; ++axis) {
      q.axis_pad[axis] = std::min(q.pad, std::fabs(r) * Length(row[axis]) * 1.0001f + tolerance);
    }
  }
  q.facing_tolerance = 1e-4f * conditioning * Length(q.d);
  q.Prepare();
  const bool sphere = r > 0;
  const float caller_magnitude = std::max(MaxAbs(sweep.a), MaxAbs(sweep.b));
  const float line_length = Length(line.d);

  // Nearer subtrees first; each entry keeps the time the sweep reaches its box.
  // inside: the box lies within the sweep's box, and so does everything below it, so the
  // overlap tests can be skipped there.
  struct Pending {
    int lane;  // a wide node, or ~ a leaf
    float enter;
    bool inside;
  };
  auto within = [&q](const ColBox& box) {
    return box.a.x >= q.box.a.x && box.a.y >= q.box.a.y && box.a.z >= q.box.a.z &&
           box.b.x <= q.box.b.x && box.b.y <= q.box.b.y && box.b.z <= q.box.b.z;
  };
  // A visit pops one entry and pushes at most four, and the wide tree is half as deep as the
  // binary one; the hinted leaf adds one.
  Pending stack[128];
  int depth = 0;
  float t0, t1;
  const TriangleTreeNode& root = tree->nodes[0];
  if (!root.box.Overlaps(q.box) || !LineInBox(q, root.box, t0, t1)) return false;
  stack[depth++] = {tree->wide_root, t0, within(root.box)};
  // The hinted leaf goes on top, to be visited first, and is passed over when the walk reaches
  // it again. A leaf's lane is negative, so 0 never matches one.
  int hint_lane = 0;
  bool hint_visited = false;
  if (hint != nullptr && hint->tree == tree->serial && hint->leaf >= 0 &&
      hint->leaf < static_cast<int>(tree->wide_leaves.size())) {
    hint_lane = ~hint->leaf;
    stack[depth++] = {hint_lane, -INFINITY, false};
  }

  QueryLanes lanes(q);
  if (!identity) {
    // The sphere cull then runs in caller space, where the sweep is a sphere of radius r rather
    // than the ellipsoid it becomes in tree space (which q.pad bounds by its longest axis). The
    // tolerance covers the rounding of the round trip through the inverse.
    const float m_norm = NormBound(m);
    const float caller_tolerance =
        3e-5f * conditioning * (magnitude * m_norm + caller_magnitude + 1);
    lanes.Transformed(m, inv_m, line.d, m_norm, std::fabs(r) + caller_tolerance, r, tolerance);
  }
  LaneTimes times;
  bool any = false;
  int best_slot = -1;  // leaf position of this query's best triangle so far
  int best_leaf = -1;  // and its leaf
  while (depth > 0) {
    Pending p = stack[--depth];
    if (p.enter > hit.time) continue;
    if (p.lane >= 0) {
      const TriangleTree::WideNode& node = tree->wide[p.lane];
      int pass = TestBoxes(q, lanes, node.boxes, (1 << node.lanes) - 1, p.inside, hit.time, times);
      // Push the farthest first so the nearest is visited next.
      Pending next[4];
      int n = 0;
      for (; pass != 0; pass &= pass - 1) {
        const int lane = __builtin_ctz(pass);
        Pending e{node.lane[lane], times.t0[lane], p.inside || (times.inside >> lane & 1)};
        if (e.lane >= 0) {
          __builtin_prefetch(&tree->wide[e.lane]);
          __builtin_prefetch(reinterpret_cast<const char*>(&tree->wide[e.lane]) + 64);
        }
        int j = n++;
        for (; j > 0 && next[j - 1].enter < e.enter; --j) next[j] = next[j - 1];
        next[j] = e;
      }
      for (int k = 0; k < n; ++k) stack[depth++] = next[k];
      continue;
    }
    if (p.lane == hint_lane) {
      if (hint_visited) continue;
      hint_visited = true;
    }
    const TriangleTree::WideLeaf& leaf = tree->wide_leaves[~p.lane];
    PrefetchLeaf(*tree, leaf);
    for (int base = 0; base < leaf.count; base += 4) {
      const int valid = leaf.count - base >= 4 ? 15 : (1 << (leaf.count - base)) - 1;
      const TriangleTree::SlotGroup& group = tree->groups[leaf.group + base / 4];
      int pass = TestBoxes(q, lanes, CornerBoxes(group), valid, p.inside, hit.time, times);
      if (pass != 0) pass = TestSlots(lanes, group, pass, sphere, hit.time, times);
      for (; pass != 0; pass &= pass - 1) {
        const int lane = __builtin_ctz(pass);
        const int k = leaf.first + base + lane;
        // A triangle earlier in leaf order than the best so far must beat it, not tie.
        float best_time = hit.time;
        float limit = k < best_slot ? NextBelow(best_time) : best_time;
        // The first steps of SweepTriangle, then a cull on where the contact could be. Without a
        // transform the corners and so the face plane are the tree's own.
        const float(&c)[9][4] = group.corner;
        ColVec p0{c[0][lane], c[1][lane], c[2][lane]}, p1{c[3][lane], c[4][lane], c[5][lane]},
            p2{c[6][lane], c[7][lane], c[8][lane]};
        ColPlane face{{group.plane[0][lane], group.plane[1][lane], group.plane[2][lane]},
                      group.plane[3][lane]};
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
          best_slot = k;
          best_leaf = ~p.lane;
          any = true;
        } else {
          hit.time = best_time;
        }
      }
    }
  }
  if (!any) return false;
  // The names are read once, for the winner only.
  const TriangleTree::Slot& slot = tree->slots[best_slot];
  hit.surface = slot.surface;
  hit.triangle = slot.index;
  if (hint != nullptr) *hint = {tree->serial, best_leaf};
  return true;
}
