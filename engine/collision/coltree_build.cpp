// Building a mesh's triangle tree: the triangles collected from the surfaces, a binary tree of
// boxes over them, and the four-wide layout the query walks (TreeLayout).
//
// Two binary trees: the quick one sorts the triangles by the Morton code of their box centres
// and cuts each range where the codes first differ (MortonBuilder), linear in the triangles; the
// refined one is a binned surface-area build (after Wald, "On fast construction of SAH-based
// bounding volume hierarchies", 2007): each node bins its triangles' box centres on all three
// axes and cuts where the expected cost of a line's visit is lowest, the cost of a leaf counted
// in groups of four triangles, the way the query tests them (SahBuilder). Either way the
// four-wide layout takes the binary tree at the least expected cost (Collapse) and packs each
// leaf's triangles in groups of four with their face planes and corners side by side, and for
// the refined tree their edge planes (LeafWriter). TreeRefineStep brings the refined tree in
// after the quick one, built on a thread of its own.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/collision/colcore.h"
#include "engine/collision/colsimd.h"
#include "engine/core/worker_pool.h"


namespace {

// Triangle `index` of a surface whose n_verts vertices start at base, unless a corner names a
// vertex the surface does not have.
void AddTriangle(TreeBuilder* builder, int n_verts, std::uint32_t base, std::uint32_t c0,
                 std::uint32_t c1, std::uint32_t c2, int surface, int index) {
  const auto limit = static_cast<std::uint32_t>(n_verts);
  if (c0 >= limit || c1 >= limit || c2 >= limit) return;
  TreeTriangle tri;
  tri.surface = surface;
  tri.p0 = static_cast<std::int32_t>(base + c0);
  tri.p1 = static_cast<std::int32_t>(base + c1);
  tri.p2 = static_cast<std::int32_t>(base + c2);
  tri.index = index;
  builder->triangles.push_back(tri);
}

}  // namespace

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
    AddTriangle(builder, n_verts, base, c[0], c[1], c[2], surface, t);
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
  for (int t = 0; t < n_tris; ++t) {
    const std::uint16_t* c = tris + 3 * t;
    AddTriangle(builder, n_verts, base, c[2], c[1], c[0], surface, t);
  }
  builder->vertices.resize(builder->vertices.size() + n_verts);
  ColVec* out = builder->vertices.data() + base;
  for (int v = 0; v < n_verts; ++v) {
    out[v] = {coords[3 * v], coords[3 * v + 1], -coords[3 * v + 2]};
  }
}

namespace {

using namespace colsimd;

// A triangle as the surface-area build sees it: its box (lanes x, y, z; lo[3] is 0) and number.
struct alignas(16) SahItem {
  float lo[4];
  float hi[3];
  int tri;
};

// A box as two lanes of four (the fourth lane unused).
struct Box4 {
  F4 lo = Splat(INFINITY), hi = Splat(-INFINITY);
  void Grow(F4 a, F4 b) {
    lo = Min(a, lo);
    hi = Max(b, hi);
  }
  void Grow(const Box4& o) { Grow(o.lo, o.hi); }
  ColBox ToBox() const {
    alignas(16) float a[4], b[4];
    Store(a, lo);
    Store(b, hi);
    return {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
  }
  // Half the surface area; 0 for an empty or flat box, NaN never.
  float HalfArea() const {
    alignas(16) float d[4];
    Store(d, hi - lo);
    const float dx = d[0], dy = d[1], dz = d[2];
    const float area = dx * dy + dy * dz + dz * dx;
    return area > 0 ? area : 0;
  }
};

inline F4 ItemLo(const SahItem& item) { return Load(item.lo); }
inline F4 ItemHi(const SahItem& item) { return LoadUnaligned(item.hi); }

// Groups of four a leaf of n triangles takes.
inline int Groups(int n) { return (n + 3) / 4; }

// A node of the binary tree, over items [first, first + count); children come after their
// parent.
struct BinaryNode {
  ColBox box;
  int left = -1, right = -1;
  int first = 0, count = 0;
};

// Costs in units of one test of a group of four triangles: visiting a binary node costs about
// half a four-wide node's box test.
constexpr float kNodeCost = 0.5f;
// Leaves hold at most this many triangles.
constexpr int kMaxLeaf = 16;
// Centre bins per axis.
constexpr int kBins = 16;
// Below this depth a node is cut at its middle item instead, which bounds the depth (and the
// query's stack) whatever the triangles.
constexpr int kMaxCostDepth = 40;

class SahBuilder {
 public:
  SahBuilder(std::vector<SahItem>& items, std::vector<BinaryNode>& nodes)
      : items_(items), nodes_(nodes) {}

