// The draw of one mesh: culling of back faces, effect bits, blend modes, the brush merge and
// the material it sets.
#include "tests/render/render_fixture.h"

namespace {

// Draws simple quads under a camera at the origin, then reads back pixels or OpenGL state to pin
// down how entity and surface brushes turn into a draw. QuadScene supplies the camera and quad for
// most tests; a test then sets brush values, calls RenderWorld and checks the result, so a change
// shows only after the next render. The effect bits exercised here are 1 full-bright, 2 vertex
// colours, 4 flat shading, 8 no fog and 16 double-sided. Tests that loop over a table clear the
// world after each case, so no camera or quad carries over.
class MeshDrawTest : public RenderTest {
 protected:
  // A camera clearing to cls and a 2 x 2 quad at depth 5: it covers pixels 320 .. 480 across
  // and 220 .. 380 down.
  TMesh* QuadScene(int cls_r, int cls_g, int cls_b) {
    MakeCamera(cls_r, cls_g, cls_b);
    TMesh* mesh = CreateMesh(nullptr);
    // The corners lie at z 0 in the mesh's own space and the entity carries the depth, so
    // RotateEntity turns the quad about its own centre instead of swinging it round the camera.
    // One unit at depth 5 is 400 / 5 = 80 pixels.
    AddQuad(mesh, -1, -1, 1, 1, 0);
    PositionEntity(mesh, 0, 0, 5, 0);
    return mesh;
  }
};

TEST_F(MeshDrawTest, BackFacesAreCulledUnlessDoubleSided) {
  TMesh* quad = QuadScene(0, 0, 64);
  EntityFX(quad, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();
  RotateEntity(quad, 0, 180, 0, 0);  // turned away
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 64)) << Centre();
  // Bit 1 stays set so that the back face, whose normal points away, still shows plain white; bit
  // 16 is the one under test.
  EntityFX(quad, 1 | 16);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();
}

TEST_F(MeshDrawTest, WireframeDrawsFrontFacesAsLines) {
  TMesh* quad = QuadScene(0, 0, 64);
  EntityFX(quad, 1);
  Wireframe(1);
  RenderWorld();
  // Across the middle row: the quad's two sides and the diagonal its triangles share.
  int lit = 0;
  for (int x = 300; x < 500; ++x) lit += Px(x, 300).r > 128 ? 1 : 0;
  EXPECT_GE(lit, 2);
  EXPECT_LE(lit, 9);
  EXPECT_TRUE(Px(350, 300).Near(0, 0, 64)) << Px(350, 300);  // inside, off the edges
  // Turned away (culled), no lines either.
  TurnEntity(quad, 0, 180, 0, 0);
  RenderWorld();
  lit = 0;
  for (int x = 300; x < 500; ++x) lit += Px(x, 300).r > 128 ? 1 : 0;
  EXPECT_EQ(lit, 0);
  Wireframe(0);
  TurnEntity(quad, 0, 180, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Px(350, 300).Near(255, 255, 255)) << Px(350, 300);
}

TEST_F(MeshDrawTest, FullBrightIgnoresTheAmbientLevel) {
  TMesh* quad = QuadScene(0, 0, 0);
  EntityColor(quad, 255, 0, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 0, 3)) << Centre();  // ambient 0.5, no light
  EntityFX(quad, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
}

