// TSurface: stored versus public form, growth, reset_vbo bits, index rejection, copies and the
// two removal functions. No OpenGL: buffer uploads are tested in tests/mesh_gl.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"

namespace {

// A surface owned by the test (surfaces are reference counted).
struct SurfaceTest : ::testing::Test {
  // The test owns the surface through surf, and s is only a borrowed pointer into it, valid while
  // surf holds its reference. GoogleTest builds a new fixture for each test, so every case starts
  // from an untouched surface.
  Ref<TSurface> surf{new TSurface};
  TSurface* s = surf.get();
};

// Capacity doubles as soon as the new count would reach it, so it stays above no_verts: after 1, 2
// and 3 vertices it is 2, 4 and 4, and after 100 it is 128.
TEST_F(SurfaceTest, AddVertexGrowsByDoublingAndReturnsIndices) {
  EXPECT_EQ(s->AddVertex(0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(s->vert_array_size, 2);
  EXPECT_EQ(s->AddVertex(0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(s->vert_array_size, 4);
  EXPECT_EQ(s->AddVertex(0, 0, 0, 0, 0, 0), 2);
  EXPECT_EQ(s->vert_array_size, 4);
  // Each x equals its index, so reading 99 back at the end shows that the data survived the
  // reallocations on the way.
  for (int i = 3; i < 100; ++i) ASSERT_EQ(s->AddVertex(i, 0, 0, 0, 0, 0), i);
  EXPECT_EQ(s->vert_array_size, 128);
  // The arrays are sized by capacity, not by count: 3 floats per position or normal, 2 per
  // coordinate pair, 4 per colour. Their size() must therefore not be taken for the number of
  // vertices; that is no_verts.
  EXPECT_EQ(s->vert_coords.size(), 128u * 3);
  EXPECT_EQ(s->vert_norm.size(), 128u * 3);
  EXPECT_EQ(s->vert_tex_coords0.size(), 128u * 2);
  EXPECT_EQ(s->vert_tex_coords1.size(), 128u * 2);
  EXPECT_EQ(s->vert_col.size(), 128u * 4);
  EXPECT_EQ(s->VertexX(99), 99.0f);
  // AddVertex alone marks nothing.
  EXPECT_EQ(s->reset_vbo, -1);
  // A new surface has every bit set (-1), which would hide an extra mark, so the bits are cleared
  // before the call is repeated.
  s->reset_vbo = 0;
  s->AddVertex(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s->reset_vbo, 0);
}

TEST_F(SurfaceTest, AddTriangleStoresCornersReversedAndReturnsTheCount) {
  for (int i = 0; i < 3; ++i) s->AddVertex(0, 0, 0, 0, 0, 0);
  s->reset_vbo = 0;
  EXPECT_EQ(s->AddTriangle(0, 1, 2), 1);
  // Normals and colours are left unmarked, so an upload has to notice by their length that those
  // arrays no longer fit the vertex count.
  EXPECT_EQ(s->reset_vbo, kVboCoords | kVboTexCoords | kVboTris);
  // Storage holds 2, 1, 0 and TriangleVertex turns the order back. Negating z mirrors the geometry
  // and flips the winding; the reversed corners flip it again, so the two conventions must change
  // together.
  EXPECT_EQ(s->tris[0], 2);
  EXPECT_EQ(s->tris[2], 0);
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(0, 1), 1);
  EXPECT_EQ(s->TriangleVertex(0, 2), 2);
  EXPECT_EQ(s->tri_array_size, 2);
  EXPECT_EQ(s->AddTriangle(2, 1, 0), 2);
  EXPECT_EQ(s->tri_array_size, 4);
  EXPECT_EQ(s->TriangleVertex(1, 0), 2);
  // Indices keep their low 16 bits.
  s->AddTriangle(65536 + 5, 70000, 1);
  // 65541 keeps 5 and 70000 keeps 4464. The surface has only three vertices, so this also shows
  // that AddTriangle accepts corners naming no vertex; code that follows them has to check the
  // range itself.
  EXPECT_EQ(s->TriangleVertex(2, 0), 5);
  EXPECT_EQ(s->TriangleVertex(2, 1), 70000 - 65536);
}

TEST_F(SurfaceTest, PublicValuesReadBackAndStoredFormNegatesZ) {
  const int v = s->AddVertex(1, 2, 3, 0.5f, 0.25f, 9);
  EXPECT_EQ(s->vert_coords[2], -3.0f);
  EXPECT_EQ(s->VertexX(v), 1.0f);
  EXPECT_EQ(s->VertexY(v), 2.0f);
  EXPECT_EQ(s->VertexZ(v), 3.0f);
  EXPECT_EQ(s->VertexU(v, 0), 0.5f);
  EXPECT_EQ(s->VertexV(v, 0), 0.25f);
  // The w of 9 passed to AddVertex has no array to go to, so it reads back as 0.
  EXPECT_EQ(s->VertexW(v, 0), 0.0f);
  EXPECT_EQ(s->VertexU(v, 1), 0.0f);
  // A new vertex is opaque white. Public colour channels run to 255 while alpha runs to 1, and
  // mixing up the two scales is an easy mistake in callers.
  EXPECT_EQ(s->VertexRed(v), 255.0f);
  EXPECT_EQ(s->VertexGreen(v), 255.0f);
  EXPECT_EQ(s->VertexBlue(v), 255.0f);
  EXPECT_EQ(s->VertexAlpha(v), 1.0f);
  EXPECT_EQ(s->VertexNX(v), 0.0f);

  s->VertexColor(v, 255, 128, 0, 0.5f);
  EXPECT_FLOAT_EQ(s->VertexRed(v), 255.0f);
  EXPECT_FLOAT_EQ(s->VertexGreen(v), 128.0f);
  EXPECT_FLOAT_EQ(s->VertexBlue(v), 0.0f);
  EXPECT_EQ(s->VertexAlpha(v), 0.5f);
  // Channels are stored divided by 255, here 128 as about 0.502. The round trip can lose a last
  // bit, hence the tolerant comparison for colours, while the binary fractions used elsewhere
  // compare exactly.
  EXPECT_FLOAT_EQ(s->vert_col[1], 128.0f / 255.0f);

  s->VertexNormal(v, 0.25f, 0.5f, 0.75f);
  // The normal is stored as given, apart from the sign of z: this one has length of about 0.94 and
  // is not scaled to 1.
  EXPECT_EQ(s->vert_norm[2], -0.75f);
  EXPECT_EQ(s->VertexNX(v), 0.25f);
  EXPECT_EQ(s->VertexNY(v), 0.5f);
  EXPECT_EQ(s->VertexNZ(v), 0.75f);

  s->VertexCoords(v, -4, 5, -6);
  EXPECT_EQ(s->vert_coords[2], 6.0f);
  EXPECT_EQ(s->VertexZ(v), -6.0f);

  s->VertexTexCoords(v, 0.75f, 0.125f, 3, 1);
  EXPECT_EQ(s->VertexU(v, 1), 0.75f);
  EXPECT_EQ(s->VertexV(v, 1), 0.125f);
  EXPECT_EQ(s->VertexU(v, 0), 0.5f);  // set 0 untouched
  EXPECT_EQ(s->VertexU(v, 2), 0.0f);
  EXPECT_EQ(s->VertexV(v, 2), 0.0f);
}

// Each setter marks exactly its array; coordinate set 2 stores nothing but still marks.
TEST_F(SurfaceTest, SettersMarkTheirArrays) {
  // Index 0 must exist, because a setter given an index outside the count returns without marking
  // anything.
  s->AddVertex(0, 0, 0, 0, 0, 0);
  struct Case {
    const char* name;
    std::function<void(TSurface*)> edit;
    int bits;
  };
  const std::vector<Case> cases = {
      {"VertexCoords", [](TSurface* t) { t->VertexCoords(0, 1, 2, 3); }, kVboCoords},
      {"VertexNormal", [](TSurface* t) { t->VertexNormal(0, 0, 1, 0); }, kVboNormals},
      {"VertexColor", [](TSurface* t) { t->VertexColor(0, 1, 2, 3, 1); }, kVboColors},
      {"VertexTexCoords set 1", [](TSurface* t) { t->VertexTexCoords(0, 1, 1, 0, 1); },
       kVboTexCoords},
      {"VertexTexCoords set 2", [](TSurface* t) { t->VertexTexCoords(0, 1, 1, 0, 2); },
       kVboTexCoords},
  };
  for (const Case& c : cases) {
    // Clearing the bits before each edit keeps one setter's mark from covering for the next one's.
    s->reset_vbo = 0;
    c.edit(s);
    EXPECT_EQ(s->reset_vbo, c.bits) << c.name;
  }
  const std::vector<float> coords0 = s->vert_tex_coords0, coords1 = s->vert_tex_coords1;
  s->VertexTexCoords(0, 9, 9, 0, 2);
  EXPECT_EQ(s->vert_tex_coords0, coords0);
  EXPECT_EQ(s->vert_tex_coords1, coords1);
}

// Out-of-range indices change nothing and read 0; none of them may touch memory outside the
// arrays (the sanitizer build checks that).
TEST_F(SurfaceTest, IndicesOutsideTheCountsAreRejected) {
  s->AddVertex(1, 2, 3, 0.5f, 0.5f, 0);
  s->AddVertex(4, 5, 6, 0.5f, 0.5f, 0);
  s->AddVertex(7, 8, 9, 0.5f, 0.5f, 0);
  s->AddTriangle(0, 1, 2);
  // Spare capacity exists past no_verts (vert_array_size 4): vertex 3 must still be refused.
  ASSERT_GT(s->vert_array_size, s->no_verts);
  // The snapshots take in the spare capacity too, so a write to vertex 3 would show up although no
  // accessor can read it.
  const std::vector<float> coords = s->vert_coords, norm = s->vert_norm, col = s->vert_col,
                           tex0 = s->vert_tex_coords0, tex1 = s->vert_tex_coords1;
  const std::vector<std::uint16_t> tris = s->tris;
  s->reset_vbo = 0;
  // Each value is outside both the three vertices and the single triangle. With -(1 << 30), an
  // offset of four floats per vertex would wrap to 0 in 32-bit arithmetic, so the index has to be
  // checked before it is multiplied.
  for (int bad : {-1, 3, 4, 1 << 20, -(1 << 30)}) {
    SCOPED_TRACE(bad);
    s->VertexCoords(bad, 9, 9, 9);
    s->VertexNormal(bad, 9, 9, 9);
    s->VertexColor(bad, 9, 9, 9, 9);
    s->VertexTexCoords(bad, 9, 9, 9, 0);
    s->VertexTexCoords(bad, 9, 9, 9, 1);
    for (float value : {s->VertexX(bad), s->VertexY(bad), s->VertexZ(bad), s->VertexRed(bad),
                        s->VertexGreen(bad), s->VertexBlue(bad), s->VertexAlpha(bad),
                        s->VertexNX(bad), s->VertexNY(bad), s->VertexNZ(bad),
                        s->VertexU(bad, 0), s->VertexV(bad, 1)}) {
      EXPECT_EQ(value, 0.0f);
    }
    // 0 is also a valid vertex index, so a caller cannot tell a refusal from a corner that really
    // names vertex 0.
    EXPECT_EQ(s->TriangleVertex(bad, 0), 0);
    EXPECT_EQ(s->TriangleNX(bad), 0.0f);
    EXPECT_EQ(s->TriangleNY(bad), 0.0f);
    EXPECT_EQ(s->TriangleNZ(bad), 0.0f);
    TSurface::RemoveTri(s, bad);
  }
  // The triangle is valid here and only the corner is wrong. Because corners are stored reversed,
  // corner 3 would map to slot -1, just before the array.
  for (int corner : {-1, 3}) EXPECT_EQ(s->TriangleVertex(0, corner), 0);
  EXPECT_EQ(s->reset_vbo, 0);
  EXPECT_EQ(s->vert_coords, coords);
  EXPECT_EQ(s->vert_norm, norm);
  EXPECT_EQ(s->vert_col, col);
  EXPECT_EQ(s->vert_tex_coords0, tex0);
  EXPECT_EQ(s->vert_tex_coords1, tex1);
  EXPECT_EQ(s->tris, tris);
  EXPECT_EQ(s->no_tris, 1);
}

// An animated partner surface holds coordinates only: reading its other arrays is safe.
TEST_F(SurfaceTest, ShortArraysReadAsZero) {
  // The count is raised by hand while only positions are filled. An index below no_verts is thus
  // not enough: each accessor must also compare it with the length of its own array.
  s->no_verts = 2;
  s->vert_coords = {1, 2, -3, 4, 5, -6};
  EXPECT_EQ(s->VertexZ(1), 6.0f);
  EXPECT_EQ(s->VertexNX(1), 0.0f);
  EXPECT_EQ(s->VertexRed(1), 0.0f);
  EXPECT_EQ(s->VertexU(1, 1), 0.0f);
  // On a missing array the setters do nothing; they do not create or grow it.
  s->VertexNormal(1, 1, 1, 1);
  s->VertexColor(1, 1, 1, 1, 1);
  EXPECT_TRUE(s->vert_norm.empty());
  EXPECT_TRUE(s->vert_col.empty());
}

TEST_F(SurfaceTest, FaceNormalIsTheUnnormalisedPublicCrossProduct) {
  s->AddVertex(0, 0, 0, 0, 0, 0);
  s->AddVertex(0, 1, 0, 0, 0, 0);
  s->AddVertex(1, 1, 0, 0, 0, 0);
  s->AddTriangle(0, 1, 2);
  EXPECT_EQ(s->TriangleNX(0), 0.0f);
  EXPECT_EQ(s->TriangleNY(0), 0.0f);
  // The normal is (b - a) x (c - a) on public coordinates: (0, 1, 0) x (1, 1, 0) = (0, 0, -1).
  // Stored z or stored corner order used alone would turn the sign.
  EXPECT_EQ(s->TriangleNZ(0), -1.0f);
  // Scaled corners give a scaled (unnormalised) normal.
  s->AddVertex(0, 0, 0, 0, 0, 0);
  s->AddVertex(0, 0, 2, 0, 0, 0);
  s->AddVertex(3, 0, 2, 0, 0, 0);
  s->AddTriangle(3, 4, 5);
  EXPECT_EQ(s->TriangleNX(1), 0.0f);
  // (0, 0, 2) x (3, 0, 2) = (0, 6, 0): the length is twice the triangle's area, so callers wanting
  // a unit vector must normalise.
  EXPECT_EQ(s->TriangleNY(1), 6.0f);
  EXPECT_EQ(s->TriangleNZ(1), 0.0f);
  // A triangle whose corners no longer exist answers 0.
  s->ClearSurface(1, 0);
  EXPECT_EQ(s->TriangleNY(1), 0.0f);
}

TEST_F(SurfaceTest, ClearSurfaceEmptiesWhatItIsAsked) {
  for (int i = 0; i < 5; ++i) s->AddVertex(i, 0, 0, 0, 0, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(2, 3, 4);
  s->reset_vbo = 0;
  // The first argument empties the vertices and the second the triangles, independently of each
  // other.
  s->ClearSurface(1, 0);
  EXPECT_EQ(s->no_verts, 0);
  // Capacity goes back to 1 rather than 0, because doubling 0 would never grow; the next AddVertex
  // makes it 2.
  EXPECT_EQ(s->vert_array_size, 1);
  EXPECT_TRUE(s->vert_coords.empty());
  EXPECT_EQ(s->reset_vbo, -1);
  EXPECT_EQ(s->no_tris, 2);
  EXPECT_EQ(s->TriangleVertex(1, 2), 4);  // kept, naming vertices that are gone
  EXPECT_EQ(s->VertexX(4), 0.0f);
  // Numbering restarts at 0, so a triangle kept from before now refers to whichever new vertex
  // takes its old index.
  EXPECT_EQ(s->AddVertex(7, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(s->vert_array_size, 2);
  s->ClearSurface(0, 1);
  EXPECT_EQ(s->no_tris, 0);
  EXPECT_EQ(s->tri_array_size, 1);
  EXPECT_TRUE(s->tris.empty());
  EXPECT_EQ(s->no_verts, 1);
  EXPECT_EQ(s->AddTriangle(0, 0, 0), 1);
}

TEST_F(SurfaceTest, CompareOrdersByAlphaEnable) {
  Ref<TSurface> other(new TSurface);
  EXPECT_EQ(s->Compare(other), 0);
  s->alpha_enable = 1;
  // A surface with alpha_enable set orders after one without it, and swapping the two sides swaps
  // the sign.
  EXPECT_EQ(s->Compare(other), 1);
  EXPECT_EQ(other->Compare(s), -1);
  EXPECT_EQ(s->Compare(nullptr), 0);
}

TEST_F(SurfaceTest, CopyIsIndependentAndItsBrushSharesTextures) {
  for (int i = 0; i < 3; ++i) s->AddVertex(i, i, i, 0.5f, 0.5f, 0);
  s->AddTriangle(0, 1, 2);
  s->vert_bone1_no = {1, 2, 3};
  s->vert_weight1 = {0.5f, 0.25f, 1};
  s->vmin = 0;
  s->vmax = 2;
  s->brush->red = 0.25f;
  s->alpha_enable = 1;
  s->reset_vbo = 0;
  // The number was never issued by OpenGL. It is set back to 0 further down, before the surface is
  // destroyed, since destruction releases the buffers a surface holds.
  s->vbo_id[0] = 77;  // as if uploaded; the copy must not inherit buffer names

  Ref<TSurface> copy(s->Copy());
  EXPECT_EQ(copy->no_verts, 3);
  EXPECT_EQ(copy->no_tris, 1);
  EXPECT_EQ(copy->vert_coords, s->vert_coords);
  EXPECT_EQ(copy->vert_col, s->vert_col);
  EXPECT_EQ(copy->tris, s->tris);
  EXPECT_EQ(copy->vert_bone1_no, s->vert_bone1_no);
  EXPECT_EQ(copy->vert_weight1, s->vert_weight1);
  // The capacities travel with the arrays, so later additions to the copy grow from the right
  // size.
  EXPECT_EQ(copy->vert_array_size, s->vert_array_size);
  EXPECT_EQ(copy->tri_array_size, s->tri_array_size);
  EXPECT_EQ(copy->vmin, 0);
  EXPECT_EQ(copy->vmax, 2);
  EXPECT_EQ(copy->vbo_id[0], 0u);
  // The flag is 1 on the source but starts at 0 on the copy, unlike the geometry and the brush
  // values.
  EXPECT_EQ(copy->alpha_enable, 0);
  // The copy owns no buffers yet, so everything is marked and its first upload sends all arrays.
  EXPECT_EQ(copy->reset_vbo, -1);
  ASSERT_NE(copy->brush.get(), s->brush.get());
  EXPECT_EQ(copy->brush->red, 0.25f);
  s->vbo_id[0] = 0;

  // The source cleared: the copy keeps its geometry.
  s->ClearSurface(1, 1);
  s->brush->red = 1;
  EXPECT_EQ(copy->no_verts, 3);
  EXPECT_EQ(copy->VertexX(2), 2.0f);
  EXPECT_EQ(copy->TriangleVertex(0, 2), 2);
  EXPECT_EQ(copy->brush->red, 0.25f);
}

TEST_F(SurfaceTest, PaintSurfaceTakesEverythingButTheFrame) {
  Ref<TBrush> paint(new TBrush);
  paint->no_texs = 2;
  paint->name = "paint";
  paint->red = 0.1f;
  paint->green = 0.2f;
  paint->blue = 0.3f;
  paint->alpha = 0.4f;
  paint->shine = 0.5f;
  paint->blend = 3;
  paint->fx = 16;
  paint->tex_frame = 5;
  // The values are copied into the surface's own brush, so later changes to paint do not reach the
  // surface.
  s->PaintSurface(paint);
  EXPECT_NE(s->brush.get(), paint.get());
  EXPECT_EQ(s->brush->no_texs, 2);
  EXPECT_EQ(s->brush->name, "paint");
  EXPECT_EQ(s->brush->red, 0.1f);
  EXPECT_EQ(s->brush->green, 0.2f);
  EXPECT_EQ(s->brush->blue, 0.3f);
  EXPECT_EQ(s->brush->alpha, 0.4f);
  EXPECT_EQ(s->brush->shine, 0.5f);
  EXPECT_EQ(s->brush->blend, 3);
  EXPECT_EQ(s->brush->fx, 16);
  EXPECT_EQ(s->brush->tex_frame, 0);
  // A surface without a brush gets one first.
  s->brush = nullptr;
  s->PaintSurface(paint);
  ASSERT_NE(s->brush.get(), nullptr);
  EXPECT_EQ(s->brush->fx, 16);
}

TEST_F(SurfaceTest, RemoveTriKeepsTheOthersInOrder) {
  for (int i = 0; i < 6; ++i) s->AddVertex(i, 0, 0, 0, 0, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(1, 2, 3);
  s->AddTriangle(3, 4, 5);
  // Triangle 2 moves down into slot 1, so indices held for later triangles are off by one after
  // the call. The vertices are left alone.
  TSurface::RemoveTri(s, 1);
  ASSERT_EQ(s->no_tris, 2);
  EXPECT_EQ(s->no_verts, 6);
  const int expected[2][3] = {{0, 1, 2}, {3, 4, 5}};
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s->TriangleVertex(t, c), expected[t][c]);
  }
}

TEST_F(SurfaceTest, RemoveVertsDropsUnusedVerticesAndRemaps) {
  // Vertices 0, 2 and 4 are unused; 5 is used twice.
  for (int i = 0; i < 6; ++i) {
    // Every attribute is derived from i, so a vertex that received another's data in the
    // compaction is noticed.
    const int v = s->AddVertex(i, 10.0f + i, 20.0f + i, 0.1f * i, 0.2f * i, 0);
    s->VertexNormal(v, 0, 0, i);
    s->VertexColor(v, 10 * i, 20 * i, 30 * i, 0.5f);
    s->VertexTexCoords(v, 0.3f * i, 0.4f * i, 0, 1);
  }
  s->AddTriangle(5, 1, 3);
  s->AddTriangle(3, 5, 1);
  TSurface::RemoveVerts(s);
  ASSERT_EQ(s->no_verts, 3);
  ASSERT_EQ(s->no_tris, 2);
  // Survivors keep their order and close the gaps: 1, 3 and 5 become 0, 1 and 2.
  const int old_of_new[3] = {1, 3, 5};
  for (int n = 0; n < 3; ++n) {
    const int i = old_of_new[n];
    SCOPED_TRACE(i);
    EXPECT_EQ(s->VertexX(n), i);
    EXPECT_EQ(s->VertexY(n), 10.0f + i);
    EXPECT_EQ(s->VertexZ(n), 20.0f + i);
    EXPECT_EQ(s->VertexNZ(n), i);
    EXPECT_FLOAT_EQ(s->VertexRed(n), 10.0f * i);
    EXPECT_FLOAT_EQ(s->VertexBlue(n), 30.0f * i);
    EXPECT_EQ(s->VertexAlpha(n), 1.0f);  // alpha is not kept
    EXPECT_FLOAT_EQ(s->VertexU(n, 0), 0.1f * i);
    EXPECT_FLOAT_EQ(s->VertexV(n, 1), 0.4f * i);
  }
  // Through that mapping (5, 1, 3) becomes (2, 0, 1) and (3, 5, 1) becomes (1, 2, 0), with the
  // corner order and so the winding unchanged.
  const int expected[2][3] = {{2, 0, 1}, {1, 2, 0}};
  for (int t = 0; t < 2; ++t) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s->TriangleVertex(t, c), expected[t][c]);
  }
}

TEST_F(SurfaceTest, RemoveVertsDropsTrianglesNamingMissingVertices) {
  for (int i = 0; i < 4; ++i) s->AddVertex(i, 0, 0, 0, 0, 0);
  s->AddTriangle(0, 1, 2);
  s->AddTriangle(1, 2, 3);
  // Both triangles outlive their vertices. The three added next make (0, 1, 2) valid again but
  // leave (1, 2, 3) naming a missing vertex 3, so only the second is dropped.
  s->ClearSurface(1, 0);
  s->AddVertex(5, 0, 0, 0, 0, 0);
  s->AddVertex(6, 0, 0, 0, 0, 0);
  s->AddVertex(7, 0, 0, 0, 0, 0);
  TSurface::RemoveVerts(s);
  EXPECT_EQ(s->no_tris, 1);
  EXPECT_EQ(s->no_verts, 3);
  EXPECT_EQ(s->VertexX(2), 7.0f);
}

TEST_F(SurfaceTest, UploadWithoutAContextDoesNothing) {
  ASSERT_FALSE(g_world.gl_ready);
  s->AddVertex(0, 0, 0, 0, 0, 0);
  s->UpdateVBO();
  EXPECT_EQ(s->vbo_id[0], 0u);
  // The marks must survive the skipped upload, or a later one with a context would believe the
  // arrays had been sent.
  EXPECT_EQ(s->reset_vbo, -1);
  EXPECT_EQ(s->FreeVBO(), 0);
}

}  // namespace
