// The camera pass's ordering: the render list (entity order, opaque before transparent,
// transparent far to near), auto-fade, the transparency test, and what that does to pixels.
#include <map>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using RenderOrderTest = RenderTest;

// Checks draw order at two levels: directly, by feeding meshes to TGlobal::RenderListAdd,
// TGlobal::AutoFade and TMesh::Alpha, and through the pixels RenderWorld leaves. An Entry
// describes one mesh for the list tests, where an alpha_order of 0 stands for opaque and a larger
// value for a farther transparent mesh. Insert turns entries into meshes, adds them one at a time
// and returns the names in list order, so a table can state the expected sequence. The pixel tests
// then show the effect of order, fade and distance on blending and depth.
struct Entry {
  const char* name;
  int order;
  float alpha_order;
};

std::vector<std::string> Insert(const std::vector<Entry>& entries) {
  std::list<TMesh*> list;
  std::map<TMesh*, std::string> names;
  for (const Entry& e : entries) {
    TMesh* mesh = CreateMesh(nullptr);
    mesh->order = e.order;
    mesh->alpha_order = e.alpha_order;
    names[mesh] = e.name;
    TGlobal::RenderListAdd(mesh, list);
  }
  // Names are copied out as strings, so the result stays valid after the caller's ClearWorld frees
  // the meshes.
  std::vector<std::string> out;
  for (TMesh* mesh : list) out.push_back(names[mesh]);
  return out;
}

using Names = std::vector<std::string>;

// The sort keys of the transparent entries are squared distances, as in t10 = 100, t15 = 225 and
// t20 = 400. The rows vary insertion order on purpose, since ties depend on it: opaque equals come
// out newest first, transparent equals oldest first.
TEST_F(RenderOrderTest, RenderListAddPlacesEachKind) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    Names expected;
  } cases[] = {
      {"opaque: newest first", {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}, {"c", "b", "a"}},
      {"positive orders first, highest first, newest in front of equals",
       {{"p1", 1, 0}, {"p2", 2, 0}, {"o", 0, 0}, {"p1b", 1, 0}},
       {"p2", "p1b", "p1", "o"}},
      {"negative orders last, most negative last",
       {{"n1", -1, 0}, {"n2", -2, 0}, {"n1b", -1, 0}, {"o", 0, 0}},
       {"o", "n1", "n1b", "n2"}},
      {"transparent after opaque, far to near, before negatives",
       {{"t10", 0, 100}, {"t20", 0, 400}, {"n", -1, 0}, {"t15", 0, 225}, {"o", 0, 0}},
       {"o", "t20", "t15", "t10", "n"}},
      {"equal distances keep insertion order", {{"ta", 0, 100}, {"tb", 0, 100}}, {"ta", "tb"}},
      {"transparent never in front of a positive order",
       {{"p", 1, 50}, {"t", 0, 400}, {"o", 0, 0}},
       {"p", "o", "t"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Insert(c.entries), c.expected) << c.what;
    ClearWorld(1, 0, 0);
  }
}

// Between the two distances the fade is (distance - 10) / (20 - 10): 12.5 gives 0.25 and 15 gives
// 0.5. The mesh moves between calls, so AutoFade must recompute the value each time.
TEST_F(RenderOrderTest, AutoFadeRisesFromNearToFar) {
  TCamera* camera = CreateCamera(nullptr);
  TMesh* mesh = CreateCube(nullptr);
  EntityAutoFade(mesh, 10, 20);
  struct Case {
    float distance, fade;
  } cases[] = {{5, 0}, {9.99f, 0}, {10, 1}, {12.5f, 0.25f}, {15, 0.5f}, {20, 1}, {25, 1}};
  for (const Case& c : cases) {
    PositionEntity(mesh, 0, 0, c.distance, 0);
    TGlobal::AutoFade(camera, mesh);
    EXPECT_NEAR(mesh->fade_alpha, c.fade, 1e-5) << c.distance;
  }
}

// The fade is taken off the alpha: at 5 the quad is solid red, at 15 half of it mixes with half
// the blue, and at 25 only the background is left.
TEST_F(RenderOrderTest, AutoFadedMeshIsDrawnBlended) {
  MakeCamera(0, 0, 200);
  TMesh* quad = CreateMesh(nullptr);
  AddQuad(quad, -1, -1, 1, 1, 0);
  EntityColor(quad, 255, 0, 0);
  EntityFX(quad, 1);
  EntityAutoFade(quad, 10, 20);
  struct Case {
    float distance;
    Rgb expected;
  } cases[] = {{5, {255, 0, 0}}, {15, {128, 0, 100}}, {25, {0, 0, 200}}};
  for (const Case& c : cases) {
    PositionEntity(quad, 0, 0, c.distance, 0);
    RenderWorld();
    EXPECT_TRUE(Centre().Near(c.expected.r, c.expected.g, c.expected.b, 3))
        << c.distance << ": " << Centre();
  }
  EXPECT_EQ(quad->Alpha(), 1);  // at 25: alpha 0, still in the list, blended
}