  void Build() {
    nodes_.clear();
    nodes_.emplace_back();
    Box4 all;
    for (const SahItem& item : items_) all.Grow(ItemLo(item), ItemHi(item));
    nodes_[0].box = all.ToBox();
    struct Task {
      int node, first, count, depth;
      Box4 box;
    };
    std::vector<Task> tasks;
    tasks.push_back({0, 0, static_cast<int>(items_.size()), 0, all});
    while (!tasks.empty()) {
      const Task task = tasks.back();
      tasks.pop_back();
      Box4 left_box, right_box;
      const int left_count = Split(task.first, task.count, task.depth, task.box, left_box,
                                   right_box);
      if (left_count == 0) {
        nodes_[task.node].first = task.first;
        nodes_[task.node].count = task.count;
        continue;
      }
      const int left = static_cast<int>(nodes_.size());
      nodes_.emplace_back();
      nodes_.emplace_back();
      nodes_[left].box = left_box.ToBox();
      nodes_[left + 1].box = right_box.ToBox();
      nodes_[task.node].left = left;
      nodes_[task.node].right = left + 1;
      nodes_[task.node].first = task.first;
      nodes_[task.node].count = task.count;
      tasks.push_back({left + 1, task.first + left_count, task.count - left_count,
                       task.depth + 1, right_box});
      tasks.push_back({left, task.first, left_count, task.depth + 1, left_box});
    }
  }

 private:
  // Cuts items [first, first + count) in two; returns the left part's size (its items first)
  // with both parts' boxes, or 0 when the node is to be a leaf.
  int Split(int first, int count, int depth, const Box4& box, Box4& left_box, Box4& right_box) {
    if (count <= 4) return 0;
    SahItem* items = items_.data() + first;
    // The bounds of the centres (doubled: lo + hi).
    Box4 centres;
    for (int k = 0; k < count; ++k) {
      const F4 c = ItemLo(items[k]) + ItemHi(items[k]);
      centres.Grow(c, c);
    }
    alignas(16) float c_lo[4], c_hi[4];
    Store(c_lo, centres.lo);
    Store(c_hi, centres.hi);
    int axis = -1, cut = 0;
    if (depth < kMaxCostDepth) {
      const float node_area = box.HalfArea();
      float best = count <= kMaxLeaf ? node_area * static_cast<float>(Groups(count)) : INFINITY;
      BestCut(items, count, c_lo, c_hi, node_area, best, axis, cut);
    }
    int left_count;
    if (axis >= 0) {
      const float lo = c_lo[axis];
      const float scale = static_cast<float>(kBins) / (c_hi[axis] - c_lo[axis]);
      SahItem* mid = std::partition(items, items + count, [&](const SahItem& item) {
        return Bin((item.lo[axis] + item.hi[axis] - lo) * scale) < cut;
      });
      left_count = static_cast<int>(mid - items);
    } else if (count <= kMaxLeaf) {
      return 0;
    } else {
      // No cut pays, or the tree is deep: the middle item on the widest axis of the centres
      // (NaN centres last).
      int wide = 0;
      for (int a = 1; a < 3; ++a) {
        if (c_hi[a] - c_lo[a] > c_hi[wide] - c_lo[wide]) wide = a;
      }
      auto key = [wide](const SahItem& item) {
        const float c = item.lo[wide] + item.hi[wide];
        return std::isnan(c) ? INFINITY : c;
      };
      left_count = count / 2;
      std::nth_element(items, items + left_count, items + count,
                       [&key](const SahItem& a, const SahItem& b) { return key(a) < key(b); });
    }
    left_box = Box4();
    right_box = Box4();
    for (int k = 0; k < left_count; ++k) left_box.Grow(ItemLo(items[k]), ItemHi(items[k]));
    for (int k = left_count; k < count; ++k) right_box.Grow(ItemLo(items[k]), ItemHi(items[k]));
    return left_count;
  }

