// Ray picks and tree builds against Embree 3 (Debian's libembree-dev), the field's fastest ray
// tracing kernels, on the five meshes and the same 4 096 lines of bench_pick_shapes
// (bench/pick_shapes.h). Embree gets the very triangles of our tree (its vertex and corner
// arrays, shared, not copied) and runs on one thread.
//
//   picks   ours: LinePick with radius 0. Embree: rtcIntersect1 on a scene of one triangle
//           geometry, the line as a ray from its start with tfar 1. Embree reports hits on both
//           sides of a triangle; a filter drops hits from behind (the side our picks never see),
//           so both answer the same question: the nearest front face. Checked per line: both
//           miss, or both hit within 1e-4 of each other.
//   build   our tree rebuild and build with the old tree freed first, against Embree's commit
//           of a fresh scene at build quality LOW (its Morton-code builder) and MEDIUM (binned
//           surface-area heuristic), on the 99 372-triangle noisy sphere.
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/peers/tasks.h"
#include "bench/pick_shapes.h"

namespace peers {

namespace {

using collision_bench::kShapes;
using collision_bench::Shape;
using collision_bench::Shapes;

// A front face is met against its normal, (p1 - p0) x (p2 - p0) for ours, and Embree's
// geometric normal points the same way for the same corner order.
void DropBackFaces(const RTCFilterFunctionNArguments* args) {
  for (unsigned i = 0; i < args->N; ++i) {
    if (args->valid[i] == 0) continue;
    const float along = RTCHitN_Ng_x(args->hit, args->N, i) * RTCRayN_dir_x(args->ray, args->N, i) +
                        RTCHitN_Ng_y(args->hit, args->N, i) * RTCRayN_dir_y(args->ray, args->N, i) +
                        RTCHitN_Ng_z(args->hit, args->N, i) * RTCRayN_dir_z(args->ray, args->N, i);
    if (!(along < 0)) args->valid[i] = 0;
  }
}

// A shape's triangles in Embree's buffer layout: three floats a vertex plus one of padding at
// the end (Embree reads vertices 16 bytes at a time), three corner indices a triangle.
struct EmbreeMesh {
  std::vector<float> vertices;
  std::vector<unsigned> corners;

  explicit EmbreeMesh(const TriangleTree& tree) {
    for (const ColVec& v : tree.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    vertices.push_back(0);
    for (const TreeTriangle& t : tree.triangles) {
      corners.insert(corners.end(), {static_cast<unsigned>(t.p0), static_cast<unsigned>(t.p1),
                                     static_cast<unsigned>(t.p2)});
    }
  }
  unsigned Verts() const { return static_cast<unsigned>((vertices.size() - 1) / 3); }
  unsigned Tris() const { return static_cast<unsigned>(corners.size() / 3); }

  // A committed scene over the shared arrays; the caller releases it.
  RTCScene Commit(RTCDevice device, RTCBuildQuality quality, bool filter) const {
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, quality);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, quality);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               vertices.data(), 0, 3 * sizeof(float), Verts());
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                               corners.data(), 0, 3 * sizeof(unsigned), Tris());
    if (filter) rtcSetGeometryIntersectFilterFunction(geometry, DropBackFaces);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
  }
};

// The nearest front-face hit of line on scene: whether there is one and where.
bool EmbreePick(RTCScene scene, const ColLine& line, ColVec& at) {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh{};
  rh.ray.org_x = line.o.x;
  rh.ray.org_y = line.o.y;
  rh.ray.org_z = line.o.z;
  rh.ray.dir_x = line.d.x;
  rh.ray.dir_y = line.d.y;
  rh.ray.dir_z = line.d.z;
  rh.ray.tnear = 0;
  rh.ray.tfar = 1;
  rh.ray.mask = ~0u;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  at = line.At(rh.ray.tfar);
  return true;
}

bool OurPick(const ColLine& line, ColVec& at) {
  if (LinePick(line.o.x, line.o.y, line.o.z, line.d.x, line.d.y, line.d.z, 0) == nullptr) {
    return false;
  }
  at = {PickedX(), PickedY(), PickedZ()};
  return true;
}

