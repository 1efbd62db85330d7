// The median tree: the tree of box nodes over a mesh's triangles in which each node's list is
// split at its median on the box's longest axis (ties prefer y, then z, then x), ordering by
// triangle centre as a stable sort at every node would, with at most kTreeLeafSize triangles a
// leaf. Its leaf order decides which of two triangles met at exactly the same time a query
// reports (the later one), whatever tree the query walks; see docs/collision_trees.md.
//
// No list is sorted: a selection finds each node's lower half (see ListOrder for why that gives
// the same tree), working on one array of centre keys that lives from one build to the next.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/collision/colcore.h"
#include "engine/collision/colsimd.h"

namespace {

using namespace colsimd;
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
  Builder(MedianTree& tree, BuildScratch& scratch) : tree_(tree), scratch_(scratch) {}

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

  MedianTree& tree_;
  BuildScratch& scratch_;
};

// The median tree over tree's triangles (those whose corners all name vertices of the tree).
std::unique_ptr<MedianTree> BuildMedian(const TriangleTree& tree) {
  auto median = std::make_unique<MedianTree>();
  const auto& verts = tree.vertices;
  const auto n_verts = static_cast<std::int64_t>(verts.size());
  const std::size_t n = tree.triangles.size();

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
    const TreeTriangle& t = tree.triangles[k];
    if (!t.CornersIn(n_verts)) continue;  // a corner outside the vertex list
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
  median->nodes.reserve(2 * leaves);
  median->leaf_triangles.reserve(count);
  Builder(*median, scratch).MakeNode(0, count, ListOrder{});
  if (scratch.boxes.size() > kKeptScratch) scratch = BuildScratch();
  return median;
}

}  // namespace

const MedianTree& TreeMedian(const TriangleTree* tree) {
  std::lock_guard<std::mutex> lock(tree->ties.mutex);
  if (!tree->ties.median) tree->ties.median = BuildMedian(*tree);
  return *tree->ties.median;
}

const std::int32_t* TreeSlotRanks(const TriangleTree* tree) {
  const std::int32_t* ranks = tree->ties.ranks.load(std::memory_order_acquire);
  if (ranks != nullptr) return ranks;
  const MedianTree& median = TreeMedian(tree);
  std::lock_guard<std::mutex> lock(tree->ties.mutex);
  ranks = tree->ties.ranks.load(std::memory_order_relaxed);
  if (ranks != nullptr) return ranks;
  std::vector<std::int32_t> by_triangle(tree->triangles.size(), -1);
  for (std::size_t k = 0; k < median.leaf_triangles.size(); ++k) {
    by_triangle[median.leaf_triangles[k]] = static_cast<std::int32_t>(k);
  }
  std::vector<std::int32_t>& out = tree->ties.rank_storage;
  out.assign(tree->slots.size(), -1);
  for (std::size_t s = 0; s < tree->slots.size(); ++s) {
    const int tri = tree->slots[s].triangle;
    if (tri >= 0) out[s] = by_triangle[tri];
  }
  tree->ties.ranks.store(out.data(), std::memory_order_release);
  return out.data();
}
