// Ray picks and collide-and-slide against one mesh: the noisy subdivided sphere of the
// collision benchmarks (bench/collision_bench_util.h, 99 372 triangles, radius about 1), built
// once and handed vertex for vertex, triangle for triangle, to both sides. The rays and movers
// come from fixed seeds and are the same on both sides.
//
//   picks      from three radii out along a random direction, through the centre to three radii
//              out on the other side; the nearest hit. Ours: LinePick with radius 0. Irrlicht:
//              getCollisionPoint with an octree triangle selector (which also returns the
//              nearest hit to the ray's start). Then short rays, from 1.2 to 0.8 radii along
//              the same directions: the selector gathers the triangles in the ray's bounding box
//              before testing them, so short rays are its good case.
//   tree       the build of each side's search structure for that mesh: ours once as a rebuild
//              of a stale tree (which fills the old tree's memory) and once with the old tree
//              freed first, as for a mesh built for the first time.
//   sliders    1 000 spheres of radius 0.05 that each frame step along their own tangent and
//              are pulled towards the centre, so they slide over the surface. Ours: Collisions
//              (polygon method, full slide) and UpdateWorld. Irrlicht: getCollisionResultPosition
//              once per mover with no gravity; default sliding speed.
#include <irrlicht.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/collision_bench_util.h"
#include "bench/peers/peer_irrlicht.h"
#include "bench/peers/tasks.h"
#include "engine/collision/col_entity.h"
#include "engine/collision/colcore.h"
#include "engine/collision/coltree.h"
#include "engine/engine.h"

namespace peers {

namespace {

using collision_bench::SphereMesh;
using Dir = std::array<float, 3>;
using irr::core::vector3df;

constexpr int kRays = 4096;
constexpr int kMovers = 1000;
constexpr float kMoverRadius = 0.05f;
constexpr int kLandingFrames = 20;

TMesh* OurMesh(const SphereMesh& m) {
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* s = CreateSurface(mesh, nullptr);
  for (int v = 0; v < m.Verts(); ++v) {
    AddVertex(s, m.coords[3 * v], m.coords[3 * v + 1], m.coords[3 * v + 2], 0, 0, 0);
  }
  for (int t = 0; t < m.Tris(); ++t) {
    AddTriangle(s, m.corners[3 * t], m.corners[3 * t + 1], m.corners[3 * t + 2]);
  }
  return mesh;
}

// One 16-bit mesh buffer (the sphere has 50 784 vertices), corners in the same order; Irrlicht
// computes a triangle's normal as (b - a) x (c - a) as we do, so both see the same front faces.
irr::scene::SMesh* PeerMesh(const SphereMesh& m) {
  auto* buffer = new irr::scene::SMeshBuffer();
  buffer->Vertices.reallocate(static_cast<irr::u32>(m.Verts()));
  for (int v = 0; v < m.Verts(); ++v) {
    const float* p = &m.coords[3 * v];
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    buffer->Vertices.push_back(irr::video::S3DVertex(p[0], p[1], p[2], p[0] / len, p[1] / len,
                                                     p[2] / len, irr::video::SColor(0xffffffff),
                                                     0, 0));
  }
  buffer->Indices.reallocate(static_cast<irr::u32>(m.corners.size()));
  for (std::uint32_t c : m.corners) buffer->Indices.push_back(static_cast<irr::u16>(c));
  buffer->recalculateBoundingBox();
  auto* mesh = new irr::scene::SMesh();
  mesh->addMeshBuffer(buffer);
  buffer->drop();
  mesh->recalculateBoundingBox();
  return mesh;
}

// A mover's next target from where it is: a step of 0.01 along its own tangent (fixed by its
// direction d) and 0.02 towards the centre.
Dir Target(float x, float y, float z, const Dir& d) {
  const float len = std::sqrt(x * x + y * y + z * z);
  Dir t{-d[2], 0, d[0]};  // d x (0, 1, 0), or d x (1, 0, 0) near the poles
  if (std::fabs(d[1]) > 0.9f) t = {0, d[2], -d[1]};
  return {x + 0.01f * t[0] - 0.02f * x / len, y + 0.01f * t[1] - 0.02f * y / len,
          z + 0.01f * t[2] - 0.02f * z / len};
}

struct Scene {
  SphereMesh sphere = collision_bench::NoisySphere(collision_bench::kSphereDivisions);
  std::vector<Dir> rays = collision_bench::RandomDirections(kRays, 5);
  std::vector<Dir> starts = collision_bench::RandomDirections(kMovers, 9);
  TMesh* ours = nullptr;
  irr::scene::SMesh* peer_mesh = nullptr;
  irr::scene::IMeshSceneNode* peer_node = nullptr;
  irr::scene::ITriangleSelector* selector = nullptr;
  irr::scene::ISceneCollisionManager* collision = nullptr;

