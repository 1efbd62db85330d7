// The commands that do not forward plainly: EntityInView (receiver second, float truncated to
// int), ProjectedX/Y/Z, the texture loaders (no template), GetMatElement, GetEntityBrush,
// FreeBrush and FreeEntity (the subclass's own override).
#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "tests/commands/command_fixture.h"

namespace {

class CommandExceptions : public CommandTest {};

TEST_F(CommandExceptions, EntityInViewTruncatesTheCameraMethodsDistance) {
  // The camera's answer for an entity of radius 0 is its distance past the near plane (z = 1).
  TCamera* camera = Camera(0, 0, 0);
  TPivot* far_in = CreatePivot(nullptr);
  PositionEntity(far_in, 0, 0, 3.7f, 0);
  TPivot* near_in = CreatePivot(nullptr);
  PositionEntity(near_in, 0, 0, 1.9f, 0);
  RenderWorld();

  ASSERT_NEAR(camera->EntityInView(far_in), 2.7f, 1e-3);
  EXPECT_EQ(EntityInView(far_in, camera), 2);
  ASSERT_NEAR(camera->EntityInView(near_in), 0.9f, 1e-3);
  EXPECT_EQ(EntityInView(near_in, camera), 0);

  // An answer beyond int saturates; one that is not a number counts as out of view.
  MeshCullRadius(far_in, 1e12f);
  ASSERT_GT(camera->EntityInView(far_in), 2147483648.0f);
  EXPECT_EQ(EntityInView(far_in, camera), std::numeric_limits<int>::max());
  PositionEntity(near_in, std::nanf(""), 0, 2, 0);
  ASSERT_TRUE(std::isnan(camera->EntityInView(near_in)));
  EXPECT_EQ(EntityInView(near_in, camera), 0);
}

TEST_F(CommandExceptions, ProjectedReadsWhatTheLastCameraProjectLeft) {
  TCamera* camera = Camera(0, 0, 0);
  RenderWorld();
  CameraProject(camera, 1, 2, 10);
  const float x = ProjectedX(), y = ProjectedY(), z = ProjectedZ();
  EXPECT_GT(x, 400);
  EXPECT_LT(y, 300);
  EXPECT_EQ(x, g_world.projected_x);
  EXPECT_EQ(y, g_world.projected_y);
  EXPECT_EQ(z, g_world.projected_z);
  CameraProject(camera, -1, -2, 10);
  EXPECT_NEAR(ProjectedX(), 800 - x, 1e-3);
  EXPECT_NEAR(ProjectedY(), 600 - y, 1e-3);
  EXPECT_FLOAT_EQ(ProjectedZ(), z);
}

// Every observable property of two textures, frame by frame.
void ExpectSameTexture(TTexture* a, TTexture* b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  EXPECT_EQ(a->file, b->file);
  EXPECT_EQ(a->file_abs, b->file_abs);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->blend, b->blend);
  EXPECT_EQ(a->coords, b->coords);
  EXPECT_EQ(a->width, b->width);
  EXPECT_EQ(a->height, b->height);
  EXPECT_EQ(a->no_frames, b->no_frames);
  ASSERT_EQ(a->gltex.size(), b->gltex.size());
  for (std::size_t f = 0; f < a->gltex.size(); ++f) {
    const TexImageData ia = ReadTexImage(a->gltex[f], -1, 0);
    const TexImageData ib = ReadTexImage(b->gltex[f], -1, 0);
    EXPECT_EQ(ia.width, ib.width) << "frame " << f;
    EXPECT_EQ(ia.rgba, ib.rgba) << "frame " << f;
  }
}