  // The bin of a centre's scaled offset; NaN and anything below 0 go to the first bin.
  static int Bin(float f) {
    if (!(f > 0)) return 0;
    return f < kBins - 1 ? static_cast<int>(f) : kBins - 1;
  }

  // The cheapest cut of all three axes that costs less than best: axis and the first bin of
  // the right side (items whose bin is below cut go left).
  void BestCut(const SahItem* items, int count, const float* c_lo, const float* c_hi,
               float node_area, float& best, int& axis, int& cut) {
    Box4 bins[3][kBins];
    int counts[3][kBins] = {};
    float scale[3];
    for (int a = 0; a < 3; ++a) {
      const float extent = c_hi[a] - c_lo[a];
      scale[a] = extent > 0 ? static_cast<float>(kBins) / extent : 0;
    }
    for (int k = 0; k < count; ++k) {
      const F4 lo = ItemLo(items[k]), hi = ItemHi(items[k]);
      for (int a = 0; a < 3; ++a) {
        if (scale[a] == 0) continue;
        const int b = Bin((items[k].lo[a] + items[k].hi[a] - c_lo[a]) * scale[a]);
        bins[a][b].Grow(lo, hi);
        ++counts[a][b];
      }
    }
    for (int a = 0; a < 3; ++a) {
      if (!(scale[a] > 0) || !std::isfinite(scale[a])) continue;
      float right_area[kBins];
      int right_count[kBins];
      Box4 acc;
      int n = 0;
      for (int b = kBins - 1; b > 0; --b) {
        acc.Grow(bins[a][b]);
        n += counts[a][b];
        right_area[b] = acc.HalfArea();
        right_count[b] = n;
      }
      acc = Box4();
      n = 0;
      for (int b = 1; b < kBins; ++b) {
        acc.Grow(bins[a][b - 1]);
        n += counts[a][b - 1];
        if (n == 0 || right_count[b] == 0) continue;
        const float cost = kNodeCost * node_area +
                           acc.HalfArea() * static_cast<float>(Groups(n)) +
                           right_area[b] * static_cast<float>(Groups(right_count[b]));
        if (cost < best) {
          best = cost;
          axis = a;
          cut = b;
        }
      }
    }
  }

  std::vector<SahItem>& items_;
  std::vector<BinaryNode>& nodes_;
};

// The quick build: the triangles sorted by the Morton code of their box centres (10 bits an
// axis, one scale on all three so that a flat mesh's cells stay square) with a radix sort, and
// each node cut where its range's codes first differ, so its halves lie on either side of a
// plane of the code's grid (after Lauterbach et al., "Fast BVH construction on GPUs", 2009).
// Linear in the triangles, and about half the query speed of the surface-area build on cities.
class MortonBuilder {
 public:
  // Ranges of at most this many triangles are leaves: two groups of four, which halves the
  // nodes a quick build makes and lays out, for a tree that serves until it is refined.
  static constexpr int kMortonLeaf = 8;

  MortonBuilder(std::vector<SahItem>& items, std::vector<BinaryNode>& nodes,
                std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare,
                std::vector<SahItem>& sorted)
      : items_(items), nodes_(nodes), keys_(keys), spare_(spare), sorted_(sorted) {}

  void Build() {
    const int n = static_cast<int>(items_.size());
    Sort();
    Cuts(n);
    Boxes();
  }

 private:
  // The nodes: each range cut where its codes first differ, down to leaves of kMortonLeaf.
  void Cuts(int n) {
    nodes_.clear();
    nodes_.reserve(static_cast<std::size_t>(n) + 1);
    nodes_.emplace_back();
    struct Task {
      int node, first, count;
    };
    Task tasks[64];
    int depth = 0;
    tasks[depth++] = {0, 0, n};
    while (depth > 0) {
      const Task task = tasks[--depth];
      nodes_[task.node].first = task.first;
      nodes_[task.node].count = task.count;
      if (task.count <= kMortonLeaf) continue;
      const int cut = Cut(task.first, task.count);
      const int left = static_cast<int>(nodes_.size());
      nodes_.resize(nodes_.size() + 2);
      nodes_[task.node].left = left;
      nodes_[task.node].right = left + 1;
      tasks[depth++] = {left + 1, cut, task.first + task.count - cut};
      tasks[depth++] = {left, task.first, cut - task.first};
    }
  }