const char* const kShapeTasks[kShapes] = {
    "ray pick, noisy sphere (99 372 triangles), random lines, per pick",
    "ray pick, UV sphere (99 328), random lines, per pick",
    "ray pick, city of 8 281 boxes (99 372), random lines, per pick",
    "ray pick, sheet of long thin strips (99 372), random lines, per pick",
    "ray pick, the game's level (20 186), random lines, per pick",
};

void PickRows(const Settings& settings, RTCDevice device, Shapes& shapes,
              std::vector<Row>& rows) {
  for (int k = 0; k < kShapes; ++k) {
    Shape& shape = shapes.shapes[k];
    if (shape.mesh == nullptr) {
      std::fprintf(stderr, "  %s: no mesh (the level file is missing), skipped\n",
                   collision_bench::kShapeNames[k]);
      continue;
    }
    shapes.Use(k);
    const EmbreeMesh mesh(shape.Tree());
    RTCScene scene = mesh.Commit(device, RTC_BUILD_QUALITY_MEDIUM, true);
    std::size_t i = 0;
    ColVec at;
    const Side ours{"LinePick, radius 0",
                    [&] { OurPick(shape.lines[i++ % shape.lines.size()], at); }};
    const Side peer{"Embree rtcIntersect1, MEDIUM build, back faces filtered",
                    [&] { EmbreePick(scene, shape.lines[i++ % shape.lines.size()], at); }};
    rows.push_back(Compare(settings, kShapeTasks[k], "us", ours, peer));

    int ours_hits = 0, peer_hits = 0, agree = 0;
    for (const ColLine& line : shape.lines) {
      ColVec a, b;
      const bool ha = OurPick(line, a), hb = EmbreePick(scene, line, b);
      ours_hits += ha;
      peer_hits += hb;
      const ColVec gap = a - b;
      agree += ha == hb &&
               (!ha || std::fabs(gap.x) + std::fabs(gap.y) + std::fabs(gap.z) < 1e-4f);
    }
    std::fprintf(stderr,
                 "  check: %s, %zu lines, ours hit %d, Embree hit %d, same answer (both miss, "
                 "or hits within 1e-4) %d\n",
                 collision_bench::kShapeNames[k], shape.lines.size(), ours_hits, peer_hits,
                 agree);
    rtcReleaseScene(scene);
  }
  shapes.Use(-1);
}

void BuildRows(const Settings& settings, RTCDevice device, Shapes& shapes,
               std::vector<Row>& rows) {
  TMesh* mesh = shapes.shapes[0].mesh;
  const EmbreeMesh embree_mesh(shapes.shapes[0].Tree());
  const Side ours_build = TreeRebuildSide(mesh);
  const Side ours_fresh = TreeFreshBuildSide(mesh);
  for (RTCBuildQuality quality : {RTC_BUILD_QUALITY_LOW, RTC_BUILD_QUALITY_MEDIUM}) {
    const Side peer{quality == RTC_BUILD_QUALITY_LOW
                        ? "Embree rtcCommitScene, LOW (Morton) build"
                        : "Embree rtcCommitScene, MEDIUM (binned SAH) build",
                    [&embree_mesh, device, quality] {
                      rtcReleaseScene(embree_mesh.Commit(device, quality, false));
                    }};
    for (const Side* ours : {&ours_build, &ours_fresh}) {
      rows.push_back(Compare(settings, "search structure build, noisy sphere (99 372 triangles)",
                             "ms", *ours, peer));
    }
  }
}

}  // namespace

void RunEmbreeTasks(const Settings& settings, const Paths& paths, std::vector<Row>& rows) {
  RTCDevice device = rtcNewDevice("threads=1");
  if (device == nullptr) {
    std::fprintf(stderr, "no Embree device: its rows skipped\n");
    return;
  }
  {
    Shapes shapes(paths.level);
    PickRows(settings, device, shapes, rows);
    BuildRows(settings, device, shapes, rows);
    for (Shape& s : shapes.shapes) {
      if (s.mesh != nullptr) FreeEntity(s.mesh);
    }
  }
  rtcReleaseDevice(device);
}

}  // namespace peers
