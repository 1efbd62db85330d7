// FreeTexture: out of the world list, OpenGL names deleted, image and frames gone, and brushes
// that still hold the texture stay usable. The OpenGL names of textures that are simply let go,
// and of every texture at ClearWorld. Sizes that would overflow.
#include "engine/core/world.h"
#include "tests/texture/texture_fixture.h"
#include "engine/model/b3d_writer.h"

namespace {

TEST_F(TextureTest, FreedTextureLeavesTheListAndItsNames) {
  TTexture* t = CreateTexture(32, 32, 0, 2);
  ASSERT_NE(t, nullptr);
  TBrush* brush = CreateBrush(255, 255, 255);
  BrushTexture(brush, t, 1, 0);
  const std::vector<unsigned> names = t->gltex;
  ASSERT_TRUE(glIsTexture(names[0]) && glIsTexture(names[1]));

  FreeTexture(t);  // the brush keeps the object alive
  for (const Ref<TTexture>& listed : g_world.all_textures) EXPECT_NE(listed.get(), t);
  EXPECT_FALSE(glIsTexture(names[0]));
  EXPECT_FALSE(glIsTexture(names[1]));
  TTexture* held = GetBrushTexture(brush, 0);
  ASSERT_EQ(held, t);
  EXPECT_TRUE(held->gltex.empty());
  EXPECT_EQ(held->no_frames, 0);
  EXPECT_FALSE(held->pixmap);
  EXPECT_TRUE(held->cube_pixmap.empty());

  // Still usable through the brush: frames clamp to 0, copies and copies of the back buffer
  // need no frame.
  BrushTexture(brush, held, 1, 1);
  EXPECT_EQ(brush->tex_frame, 0);
  EXPECT_EQ(held->BackBufferToTex(0, 0), 0);
  Ref<TTexture> copy(held->Copy());  // no image: an empty 8 x 8 texture
  EXPECT_EQ(copy->width, 8);
  EXPECT_EQ(copy->gltex.size(), 1u);
  copy->FreeTexture();
  FreeBrush(brush);
}

// ClearWorld frees every texture, listed or not: after it no texture name of the engine's is
// left in OpenGL, even for textures the program or a brush still holds.
TEST_F(TextureTest, ClearWorldFreesEveryTexture) {
  const std::uint8_t grey[3] = {90, 90, 90};
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "tex.png");
  TTexture* created = Keep(CreateTexture(8, 8, 0, 1));
  TTexture* loaded = Keep(LoadTexture("tex.png", 0));
  ASSERT_TRUE(created && loaded);
  const unsigned names[2] = {created->gltex[0], loaded->gltex[0]};
  ClearWorld(0, 0, 1);
  EXPECT_TRUE(created->gltex.empty());
  EXPECT_TRUE(loaded->gltex.empty());
  for (unsigned name : names) EXPECT_FALSE(glIsTexture(name)) << name;
}

// How many texture names OpenGL holds, among the first 65 536.
int LiveTextureNames() {
  int n = 0;
  for (GLuint name = 1; name <= 65536; ++name) n += glIsTexture(name) ? 1 : 0;
  return n;
}

// A quad whose brush uses two textures.
void SaveTexturedModel(const std::string& path) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::TextureEntry a, b;
  a.file = "a.png";
  b.file = "b.png";
  b3d::WriteTexs(out, {a, b});
  b3d::BrushEntry brush;
  brush.texture_ids = {0, 1};
  b3d::WriteBrus(out, 2, {brush});
  b3d::BeginNode(out, {});
  b3d::BeginMesh(out, 0);
  b3d::VertexBlock v;
  v.tc_sets = 1;
  v.positions = {0, 0, 0, 0, 1, 0, 1, 1, 0};
  v.tex_coords = {0, 0, 0, 1, 1, 1};
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, 0, {0, 1, 2});
  out.End();
  out.End();
  out.End();
  ASSERT_TRUE(out.Save(path));
}

// A texture's OpenGL names go when the last thing holding it lets go, and ClearWorld leaves
// none behind.
TEST_F(TextureTest, TextureNamesGoWithTheirTextures) {
  const std::uint8_t grey[3] = {90, 90, 90};
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "a.png");
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "b.png");
  SaveTexturedModel("model.b3d");
  const int before = LiveTextureNames();
  for (int round = 0; round < 50; ++round) {
    TMesh* mesh = LoadMesh("model.b3d", nullptr);
    ASSERT_NE(mesh, nullptr);
    if (round == 0) {
      EXPECT_EQ(LiveTextureNames(), before + 2);
    }
    FreeEntity(mesh);
  }
  EXPECT_EQ(LiveTextureNames(), before);

  // Textures held by entities, brushes, the program and the world list, then ClearWorld.
  LoadMesh("model.b3d", nullptr);
  Keep(LoadTexture("a.png", 0));
  TBrush* brush = CreateBrush(255, 255, 255);
  BrushTexture(brush, Keep(CreateTexture(16, 16, 0, 3)), 0, 0);
  Keep(CreateTexture(16, 16, 128, 1));
  EXPECT_EQ(LiveTextureNames(), before + 2 + 1 + 3 + 1);
  ClearWorld(1, 1, 1);
  EXPECT_EQ(LiveTextureNames(), before);
  FreeBrush(brush);
}

TEST_F(TextureTest, SizesThatOverflowAreRefused) {
  LogCapture log;
  EXPECT_EQ(CreateTexture(65536, 1, 0, 32768), nullptr);
  EXPECT_EQ(CreateTexture(65536, 65536, 128, 1), nullptr);
  EXPECT_EQ(CreateTexture(2147483647, 2147483647, 0, 2147483647), nullptr);
  // Few texels, but a texture (and an OpenGL object) each: the frame count has its own cap.
  EXPECT_EQ(CreateTexture(1, 1, 0, 1 << 28), nullptr);
  EXPECT_EQ(CreateTexture(1, 1, 0, kMaxTextureFrames + 1), nullptr);
  EXPECT_EQ(log.Lines().size(), 5u);
  EXPECT_TRUE(log.Contains("ERROR: Cannot create a texture: 32768 frames (at most 16384)"));
  EXPECT_TRUE(log.Contains("ERROR: Cannot create a texture: 268435456 frames (at most 16384)"));
  TTexture* small = Keep(CreateTexture(16, 16, 0, 2));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->no_frames, 2);
}

TEST_F(TextureTest, LoadBrushHoldsTheTextureOrAnEmptyCountedSlot) {
  const std::uint8_t grey[3] = {90, 90, 90};
  Save(*Solid(8, 8, PixelFormat::kRGB888, grey), "tex.png");
  TBrush* textured = LoadBrush("tex.png", 0, 1, 1);
  ASSERT_NE(GetBrushTexture(textured, 0), nullptr);
  EXPECT_EQ(GetBrushTexture(textured, 0)->file, "tex.png");
  EXPECT_EQ(textured->no_texs, 1);
  TBrush* missing = LoadBrush("absent.png", 0, 1, 1);
  EXPECT_EQ(GetBrushTexture(missing, 0), nullptr);
  EXPECT_EQ(missing->no_texs, 1);
  FreeBrush(textured);
  FreeBrush(missing);
}

}  // namespace
