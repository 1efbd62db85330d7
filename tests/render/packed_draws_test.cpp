// Many small meshes, as the shader backend packs them into shared buffers and draws several
// with one call (docs/device.md, "Packed draws"): each still in its own colour and place,
// copies sharing one surface, meshes changed, grown, freed or moved every frame after their
// first draw, mirrored meshes lit on their front, textures changing from mesh to mesh. The
// pictures are the same on every backend; on the shader backend the draws are also counted.
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

class PackedDrawsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    camera_ = MakeCamera(0, 0, 64);
  }

  // The window pixel (y from the top) a world point lands on.
  Rgb At(float x, float y, float z) {
    CameraProject(camera_, x, y, z);
    return Px(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()));
  }

  static bool Packs() { return gfx::GetCaps().backend == gfx::Backend::kShader; }

  // A full-bright quad of vertex colours, (x0, y0) .. (x1, y1) at depth z, in one surface.
  static TSurface* ColouredQuad(TMesh* mesh, float x0, float y0, float x1, float y1, float z,
                                int r, int g, int b) {
    TSurface* s = mesh->CountSurfaces() > 0 ? GetSurface(mesh, 1) : CreateSurface(mesh, nullptr);
    const int first = CountVertices(s);
    AddVertex(s, x0, y0, z, 0, 0, 0);
    AddVertex(s, x0, y1, z, 0, 0, 0);
    AddVertex(s, x1, y1, z, 0, 0, 0);
    AddVertex(s, x1, y0, z, 0, 0, 0);
    for (int v = first; v < first + 4; ++v) {
      VertexColor(s, v, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1);
    }
    AddTriangle(s, first, first + 1, first + 2);
    AddTriangle(s, first, first + 2, first + 3);
    return s;
  }

  TCamera* camera_ = nullptr;
};

// 150 cubes: more than one pack's slots and more vertices than a pack starts with.
TEST_F(PackedDrawsTest, ManySmallMeshesDrawInTheirOwnColourAndPlace) {
  struct Cube {
    float x, y;
    int r, g, b;
  };
  std::vector<Cube> cubes;
  for (int i = 0; i < 150; ++i) {
    const Cube c{-28.0f + 4.0f * static_cast<float>(i % 15), -18.0f + 4.0f * static_cast<float>(i / 15),
                 30 + 15 * (i % 15), 40 + 20 * (i / 15), 255 - i};
    BrightCube(c.x, c.y, 40, c.r, c.g, c.b);
    cubes.push_back(c);
  }
  RenderWorld();  // the first frame places them
  gfx::EndFrame();
  RenderWorld();
  const gfx::Stats stats = gfx::FrameStats();
  for (const Cube& c : cubes) {
    EXPECT_TRUE(At(c.x, c.y, 39).Near(c.r, c.g, c.b)) << c.x << ", " << c.y << ": " << At(c.x, c.y, 39);
  }
  EXPECT_TRUE(At(-26, -16, 40).Near(0, 0, 64));  // between the cubes
  EXPECT_EQ(stats.draw_calls, 150);
  if (Packs()) {
    // Three packs of at most 64 cubes, each drawn with one call.
    EXPECT_LE(stats.api_draw_calls, 6);
  } else {
    EXPECT_EQ(stats.api_draw_calls, 150);
  }
}

// Copies share the surface (one place in a pack) and the brush: one mesh drawn five times a
// frame, each time with its own matrix.
TEST_F(PackedDrawsTest, CopiesOfOneMeshDrawEachWithItsOwnMatrix) {
  TMesh* first = BrightCube(-6, 0, 20, 255, 0, 0);
  for (int i = 0; i < 4; ++i) {
    TEntity* copy = CopyEntity(first, nullptr);
    PositionEntity(copy, -3.0f + 3.0f * static_cast<float>(i), 0, 20, 0);
  }
  RenderWorld();
  for (int i = 0; i < 5; ++i) {
    const float x = -6.0f + 3.0f * static_cast<float>(i);
    EXPECT_TRUE(At(x, 0, 19).Near(255, 0, 0)) << i << ": " << At(x, 0, 19);
    EXPECT_TRUE(At(x + 1.5f, 0, 19).Near(0, 0, 64)) << i << ": " << At(x + 1.5f, 0, 19);
  }
}

TEST_F(PackedDrawsTest, AMeshChangedAfterItsFirstDrawShowsTheChange) {
  TMesh* mesh = CreateMesh(nullptr);
  EntityFX(mesh, 1 | 2);
  TSurface* s = ColouredQuad(mesh, -3, -1, -1, 1, 10, 255, 0, 0);
  BrightCube(4, 0, 10, 0, 0, 255);  // a neighbour in the same pack
  RenderWorld();
  EXPECT_TRUE(At(-2, 0, 10).Near(255, 0, 0)) << At(-2, 0, 10);

  // New colours for the same vertices: written again in place.
  for (int v = 0; v < 4; ++v) VertexColor(s, v, 0, 255, 0, 1);
  RenderWorld();
  EXPECT_TRUE(At(-2, 0, 10).Near(0, 255, 0)) << At(-2, 0, 10);

  // A second quad: more vertices than the mesh's place holds.
  ColouredQuad(mesh, 0, -1, 2, 1, 10, 255, 255, 0);
  RenderWorld();
  EXPECT_TRUE(At(-2, 0, 10).Near(0, 255, 0)) << At(-2, 0, 10);
  EXPECT_TRUE(At(1, 0, 10).Near(255, 255, 0)) << At(1, 0, 10);
  EXPECT_TRUE(At(4, 0, 9).Near(0, 0, 255)) << At(4, 0, 9);

  // Back to nothing but the second quad's triangles, on fewer vertices.
  ClearSurface(s, 1, 1);
  ColouredQuad(mesh, 0, -1, 2, 1, 10, 0, 255, 255);
  RenderWorld();
  EXPECT_TRUE(At(-2, 0, 10).Near(0, 0, 64)) << At(-2, 0, 10);
  EXPECT_TRUE(At(1, 0, 10).Near(0, 255, 255)) << At(1, 0, 10);
}