  void Boxes() {
    // Boxes from the leaves up (children come after their parent).
    for (std::size_t k = nodes_.size(); k-- > 0;) {
      BinaryNode& node = nodes_[k];
      Box4 box;
      if (node.left < 0) {
        for (int i = node.first; i < node.first + node.count; ++i) {
          box.Grow(ItemLo(items_[i]), ItemHi(items_[i]));
        }
        node.box = box.ToBox();
      } else {
        const ColBox& l = nodes_[node.left].box;
        const ColBox& r = nodes_[node.right].box;
        node.box = {{std::min(l.a.x, r.a.x), std::min(l.a.y, r.a.y), std::min(l.a.z, r.a.z)},
                    {std::max(l.b.x, r.b.x), std::max(l.b.y, r.b.y), std::max(l.b.z, r.b.z)}};
      }
    }
  }

  // Spreads the low 10 bits of v to every third bit.
  static std::uint32_t Spread(std::uint32_t v) {
    v &= 0x3ffu;
    v = (v | (v << 16)) & 0x030000ffu;
    v = (v | (v << 8)) & 0x0300f00fu;
    v = (v | (v << 4)) & 0x030c30c3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
  }

  // Grid cell of a (doubled) centre coordinate; NaN and anything outside clamp to the ends.
  static std::uint32_t Cell(float f) {
    if (!(f > 0)) return 0;
    return f < 1023 ? static_cast<std::uint32_t>(f) : 1023u;
  }

  // Puts the items in the order of their codes (equal codes keep their order); keys_ then holds
  // code << 32 | position before the sort, in the new order.
  void Sort() {
    const std::size_t n = items_.size();
    Box4 centres;
    for (const SahItem& item : items_) {
      const F4 c = ItemLo(item) + ItemHi(item);
      centres.Grow(c, c);
    }
    alignas(16) float lo[4], hi[4];
    Store(lo, centres.lo);
    Store(hi, centres.hi);
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const float scale = extent > 0 && std::isfinite(extent) ? 1024.0f / extent : 0;
    keys_.resize(n);
    spare_.resize(n);
    std::uint32_t counts[3][1024] = {};
    for (std::size_t k = 0; k < n; ++k) {
      const SahItem& item = items_[k];
      std::uint32_t cell[3];
      for (int a = 0; a < 3; ++a) cell[a] = Cell((item.lo[a] + item.hi[a] - lo[a]) * scale);
      const std::uint32_t code = Spread(cell[0]) << 2 | Spread(cell[1]) << 1 | Spread(cell[2]);
      keys_[k] = std::uint64_t{code} << 32 | k;
      for (int pass = 0; pass < 3; ++pass) ++counts[pass][code >> (10 * pass) & 1023u];
    }
    // Three stable passes of 10 bits, lowest first.
    for (int pass = 0; pass < 3; ++pass) {
      std::uint32_t start = 0;
      for (std::uint32_t& c : counts[pass]) {
        const std::uint32_t size = c;
        c = start;
        start += size;
      }
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t key = keys_[k];
        spare_[counts[pass][key >> (32 + 10 * pass) & 1023u]++] = key;
      }
      keys_.swap(spare_);
    }
    sorted_.resize(n);
    for (std::size_t k = 0; k < n; ++k) sorted_[k] = items_[keys_[k] & 0xffffffffu];
    items_.swap(sorted_);
  }

  // Where the range's codes first differ: the first item with the highest differing bit set,
  // or the middle when they are all equal.
  int Cut(int first, int count) const {
    const std::uint32_t a = static_cast<std::uint32_t>(keys_[first] >> 32);
    const std::uint32_t b = static_cast<std::uint32_t>(keys_[first + count - 1] >> 32);
    if (a == b) return first + count / 2;
    const std::uint32_t bit = 1u << (31 - __builtin_clz(a ^ b));
    int lo = first + 1, hi = first + count - 1;  // the answer is in [lo, hi]
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (static_cast<std::uint32_t>(keys_[mid] >> 32) & bit) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  std::vector<SahItem>& items_;
  std::vector<BinaryNode>& nodes_;
  std::vector<std::uint64_t>& keys_;
  std::vector<std::uint64_t>& spare_;
  std::vector<SahItem>& sorted_;
};

using Boxes4 = TreeLayout::Boxes4;

void SetLane(Boxes4& boxes, int lane, const ColBox& box) {
  const float values[6] = {box.a.x, box.a.y, box.a.z, box.b.x, box.b.y, box.b.z};
  for (int row = 0; row < 6; ++row) boxes.rows[row][lane] = values[row];
}

Boxes4 EmptyBoxes() {
  Boxes4 boxes;
  for (int lane = 0; lane < 4; ++lane) SetLane(boxes, lane, ColBox::Empty());
  return boxes;
}

// Writes the groups of the layout's leaves: corners and face planes (and for a refined layout,
// edge planes) as ColPlane::FromPoints makes them, four lanes at a time with the very
// operations, in the same order, of one triangle at a time. Unused lanes are all zero.
struct LeafWriter {
  const std::vector<ColVec>& vertices;
  const std::vector<TreeTriangle>& triangles;
  TreeLayout& out;
  bool with_edges;