TEST_F(MeshDrawTest, VertexColoursNeedTheirEffectBit) {
  TMesh* quad = QuadScene(0, 0, 0);
  TSurface* s = GetSurface(quad, 1);
  for (int v = 0; v < 4; ++v) VertexColor(s, v, 0, 255, 0, 1);
  EntityFX(quad, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();  // the brush colour
  EntityFX(quad, 1 | 2);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();
}

TEST_F(MeshDrawTest, FlatShadingGivesEachTriangleOneColour) {
  TMesh* quad = QuadScene(0, 0, 0);
  // AddQuad numbers the corners lower left, upper left, upper right, lower right, so the sampled
  // triangle has a red, a green and a blue vertex.
  TSurface* s = GetSurface(quad, 1);
  VertexColor(s, 0, 255, 0, 0, 1);
  VertexColor(s, 1, 0, 255, 0, 1);
  VertexColor(s, 2, 0, 0, 255, 1);
  VertexColor(s, 3, 255, 255, 255, 1);
  // Points well inside the upper-left triangle (0, 1, 2).
  const std::pair<int, int> points[] = {{335, 240}, {380, 240}, {335, 320}};
  EntityFX(quad, 1 | 2);
  RenderWorld();
  // Without bit 4 the colours are interpolated, so two points of the same triangle must differ;
  // this shows that the later equality comes from flat shading.
  EXPECT_NE(Px(points[0].first, points[0].second), Px(points[1].first, points[1].second));
  EntityFX(quad, 1 | 2 | 4);
  RenderWorld();
  const Rgb first = Px(points[0].first, points[0].second);
  for (auto [x, y] : points) EXPECT_EQ(Px(x, y), first) << x << "," << y;
  // Which vertex supplies the flat colour is left open: any of the three has one channel at 255,
  // while a blend of them would not.
  EXPECT_TRUE(first.r == 255 || first.g == 255 || first.b == 255) << first;  // one vertex's colour
}

// The quad is full-bright red, so the expected values follow directly. Alpha 0.5 gives 0.5 x 255 =
// 128 red plus 0.5 x 200 = 100 blue; add gives 255 red beside the untouched 200 blue; multiply
// keeps 100 x 1 in red and 100 x 0 in the other channels.
TEST_F(MeshDrawTest, BlendModesCombineWithTheBackground) {
  struct Case {
    const char* what;
    int blend;
    float alpha;
    Rgb background, expected;
  } cases[] = {
      {"alpha 0.5", 1, 0.5f, {0, 0, 200}, {128, 0, 100}},
      {"unset blend draws as alpha", 0, 0.5f, {0, 0, 200}, {128, 0, 100}},
      {"add", 3, 1.0f, {0, 0, 200}, {255, 0, 200}},
      {"multiply", 2, 1.0f, {100, 100, 100}, {100, 0, 0}},
      {"opaque", 1, 1.0f, {0, 0, 200}, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    TMesh* quad = QuadScene(c.background.r, c.background.g, c.background.b);
    EntityColor(quad, 255, 0, 0);
    EntityFX(quad, 1);
    EntityBlend(quad, c.blend);
    EntityAlpha(quad, c.alpha);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(c.expected.r, c.expected.g, c.expected.b, 3))
        << c.what << ": " << Centre();
    ClearWorld(1, 0, 0);
  }
}

TEST_F(MeshDrawTest, ZeroAlphaIsNotDrawnAndHalfAlphaWritesNoDepth) {
  TMesh* quad = QuadScene(0, 0, 200);
  EntityColor(quad, 255, 0, 0);
  EntityFX(quad, 1);
  EntityAlpha(quad, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 200)) << Centre();

  // Half transparent: blended, and the depth buffer keeps its cleared value: a frame drawn
  // over it without clearing shows an opaque quad behind where the transparent one was.
  EntityAlpha(quad, 0.5f);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(128, 0, 100, 3)) << Centre();
  TCamera* camera = (*g_world.all_cameras.begin())->AsCamera();
  CameraClsMode(camera, 0, 0);
  HideEntity(quad);
  TMesh* behind = CreateMesh(nullptr);
  AddQuad(behind, -1, -1, 1, 1, 0);
  PositionEntity(behind, 0, 0, 8, 0);
  EntityColor(behind, 0, 255, 0);
  EntityFX(behind, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();
  // An opaque quad in the first place does write depth: the one behind stays hidden.
  CameraClsMode(camera, 1, 1);
  HideEntity(behind);
  ShowEntity(quad);
  EntityAlpha(quad, 1);
  RenderWorld();
  CameraClsMode(camera, 0, 0);
  HideEntity(quad);
  ShowEntity(behind);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
}