TEST_F(CommandExceptions, LoadTextureIsTheClassFunctionWithNoTemplate) {
  WritePng("gradient.png", 32, 16, [](int x, int y) { return Rgba{x * 8, y * 16, 100, 255}; });
  WritePng("glass.png", 8, 8, [](int x, int) { return Rgba{200, 200, 255, x * 32}; });
  WritePng("strip[8,8,1,2].png", 32, 8, [](int x, int) { return Rgba{x * 8, 0, 0, 255}; });
  struct Case {
    std::string file;
    int flags;
  };
  const Case cases[] = {
      {Path("gradient.png"), 0},        {Path("gradient.png"), 16 | 32},
      {Path("glass.png"), 2},           {Path("strip[8,8,1,2].png"), 1},
      {Path("missing.png"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " flags " + std::to_string(c.flags));
    LogCapture by_command_log;
    TTexture* by_command = LoadTexture(c.file, c.flags);
    const std::vector<std::string> command_lines = by_command_log.Lines();
    LogCapture direct_log;
    Ref<TTexture> direct = TTexture::LoadTexture(c.file, c.flags, nullptr);
    EXPECT_EQ(command_lines, direct_log.Lines());
    ExpectSameTexture(by_command, direct);
    if (direct) direct->FreeTexture();
    if (by_command) FreeTexture(by_command);
  }
}

TEST_F(CommandExceptions, TextureCreatorsPassNoTemplate) {
  // With no template the class functions make a new texture; CreateTexture also lists it.
  TTexture* made = CreateTexture(8, 8, 0, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(g_world.all_textures.size(), 1u);
  EXPECT_EQ(g_world.all_textures.front().get(), made);
  TTexture* again = CreateTexture(8, 8, 0, 1);
  EXPECT_NE(again, made);
  const std::string strip = WritePng("frames.png", 16, 8, [](int x, int) { return Rgba{x * 16, 0, 0, 255}; });
  TTexture* frames = LoadAnimTexture(strip, 0, 8, 8, 0, 2);
  Ref<TTexture> direct = TTexture::LoadAnimTexture(strip, 0, 8, 8, 0, 2, nullptr);
  ExpectSameTexture(frames, direct);
  direct->FreeTexture();
  for (TTexture* t : {made, again, frames}) FreeTexture(t);
}

TEST_F(CommandExceptions, GetMatElementReadsTheCachedMatrixWithoutRefreshing) {
  TPivot* p = CreatePivot(nullptr);
  RotateEntity(p, 10, 20, 30, 0);
  PositionEntity(p, 1, 2, 3, 0);
  EntityX(p, 1);  // refreshes the cached matrix
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(GetMatElement(p, row, col), p->mat.grid[row][col]) << row << "," << col;
    }
  }
  EXPECT_FLOAT_EQ(GetMatElement(p, 3, 0), 1);
  EXPECT_FLOAT_EQ(GetMatElement(p, 3, 2), -3);

  PositionEntity(p, 7, 2, 3, 0);  // marked, not yet refreshed
  EXPECT_FLOAT_EQ(GetMatElement(p, 3, 0), 1);
  EntityX(p, 1);
  EXPECT_FLOAT_EQ(GetMatElement(p, 3, 0), 7);
}

TEST_F(CommandExceptions, GetEntityBrushReturnsANewCopyEachTime) {
  TMesh* cube = CreateCube(nullptr);
  TTexture* texture = CreateTexture(4, 4, 0, 2);
  EntityColor(cube, 255, 0, 51);
  EntityAlpha(cube, 0.5f);
  EntityShininess(cube, 0.25f);
  EntityBlend(cube, 3);
  EntityFX(cube, 2);
  EntityTexture(cube, texture, 1, 0);

  TBrush* first = GetEntityBrush(cube);
  TBrush* second = GetEntityBrush(cube);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, cube->brush.get());
  EXPECT_NE(first, second);
  EXPECT_EQ(first->RefCount(), 1);  // only the program's hold
  EXPECT_EQ(TBrush::CompareBrushes(first, cube->brush), 1);
  EXPECT_EQ(first->tex[0].get(), texture);
  EXPECT_EQ(first->tex_frame, 1);

  BrushColor(first, 0, 0, 0);  // the copy is the program's own
  EXPECT_FLOAT_EQ(cube->brush->red, 1);
  EXPECT_EQ(FreeBrush(first), 0);
  EXPECT_EQ(FreeBrush(second), 0);
  FreeTexture(texture);
}

TEST_F(CommandExceptions, FreeBrushReturnsZero) {
  TBrush* alone = CreateBrush(1, 2, 3);
  EXPECT_EQ(FreeBrush(alone), 0);
  TBrush* shared = CreateBrush(1, 2, 3);
  Ref<TBrush> held(shared);
  EXPECT_EQ(FreeBrush(shared), 0);
  EXPECT_EQ(shared->RefCount(), 1);
}

// A mesh that reports, as it is deleted, what the free left in its animated surface list.
class ObservedMesh : public TMesh {
 public:
  explicit ObservedMesh(int* anim_surfaces_at_delete) : seen_(anim_surfaces_at_delete) {}
  ~ObservedMesh() override { *seen_ = static_cast<int>(anim_surf_list.size()); }
  static ObservedMesh* Create(int* seen) {
    auto* mesh = new ObservedMesh(seen);
    mesh->class_name = "Mesh";
    mesh->AddToWorld(nullptr);
    return mesh;
  }

 private:
  int* seen_;
};

TEST_F(CommandExceptions, FreeEntityRunsTheSubclassesOwnFree) {
  // The mesh's own free empties the animated surfaces before the entity part deletes it.
  int anim_surfaces_at_delete = -1;
  ObservedMesh* mesh = ObservedMesh::Create(&anim_surfaces_at_delete);
  mesh->anim_surf_list.push_back(new TSurface);
  EXPECT_EQ(FreeEntity(mesh), 0);
  EXPECT_EQ(anim_surfaces_at_delete, 0);
  EXPECT_TRUE(g_world.all_entities.empty());

  // The camera's own free takes it off the camera list, the light's off the light list.
  TCamera* camera = CreateCamera(nullptr);
  TLight* light = CreateLight(1, nullptr);
  ASSERT_EQ(g_world.all_cameras.size(), 1u);
  ASSERT_EQ(g_world.all_lights.size(), 1u);
  EXPECT_EQ(FreeEntity(camera), 0);
  EXPECT_TRUE(g_world.all_cameras.empty());
  EXPECT_EQ(FreeEntity(light), 0);
  EXPECT_TRUE(g_world.all_lights.empty());
  EXPECT_TRUE(g_world.all_entities.empty());
}

}  // namespace