  // The leaf of triangles tris[0 .. count), from the next group on; fills its slots.
  void Add(const int* tris, int count) {
    for (int k = 0; k < count; k += 4) {
      const int group_no = static_cast<int>(out.groups.size());
      out.groups.emplace_back();
      out.slots.resize(out.slots.size() + 4);
      TreeLayout::SlotGroup& group = out.groups.back();
      const int used = std::min(4, count - k);
      for (int lane = 0; lane < 4; ++lane) {
        ColVec corners[3];
        TreeLayout::Slot& slot = out.slots[4 * static_cast<std::size_t>(group_no) + lane];
        if (lane < used) {
          const int tri_no = tris[k + lane];
          const TreeTriangle& t = triangles[tri_no];
          corners[0] = vertices[t.p0];
          corners[1] = vertices[t.p1];
          corners[2] = vertices[t.p2];
          slot = {t.surface, t.index, tri_no};
          out.triangle_slot[tri_no] = 4 * group_no + lane;
        }
        for (int c = 0; c < 3; ++c) {
          group.corner[3 * c][lane] = corners[c].x;
          group.corner[3 * c + 1][lane] = corners[c].y;
          group.corner[3 * c + 2][lane] = corners[c].z;
        }
      }
      // Lanes in use; the others (zero corners, so NaN planes) are cleared.
      const F4 in_use = LanesBelow(used);
      F4 p[3][3];
      for (int c = 0; c < 3; ++c) {
        for (int axis = 0; axis < 3; ++axis) p[c][axis] = Load(group.corner[3 * c + axis]);
      }
      F4 face[4];
      PlaneThrough(p[0], p[1], p[2], face);
      for (int row = 0; row < 4; ++row) Store(group.plane[row], And(face[row], in_use));
      if (!with_edges) continue;
      // The edge planes of SweepTriangleFace: ColPlane::FromPoints(pA + n, pB, pA).
      out.edges.emplace_back();
      TreeLayout::EdgeGroup& edges = out.edges.back();
      std::memcpy(edges.plane, group.plane, sizeof edges.plane);
      for (int edge = 0; edge < 3; ++edge) {
        const F4* pa = p[edge];
        const F4 a[3] = {pa[0] + face[0], pa[1] + face[1], pa[2] + face[2]};
        F4 plane[4];
        PlaneThrough(a, p[(edge + 1) % 3], pa, plane);
        for (int row = 0; row < 4; ++row) Store(edges.edge[edge][row], And(plane[row], in_use));
      }
    }
  }
};

bool IsLeaf(const BinaryNode& node) { return node.left < 0; }

// A four-wide node's visit costs about as much as one group test (measured in instructions on
// the pick benchmarks: 1 did better than 1.5, 2 and 3).
constexpr float kWideCost = 1.0f;

// Takes the binary tree into the four-wide layout at the least expected cost (after Ylitie et
// al., "Efficient incoherent ray traversal on GPUs through compressed wide BVHs", 2017): each
// binary subtree becomes one lane (a leaf of all its triangles, if it has few enough, or a
// four-wide node) or is spread over up to four lanes of its parent, whichever costs least, the
// cost of a lane counted as its box's area times its tests. So a wide node fills its four lanes
// from as deep in the binary tree as pays, and a subtree of few triangles may become one leaf.
class Collapse {
 public:
  Collapse(const std::vector<BinaryNode>& nodes, const std::vector<SahItem>& items)
      : nodes_(nodes), items_(items), choice_(nodes.size()) {
    for (std::size_t k = nodes.size(); k-- > 0;) Choose(static_cast<int>(k));
  }


