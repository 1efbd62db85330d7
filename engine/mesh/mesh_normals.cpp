// Smooth vertex normals: every vertex at one position (within 1e-6 per coordinate) of a surface
// gets the normalised sum of the unit face normals of the triangles touching that position.
// Positions are merged through an ordered map (x, then y, then z), O(v log v) per surface.
//
// Most surfaces have no two different values of one coordinate within the tolerance (a grid's
// rows lie far more than 1e-6 apart). On those the map's order is plain lexicographic order and
// its keys are the exact positions, so the same sums, added in the same order, come from a hash
// table of exact positions; ExactPositions finds such surfaces and numbers their positions, in
// constant time a vertex. Any other surface takes the map.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#if __has_include(<memory_resource>)
#include <memory_resource>
#define STAY_ABOARD_NODE_ARENA 1  // the web toolchain's C++ library has no memory resources
#endif

#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

namespace {

constexpr float kTolerance = 0.000001f;

struct Position {
  float x, y, z;
};

// Coordinates within the tolerance count as equal, so this is not a strict weak order for
// points closer than 1e-6 in chains; std::map only needs it to be consistent for the keys
// it holds, which real meshes satisfy.
struct PositionLess {
  bool operator()(const Position& a, const Position& b) const {
    if (std::fabs(a.x - b.x) > kTolerance) return a.x < b.x;
    if (std::fabs(a.y - b.y) > kTolerance) return a.y < b.y;
    if (std::fabs(a.z - b.z) > kTolerance) return a.z < b.z;
    return false;
  }
};

struct Sum {
  float x = 0, y = 0, z = 0;
};

#ifdef STAY_ABOARD_NODE_ARENA
using PositionMap = std::pmr::map<Position, Sum, PositionLess>;
#else
using PositionMap = std::map<Position, Sum, PositionLess>;
#endif

// A float's bits, with -0 as 0 (the two compare equal).
std::uint32_t Bits(float f) {
  if (f == 0) return 0;
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

using Point = std::array<std::uint32_t, 3>;  // a position's bits

std::uint64_t Hash(std::int64_t key) { return Mix(static_cast<std::uint64_t>(key)); }
std::uint64_t Hash(const Point& key) {
  return Mix((std::uint64_t{key[0]} << 32 | key[1]) ^ Mix(key[2] + std::uint64_t{1}));
}

// Open addressing from keys to ints, at most half full: sized for the keys expected, grown
// by doubling past them.
template <class Key>
class KeyTable {
 public:
  explicit KeyTable(int keys = 8) {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(keys)) size *= 2;
    slots_.assign(size, Slot{Key{}, -1});
  }
  // The value of key, or -1.
  int Find(const Key& key) const { return slots_[Place(key)].value; }
  // The value of key; value when it had none (then *added).
  int Insert(const Key& key, int value, bool* added) {
    Slot* slot = &slots_[Place(key)];
    *added = slot->value < 0;
    if (!*added) return slot->value;
    if (2 * (count_ + 1) > slots_.size()) {
      Grow();
      slot = &slots_[Place(key)];
    }
    *slot = {key, value};
    ++count_;
    return value;
  }

 private:
  struct Slot {
    Key key;
    int value;
  };
  // The slot that holds key, or the free one where it would go.
  std::size_t Place(const Key& key) const {
    std::size_t i = static_cast<std::size_t>(Hash(key)) & (slots_.size() - 1);
    while (slots_[i].value >= 0 && !(slots_[i].key == key)) i = (i + 1) & (slots_.size() - 1);
    return i;
  }
  void Grow() {
    std::vector<Slot> old(2 * slots_.size(), Slot{Key{}, -1});
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.value >= 0) slots_[Place(s.key)] = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The positions of vertices 0 .. nv - 1 numbered in order of first appearance (*group, one a
// vertex; *groups of them), when no coordinate has two different values within the tolerance;
// false otherwise, or when a coordinate is not finite or beyond 2^40.
bool ExactPositions(const float* c, int nv, std::vector<int>* group, int* groups) {
  // Per coordinate, its values, and the cells of 2^-19 (more than the tolerance) they lie in.
  // Values within the tolerance lie in one cell or next ones, so a new value whose cell or a
  // neighbour is taken may be within it of another: then the surface takes the map. Checked
  // first, so that such a surface spends little here.
  KeyTable<std::int64_t> values[3], cells[3];
  std::int64_t last[3] = {-1, -1, -1};  // the previous vertex's, often the same (rows of a grid)
  for (int v = 0; v < nv; ++v) {
    for (int k = 0; k < 3; ++k) {
      const float x = c[3 * v + k];
      const std::int64_t bits = Bits(x);
      if (bits == last[k]) continue;
      last[k] = bits;
      bool added;
      values[k].Insert(bits, 0, &added);
      if (!added) continue;
      if (!(std::fabs(x) < 1099511627776.0f)) return false;  // 2^40; NaN too
      const std::int64_t cell = static_cast<std::int64_t>(std::floor(x * 524288.0));
      for (std::int64_t near : {cell - 1, cell, cell + 1}) {
        if (cells[k].Find(near) >= 0) return false;
      }
      cells[k].Insert(cell, 0, &added);
    }
  }
  KeyTable<Point> positions(nv);
  group->resize(static_cast<std::size_t>(nv));
  *groups = 0;
  for (int v = 0; v < nv; ++v) {
    const Point key = {Bits(c[3 * v]), Bits(c[3 * v + 1]), Bits(c[3 * v + 2])};
    bool added;
    (*group)[static_cast<std::size_t>(v)] = positions.Insert(key, *groups, &added);
    if (added) ++*groups;
  }
  return true;
}

}  // namespace

void SmoothSurfaceNormals(TSurface& s) {
  const int nv = TSurface::Held(s.vert_norm.size(), 3,
                                TSurface::Held(s.vert_coords.size(), 3, s.no_verts));
  const int nt = TSurface::Held(s.tris.size(), 3, s.no_tris);
  const float* c = s.vert_coords.data();

#ifdef STAY_ABOARD_NODE_ARENA
  // Map nodes come from one arena per surface: far fewer allocations than node by node.
  std::pmr::monotonic_buffer_resource arena;
  PositionMap sums(&arena);
#else
  PositionMap sums;
#endif
  // Each vertex's sum, found once (most vertices are shared by several triangles).
  std::vector<Sum*> node(static_cast<std::size_t>(nv), nullptr);
  std::vector<int> group;
  int groups = 0;
  std::vector<Sum> exact;
  if (ExactPositions(c, nv, &group, &groups)) {
    exact.resize(static_cast<std::size_t>(groups));
    for (int v = 0; v < nv; ++v) node[v] = &exact[group[v]];
  }
  auto node_of = [&](int v) {
    Sum*& n = node[v];
    if (n == nullptr) n = &sums[Position{c[v * 3], c[v * 3 + 1], c[v * 3 + 2]}];
    return n;
  };

  for (int t = 0; t < nt; ++t) {
    const int i0 = s.tris[t * 3], i1 = s.tris[t * 3 + 1], i2 = s.tris[t * 3 + 2];
    if (i0 >= nv || i1 >= nv || i2 >= nv) continue;  // names a vertex the surface lacks
    const float* p0 = c + i0 * 3;
    const float* p1 = c + i1 * 3;
    const float* p2 = c + i2 * 3;
    // (T1 - T0) x (T2 - T1) in stored order and stored space points to the front side.
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1], dz = p1[2] - p0[2];
    const float ex = p2[0] - p1[0], ey = p2[1] - p1[1], ez = p2[2] - p1[2];
    float nx = dy * ez - dz * ey, ny = dz * ex - dx * ez, nz = dx * ey - dy * ex;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero-area triangle has no direction; it adds nothing rather than a NaN.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    nx /= len;
    ny /= len;
    nz /= len;
    for (int v : {i0, i1, i2}) {
      Sum* sum = node_of(v);
      sum->x += nx;
      sum->y += ny;
      sum->z += nz;
    }
  }

  float* out = s.vert_norm.data();
  for (int v = 0; v < nv; ++v) {
    const Sum* sum = node[v];
    if (sum == nullptr) {
      auto it = sums.find(Position{c[v * 3], c[v * 3 + 1], c[v * 3 + 2]});
      if (it == sums.end()) continue;
      sum = &it->second;
    }
    const float len = std::sqrt(sum->x * sum->x + sum->y * sum->y + sum->z * sum->z);
    // A position no triangle touches (its exact sum stays 0), or whose faces cancel out, keeps
    // its normal.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    out[v * 3] = sum->x / len;
    out[v * 3 + 1] = sum->y / len;
    out[v * 3 + 2] = sum->z / len;
  }
  s.reset_vbo |= kVboNormals;
}

int TMesh::UpdateNormals() {
  for (int i = 1; i <= CountSurfaces(); ++i) {
    if (TSurface* s = GetSurface(i)) SmoothSurfaceNormals(*s);
  }
  return 0;
}