TEST_F(RenderOrderTest, AlphaMarksSurfacesFromTheFirstTransparentOneOn) {
  TMesh* mesh = CreateMesh(nullptr);
  for (int i = 0; i < 3; ++i) CreateSurface(mesh, nullptr);
  auto flags = [&] {
    std::vector<int> out;
    for (int i = 1; i <= 3; ++i) out.push_back(GetSurface(mesh, i)->alpha_enable);
    return out;
  };
  EXPECT_EQ(mesh->Alpha(), 0);
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
  GetSurface(mesh, 2)->brush->alpha = 0.5f;
  EXPECT_EQ(mesh->Alpha(), 1);
  // Surface 3 is opaque itself but is marked because it follows a transparent one; surface 1 comes
  // before and stays unmarked.
  EXPECT_EQ(flags(), (std::vector<int>{0, 1, 1}));
  GetSurface(mesh, 2)->brush->alpha = 1;
  GetSurface(mesh, 3)->brush->blend = 2;
  EXPECT_EQ(mesh->Alpha(), 1);
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
  // Blend 1 at full alpha counts as opaque, unlike blend 2 just above.
  GetSurface(mesh, 3)->brush->blend = 1;
  EXPECT_EQ(mesh->Alpha(), 0);
  // These three settings apply to the whole mesh, so even the first surface is marked. The unary
  // plus turns each lambda into a plain function pointer, giving the braced list the single
  // element type it needs.
  for (auto set : {+[](TMesh* m) { EntityFX(m, 32); }, +[](TMesh* m) { EntityBlend(m, 3); },
                   +[](TMesh* m) { m->fade_alpha = 0.1f; }}) {
    set(mesh);
    EXPECT_EQ(mesh->Alpha(), 1);
    EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
    // All three settings are reset, so the next pass tests its own setting alone.
    EntityFX(mesh, 0);
    EntityBlend(mesh, 0);
    mesh->fade_alpha = 0;
  }
}

TEST_F(RenderOrderTest, TransparentMeshesDrawFarthestFirst) {
  // Both creation orders must give the same pixel. Drawn the wrong way round, it would be about 64
  // red and 128 green instead.
  for (bool near_first : {true, false}) {
    MakeCamera(0, 0, 0);
    auto quad = [](float z, int r, int g) {
      TMesh* q = CreateMesh(nullptr);
      AddQuad(q, -4, -4, 4, 4, 0);
      PositionEntity(q, 0, 0, z, 0);
      EntityColor(q, static_cast<float>(r), static_cast<float>(g), 0);
      EntityFX(q, 1);
      EntityAlpha(q, 0.5f);
      return q;
    };
    if (near_first) {
      quad(10, 255, 0);
      quad(20, 0, 255);
    } else {
      quad(20, 0, 255);
      quad(10, 255, 0);
    }
    RenderWorld();
    // Green at 20 first, red at 10 over it: 0.5 red + 0.25 green.
    EXPECT_TRUE(Centre().Near(128, 64, 0, 3)) << near_first << " " << Centre();
    ClearWorld(1, 0, 0);
  }
}

TEST_F(RenderOrderTest, EntityOrderDrawsWithoutTheDepthTest) {
  MakeCamera(0, 0, 0);
  BrightCube(0, 0, 10, 0, 255, 0);
  // Red is nearer, so with ordinary depth testing it would hide the green cube.
  TMesh* red = BrightCube(0, 0, 5, 255, 0, 0);
  // Order 1 draws first and leaves no depth: the farther green cube covers it.
  EntityOrder(red, 1);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();
  // Order -1 draws last and ignores depth: visible although behind the green cube.
  EntityOrder(red, -1);
  PositionEntity(red, 0, 0, 20, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(255, 0, 0)) << Centre();
  // Back at order 0 the red cube is depth tested again and, at 20, lies behind the green one at
  // 10.
  EntityOrder(red, 0);
  RenderWorld();
  EXPECT_TRUE(Centre().Near(0, 255, 0)) << Centre();
}

}  // namespace