TEST_F(PackedDrawsTest, FreedMeshesLeaveNothingBehindAndTheirRoomIsTakenAgain) {
  std::vector<TMesh*> old;
  for (int i = 0; i < 70; ++i) {
    old.push_back(BrightCube(-14.0f + 4.0f * static_cast<float>(i % 8), -12.0f + 4.0f * static_cast<float>(i / 8),
                             40, 255, 255, 255));
  }
  RenderWorld();
  EXPECT_TRUE(At(-14, -12, 39).Near(255, 255, 255));
  for (TMesh* m : old) FreeEntity(m);
  BrightCube(-2, 0, 40, 255, 0, 0);
  BrightCube(2, 0, 40, 0, 255, 0);
  RenderWorld();
  EXPECT_TRUE(At(-14, -12, 39).Near(0, 0, 64)) << At(-14, -12, 39);
  EXPECT_TRUE(At(-2, 0, 39).Near(255, 0, 0)) << At(-2, 0, 39);
  EXPECT_TRUE(At(2, 0, 39).Near(0, 255, 0)) << At(2, 0, 39);
}

// Moved by its vertices every frame, as an animated mesh is: each frame shows it where it is.
TEST_F(PackedDrawsTest, AMeshWhoseVerticesMoveEveryFrameIsDrawnWhereItIs) {
  TMesh* mesh = CreateMesh(nullptr);
  EntityFX(mesh, 1 | 2);
  TSurface* s = ColouredQuad(mesh, -1, -1, 1, 1, 10, 255, 128, 0);
  for (int frame = 0; frame < 8; ++frame) {
    const float dx = -4.0f + static_cast<float>(frame);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int v = 0; v < 4; ++v) VertexCoords(s, v, corners[v][0] + dx, corners[v][1], 10);
    RenderWorld();
    EXPECT_TRUE(At(dx, 0, 10).Near(255, 128, 0)) << frame << ": " << At(dx, 0, 10);
    EXPECT_TRUE(At(dx - 2.5f, 0, 10).Near(0, 0, 64)) << frame << ": " << At(dx - 2.5f, 0, 10);
    gfx::EndFrame();
  }
}

// A mirrored mesh's normals turn with it: its front (drawn although its winding turned, as it
// is double-sided) is lit as the plain mesh's is, and so is a stretched one's.
TEST_F(PackedDrawsTest, MirroredAndScaledMeshesAreLitOnTheirFront) {
  TLight* light = CreateLight(1, nullptr);  // along +z, as the camera looks
  (void)light;
  AmbientLight(0, 0, 0);
  TMesh* plain = CreateCube(nullptr);
  PositionEntity(plain, -4, 0, 12, 0);
  TMesh* mirrored = CreateCube(nullptr);
  PositionEntity(mirrored, 0, 0, 12, 0);
  ScaleEntity(mirrored, -1, 1, 1, 0);
  EntityFX(mirrored, 16);
  TMesh* stretched = CreateCube(nullptr);
  PositionEntity(stretched, 4, 0, 12, 0);
  ScaleEntity(stretched, 1, 0.5f, 3, 0);
  RenderWorld();
  const Rgb lit = At(-4, 0, 11);
  EXPECT_GT(lit.r, 100) << lit;
  EXPECT_TRUE(At(0, 0, 11).Near(lit.r, lit.g, lit.b, 8)) << At(0, 0, 11) << " against " << lit;
  EXPECT_TRUE(At(4, 0, 9).Near(lit.r, lit.g, lit.b, 8)) << At(4, 0, 9) << " against " << lit;
}

TEST_F(PackedDrawsTest, TexturesChangingFromMeshToMeshAreEachMeshsOwn) {
  TTexture* red = SolidTexture(255, 0, 0);
  TTexture* green = SolidTexture(0, 255, 0);
  const Rgb expected[3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
  for (int i = 0; i < 9; ++i) {
    TMesh* cube = BrightCube(-8.0f + 2.0f * static_cast<float>(i), 0, 20, 255, 255, 255);
    if (i % 3 == 0) EntityTexture(cube, red, 0, 0);
    if (i % 3 == 1) EntityTexture(cube, green, 0, 0);
  }
  RenderWorld();
  for (int i = 0; i < 9; ++i) {
    const Rgb& e = expected[i % 3];
    const Rgb got = At(-8.0f + 2.0f * static_cast<float>(i), 0, 19);
    EXPECT_TRUE(got.Near(e.r, e.g, e.b)) << i << ": " << got;
  }
}

}  // namespace