  // Fills the layout's nodes (wide[0] the root), groups and slots.
  void Write(LeafWriter& leaves) {
    TreeLayout& tree = leaves.out;
    tree.wide.emplace_back();
    if (choice_[0].leaf) {
      // The whole tree is one leaf, the root's one lane (none when empty).
      const int root = 0;
      Lanes(leaves, 0, &root, nodes_[0].count > 0 ? 1 : 0);
      return;
    }
    WriteNode(leaves, 0, 0);
  }

 private:
  struct Choice {
    float single = 0;  // cost as one lane
    bool leaf = false;  // that lane is a leaf of the whole subtree
    float spread[5] = {0, 0, 0, 0, 0};  // least cost as at most j lanes, j = 1 .. 4
    std::uint8_t left_lanes[5] = {0, 0, 0, 0, 0};  // for spread[j]: the left child's share, or 0
  };

  static float Area(const ColBox& b) {
    const float dx = b.b.x - b.a.x, dy = b.b.y - b.a.y, dz = b.b.z - b.a.z;
    const float area = dx * dy + dy * dz + dz * dx;
    return area > 0 ? area : 0;
  }

  void Choose(int n) {
    const BinaryNode& node = nodes_[n];
    Choice& c = choice_[n];
    const float area = Area(node.box);
    const float leaf_cost =
        node.count <= kMaxLeaf ? area * static_cast<float>(Groups(node.count)) : INFINITY;
    if (IsLeaf(node)) {
      c.single = leaf_cost;
      c.leaf = true;
      for (int j = 1; j <= 4; ++j) c.spread[j] = leaf_cost;
      return;
    }
    const Choice& l = choice_[node.left];
    const Choice& r = choice_[node.right];
    float combined[5] = {INFINITY, INFINITY, INFINITY, INFINITY, INFINITY};
    std::uint8_t share[5] = {0, 0, 0, 0, 0};
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; a + b <= 4; ++b) {
        const float cost = l.spread[a] + r.spread[b];
        for (int j = a + b; j <= 4; ++j) {
          if (cost < combined[j]) {
            combined[j] = cost;
            share[j] = static_cast<std::uint8_t>(a);
          }
        }
      }
    }
    const float wide_cost = area * kWideCost + combined[4];
    // (Boxes of infinite area make both costs infinite.)
    c.leaf = node.count <= kMaxLeaf && leaf_cost <= wide_cost;
    c.single = c.leaf ? leaf_cost : wide_cost;
    c.spread[1] = c.single;
    for (int j = 2; j <= 4; ++j) {
      c.spread[j] = c.single;
      if (combined[j] < c.single) {
        c.spread[j] = combined[j];
        c.left_lanes[j] = share[j];
      }
    }
  }

  // The nodes that stand for subtree n as at most j lanes.
  void Spread(int n, int j, int* out, int& count) const {
    const Choice& c = choice_[n];
    if (c.left_lanes[j] == 0) {
      out[count++] = n;
      return;
    }
    Spread(nodes_[n].left, c.left_lanes[j], out, count);
    Spread(nodes_[n].right, j - c.left_lanes[j], out, count);
  }

  // The lanes of wide node n: its children spread over four lanes.
  void SpreadChildren(int n, int* out, int& count) const {
    const BinaryNode& node = nodes_[n];
    // choice_[n].spread[4] may be n itself as one lane; a wide node's lanes come from its
    // children, so take their best split over four lanes.
    const Choice& l = choice_[node.left];
    const Choice& r = choice_[node.right];
    float best = INFINITY;
    int best_a = 1;
    for (int a = 1; a <= 3; ++a) {
      const float cost = l.spread[a] + r.spread[4 - a];
      if (cost < best) {
        best = cost;
        best_a = a;
      }
    }
    Spread(node.left, best_a, out, count);
    Spread(node.right, 4 - best_a, out, count);
  }

  void WriteNode(LeafWriter& leaves, int n, int index) {
    int members[4], count = 0;
    SpreadChildren(n, members, count);
    Lanes(leaves, index, members, count);
  }

