// The collision core: the geometry that picking and the collision pass share.
//
// Everything here is plain single-precision arithmetic on value types, with no entities and no
// world state, so the tests and benchmarks can drive it directly:
//   - ColVec, ColLine, ColPlane, ColBox, ColMatrix, ColTransform: vectors, sweep lines, planes,
//     axis-aligned boxes, 3 x 3 matrices (column vectors) and affine transforms;
//   - ColHit: the best contact of one query; every test of the query lowers or keeps its time;
//   - swept-sphere tests against a triangle, an edge, a sphere and a box (coltri.cpp,
//     colshapes.cpp) and the mode dispatch HitTest;
//   - the triangle tree over a mesh's triangles and its query CollideTree (coltree.cpp);
//   - ColSweep, the detect-and-respond state of one moving ellipsoid (colsweep.cpp).
//
// A sweep line runs from o (time 0) to o + d (time 1). Normals point from the surface towards
// the moving sphere. Contacts at a time beyond a hit's current time are never reported, and a
// contact at exactly that time replaces it (the later test wins ties).
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct ColVec {
  float x = 0, y = 0, z = 0;
};

inline ColVec operator+(const ColVec& a, const ColVec& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline ColVec operator-(const ColVec& a, const ColVec& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline ColVec operator-(const ColVec& a) { return {-a.x, -a.y, -a.z}; }
inline ColVec operator*(const ColVec& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const ColVec& a, const ColVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline ColVec Cross(const ColVec& a, const ColVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const ColVec& a) { return std::sqrt(Dot(a, a)); }
// A zero vector gives NaN components, which every test then rejects.
inline ColVec Normalize(const ColVec& a) {
  float len = Length(a);
  return {a.x / len, a.y / len, a.z / len};
}

// The point at time t is o + d * t.
struct ColLine {
  ColVec o, d;
  ColVec At(float t) const { return o + d * t; }
};

// Points p with Dot(n, p) + d = 0; n is a unit vector.
struct ColPlane {
  ColVec n;
  float d = 0;
  // The plane through a, b, c; its normal follows the winding (b - a) x (c - a).
  static ColPlane FromPoints(const ColVec& a, const ColVec& b, const ColVec& c) {
    ColPlane p;
    p.n = Normalize(Cross(b - a, c - a));
    p.d = -Dot(p.n, a);
    return p;
  }
  float Distance(const ColVec& p) const { return Dot(n, p) + d; }
};

// Axis-aligned box, minimum corner a, maximum corner b. Empty() grows from nothing; NaN points
// never grow a box.
struct ColBox {
  ColVec a, b;
  static ColBox Empty() {
    return {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  }
  void Add(const ColVec& p) {
    if (p.x < a.x) a.x = p.x;
    if (p.y < a.y) a.y = p.y;
    if (p.z < a.z) a.z = p.z;
    if (p.x > b.x) b.x = p.x;
    if (p.y > b.y) b.y = p.y;
    if (p.z > b.z) b.z = p.z;
  }
  // Boxes that only touch overlap.
  bool Overlaps(const ColBox& o) const {
    return Max(a.x, o.a.x) <= Min(b.x, o.b.x) && Max(a.y, o.a.y) <= Min(b.y, o.b.y) &&
           Max(a.z, o.a.z) <= Min(b.z, o.b.z);
  }
  static float Max(float p, float q) { return p > q ? p : q; }
  static float Min(float p, float q) { return p < q ? p : q; }
  // Corner k (0..7): x from b when bit 0 is set, y from bit 1, z from bit 2.
  ColVec Corner(int k) const {
    return {(k & 1) ? b.x : a.x, (k & 2) ? b.y : a.y, (k & 4) ? b.z : a.z};
  }
};

// Three column vectors: M * v = i * v.x + j * v.y + k * v.z.
struct ColMatrix {
  ColVec i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
  ColVec operator*(const ColVec& v) const {
    return {i.x * v.x + j.x * v.y + k.x * v.z, i.y * v.x + j.y * v.y + k.y * v.z,
            i.z * v.x + j.z * v.y + k.z * v.z};
  }
  ColMatrix operator*(const ColMatrix& o) const { return {*this * o.i, *this * o.j, *this * o.k}; }
  ColMatrix Transpose() const;
  float Determinant() const;
  // Adjugate over determinant; a singular matrix gives infinite or NaN entries.
  ColMatrix Inverse() const;
};

// p -> m * p + t.
struct ColTransform {
  ColMatrix m;
  ColVec t;
  ColVec operator*(const ColVec& p) const { return m * p + t; }
  ColTransform Inverse() const;
};

// The best contact of one query.
struct ColHit {
  float time = 1.0f;
  ColVec normal;
  int surface = 0;   // surface number of the triangle hit (polygon hits only)
  int triangle = 0;  // triangle index within that surface (polygon hits only)
};

// How far (along the normal) a sweep may start behind the contact position and still count.
constexpr float kColBehindTolerance = 0.001f;

// ---- swept-sphere tests (radius r moving along line; r = 0 is a ray) ----

// Accepts a contact at time t with normal n when t <= hit.time, the sphere moves against n and
// the start lies at most kColBehindTolerance behind the contact plane.
bool AcceptHit(ColHit& hit, const ColLine& line, float t, const ColVec& n);
// Against the front side of triangle p0, p1, p2 (normal follows (p1 - p0) x (p2 - p0)).
bool SweepTriangle(ColHit& hit, const ColLine& line, float r, const ColVec& p0, const ColVec& p1,
                   const ColVec& p2);
// Against the edge a..b (a cylinder of radius r) and the corner a; n is the face normal and e
// the normal of the edge's plane (pointing into the face).
bool SweepEdge(ColHit& hit, const ColLine& line, float r, const ColVec& a, const ColVec& b,
               const ColVec& n, const ColVec& e);
// Against a fixed sphere of radius sphere_r at centre: the two radii add.
bool SweepSphere(ColHit& hit, const ColLine& line, float r, const ColVec& centre, float sphere_r);
// Against the outside of a box, in the box's own frame.
bool SweepBox(ColHit& hit, const ColLine& line, float r, const ColBox& box);

struct TriangleTree;
struct HeightField;

// Pick and collision modes of a destination.
enum ColMode { kColSphere = 1, kColPolygon = 2, kColBox = 3 };

// Where a query last found a contact in a tree: for a mesh's tree the triangle it met (its
// number in the tree's triangles, not a place in the layout, so that it stays good when the
// tree is refined), for a height field the block of cells. A sphere resting on a mesh starts next
// to every triangle around it, so the walk's nearest-first order cannot tell which one it will
// meet first; the last contact usually is that one. Tested first, it makes the best time drop at
// once so that more of the rest is culled. It is only a hint: the answer is the same whatever it
// holds.
struct ColTreeHint {
  std::uint64_t tree = 0;  // the tree's serial; 0 names none
  int place = -1;          // a triangle's number, or a height field's block
};

// Tests one destination whose local-to-caller transform is t: a sphere of radius sphere_r at
// t's origin (mode 1), the triangles of tree (mode 2; none gives false), or box in t's frame
// with the scale taken out (mode 3). Any other mode gives false. hint goes to CollideTree.
bool HitTest(ColHit& hit, const ColLine& line, float r, const ColTransform& t,
             const TriangleTree* tree, int mode, float sphere_r, const ColBox& box,
             ColTreeHint* hint = nullptr);

// ---- triangle trees ----

struct TreeTriangle {
  int surface = 0;             // surface number (1-based)
  std::int32_t p0 = 0, p1 = 0, p2 = 0;  // indices into the vertex list; winding significant
  int index = 0;               // the triangle's number within its surface

  // Every corner inside a vertex list of n_verts: a triangle with one outside is in no tree.
  bool CornersIn(std::int64_t n_verts) const {
    return p0 >= 0 && p1 >= 0 && p2 >= 0 && p0 < n_verts && p1 < n_verts && p2 < n_verts;
  }
};

// Collects the triangles of a mesh's surfaces before a build.
struct TreeBuilder {
  std::vector<ColVec> vertices;
  std::vector<TreeTriangle> triangles;
};

// A node of the median tree (MedianTree). Its triangles are leaf_triangles[first .. first +
// count); a node with no triangles is an inner node (left and right are node numbers, -1 when
// absent).
struct TriangleTreeNode {
  ColBox box;
  int left = -1, right = -1;
  int first = 0, count = 0;
};

constexpr int kTreeLeafSize = 16;

// The tree of box nodes whose nodes split their triangle list at its median on the box's
// longest axis, leaves of at most kTreeLeafSize. The queries do not walk it: its leaf order (the
// triangles leaf by leaf, left before right) decides which of two triangles met at exactly the
// same time they report, the one later in that order.
struct MedianTree {
  std::vector<TriangleTreeNode> nodes;  // nodes[0] is the root, children follow their parent
  std::vector<int> leaf_triangles;      // triangle numbers, every leaf's list in turn
  const TriangleTreeNode& Root() const { return nodes[0]; }
};

// The tree of boxes the queries walk over a mesh's triangles. It is four-wide: a node holds up
// to four child boxes side by side, and each leaf's triangles come in groups of four with what
// the tests read of them side by side, so one test covers four boxes or triangles.
struct TreeLayout {
  ColBox box;  // every corner of every triangle in the tree

  // Boxes four side by side: rows 0..2 hold the minimum x, y, z and rows 3..5 the maximum;
  // unused lanes hold empty boxes.
  struct alignas(16) Boxes4 {
    float rows[6][4];
  };
  // A lane names a node (>= 0) or a leaf: ~ its first group, with its triangle count in count.
  struct WideNode {
    Boxes4 boxes;
    int lane[4] = {0, 0, 0, 0};
    std::uint8_t count[4] = {0, 0, 0, 0};
    int lanes = 0;
  };
  // Four slots of a leaf: their face planes (rows n.x, n.y, n.z, d) and corners in tree space
  // (rows p0.x, p0.y, p0.z, p1.x, ... p2.z). A triangle's box, and the sphere around it, are
  // made from its corners as the query needs them. Unused lanes are all zero.
  struct SlotGroup {
    SlotGroup() {}  // left unset: the build writes every value
    alignas(16) float plane[4][4];
    alignas(16) float corner[9][4];
  };
  // What a ray's test reads of a group in a refined layout, in four cache lines: the face
  // planes again, and the planes of the edges p0 p1, p1 p2, p2 p0 as the triangle test makes
  // them (each rows n.x, n.y, n.z, d).
  struct alignas(64) EdgeGroup {
    EdgeGroup() {}  // left unset: the build writes every value
    float plane[4][4];
    float edge[3][4][4];
  };
  // Slot s is lane s % 4 of group s / 4; a leaf's slots start a group. A slot names its
  // triangle (-1 for the unused lanes of a leaf's last group) and the hit's names for it, read
  // once, for the winner.
  struct Slot {
    int surface = 0, index = 0;  // as in the TreeTriangle
    int triangle = -1;
  };
  std::vector<WideNode> wide;  // wide[0] is the root
  std::vector<SlotGroup> groups;
  std::vector<EdgeGroup> edges;  // by group; made by the refined build only
  std::vector<Slot> slots;
  std::vector<std::int32_t> triangle_slot;  // by triangle number; -1 when not in the tree
  // Cut by surface-area cost, with the edge planes; else the quick build's, cut along the
  // Morton order of the triangle centres.
  bool refined = false;
};

struct TreeRefiner;

// A mesh's triangles with the tree of boxes the queries walk. A first build is quick; a tree
// that goes on being asked is refined later (see TreeRefineStep). Exact ties go by the median
// tree's leaf order whatever the tree's shape.
struct TriangleTree : TreeLayout {
  TriangleTree();
  ~TriangleTree();  // waits for a refinement under way
  TriangleTree(const TriangleTree&) = delete;
  TriangleTree& operator=(const TriangleTree&) = delete;

  std::vector<ColVec> vertices;
  std::vector<TreeTriangle> triangles;
  // Distinct for every tree built, so a ColTreeHint can name it; a refinement keeps it (the
  // triangles stay the same).
  std::uint64_t serial = 0;

  // Set for a terrain: the triangles are those of this height field (none are listed above),
  // and CollideTree walks the field instead (CollideHeightField); both_sides as EntityTwoSided.
  const HeightField* height_field = nullptr;
  bool height_field_both_sides = false;

  // Made on first need and kept with the tree (any thread may ask; see TreeMedian).
  struct Ties {
    std::mutex mutex;
    std::unique_ptr<MedianTree> median;
    std::atomic<const std::int32_t*> ranks{nullptr};  // by slot, into rank_storage
    std::vector<std::int32_t> rank_storage;
  };
  mutable Ties ties;
  // Queries answered, counted up to the number that asks for a refinement.
  mutable std::atomic<std::uint32_t> queries{0};
  std::unique_ptr<TreeRefiner> refiner;  // a refinement under way
};

// Lays the tree out again now, refined or quick, in place of the layout it has (for tests and
// benchmarks; a mesh's tree is refined by TreeRefineStep).
void LayOutTree(TriangleTree* tree, bool refined);
// For the tree's owner, before it hands the tree to queries, at a time when none runs: puts in
// place a refinement that has finished, or starts one in the background (on the calling thread
// in builds without threads) once the tree has answered enough queries.
void TreeRefineStep(TriangleTree* tree);

// The median tree of a tree's triangles, built by the first call and kept with the tree.
const MedianTree& TreeMedian(const TriangleTree* tree);
// Each slot's place in the median tree's leaf order (-1 for unused lanes), made by the first
// call. A query asks only when two of the tree's triangles are met at exactly the same time.
const std::int32_t* TreeSlotRanks(const TriangleTree* tree);

TreeBuilder* NewTreeBuilder();
void FreeTreeBuilder(TreeBuilder* builder);
// Appends triangles 0 .. n_tris - 1 of one surface (corner indices relative to this call's
// vertices, three per triangle) and then its n_verts vertices (x, y, z each). Corners that name
// a vertex outside this call's range are kept out of the tree.
void AddSurfaceData(TreeBuilder* builder, int n_tris, int n_verts, const std::uint32_t* corners,
                    const float* coords, int surface);
// As AddSurfaceData, for a surface kept in the renderer's form: 16-bit corners listed in the
// opposite order and z negated. The tree gets the triangles as the program defined them.
void AddRenderSurface(TreeBuilder* builder, int n_tris, int n_verts, const std::uint16_t* tris,
                      const float* coords, int surface);
TriangleTree* BuildTree(const TreeBuilder* builder);
// As BuildTree, but the tree takes the builder's arrays rather than copying them; the builder
// is left empty. A rebuild passes the tree it replaces as old (else null): that tree is gone
// afterwards, and the new one, returned in its place, fills its arrays without taking fresh
// memory. Before filling the builder, ReuseTreeArrays(old, builder) hands it old's vertex and
// triangle arrays for the same reason.
TriangleTree* BuildTreeTaking(TreeBuilder* builder, TriangleTree* old);
void ReuseTreeArrays(TriangleTree* old, TreeBuilder* builder);
void FreeTree(TriangleTree* tree);

// Sweeps a sphere of radius r along line (caller space) against the tree's triangles, which
// transform maps from tree space into caller space. True when a triangle improved or matched
// hit; hit.surface and hit.triangle then name it, and hint (when given) the triangle. A transform
// that cannot be inverted meets nothing.
bool CollideTree(const TriangleTree* tree, const ColLine& line, float r,
                 const ColTransform& transform, ColHit& hit, ColTreeHint* hint = nullptr);

// ---- height fields (colheight.cpp) ----
//
// The triangles of a terrain, implicit in a square grid of heights rather than listed: vertex
// (x, z) lies at (x, heights[z * size + x], z) in the field's space, one unit apart. Cell (x, z)
// has corners v00 = (x, z), v10 = (x + 1, z), v01 = (x, z + 1), v11 = (x + 1, z + 1) and is cut
// along v00-v11 when x + z is even, along v10-v01 when odd; its triangles are numbered
// 2 * (z * (size - 1) + x) + k and face +y:
//   even: k = 0 (v00, v01, v11), k = 1 (v00, v11, v10)
//   odd:  k = 0 (v00, v01, v10), k = 1 (v10, v01, v11)
// A sweep meets them exactly as it would meet the same triangles listed in a mesh; of two met at
// the same time, the higher number is reported (as if tested in number order).
struct HeightField {
  static constexpr int kBlock = 4;  // cells per side of a block of the lowest level

  int size = 0;                // vertices per side (2 or more); 0: empty
  std::vector<float> heights;  // size * size, row z = 0 first
  // The lowest and highest height under each block, level by level: level 0 has blocks of
  // kBlock x kBlock cells, each level above blocks of twice the side, up to one block.
  struct Level {
    int blocks = 0;  // per side
    std::vector<float> low, high;
  };
  std::vector<Level> levels;

  float At(int x, int z) const { return heights[static_cast<std::size_t>(z) * size + x]; }
  int Cells() const { return size - 1; }
};

// Sizes the field for size x size vertices (heights 0) and builds its blocks.
void ResetHeightField(HeightField& field, int size);
// Brings the blocks over vertices x0..x1, z0..z1 (inclusive) up to date after their heights
// changed; all of them when the range covers the field.
void UpdateHeightBlocks(HeightField& field, int x0, int z0, int x1, int z1);
// The corners of triangle k (0 or 1) of cell (x, z) in the field's space, in the order above.
void HeightFieldTriangle(const HeightField& field, int x, int z, int k, ColVec& p0, ColVec& p1,
                         ColVec& p2);
// Makes tree stand for the field's triangles (its backs too with both_sides), with a serial of
// its own for ColTreeHint, from a range the built trees never reach.
void NameHeightFieldTree(TriangleTree& tree, const HeightField* field, bool both_sides);
// Sweeps a sphere of radius r along line (caller space) against the field's triangles (their
// backs too with both_sides), which transform maps into caller space. As CollideTree: true
// when a triangle improved or matched hit, which then names it (surface 0); hint (when given)
// keeps the block of the contact for the next query (tree names the field's tree for it).
bool CollideHeightField(const HeightField& field, bool both_sides, std::uint64_t serial,
                        const ColLine& line, float r, const ColTransform& transform, ColHit& hit,
                        ColTreeHint* hint);

// ---- the sweep of one moving ellipsoid (collision pass) ----
//
// Positions live in scaled space: world space with y multiplied by radius_x / radius_y, where
// the ellipsoid is a sphere of radius radius_x.
struct ColSweep {
  ColVec target;     // where the sphere is to end up (moves as responses slide it)
  ColVec source;     // start of the current segment
  ColVec start;      // previous position, unscaled: where a stuck sweep goes back to
  ColVec radii;
  float radius = 0;
  ColTransform scale;  // world to scaled space
  float y_scale = 1, y_unscale = 1;
  ColLine segment;
  ColVec direction;  // the first segment's direction
  float remaining = 0;
  float remaining_horizontal = 0;
  ColPlane planes[2];
  int plane_count = 0;
  int hit_count = 0;
  float dest_radius = 1.0f;
  ColBox dest_box{{1, 1, 1}, {1, 1, 1}};
  // The last response's contact, for the collision record (world space point).
  ColVec contact_point, contact_normal;
  float contact_time = 0;
  ColTreeHint hint;  // the caller keeps it from one pass to the next
};

constexpr int kSweepMaxHits = 10;

ColSweep NewSweep(const ColVec& current, const ColVec& previous, const ColVec& radii);
void SetSweepDestination(ColSweep& sweep, float dest_radius, float min_x, float min_y,
                         float min_z, float max_x, float max_y, float max_z);
// Tests the current segment against one destination (transform from its local space to world).
bool SweepDetect(ColSweep& sweep, ColHit& hit, const ColTransform& transform,
                 const TriangleTree* tree, int method);
// Responds to the nearest contact of the segment (1 stop, 2 slide, 3 slide with the horizontal
// travel limited); true when the slid segment is to be swept again.
bool SweepRespond(ColSweep& sweep, ColHit& hit, int response);
// False when nothing was hit; otherwise true with the world position the entity ends at.
bool SweepFinal(const ColSweep& sweep, ColVec& final_position);
