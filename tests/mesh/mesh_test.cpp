// TMesh: surfaces, bounds and cull radius, merging, copies that share geometry, whole-mesh
// edits and which of them mark the bounds and the collision tree stale.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/mesh/mesh_test_util.h"
#include "engine/collision/coltree.h"
#include "engine/core/world.h"

namespace {

using MeshOpsTest = MeshTest;

// A mesh with one triangle per surface and every surface painted a different colour.
TMesh* MultiColouredMesh(int surfaces) {
  TMesh* m = CreateMesh(nullptr);
  for (int i = 0; i < surfaces; ++i) {
    TSurface* s = CreateSurface(m, nullptr);
    // Different reds (0.1, 0.2, 0.3 and so on) keep the brushes unequal, so a merge by brush
    // cannot join two of these surfaces.
    s->brush->red = 0.1f * static_cast<float>(i + 1);
    // The three vertices lie on one line, at y = 0, 1 and 2, so the triangle has no area. The mesh
    // suits checks of counts, corners and coordinates, not of normals.
    for (int v = 0; v < 3; ++v) AddVertex(s, static_cast<float>(i), static_cast<float>(v), 0, 0, 0, 0);
    AddTriangle(s, 0, 1, 2);
  }
  return m;
}

TEST_F(MeshOpsTest, SurfacesAreNumberedFromOne) {
  TMesh* m = CreateMesh(nullptr);
  EXPECT_EQ(GetSurface(m, 1), nullptr);
  TSurface* a = CreateSurface(m, nullptr);
  TSurface* b = CreateSurface(m, nullptr);
  EXPECT_EQ(CountSurfaces(m), 2);
  EXPECT_EQ(GetSurface(m, 0), nullptr);
  EXPECT_EQ(GetSurface(m, 1), a);
  EXPECT_EQ(GetSurface(m, 2), b);
  EXPECT_EQ(GetSurface(m, 3), nullptr);
  EXPECT_EQ(GetSurface(m, -1), nullptr);
  EXPECT_TRUE(m->anim_surf_list.empty());
}

TEST_F(MeshOpsTest, CreateSurfaceCopiesTheBrushAndFindSurfaceMatchesIt) {
  TMesh* m = CreateMesh(nullptr);
  Ref<TBrush> red(new TBrush);
  red->red = 1;
  red->green = 0;
  red->blue = 0;
  TSurface* plain = CreateSurface(m, nullptr);
  TSurface* painted = CreateSurface(m, red);
  EXPECT_NE(painted->brush.get(), red.get());
  EXPECT_EQ(painted->brush->green, 0.0f);
  EXPECT_EQ(FindSurface(m, red), painted);
  Ref<TBrush> plain_brush(new TBrush);
  // A brush that was never given to the mesh still finds the surface, so the match is by value and
  // not by pointer.
  EXPECT_EQ(FindSurface(m, plain_brush), plain);
  red->blue = 0.5f;
  // The surface keeps the copy made when it was created, with blue still 0, so changing the
  // caller's brush leaves nothing that matches it.
  EXPECT_EQ(FindSurface(m, red), nullptr);
}

TEST_F(MeshOpsTest, BoundsAndCullRadius) {
  TMesh* cube = CreateCube(nullptr);
  EXPECT_EQ(cube->reset_bounds, 1);
  // The first size query measures the mesh and clears reset_bounds, which is why the flag is 1
  // before these three calls and 0 after them.
  EXPECT_EQ(MeshWidth(cube), 2.0f);
  EXPECT_EQ(MeshHeight(cube), 2.0f);
  EXPECT_EQ(MeshDepth(cube), 2.0f);
  EXPECT_EQ(cube->reset_bounds, 0);
  EXPECT_FLOAT_EQ(cube->cull_radius, std::sqrt(3.0f));

  // The largest extent decides; public z (not stored) is measured; unused vertices count.
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  AddVertex(s, 0, 0, 1, 0, 0, 0);
  AddVertex(s, 1, 2, 9, 0, 0, 0);
  EXPECT_EQ(MeshDepth(m), 8.0f);
  EXPECT_EQ(m->min_z, 1.0f);
  EXPECT_EQ(m->max_z, 9.0f);
  // The extents are 1, 2 and 8. Half of the largest is 4, and the radius is the half diagonal of a
  // cube of that size, sqrt(3 * 4 * 4).
  EXPECT_FLOAT_EQ(m->cull_radius, std::sqrt(3.0f * 16));

  // Cached until something marks it stale; a negative radius is a fixed one.
  VertexCoords(s, 1, 1, 2, 3);
  // The vertex has moved from z = 9 to z = 3, but the flag is still 0, so the old depth is
  // returned. After the flag is set below, the depth is 3 - 1 = 2.
  EXPECT_EQ(MeshDepth(m), 8.0f);
  m->reset_bounds = 1;
  m->cull_radius = -5;
  EXPECT_EQ(MeshDepth(m), 2.0f);
  EXPECT_EQ(m->cull_radius, -5.0f);
}

TEST_F(MeshOpsTest, EditsMarkBoundsAndTreeAsStated) {
  struct Case {
    std::string name;
    std::function<void(TMesh*)> edit;
    int bounds;
    int tree;
  };
  // FlipMesh keeps positions but reverses triangles, so the bounds hold and the tree does not.
  // TransformMesh and VertexCoords do move vertices yet set neither flag; a caller that needs
  // fresh bounds or collisions has to set them itself.
  const std::vector<Case> cases = {
      {"CreateSurface", [](TMesh* m) { CreateSurface(m, nullptr); }, 1, 1},
      {"AddMesh onto", [](TMesh* m) { AddMesh(CreateCube(nullptr), m); }, 1, 1},
      {"FitMesh", [](TMesh* m) { FitMesh(m, 0, 0, 0, 1, 1, 1, 0); }, 1, 1},
      {"ScaleMesh", [](TMesh* m) { ScaleMesh(m, 2, 2, 2); }, 1, 1},
      {"RotateMesh", [](TMesh* m) { RotateMesh(m, 10, 20, 30); }, 1, 1},
      {"PositionMesh", [](TMesh* m) { PositionMesh(m, 1, 2, 3); }, 1, 1},
      {"FlipMesh", [](TMesh* m) { FlipMesh(m); }, 0, 1},
      {"TransformMesh", [](TMesh* m) { m->TransformMesh(TMatrix::Create()); }, 0, 0},
      {"VertexCoords", [](TMesh* m) { VertexCoords(GetSurface(m, 1), 0, 5, 5, 5); }, 0, 0},
      {"UpdateNormals", [](TMesh* m) { UpdateNormals(m); }, 0, 0},
      {"PaintMesh", [](TMesh* m) { Ref<TBrush> b(new TBrush); PaintMesh(m, b); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMesh* m = CreateCube(nullptr);
    // A new cube starts with stale bounds, so both flags are brought to 0 before the edit:
    // GetBounds clears the first and the next line the second. Otherwise a 1 afterwards would not
    // show that the edit had set it.
    m->GetBounds();
    m->col_tree->reset_col_tree = 0;
    c.edit(m);
    EXPECT_EQ(m->reset_bounds, c.bounds);
    EXPECT_EQ(m->col_tree->reset_col_tree, c.tree);
  }
}

TEST_F(MeshOpsTest, AddMeshMergesByBrushWithOffsetCorners) {
  TMesh* a = CreateCube(nullptr);
  TMesh* b = CreateCube(nullptr);
  // This moves the vertices and not the entity, so the shift of 10 is part of the geometry that
  // AddMesh copies.
  PositionMesh(a, 10, 0, 0);
  VertexColor(GetSurface(a, 1), 3, 10, 20, 30, 0.5f);
  VertexTexCoords(GetSurface(a, 1), 3, 0.25f, 0.75f, 0, 1);
  AddMesh(a, b);
  ASSERT_EQ(CountSurfaces(b), 1);
  TSurface* s = GetSurface(b, 1);
  // Both cubes have equal brushes, so the 24 vertices and 12 triangles of the source are appended
  // to the target's own. Source vertex 3 becomes 24 + 3, and source triangle 0 becomes triangle
  // 12.
  EXPECT_EQ(CountVertices(s), 48);
  EXPECT_EQ(CountTriangles(s), 24);
  // -1 has every bit set, so each kind of vertex buffer data is marked for upload after a merge.
  EXPECT_EQ(s->reset_vbo, -1);
  EXPECT_EQ(VertexX(s, 24 + 3), 11.0f);
  EXPECT_FLOAT_EQ(VertexRed(s, 24 + 3), 10.0f);
  EXPECT_EQ(VertexAlpha(s, 24 + 3), 0.5f);
  EXPECT_EQ(VertexNZ(s, 24 + 3), -1.0f);
  EXPECT_EQ(VertexU(s, 24 + 3, 1), 0.25f);
  EXPECT_EQ(TriangleVertex(s, 12, 0), 24 + 0);
  // Triangle 13 is the source's second, with corners 0, 2, 3; its last corner is shifted by the 24
  // vertices already there.
  EXPECT_EQ(TriangleVertex(s, 13, 2), 24 + 3);
  // The target spans -1 to 1 and the moved cube 9 to 11, which gives 11 - (-1) = 12.
  EXPECT_EQ(MeshWidth(b), 12.0f);

  // A surface with a brush the target lacks becomes a new surface with a copy of it.
  GetSurface(a, 1)->brush->red = 0.5f;
  AddMesh(a, b);
  ASSERT_EQ(CountSurfaces(b), 2);
  EXPECT_EQ(CountVertices(GetSurface(b, 2)), 24);
  // A new surface has no earlier vertices, so its corners keep their source numbers.
  EXPECT_EQ(TriangleVertex(GetSurface(b, 2), 0, 1), 1);
  EXPECT_EQ(GetSurface(b, 2)->brush->red, 0.5f);
  EXPECT_NE(GetSurface(b, 2)->brush.get(), GetSurface(a, 1)->brush.get());
}

// Surfaces index vertices with 16 bits, so merging stops short of 65536 vertices a surface:
// the third strip of 30 000 vertices starts a fresh surface instead of wrapping its corners.
TEST_F(MeshOpsTest, AddMeshStartsANewSurfaceBeforeSixteenBitsRunOut) {
  // Two strips make 60 000 vertices, which fits in 16 bits. A third would make 90 000, and its
  // last index, 89 999, would wrap to 24 463.
  constexpr int kStrip = 30000;
  TMesh* strip = CreateMesh(nullptr);
  TSurface* src = CreateSurface(strip, nullptr);
  for (int v = 0; v < kStrip; ++v) {
    // x equals the vertex number, so the position found through a corner tells which source vertex
    // it names.
    AddVertex(src, static_cast<float>(v), static_cast<float>(v % 2), 0, 0, 0, 0);
  }
  for (int v = 0; v + 2 < kStrip; ++v) AddTriangle(src, v, v + 1, v + 2);
  TMesh* target = CreateMesh(nullptr);
  for (int k = 0; k < 3; ++k) {
    AddMesh(strip, target);
    // Moving the strip after each merge puts the three copies at z = 0, 1 and 2, so z tells which
    // copy a merged vertex came from.
    PositionMesh(strip, 0, 0, 1);
  }
  ASSERT_EQ(CountSurfaces(target), 2);
  TSurface* first = GetSurface(target, 1);
  TSurface* second = GetSurface(target, 2);
  EXPECT_EQ(CountVertices(first), 2 * kStrip);
  EXPECT_EQ(CountVertices(second), kStrip);
  // Every corner of the last triangle of each surface names the vertex it was given.
  const int last = kStrip - 3;
  const int corner = TriangleVertex(first, CountTriangles(first) - 1, 2);
  // The strip's last triangle starts at 29 997 and ends at 29 999; after the first copy's 30 000
  // vertices that is 59 999.
  EXPECT_EQ(corner, kStrip + last + 2);
  EXPECT_EQ(VertexX(first, corner), static_cast<float>(last + 2));
  EXPECT_EQ(VertexZ(first, corner), 1.0f);
  EXPECT_EQ(TriangleVertex(second, CountTriangles(second) - 1, 2), last + 2);
  EXPECT_EQ(VertexZ(second, last + 2), 2.0f);
}

TEST_F(MeshOpsTest, AddMeshOntoItselfDoublesEverySurface) {
  TMesh* m = MultiColouredMesh(3);
  // Source and target are the same surfaces here, so the merge has to stop at the counts they had
  // at the start. Each goes from 3 to 6 vertices, and corner 2 of the added triangle becomes 3 + 2
  // = 5.
  AddMesh(m, m);
  ASSERT_EQ(CountSurfaces(m), 3);
  for (int i = 1; i <= 3; ++i) {
    TSurface* s = GetSurface(m, i);
    EXPECT_EQ(CountVertices(s), 6);
    EXPECT_EQ(CountTriangles(s), 2);
    EXPECT_EQ(TriangleVertex(s, 1, 2), 5);
    EXPECT_EQ(VertexY(s, 4), 1.0f);
  }
}

TEST_F(MeshOpsTest, CopyMeshDuplicatesGeometry) {
  TMesh* src = MultiColouredMesh(2);
  TMesh* copy = CopyMesh(src, nullptr);
  ASSERT_EQ(CountSurfaces(copy), 2);
  EXPECT_NE(GetSurface(copy, 1), GetSurface(src, 1));
  EXPECT_EQ(GetSurface(copy, 2)->brush->red, 0.2f);
  // Editing the source after the copy shows that CopyMesh gave the copy its own vertices, unlike
  // CopyEntity, whose copies share them.
  VertexCoords(GetSurface(src, 1), 0, 7, 7, 7);
  EXPECT_EQ(VertexX(GetSurface(copy, 1), 0), 0.0f);
  EXPECT_EQ(copy->CountTriangles(), 2);
}

TEST_F(MeshOpsTest, CopyEntitySharesSurfacesTreeAndBrush) {
  TMesh* src = CreateCube(nullptr);
  PositionEntity(src, 1, 2, 3, 0);
  EntityPickMode(src, 2, 0);
  src->auto_fade = 1;
  src->fade_far = 50;
  src->anim_seqs_first = {0, 4};
  // This partner is filled in by hand with two vertices: six coordinates, one bone number each and
  // no normals, just enough to see which arrays a copy duplicates.
  Ref<TSurface> partner(new TSurface);
  partner->no_verts = 2;
  partner->vert_coords = {1, 2, 3, 4, 5, 6};
  partner->vert_bone1_no = {1, 1};
  src->anim_surf_list.push_back(partner);
  TEntity* child = CreateCube(src);

  auto* copy = static_cast<TMesh*>(CopyEntity(src, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->surf_list.get(), src->surf_list.get());
  EXPECT_EQ(copy->col_tree.get(), src->col_tree.get());
  EXPECT_EQ(copy->brush.get(), src->brush.get());
  EXPECT_EQ(CountSurfaces(copy), 1);
  EXPECT_EQ(EntityX(copy, 0), 1.0f);
  EXPECT_EQ(copy->auto_fade, 1);
  EXPECT_EQ(copy->fade_far, 50.0f);
  EXPECT_EQ(copy->anim_seqs_first, src->anim_seqs_first);
  EXPECT_EQ(CountChildren(copy), 1);
  // Children are copied along with the entity, not shared: the copy has one child and it is a
  // different object.
  EXPECT_NE(GetChild(copy, 1), child);
  EXPECT_EQ(copy->pick_mode, 2);

  // An edit through the source shows in the copy.
  VertexCoords(GetSurface(src, 1), 0, 42, 0, 0);
  EXPECT_EQ(VertexX(GetSurface(copy, 1), 0), 42.0f);
  EntityColor(copy, 0, 255, 0);
  // The brush is shared, so colouring the copy green also takes the red out of the source.
  EXPECT_EQ(src->brush->red, 0.0f);

  // The animated partner: own coordinates, the source's skinning data.
  ASSERT_EQ(copy->anim_surf_list.size(), 1u);
  TSurface* cp = copy->anim_surf_list[0];
  EXPECT_NE(cp, partner.get());
  EXPECT_EQ(cp->no_verts, 2);
  EXPECT_EQ(cp->vert_coords, partner->vert_coords);
  EXPECT_EQ(cp->vert_bone1_no, partner->vert_bone1_no);
  EXPECT_TRUE(cp->vert_norm.empty());
  // Each copy needs coordinates of its own so that it can be posed apart from the source; a write
  // to one must not reach the other.
  cp->vert_coords[0] = 99;
  EXPECT_EQ(partner->vert_coords[0], 1.0f);

  // Freeing the source leaves the shared surfaces with the copy.
  FreeEntity(src);
  EXPECT_EQ(CountVertices(GetSurface(copy, 1)), 24);
  EXPECT_EQ(VertexX(GetSurface(copy, 1), 0), 42.0f);
}

TEST_F(MeshOpsTest, FlipMeshReversesAndTwiceRestores) {
  TMesh* m = CreateSphere(6, nullptr);
  TSurface* s = GetSurface(m, 1);
  const std::vector<std::uint16_t> tris = s->tris;
  const std::vector<float> norm = s->vert_norm;
  // The flags are cleared so that the check after the flip sees just the bits FlipMesh sets.
  // Positions do not change, so kVboCoords is not among them.
  s->reset_vbo = 0;
  FlipMesh(m);
  EXPECT_EQ(s->reset_vbo, kVboNormals | kVboTris);
  // Corners are stored in the reverse of the public order. Flipping reverses the stored triple, so
  // public corner 0 is now the value that used to be stored first.
  EXPECT_EQ(TriangleVertex(s, 0, 0), tris[0]);
  EXPECT_EQ(TriangleVertex(s, 0, 2), tris[2]);
  EXPECT_EQ(VertexNY(s, 0), -norm[1]);
  // The sphere is centred on the origin, so a negative product means that the face now looks
  // inwards.
  EXPECT_LT(Dot(FaceNormal(s, 5), Centroid(s, 5)), 0.0f);
  FlipMesh(m);
  EXPECT_EQ(s->tris, tris);
  // Exact equality is right here because negating a float twice gives back the same value.
  EXPECT_EQ(s->vert_norm, norm);
}

TEST_F(MeshOpsTest, ScaleAndPositionMoveVerticesNotNormals) {
  TMesh* cube = CreateCube(nullptr);
  TSurface* s = GetSurface(cube, 1);
  const std::vector<float> norm = s->vert_norm;
  ScaleMesh(cube, 2, 2, 2);
  EXPECT_EQ(MeshWidth(cube), 4.0f);
  EXPECT_EQ(s->vert_norm, norm);
  PositionMesh(cube, 1, 2, 3);
  // Vertex 0 starts at (-1, -1, -1). Scaling by 2 gives (-2, -2, -2), and the move by (1, 2, 3)
  // gives (-1, 0, 1).
  EXPECT_EQ(VertexX(s, 0), -1.0f);
  EXPECT_EQ(VertexY(s, 0), 0.0f);
  EXPECT_EQ(VertexZ(s, 0), 1.0f);
  EXPECT_EQ(s->vert_norm, norm);
  ScaleMesh(cube, 1, 1, -1);
  EXPECT_EQ(VertexZ(s, 0), -1.0f);
}

TEST_F(MeshOpsTest, RotateMeshTurnsPositionsAndNormals) {
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  AddVertex(s, 1, 0, 0, 0, 0, 0);
  VertexNormal(s, 0, 1, 0, 0);
  // Positive yaw turns left: +x goes to +z.
  RotateMesh(m, 0, 90, 0);
  EXPECT_NEAR(VertexX(s, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(VertexZ(s, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(VertexNZ(s, 0), 1.0f, 1e-6f);
  EXPECT_EQ(s->reset_vbo & (kVboCoords | kVboNormals), kVboCoords | kVboNormals);
  // The mesh turns by Rotate(-pitch, yaw, roll): the opposite pitch of RotateEntity, so +z
  // goes down.
  RotateMesh(m, 90, 0, 0);
  // The vertex enters this turn at (0, 0, 1), where the yaw above left it, so the two rotations
  // add up in the geometry.
  EXPECT_NEAR(VertexY(s, 0), -1.0f, 1e-6f);
  EXPECT_NEAR(VertexNY(s, 0), -1.0f, 1e-6f);
}

TEST_F(MeshOpsTest, TransformMeshAppliesTranslationToPositionsOnly) {
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  AddVertex(s, 1, 2, 3, 0, 0, 0);
  VertexNormal(s, 0, 0, 0, 2);
  TMatrix t = TMatrix::Create();
  t.grid[3][0] = 10;
  t.grid[3][2] = -5;  // matrix space: public z + 5
  t.grid[2][2] = 3;   // and stored z scaled by 3
  s->reset_vbo = 0;
  m->TransformMesh(t);
  EXPECT_EQ(VertexX(s, 0), 11.0f);
  // Public z 3 is stored as -3; times 3 and minus 5 that is -14, read back as 14. The normal is
  // stored as -2 and becomes -6, with no translation, so it reads 6.
  EXPECT_EQ(VertexZ(s, 0), 14.0f);
  EXPECT_EQ(VertexNZ(s, 0), 6.0f);  // not renormalised
  EXPECT_EQ(VertexNX(s, 0), 0.0f);
  // TransformMesh marks no buffer for upload, so its caller has to set the flags if the result is
  // to be drawn.
  EXPECT_EQ(s->reset_vbo, 0);
}

TEST_F(MeshOpsTest, FitMeshIntoABox) {
  TMesh* cube = CreateCube(nullptr);
  FitMesh(cube, 1, 2, 3, 4, 6, 8, 0);
  EXPECT_EQ(cube->reset_bounds, 1);
  // FitMesh leaves the bounds stale, so they are measured again before the fields are read
  // directly. The box runs from each corner to corner plus size, for example 1 to 1 + 4 in x.
  cube->GetBounds();
  EXPECT_EQ(cube->min_x, 1.0f);
  EXPECT_EQ(cube->max_x, 5.0f);
  EXPECT_EQ(cube->min_y, 2.0f);
  EXPECT_EQ(cube->max_y, 8.0f);
  EXPECT_EQ(cube->min_z, 3.0f);
  EXPECT_EQ(cube->max_z, 11.0f);
  // Normals are multiplied by old extent / new extent and not renormalised.
  TSurface* s = GetSurface(cube, 1);
  EXPECT_FLOAT_EQ(VertexNZ(s, 0), -2.0f / 8);

  // Uniform: the tightest axis decides, the others are centred in the box.
  TMesh* uni = CreateCube(nullptr);
  // The axes would allow factors of 4 / 2 = 2, 10 / 2 = 5 and 5. The smallest is used on each
  // axis, so the height is 4 and is centred at (10 - 4) / 2 = 3.
  FitMesh(uni, 0, 0, 0, 4, 10, 10, 1);
  uni->GetBounds();
  EXPECT_FLOAT_EQ(MeshWidth(uni), 4.0f);
  EXPECT_FLOAT_EQ(MeshHeight(uni), 4.0f);
  EXPECT_FLOAT_EQ(uni->min_y, 3.0f);
  EXPECT_FLOAT_EQ(uni->min_z, 3.0f);
}

TEST_F(MeshOpsTest, FitMeshOfAFlatMeshPutsItOnTheNearSide) {
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  AddVertex(s, -1, -1, 5, 0, 0, 0);
  AddVertex(s, 1, -1, 5, 0, 0, 0);
  AddVertex(s, 0, 1, 5, 0, 0, 0);
  AddTriangle(s, 0, 1, 2);
  // The mesh has no depth, so a plain scale of new extent over old would divide by zero. The
  // finite checks below catch an infinity or NaN that got into the normals.
  FitMesh(m, 0, 0, 0, 1, 1, 1, 0);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(VertexZ(s, v), 0.0f);
    EXPECT_TRUE(std::isfinite(VertexNZ(s, v)));
  }
  EXPECT_EQ(VertexX(s, 1), 1.0f);
  EXPECT_EQ(VertexY(s, 2), 1.0f);
}

TEST_F(MeshOpsTest, UpdateNormalsMergesEqualPositions) {
  // Two faces of a right angle, each with its own vertices, sharing the edge x = 0.
  TMesh* m = CreateMesh(nullptr);
  TSurface* s = CreateSurface(m, nullptr);
  const float tiny = 5e-7f;  // within the 1e-6 tolerance
  AddVertex(s, 0, 0, 0, 0, 0, 0);
  AddVertex(s, 0, 1, 0, 0, 0, 0);
  AddVertex(s, 1, 1, 0, 0, 0, 0);  // faces -z
  // This vertex stands for the same point as vertex 0 but belongs to the other face, so the two
  // must end with one common normal.
  AddVertex(s, tiny, 0, 0, 0, 0, 0);
  AddVertex(s, 0, 0, 1, 0, 0, 0);
  AddVertex(s, 0, 1, 1, 0, 0, 0);  // faces -x
  AddVertex(s, 5, 5, 5, 0, 0, 0);  // used by no triangle
  AddVertex(s, 9, 9, 9, 0, 0, 0);
  AddVertex(s, 9, 9, 9, 0, 0, 0);
  AddVertex(s, 9, 9, 9, 0, 0, 0);  // a zero-area triangle
  AddTriangle(s, 0, 1, 2);
  AddTriangle(s, 3, 4, 5);
  AddTriangle(s, 7, 8, 9);
  VertexNormal(s, 6, 0.5f, 0.5f, 0.5f);
  // The zero-area triangle's corners share one position but start with different normals. Vertex 7
  // has to keep this one and vertex 9 its zero, so neither is recomputed nor spread to the other.
  VertexNormal(s, 7, 0, 1, 0);
  s->reset_vbo = 0;
  UpdateNormals(m);
  EXPECT_EQ(s->reset_vbo, kVboNormals);

  // The faces point along -z and -x and have equal areas, so their sum is along (-1, 0, -1), which
  // has components of -sqrt(0.5) at unit length.
  const float h = std::sqrt(0.5f);
  for (int v : {0, 3}) {  // on the shared edge, at y = 0
    EXPECT_NEAR(VertexNX(s, v), -h, 1e-6f) << v;
    EXPECT_NEAR(VertexNY(s, v), 0.0f, 1e-6f) << v;
    EXPECT_NEAR(VertexNZ(s, v), -h, 1e-6f) << v;
  }
  EXPECT_NEAR(VertexNZ(s, 1), -1.0f, 1e-6f);  // only on the first face
  EXPECT_NEAR(VertexNZ(s, 2), -1.0f, 1e-6f);
  EXPECT_NEAR(VertexNX(s, 4), -1.0f, 1e-6f);  // only on the second
  EXPECT_EQ(VertexNX(s, 6), 0.5f);            // unused: unchanged
  EXPECT_EQ(VertexNY(s, 7), 1.0f);            // only on a zero-area triangle: unchanged
  EXPECT_EQ(VertexNY(s, 9), 0.0f);
}

TEST_F(MeshOpsTest, UpdateNormalsMergesExactlyEqualPositionsAsTheToleranceDoes) {
  // A rippled grid whose quads have their own corners: surface 1 as it is (no two different
  // values of a coordinate within the tolerance, so positions are merged by their exact values),
  // surface 2 the same with two more vertices, used by no triangle, whose x values lie within
  // the tolerance of each other (so it is merged through the tolerant order). Column 0 gives
  // half its corners x = -0: the same position as 0. Both must give the same bits.
  TMesh* m = CreateMesh(nullptr);
  const int n = 6;
  for (int part = 0; part < 2; ++part) {
    TSurface* s = CreateSurface(m, nullptr);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        auto corner = [&](int x, int z) {
          const float fx = x == 0 && (z + j) % 2 == 0 ? -0.0f : 0.25f * x;
          return AddVertex(s, fx, 0.1f * ((x * 7 + z * 3) % 5), 0.25f * z, 0, 0, 0);
        };
        const int a = corner(i, j), b = corner(i, j + 1), c = corner(i + 1, j + 1),
                  d = corner(i + 1, j);
        AddTriangle(s, a, b, c);
        AddTriangle(s, a, c, d);
      }
    }
    if (part == 1) {
      AddVertex(s, 0.125f, 50, 50, 0, 0, 0);
      AddVertex(s, 0.125f + 5e-7f, 50, 50, 0, 0, 0);
    }
  }
  UpdateNormals(m);
  TSurface* exact = GetSurface(m, 1);
  TSurface* tolerant = GetSurface(m, 2);
  ASSERT_EQ(CountVertices(exact), 4 * n * n);
  for (int v = 0; v < CountVertices(exact); ++v) {
    EXPECT_EQ(VertexNX(exact, v), VertexNX(tolerant, v)) << v;
    EXPECT_EQ(VertexNY(exact, v), VertexNY(tolerant, v)) << v;
    EXPECT_EQ(VertexNZ(exact, v), VertexNZ(tolerant, v)) << v;
  }
  // Merged: grid point (1, 1) is corner c of quad (0, 0), d of (0, 1), b of (1, 0), a of (1, 1);
  // grid point (0, 1), x = -0 in one quad and 0 in the other, is b of (0, 0) and a of (0, 1).
  const int quad = 4;
  const int point_11[] = {2, quad * n + 3, quad + 1, quad * (n + 1)};
  for (int v : point_11) {
    EXPECT_EQ(VertexNX(exact, v), VertexNX(exact, point_11[0])) << v;
    EXPECT_EQ(VertexNY(exact, v), VertexNY(exact, point_11[0])) << v;
  }
  EXPECT_EQ(VertexNY(exact, 1), VertexNY(exact, quad * n));
  EXPECT_EQ(VertexNZ(exact, 1), VertexNZ(exact, quad * n));
}

TEST_F(MeshOpsTest, UpdateNormalsSmoothsSurfacesSeparately) {
  TMesh* m = CreateMesh(nullptr);
  for (int i = 0; i < 2; ++i) {
    TSurface* s = CreateSurface(m, nullptr);
    AddVertex(s, 0, 0, 0, 0, 0, 0);
    AddVertex(s, 0, 1, 0, 0, 0, 0);
    AddVertex(s, 1, 1, 0, 0, 0, 0);
    if (i == 0) {
      AddTriangle(s, 0, 1, 2);
    } else {
      // The second surface has the same positions with the opposite winding. If smoothing crossed
      // surfaces, the two normals would cancel out instead of staying at -1 and 1.
      AddTriangle(s, 2, 1, 0);
    }
  }
  UpdateNormals(m);
  EXPECT_NEAR(VertexNZ(GetSurface(m, 1), 0), -1.0f, 1e-6f);
  EXPECT_NEAR(VertexNZ(GetSurface(m, 2), 0), 1.0f, 1e-6f);
}

TEST_F(MeshOpsTest, UpdateNormalsSkipsTrianglesNamingMissingVertices) {
  TMesh* m = CreateCube(nullptr);
  TSurface* s = GetSurface(m, 1);
  // This drops the vertices but keeps the cube's 12 triangles, which still name vertices up to 23
  // while just vertex 0 is added back. Using them would read past the arrays.
  ClearSurface(s, 1, 0);
  AddVertex(s, 0, 0, 0, 0, 0, 0);
  UpdateNormals(m);
  EXPECT_EQ(VertexNX(s, 0), 0.0f);
  EXPECT_EQ(VertexNY(s, 0), 0.0f);
  EXPECT_EQ(VertexNZ(s, 0), 0.0f);
}

TEST_F(MeshOpsTest, PaintMeshPaintsEverySurface) {
  TMesh* m = MultiColouredMesh(2);
  Ref<TBrush> paint(new TBrush);
  paint->green = 0.25f;
  paint->tex_frame = 3;
  PaintMesh(m, paint);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(GetSurface(m, i)->brush->green, 0.25f);
    // Painting replaces the whole colour, so the reds of 0.1 and 0.2 give way to the paint's
    // default of 1. The frame number is not carried over and stays 0.
    EXPECT_EQ(GetSurface(m, i)->brush->red, 1.0f);
    EXPECT_EQ(GetSurface(m, i)->brush->tex_frame, 0);
  }
}

TEST_F(MeshOpsTest, CollapseAnimMeshBakesChildrenInWorldSpace) {
  TMesh* root = CreateCube(nullptr);
  TMesh* child = CreateCube(root);
  // The pivot has no geometry; the blue cube below it is reached only if the walk goes on through
  // entities that are not meshes.
  TEntity* pivot = CreatePivot(child);
  TMesh* grandchild = CreateCube(pivot);
  PositionEntity(root, 10, 0, 0, 0);
  PositionEntity(child, 0, 5, 0, 0);
  PositionEntity(grandchild, 0, 0, 20, 0);
  GetSurface(grandchild, 1)->brush->blue = 0.5f;
  // The positions set above are brought into the entities' matrices before the bake, which works
  // in world space.
  UpdateEntityMatrices();

  TMesh* baked = root->CollapseAnimMesh(nullptr);
  ASSERT_NE(baked, nullptr);
  EXPECT_FALSE(baked->in_all_entities);
  EXPECT_EQ(baked->GetParent(), nullptr);
  ASSERT_EQ(CountSurfaces(baked), 2);  // two cubes merge, the blue one stays apart
  EXPECT_EQ(CountVertices(GetSurface(baked, 1)), 48);
  baked->GetBounds();
  EXPECT_NEAR(baked->min_x, 9.0f, 1e-5f);
  EXPECT_NEAR(baked->max_x, 11.0f, 1e-5f);
  EXPECT_NEAR(baked->max_y, 6.0f, 1e-5f);
  // The offsets add up along the chain: the blue cube's centre is at (10, 5, 20), so z reaches 21
  // and y reaches 5 + 1 = 6.
  EXPECT_NEAR(baked->max_z, 21.0f, 1e-5f);
  // The sources were transformed in place.
  EXPECT_NEAR(VertexX(GetSurface(root, 1), 0), 9.0f, 1e-5f);
  // The baked mesh is not in the entity list, so the fixture's ClearWorld would not free it and
  // the test has to.
  delete baked;
}

// Bones are collected depth-first, each before its own descendants, through non-bones too;
// a copy's list holds its own copied bones.
TEST_F(MeshOpsTest, BonesAreCollectedDepthFirstAndRebuiltForCopies) {
  // A bone made with new is neither parented nor listed, so both are done here; being in
  // all_entities lets the fixture's cleanup find it.
  auto attach = [](TEntity* entity, TEntity* parent) {
    entity->AddParent(parent);
    entity->EntityListAdd(g_world.all_entities);
    return entity;
  };
  TMesh* m = CreateMesh(nullptr);
  TEntity* a = attach(new TBone, m);
  TEntity* pivot = CreatePivot(a);
  TEntity* b = attach(new TBone, pivot);
  TEntity* c = attach(new TBone, a);
  TEntity* d = attach(new TBone, m);
  std::vector<Link<TBone>> links;
  int count = 0;
  // The tree is m with a and d, a with the pivot and c, and the pivot with b. Going down before
  // sideways gives a, b, c, d.
  TMesh::CopyBonesList(m, links, count);
  EXPECT_EQ(count, 4);
  const std::vector<TBone*> bones(links.begin(), links.end());
  EXPECT_EQ(bones, (std::vector<TBone*>{a->AsBone(), b->AsBone(), c->AsBone(), d->AsBone()}));

  // CopyEntity rebuilds the list for a mesh that has bones, so the collected links are handed to
  // the source first.
  m->bones = links;
  auto* copy = static_cast<TMesh*>(CopyEntity(m, nullptr));
  ASSERT_EQ(copy->bones.size(), 4u);
  EXPECT_EQ(copy->bones[0].get(), GetChild(copy, 1));
  // The last bone is the copy of d, the mesh's second child; the two in between sit deeper, under
  // the first child.
  EXPECT_EQ(copy->bones[3].get(), GetChild(copy, 2));
  for (TBone* bone : copy->bones) {
    EXPECT_EQ(std::count(bones.begin(), bones.end(), bone), 0);
  }
  FreeEntity(copy);
  EXPECT_EQ(m->bones.size(), 4u);
}

}  // namespace
