// The renderer draws a posed mesh from its animated surfaces, uploading only their positions
// again once posed. Needs OpenGL (run under xvfb-run).
#include <GL/glew.h>  // glGetError
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/device/device.h"
#include "tests/animation/arm_model.h"
#include "tests/support/gl_fixture.h"

namespace {

// A full-bright red square of cells x cells quads spanning -1 .. 1 in x and y at z = 5, facing
// a camera at the origin, every vertex on one bone "mover" whose keys slide it from x = 0
// (frame 0) to x = 3 (frame 10).
std::vector<std::uint8_t> SlidingSquare(int cells) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BrushEntry red;
  red.red = 1;
  red.green = 0;
  red.blue = 0;
  red.fx = 1;
  b3d::WriteBrus(out, 0, {red});
  b3d::BeginNode(out, anim_test::Node("square", 0, 0, 0));
  b3d::BeginMesh(out, 0);
  b3d::VertexBlock v;
  v.tc_sets = 0;
  const int side = cells + 1;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      v.positions.insert(v.positions.end(), {-1 + 2.0f * i / cells, -1 + 2.0f * j / cells, 5});
    }
  }
  std::vector<std::int32_t> tris;
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const int a = j * side + i, b = a + side, c = b + 1, d = a + 1;
      tris.insert(tris.end(), {a, b, c, a, c, d});
    }
  }
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, -1, tris);
  out.End();  // MESH
  b3d::WriteAnim(out, 0, 10, 30);
  b3d::BeginNode(out, anim_test::Node("mover", 0, 0, 0));
  std::vector<b3d::BoneWeight> weights;
  for (int k = 0; k < side * side; ++k) weights.push_back({k, 1.0f});
  b3d::WriteBone(out, weights);
  b3d::WriteKeys(out, b3d::kKeyPosition,
                 {anim_test::PositionKey(0, 0, 0, 0), anim_test::PositionKey(10, 3, 0, 0)});
  out.End();  // mover
  out.End();  // square
  out.End();  // file
  return out.Bytes();
}

class AnimatedDrawTest : public GlTest {
 protected:
  // Errors left by opening the window are not the draw's.
  void SetUp() override {
    GlTest::SetUp();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ClearWorld(1, 0, 0);
  }

  TMesh* LoadSquare(int cells) {
    const std::string path = ::testing::TempDir() + "sliding_square_" + std::to_string(cells) + "_" +
                             std::to_string(getpid()) + ".b3d";
    const std::vector<std::uint8_t> bytes = SlidingSquare(cells);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    TMesh* square = LoadAnimMesh(path, nullptr);
    std::remove(path.c_str());
    return square;
  }

  // Red at the screen point of (x, 0, 5): the camera's horizontal field of view is 90 degrees,
  // so x = 1 at depth 5 lands 80 pixels right of the centre.
  static bool RedAt(float x) {
    std::uint8_t p[4] = {0, 0, 0, 0};
    gfx::ReadPixels(400 + static_cast<int>(x * 80), 300, 1, 1, p);
    return p[0] > 200 && p[1] < 40 && p[2] < 40;
  }
};

class AnimatedDraw : public AnimatedDrawTest, public ::testing::WithParamInterface<int> {};
using PartnerUpload = AnimatedDrawTest;

// 1 cell is drawn from client arrays; 16 x 16 cells (512 triangles) from buffer objects.
TEST_P(AnimatedDraw, DrawsThePosedSurface) {
  TMesh* square = LoadSquare(GetParam());
  ASSERT_NE(square, nullptr);
  CreateCamera(nullptr);
  RenderWorld();
  EXPECT_TRUE(RedAt(0));  // not posed yet: the bind pose is drawn
  EXPECT_FALSE(RedAt(3));

  TAnimation::AnimateMesh(square, 10, 0, 10);
  RenderWorld();
  EXPECT_FALSE(RedAt(0));
  EXPECT_TRUE(RedAt(3));

  SetAnimTime(square, 5, 0);
  RenderWorld();
  EXPECT_TRUE(RedAt(1.5f));
  EXPECT_FALSE(RedAt(-0.5f));
}

INSTANTIATE_TEST_SUITE_P(ClientArraysAndBuffers, AnimatedDraw, ::testing::Values(1, 16));

TEST_F(PartnerUpload, OnlyPositionsOfThePosedSurfaceAreUploadedAgain) {
  if (g_world.use_vbo != 1) GTEST_SKIP() << "no vertex buffer objects";
  TMesh* square = LoadSquare(16);
  ASSERT_NE(square, nullptr);
  CreateCamera(nullptr);
  TSurface* bind = square->surf_list->at(0).get();
  TSurface* posed = square->anim_surf_list.at(0).get();
  TAnimation::AnimateMesh(square, 1, 0, 10);
  RenderWorld();  // first draw: every buffer made and filled
  for (float t : {2.0f, 4.0f, 6.0f}) {
    TAnimation::AnimateMesh(square, t, 0, 10);
    EXPECT_EQ(posed->reset_vbo, kVboCoords);
    EXPECT_EQ(bind->reset_vbo, 0);
    RenderWorld();
    EXPECT_EQ(posed->reset_vbo, 0);
  }
  // The partner holds positions only, so its other buffers stay empty.
  EXPECT_EQ(posed->vbo_count[0], posed->no_verts);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(posed->vbo_count[k], 0) << "buffer " << k;
  EXPECT_EQ(bind->vbo_count[5], bind->no_tris);
}

}  // namespace
