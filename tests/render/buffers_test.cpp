// Surfaces drawn from buffer objects (250 triangles and more) or client arrays: the threshold,
// surfaces that grow or lose their vertices after an upload, and animated partner surfaces
// that hold coordinates only.
#include "engine/core/world.h"
#include "tests/render/render_fixture.h"

namespace {

class BuffersTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    MakeCamera(0, 0, 64);
  }
  // quads thin quads side by side from x0 to x1, y -1 .. 1, at depth 5, facing the camera:
  // 2 x quads triangles. Vertex colours stay white.
  static void AddStrip(TSurface* s, int quads, float x0, float x1) {
    const int first = s->no_verts;
    for (int i = 0; i <= quads; ++i) {
      const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(quads);
      AddVertex(s, x, -1, 5, 0, 0, 0);
      AddVertex(s, x, 1, 5, 0, 0, 0);
    }
    for (int i = 0; i < quads; ++i) {
      const int a = first + 2 * i;  // bottom-left; a + 1 top-left; a + 3 top-right
      AddTriangle(s, a, a + 1, a + 3);
      AddTriangle(s, a, a + 3, a + 2);
    }
  }
  // A full-bright mesh drawing its vertex colours, with one strip surface.
  static TSurface* StripMesh(int quads, float x0, float x1, TMesh** mesh_out = nullptr) {
    TMesh* mesh = CreateMesh(nullptr);
    EntityFX(mesh, 1 | 2);
    TSurface* s = CreateSurface(mesh, nullptr);
    AddStrip(s, quads, x0, x1);
    if (mesh_out) *mesh_out = mesh;
    return s;
  }
  static bool Buffers() { return g_world.use_vbo == 1; }
};

TEST_F(BuffersTest, TwoHundredFiftyTrianglesAreDrawnFromBuffers) {
  TSurface* small = StripMesh(125, -2, -0.5f);
  TSurface::RemoveTri(small, 0);  // 249 triangles
  TSurface* big = StripMesh(125, 0.5f, 2);
  ASSERT_EQ(CountTriangles(small), 249);
  ASSERT_EQ(CountTriangles(big), 250);
  RenderWorld();
  EXPECT_TRUE(Px(320, 300).Near(255, 255, 255)) << Px(320, 300);
  EXPECT_TRUE(Px(480, 300).Near(255, 255, 255)) << Px(480, 300);
  // Where the device reads arrays in place (fixed function) small surfaces draw from memory;
  // where it would upload them at each draw (shaders) every surface has buffers.
  const bool all_buffered = !gfx::GetCaps().client_arrays;
  EXPECT_EQ(small->vbo_id[0] != 0, all_buffered);
  if (!Buffers()) GTEST_SKIP() << "the driver has no buffer objects: every surface is drawn from client arrays";
  EXPECT_NE(big->vbo_id[0], 0u);
  EXPECT_EQ(big->reset_vbo, 0);
  // Falling below the threshold releases the buffers; the surface still draws.
  TSurface::RemoveTri(big, 249);
  RenderWorld();
  EXPECT_EQ(big->vbo_id[0] != 0, all_buffered);
  EXPECT_TRUE(Px(480, 300).Near(255, 255, 255)) << Px(480, 300);
}

TEST_F(BuffersTest, SurfaceGrownAfterItsUploadDrawsAllOfIt) {
  TSurface* s = StripMesh(125, -2, 0);
  RenderWorld();
  EXPECT_TRUE(Px(360, 300).Near(255, 255, 255)) << Px(360, 300);
  EXPECT_TRUE(Px(440, 300).Near(0, 0, 64)) << Px(440, 300);
  // AddTriangle marks coordinates, texture coordinates and triangles only: the normal and
  // colour buffers are now shorter than the vertex count.
  AddStrip(s, 125, 0, 2);
  RenderWorld();
  EXPECT_TRUE(Px(360, 300).Near(255, 255, 255)) << Px(360, 300);
  EXPECT_TRUE(Px(440, 300).Near(255, 255, 255)) << Px(440, 300);
  if (!Buffers()) return;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->vbo_count[i], CountVertices(s)) << i;
  EXPECT_EQ(s->vbo_count[5], CountTriangles(s));
  // Vertices alone mark nothing; the buffers are still brought to the new length.
  AddVertex(s, 0, 0, 5, 0, 0, 0);
  ASSERT_EQ(s->reset_vbo, 0);
  RenderWorld();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->vbo_count[i], CountVertices(s)) << i;
}

TEST_F(BuffersTest, TrianglesNamingRemovedVerticesAreNotDrawn) {
  for (int quads : {1, 125}) {  // client arrays, then buffer objects
    TMesh* mesh = nullptr;
    TSurface* s = StripMesh(quads, -1, 1, &mesh);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(255, 255, 255)) << quads << " " << Centre();
    ClearSurface(s, 1, 0);  // the triangles stay, naming vertices that are gone
    RenderWorld();
    EXPECT_TRUE(Centre().Near(0, 0, 64)) << quads << " " << Centre();
    // Vertices again, fewer than before: still inconsistent, still not drawn.
    AddVertex(s, -1, -1, 5, 0, 0, 0);
    AddVertex(s, -1, 1, 5, 0, 0, 0);
    AddVertex(s, 1, 1, 5, 0, 0, 0);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(0, 0, 64)) << quads << " " << Centre();
    // Once every index names a vertex, the surface draws again.
    ClearSurface(s, 1, 1);
    AddStrip(s, quads, -1, 1);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(255, 255, 255)) << quads << " " << Centre();
    FreeEntity(mesh);
  }
}

TEST_F(BuffersTest, PosedMeshDrawsItsPartnerCoordinates) {
  for (int quads : {1, 125}) {
    TMesh* mesh = nullptr;
    TSurface* s = StripMesh(quads, -1, 1, &mesh);
    // The partner holds coordinates only: the same square moved 3 units right.
    Ref<TSurface> partner(new TSurface);
    partner->no_verts = s->no_verts;
    partner->vert_coords = s->vert_coords;
    for (std::size_t i = 0; i < partner->vert_coords.size(); i += 3) partner->vert_coords[i] += 3;
    mesh->anim_surf_list.push_back(partner);
    mesh->anim = 1;
    RenderWorld();
    EXPECT_TRUE(Centre().Near(255, 255, 255)) << quads << " " << Centre();  // not posed yet
    mesh->anim_render = 1;
    RenderWorld();
    EXPECT_TRUE(Centre().Near(0, 0, 64)) << quads << " " << Centre();
    EXPECT_TRUE(Px(640, 300).Near(255, 255, 255)) << quads << " " << Px(640, 300);
    if (quads == 125 && Buffers()) {
      EXPECT_NE(partner->vbo_id[0], 0u);
      EXPECT_EQ(partner->vbo_count[0], s->no_verts);
    }
    FreeEntity(mesh);
  }
}

}  // namespace