  void Lanes(LeafWriter& leaves, int index, const int* members, int count) {
    TreeLayout& tree = leaves.out;
    tree.wide[index].boxes = EmptyBoxes();
    tree.wide[index].lanes = count;
    for (int lane = 0; lane < count; ++lane) {
      const int m = members[lane];
      const BinaryNode& child = nodes_[m];
      SetLane(tree.wide[index].boxes, lane, child.box);
      if (choice_[m].leaf) {
        int tris[kMaxLeaf];
        for (int k = 0; k < child.count; ++k) tris[k] = items_[child.first + k].tri;
        tree.wide[index].lane[lane] = ~static_cast<int>(tree.groups.size());
        tree.wide[index].count[lane] = static_cast<std::uint8_t>(child.count);
        leaves.Add(tris, child.count);
      } else {
        const int next = static_cast<int>(tree.wide.size());
        tree.wide.emplace_back();
        tree.wide[index].lane[lane] = next;
        WriteNode(leaves, m, next);
      }
    }
  }

  const std::vector<BinaryNode>& nodes_;
  const std::vector<SahItem>& items_;
  std::vector<Choice> choice_;
};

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

// Scratch of a build, kept from one build to the next on the same thread, so that building
// tree after tree does not take fresh memory from the system (and fault it in) every time.
struct LayoutScratch {
  std::vector<SahItem> items, sorted;
  std::vector<BinaryNode> nodes;
  std::vector<std::uint64_t> keys, spare;
};

// Larger scratch (in triangles) is let go after the build.
constexpr std::size_t kKeptScratch = 1 << 20;

// Trees of at most this many triangles are refined at once (a refined build of them takes
// about a millisecond); larger ones get the quick build first.
constexpr std::size_t kRefineAtOnce = 4096;
// A quickly built tree is refined once it has answered this many queries.
constexpr std::uint32_t kRefineAfter = 64;

// Lays the tree out over the triangles: refined (surface-area cost, edge planes) or quick
// (Morton order). out is emptied first, keeping the memory of its arrays.
void BuildLayout(const std::vector<ColVec>& verts, const std::vector<TreeTriangle>& triangles,
                 bool refined, TreeLayout& out) {
  out.wide.clear();
  out.groups.clear();
  out.edges.clear();
  out.slots.clear();
  out.refined = refined;
  const auto n_verts = static_cast<std::int64_t>(verts.size());
  const std::size_t n = triangles.size();

  thread_local LayoutScratch scratch;
  std::vector<SahItem>& items = scratch.items;
  items.resize(n);
  std::size_t count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TreeTriangle& t = triangles[k];
    if (!t.CornersIn(n_verts)) continue;  // a corner outside the vertex list
    // The box ColBox::Add makes of the corners (a NaN never grows it).
    const ColVec& p0 = verts[t.p0];
    const ColVec& p1 = verts[t.p1];
    const ColVec& p2 = verts[t.p2];
    auto low = [](float p, float a) { return p < a ? p : a; };
    auto high = [](float p, float b) { return p > b ? p : b; };
    SahItem& item = items[count++];
    item.lo[0] = low(p2.x, low(p1.x, low(p0.x, INFINITY)));
    item.lo[1] = low(p2.y, low(p1.y, low(p0.y, INFINITY)));
    item.lo[2] = low(p2.z, low(p1.z, low(p0.z, INFINITY)));
    item.lo[3] = 0;
    item.hi[0] = high(p2.x, high(p1.x, high(p0.x, -INFINITY)));
    item.hi[1] = high(p2.y, high(p1.y, high(p0.y, -INFINITY)));
    item.hi[2] = high(p2.z, high(p1.z, high(p0.z, -INFINITY)));
    item.tri = static_cast<int>(k);
  }
  items.resize(count);
  if (refined) {
    SahBuilder(items, scratch.nodes).Build();
  } else {
    MortonBuilder(items, scratch.nodes, scratch.keys, scratch.spare, scratch.sorted).Build();
  }
  out.box = scratch.nodes[0].box;

  Collapse collapse(scratch.nodes, items);
  // At most the groups of the binary leaves (the layout may merge some).
  std::size_t group_count = 0;
  for (const BinaryNode& node : scratch.nodes) {
    if (IsLeaf(node)) group_count += static_cast<std::size_t>(Groups(node.count));
  }
  out.triangle_slot.assign(n, -1);
  out.slots.reserve(4 * group_count);
  out.groups.reserve(group_count);
  AskForLargePages(out.groups.data(), group_count * sizeof(TreeLayout::SlotGroup));
  if (refined) out.edges.reserve(group_count);
  out.wide.reserve(scratch.nodes.size() / 2 + 1);
  LeafWriter leaves{verts, triangles, out, refined};
  collapse.Write(leaves);
  if (items.capacity() > kKeptScratch) scratch = LayoutScratch();
}

