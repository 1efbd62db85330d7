// TMesh: creation, copies, the surface list, bounds, and baking a hierarchy into one mesh.
// Whole-mesh geometry edits are in mesh_edit.cpp, normal rebuilding in mesh_normals.cpp and
// the primitive builders in primitives.cpp.
#include "engine/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/collision/coltree.h"
#include "engine/core/entity_walk.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/surface.h"
#include "engine/model/bone.h"
#include "platform/log.h"

// Keeps a mesh's surfaces, its bounding box and its links to bones and a collision tree. A new
// mesh starts with its own empty list and tree; CopyEntity swaps both for the source's, while
// CopyMesh fills a fresh mesh through AddMesh. Adding a surface only marks the derived data stale,
// and the size queries call GetBounds, which rescans the vertices when that mark is set.
TMesh::TMesh() : surf_list(std::make_shared<SurfaceList>()), col_tree(new TColTree) {}

TMesh::~TMesh() = default;

// Only sets flags, so a run of edits costs one rescan, at the next GetBounds.
void TMesh::MarkGeometryChanged() {
  reset_bounds = 1;
  if (col_tree) col_tree->reset_col_tree = 1;
}

TMesh* TMesh::CreateMesh(TEntity* parent) {
  auto* mesh = new TMesh;
  mesh->class_name = "Mesh";
  mesh->AddToWorld(parent);
  return mesh;
}

TEntity* TMesh::NewCopy() const { return new TMesh; }

void TMesh::FinishCopy(TEntity* entity_copy, TEntity* parent, CopiedBones copied_bones) const {
  auto* copy = static_cast<TMesh*>(entity_copy);
  CopyEntityBase(copy, parent);
  CopyEntityFields(copy);
  copy->auto_fade = auto_fade;
  copy->fade_near = fade_near;
  copy->fade_far = fade_far;
  copy->anim = anim;
  copy->anim_render = anim_render;
  copy->anim_mode = anim_mode;
  copy->anim_time = anim_time;
  copy->anim_speed = anim_speed;
  copy->anim_seq = anim_seq;
  copy->anim_trans = anim_trans;
  copy->anim_dir = anim_dir;
  copy->anim_seqs_first = anim_seqs_first;
  copy->anim_seqs_last = anim_seqs_last;
  copy->anim_seqs_name = anim_seqs_name;
  copy->no_seqs = no_seqs;
  copy->anim_update = anim_update;
  copy->brush = brush;  // shared: EntityColor on either mesh changes both

  copy->min_x = min_x;
  copy->min_y = min_y;
  copy->min_z = min_z;
  copy->max_x = max_x;
  copy->max_y = max_y;
  copy->max_z = max_z;
  copy->no_surfs = no_surfs;
  copy->reset_bounds = reset_bounds;
  copy->surf_list = surf_list;
  copy->col_tree = col_tree;

  // Each copy animates its own vertex positions; the skinning data never changes after
  // loading, so the copy's partner surfaces take the source's values.
  for (const Ref<TSurface>& src : anim_surf_list) {
    auto* s = new TSurface;
    s->no_verts = src->no_verts;
    s->vert_coords = src->vert_coords;
    s->vert_array_size = src->vert_array_size;
    s->tri_array_size = src->tri_array_size;
    s->vmin = src->vmin;
    s->vmax = src->vmax;
    s->vert_bone1_no = src->vert_bone1_no;
    s->vert_bone2_no = src->vert_bone2_no;
    s->vert_bone3_no = src->vert_bone3_no;
    s->vert_bone4_no = src->vert_bone4_no;
    s->vert_weight1 = src->vert_weight1;
    s->vert_weight2 = src->vert_weight2;
    s->vert_weight3 = src->vert_weight3;
    s->vert_weight4 = src->vert_weight4;
    s->reset_vbo = -1;
    copy->anim_surf_list.push_back(s);
  }
  // The bones under the copy, as CopyBonesList(copy, ...) finds them.
  copy->bones.assign(copied_bones.begin, copied_bones.end);
}