  Scene() {
    ours = OurMesh(sphere);
    EntityPickMode(ours, 2, 0);
    EntityType(ours, 2, 0);
    irr::scene::ISceneManager* smgr = NullDevice()->getSceneManager();
    collision = smgr->getSceneCollisionManager();
    peer_mesh = PeerMesh(sphere);
    peer_node = smgr->addMeshSceneNode(peer_mesh);
    selector = smgr->createOctreeTriangleSelector(peer_mesh, peer_node, 32);
    peer_node->setTriangleSelector(selector);
    LinePick(0, 3, 0, 0, -6, 0, 0);  // builds our tree
  }
  ~Scene() {
    FreeEntity(ours);
    selector->drop();
    peer_node->remove();
    peer_mesh->drop();
  }

  // Ray k on both sides, from `from` to `to` times its direction: whether it hit and where.
  bool OurPick(std::size_t k, float from, float to, Dir& at) const {
    const Dir& d = rays[k % rays.size()];
    const float len = to - from;
    if (LinePick(from * d[0], from * d[1], from * d[2], len * d[0], len * d[1], len * d[2], 0) ==
        nullptr) {
      return false;
    }
    at = {PickedX(), PickedY(), PickedZ()};
    return true;
  }
  bool PeerPick(std::size_t k, float from, float to, Dir& at) const {
    const Dir& d = rays[k % rays.size()];
    const irr::core::line3df ray(from * d[0], from * d[1], from * d[2], to * d[0], to * d[1],
                                 to * d[2]);
    vector3df point;
    irr::core::triangle3df triangle;
    irr::scene::ISceneNode* node = nullptr;
    if (!collision->getCollisionPoint(ray, selector, point, triangle, node)) return false;
    at = {point.X, point.Y, point.Z};
    return true;
  }
};

// One ray set: from `from` to `to` radii along each direction.
void PickRow(const Settings& settings, Scene& scene, const std::string& task, float from,
             float to, std::vector<Row>& rows) {
  std::size_t k = 0;
  Dir at;
  const Side ours{"LinePick, radius 0", [&] { scene.OurPick(k++, from, to, at); }};
  const Side peer{"Irrlicht getCollisionPoint, octree selector",
                  [&] { scene.PeerPick(k++, from, to, at); }};
  rows.push_back(Compare(settings, task, "us", ours, peer));

  // Check: both find the same nearest points.
  int ours_hits = 0, peer_hits = 0, agree = 0;
  for (std::size_t r = 0; r < scene.rays.size(); ++r) {
    Dir a, b;
    const bool ha = scene.OurPick(r, from, to, a), hb = scene.PeerPick(r, from, to, b);
    ours_hits += ha;
    peer_hits += hb;
    if (ha && hb && std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-4f) {
      ++agree;
    }
  }
  std::fprintf(stderr, "  check: %zu rays, ours hit %d, Irrlicht hit %d, same point (1e-4) %d\n",
               scene.rays.size(), ours_hits, peer_hits, agree);
}

void PickTasks(const Settings& settings, Scene& scene, std::vector<Row>& rows) {
  PickRow(settings, scene, "ray pick, 99 372-triangle mesh, through it, per pick", 3, -3, rows);
  PickRow(settings, scene, "ray pick, same mesh, short rays across the surface, per pick", 1.2f,
          0.8f, rows);

  const Side ours_build = TreeRebuildSide(scene.ours);
  const Side ours_fresh = TreeFreshBuildSide(scene.ours);
  irr::scene::ISceneManager* smgr = NullDevice()->getSceneManager();
  const Side peer_build{"Irrlicht createOctreeTriangleSelector (32 per node)", [&scene, smgr] {
                          smgr->createOctreeTriangleSelector(scene.peer_mesh, scene.peer_node, 32)
                              ->drop();
                        }};
  rows.push_back(Compare(settings, "search structure build for that mesh, once", "ms", ours_build,
                         peer_build));
  rows.push_back(Compare(settings, "search structure build for that mesh, once", "ms", ours_fresh,
                         peer_build));
}

// Mean distance of the movers' centres from the sphere's centre, and how many are off the
// surface (further than a radius and a half from it, or inside it).
void PrintMoverCheck(const char* side, const std::vector<Dir>& where) {
  double sum = 0;
  int off = 0;
  for (const Dir& p : where) {
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    sum += r;
    if (r < 0.95 || r > 1.03 + 1.5 * kMoverRadius) ++off;
  }
  std::fprintf(stderr, "  check: %s movers at mean distance %.4f from the centre, %d off the surface\n",
               side, sum / static_cast<double>(where.size()), off);
}

void SliderTasks(const Settings& settings, Scene& scene, std::vector<Row>& rows) {
  // Ours: pivots of collision type 1 sliding on the mesh (type 2). Both sides start every mover
  // at 1.15 times its direction.
  std::vector<TPivot*> movers(scene.starts.size());
  std::transform(scene.starts.begin(), scene.starts.end(), movers.begin(), [](const Dir& d) {
    TPivot* mover = CreatePivot(nullptr);
    EntityType(mover, 1, 0);
    EntityRadius(mover, kMoverRadius, kMoverRadius);
    PositionEntity(mover, 1.15f * d[0], 1.15f * d[1], 1.15f * d[2], 0);
    return mover;
  });
  Collisions(1, 2, 2, 2);
  auto our_frame = [&movers, &scene] {
    for (std::size_t i = 0; i < movers.size(); ++i) {
      TPivot* p = movers[i];
      const Dir t = Target(EntityX(p, 1), EntityY(p, 1), EntityZ(p, 1), scene.starts[i]);
      PositionEntity(p, t[0], t[1], t[2], 1);
    }
    UpdateWorld(1);
  };
  // Irrlicht.
  std::vector<vector3df> where;
  for (const Dir& d : scene.starts) where.emplace_back(1.15f * d[0], 1.15f * d[1], 1.15f * d[2]);
  const vector3df radius(kMoverRadius, kMoverRadius, kMoverRadius);
  auto peer_frame = [&where, &scene, radius] {
    for (std::size_t i = 0; i < where.size(); ++i) {
      vector3df& p = where[i];
      const Dir t = Target(p.X, p.Y, p.Z, scene.starts[i]);
      irr::core::triangle3df triangle;
      vector3df hit;
      bool falling = false;
      irr::scene::ISceneNode* node = nullptr;
      p = scene.collision->getCollisionResultPosition(
          scene.selector, p, radius, vector3df(t[0], t[1], t[2]) - p, triangle, hit, falling, node);
    }
  };
  for (int frame = 0; frame < kLandingFrames; ++frame) {
    our_frame();
    peer_frame();
  }
  rows.push_back(Compare(settings, "collide-and-slide, 1 000 spheres r 0.05 on that mesh, per frame",
                         "ms", Side{"Collisions + UpdateWorld", our_frame},
                         Side{"Irrlicht getCollisionResultPosition x 1 000", peer_frame}));

  std::vector<Dir> ours_at;
  int contacts = 0;
  for (TPivot* p : movers) {
    ours_at.push_back({EntityX(p, 1), EntityY(p, 1), EntityZ(p, 1)});
    contacts += CountCollisions(p);
  }
  std::vector<Dir> peer_at;
  for (const vector3df& p : where) peer_at.push_back({p.X, p.Y, p.Z});
  PrintMoverCheck("ours:", ours_at);
  PrintMoverCheck("Irrlicht:", peer_at);
  std::fprintf(stderr, "  check: ours %.2f contacts per mover in the last frame\n",
               static_cast<double>(contacts) / kMovers);
  for (TPivot* p : movers) FreeEntity(p);
  ClearCollisions();
}

}  // namespace

Side TreeRebuildSide(TMesh* mesh) {
  return {"tree rebuild", [mesh] {
            mesh->col_tree->reset_col_tree = 1;
            mesh->col_tree->TreeCheck(mesh);
          }};
}

Side TreeFreshBuildSide(TMesh* mesh) {
  return {"tree build, old tree freed first", [mesh] {
            FreeTree(mesh->col_tree->c_col_tree);
            mesh->col_tree->c_col_tree = nullptr;
            mesh->col_tree->TreeCheck(mesh);
          }};
}

void RunCollisionTasks(const Settings& settings, std::vector<Row>& rows) {
  if (NullDevice() == nullptr) {
    std::fprintf(stderr, "no Irrlicht device: picks and collisions skipped\n");
    return;
  }
  Scene scene;
  PickTasks(settings, scene, rows);
  SliderTasks(settings, scene, rows);
}

}  // namespace peers