TEST_F(MeshDrawTest, BrushesMergeIntoTheMaterial) {
  struct Case {
    float entity_shine, surface_shine, specular;
    int entity_blend, surface_blend;
  } cases[] = {
      {0.5f, 0.4f, 0.2f, 0, 0}, {0.0f, 0.4f, 0.4f, 0, 0}, {0.5f, 0.0f, 0.5f, 0, 0},
      {0.0f, 0.0f, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    TMesh* quad = QuadScene(0, 0, 0);
    TBrush* brush = CreateBrush(255, 128, 255);
    BrushShininess(brush, c.surface_shine);
    BrushAlpha(brush, 0.5f);
    PaintSurface(GetSurface(quad, 1), brush);
    FreeBrush(brush);
    EntityShininess(quad, c.entity_shine);
    EntityColor(quad, 128, 255, 255);
    EntityAlpha(quad, 0.8f);
    RenderWorld();
    // The material the device was given for the last surface drawn.
    const gfx::Material& m = gfx::LastMaterial();
    EXPECT_FLOAT_EQ(m.specular, c.specular) << c.entity_shine << " " << c.surface_shine;
    EXPECT_FLOAT_EQ(m.shininess, 100.0f);
    EXPECT_NEAR(m.color[0], 128.0f / 255.0f, 1e-5);
    EXPECT_NEAR(m.color[1], 128.0f / 255.0f, 1e-5);
    EXPECT_NEAR(m.color[2], 1.0f, 1e-5);
    EXPECT_NEAR(m.color[3], 0.4f, 1e-5);
    ClearWorld(1, 0, 0);
  }
}

TEST_F(MeshDrawTest, EntityBlendWinsOverTheSurfaceBlend) {
  TMesh* quad = QuadScene(0, 0, 200);
  TBrush* brush = CreateBrush(255, 0, 0);
  BrushBlend(brush, 2);  // multiply: would give black on blue
  // Full-bright is set on the surface brush alone, so the expected colours also need the surface's
  // effect bits to reach the draw.
  BrushFX(brush, 1);
  PaintSurface(GetSurface(quad, 1), brush);
  FreeBrush(brush);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 0, 3)) << Centre();
  quad->brush->blend = 3;  // the entity's add wins; the surface keeps multiply
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 200, 3)) << Centre();
}

TEST_F(MeshDrawTest, NoFogBitSparesOnlyItsSurface) {
  TCamera* camera = MakeCamera(0, 0, 0);
  CameraFogMode(camera, 1);
  CameraFogRange(camera, 1, 2);
  CameraFogColor(camera, 0, 255, 0);
  TMesh* mesh = CreateMesh(nullptr);
  TBrush* clear_brush = CreateBrush(255, 0, 0);
  BrushFX(clear_brush, 1 | 8);
  TBrush* fogged_brush = CreateBrush(255, 0, 0);
  BrushFX(fogged_brush, 1);
  AddQuad(mesh, -3, -1, -1, 1, 5);
  AddQuad(mesh, 1, -1, 3, 1, 5);
  PaintSurface(GetSurface(mesh, 1), clear_brush);
  PaintSurface(GetSurface(mesh, 2), fogged_brush);
  FreeBrush(clear_brush);
  FreeBrush(fogged_brush);
  RenderWorld();
  EXPECT_TRUE(Px(240, 300).Near(255, 0, 0)) << Px(240, 300);
  EXPECT_TRUE(Px(560, 300).Near(0, 255, 0)) << Px(560, 300);
  EXPECT_TRUE(gfx::CurrentState().bits & gfx::kFog);  // on again for the next mesh
}

TEST_F(MeshDrawTest, HiddenMeshesAndTheirChildrenAreNotDrawn) {
  TMesh* parent = QuadScene(0, 0, 0);
  EntityFX(parent, 1);
  TMesh* child = CreateMesh(parent);
  // The child inherits depth 5 from its parent and covers pixels 560 .. 640, clear of the parent's
  // quad. It is never hidden itself, so its disappearance below must come from the parent.
  AddQuad(child, 2, -1, 3, 1, 0);
  EntityFX(child, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 255, 255)) << Centre();
  EXPECT_TRUE(Px(600, 300).Near(255, 255, 255)) << Px(600, 300);
  HideEntity(parent);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 0, 0)) << Centre();
  EXPECT_TRUE(Px(600, 300).Near(0, 0, 0)) << Px(600, 300);
}

}  // namespace