void Swap(TreeLayout& a, TreeLayout& b) {
  std::swap(a.box, b.box);
  a.wide.swap(b.wide);
  a.groups.swap(b.groups);
  a.edges.swap(b.edges);
  a.slots.swap(b.slots);
  a.triangle_slot.swap(b.triangle_slot);
  std::swap(a.refined, b.refined);
}

// Builds the tree over tree->vertices and tree->triangles, under a new serial.
void BuildInPlace(TriangleTree* tree) {
  static std::atomic<std::uint64_t> last_serial{0};
  tree->serial = ++last_serial;
  tree->ties.median.reset();
  tree->ties.ranks.store(nullptr, std::memory_order_relaxed);
  tree->ties.rank_storage.clear();
  tree->queries.store(0, std::memory_order_relaxed);
  BuildLayout(tree->vertices, tree->triangles, tree->triangles.size() <= kRefineAtOnce, *tree);
}

// The new layout takes the place of the tree's: the slots move, so their places in the median
// tree's order are found again when next needed.
void PutInPlace(TriangleTree* tree, TreeLayout& layout) {
  Swap(*tree, layout);
  tree->ties.ranks.store(nullptr, std::memory_order_relaxed);
  tree->ties.rank_storage.clear();
}

}  // namespace

// A refinement under way: the refined layout, built on the task's thread from the tree's
// triangles, which stay as they are until the task is done (the tree waits for it before a
// rebuild or when it goes).
struct TreeRefiner {
  const TriangleTree* tree = nullptr;
  TreeLayout layout;
  BackgroundTask task;

  static void Run(void* context) {
    auto* refiner = static_cast<TreeRefiner*>(context);
    BuildLayout(refiner->tree->vertices, refiner->tree->triangles, true, refiner->layout);
  }
};

TriangleTree::TriangleTree() = default;

TriangleTree::~TriangleTree() = default;

void LayOutTree(TriangleTree* tree, bool refined) {
  tree->refiner.reset();
  TreeLayout layout;
  BuildLayout(tree->vertices, tree->triangles, refined, layout);
  PutInPlace(tree, layout);
}

void TreeRefineStep(TriangleTree* tree) {
  if (tree->refined) return;
  if (tree->refiner) {
    if (!tree->refiner->task.Done()) return;
    tree->refiner->task.Wait();
    PutInPlace(tree, tree->refiner->layout);
    tree->refiner.reset();
    return;
  }
  if (tree->queries.load(std::memory_order_relaxed) < kRefineAfter) return;
  tree->refiner = std::make_unique<TreeRefiner>();
  tree->refiner->tree = tree;
  tree->refiner->task.Start(&TreeRefiner::Run, tree->refiner.get());
}

void CountTreeQuery(const TriangleTree* tree) {
  if (tree->queries.load(std::memory_order_relaxed) < kRefineAfter) {
    tree->queries.fetch_add(1, std::memory_order_relaxed);
  }
}

TriangleTree* BuildTree(const TreeBuilder* builder) {
  auto* tree = new TriangleTree;
  tree->vertices = builder->vertices;
  tree->triangles = builder->triangles;
  BuildInPlace(tree);
  return tree;
}

TriangleTree* BuildTreeTaking(TreeBuilder* builder, TriangleTree* old) {
  TriangleTree* tree = old;
  if (tree == nullptr) tree = new TriangleTree;
  tree->refiner.reset();
  tree->vertices.swap(builder->vertices);
  tree->triangles.swap(builder->triangles);
  builder->vertices.clear();
  builder->triangles.clear();
  BuildInPlace(tree);
  return tree;
}

void ReuseTreeArrays(TriangleTree* old, TreeBuilder* builder) {
  old->refiner.reset();
  builder->vertices.swap(old->vertices);
  builder->triangles.swap(old->triangles);
  builder->vertices.clear();
  builder->triangles.clear();
}

void FreeTree(TriangleTree* tree) { delete tree; }