int TMesh::FreeEntity() {
  // surf_list stays: a copy made by CopyEntity may still draw it.
  anim_surf_list.clear();
  bones.clear();
  return TEntity::FreeEntity();
}

TMesh* TMesh::CopyMesh(TEntity* parent) {
  TMesh* mesh = CreateMesh(parent);
  // AddMesh takes the destination as its argument: geometry goes from this mesh into the new one.
  AddMesh(mesh);
  return mesh;
}

TSurface* TMesh::CreateSurface(TBrush* with_brush) {
  if (AsTerrain() != nullptr) {
    platform::DebugLogOnce("CreateSurface: a terrain has no surfaces (its grid is its geometry); "
                           "none made");
    return nullptr;
  }
  auto* surf = new TSurface;
  surf_list->push_back(surf);
  no_surfs += 1;
  if (with_brush != nullptr) surf->brush = with_brush->Copy();
  MarkGeometryChanged();
  return surf;
}

int TMesh::CountSurfaces() const { return no_surfs; }

TSurface* TMesh::GetSurface(int index) const {
  // Indices start at 1: with three surfaces, 3 reads element 2, while 0 and 4 give none. Testing
  // for below 1 first keeps negative values out of the unsigned cast.
  if (index < 1 || static_cast<std::size_t>(index) > surf_list->size()) return nullptr;
  return (*surf_list)[index - 1];
}

// Returns the first match in list order, comparing brush settings rather than pointers; name and
// tex_frame play no part. A null with_brush matches only a surface that has no brush.
TSurface* TMesh::FindSurface(TBrush* with_brush) const {
  for (const Ref<TSurface>& s : *surf_list) {
    if (s && TBrush::CompareBrushes(with_brush, s->brush) == 1) return s;
  }
  return nullptr;
}

int TMesh::CountVertices() const {
  int total = 0;
  for (int i = 1; i <= no_surfs; ++i) {
    if (TSurface* s = GetSurface(i)) total += s->no_verts;
  }
  return total;
}

int TMesh::CountTriangles() const {
  int total = 0;
  for (int i = 1; i <= no_surfs; ++i) {
    if (TSurface* s = GetSurface(i)) total += s->no_tris;
  }
  return total;
}

int TMesh::GetBounds() {
  if (reset_bounds != 1) return 0;
  reset_bounds = 0;
  MeasureBounds();
  const float width = max_x - min_x, height = max_y - min_y, depth = max_z - min_z;
  if (cull_radius < 0) return 0;  // a negative radius is a fixed one (MeshCullRadius)
  const float r = std::max({width, height, depth}) / 2.0f;
  cull_radius = std::sqrt(r * r + r * r + r * r);
  return 0;
}

void TMesh::MeasureBounds() {
  min_x = min_y = min_z = 1e9f;
  max_x = max_y = max_z = -1e9f;
  // Every vertex counts, used by a triangle or not; stored z is negated back to public space.
  for (const Ref<TSurface>& s : *surf_list) {
    if (!s) continue;
    const int n = TSurface::Held(s->vert_coords.size(), 3, s->no_verts);
    const float* c = s->vert_coords.data();
    for (int v = 0; v < n; ++v, c += 3) {
      min_x = std::min(min_x, c[0]);
      max_x = std::max(max_x, c[0]);
      min_y = std::min(min_y, c[1]);
      max_y = std::max(max_y, c[1]);
      min_z = std::min(min_z, -c[2]);
      max_z = std::max(max_z, -c[2]);
    }
  }
}

float TMesh::MeshWidth() {
  // Refreshes the box first, as an edit may have left min_x and max_x stale.
  GetBounds();
  return max_x - min_x;
}

float TMesh::MeshHeight() {
  GetBounds();
  return max_y - min_y;
}

float TMesh::MeshDepth() {
  GetBounds();
  return max_z - min_z;
}

int TMesh::CopyBonesList(TEntity* entity, std::vector<Link<TBone>>& bone_list, int& count) {
  if (entity == nullptr) return 0;
  VisitDescendants(entity, [&](TEntity* e) {
    if (TBone* bone = e->AsBone()) {
      count += 1;
      bone_list.push_back(bone);
    }
    return true;
  });
  return 0;
}

