// The render device on a real context (run under xvfb-run): the state block's changed bits,
// the per-frame counts, resources and their memory, read-back, and backend names.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "platform/device/device.h"
#include "platform/window.h"
#include "tests/support/gl_fixture.h"

namespace {

using DeviceTest = GlTest;

TEST(DeviceNames, ParseBackend) {
  struct Case {
    const char* name;
    bool ok;
    gfx::Backend backend;
    int version;
  };
  const Case cases[] = {
      {"fixed", true, gfx::Backend::kFixed, 0},       {"1", true, gfx::Backend::kFixed, 0},
      {"shader", true, gfx::Backend::kShader, 0},     {"shaders", true, gfx::Backend::kShader, 0},
      {"2", true, gfx::Backend::kShader, 0},          {"shader:2.1", true, gfx::Backend::kShader, 21},
      {"shader:3.3", true, gfx::Backend::kShader, 33}, {"shader:4.6", false, gfx::Backend::kFixed, 0},
      {"gles", false, gfx::Backend::kFixed, 0},        {"", false, gfx::Backend::kFixed, 0}};
  for (const Case& c : cases) {
    gfx::Backend b = gfx::Backend::kFixed;
    int version = -1;
    EXPECT_EQ(gfx::ParseBackend(c.name, &b, &version), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(b, c.backend) << c.name;
      EXPECT_EQ(version, c.version) << c.name;
    }
  }
  EXPECT_STREQ(gfx::BackendName(gfx::Backend::kShader), "shader");
}

TEST_F(DeviceTest, OnlyChangedStateReachesTheBackend) {
  gfx::State s = gfx::CurrentState();
  s.bits ^= gfx::kBlend;
  gfx::SetState(s);
  const int before = gfx::FrameStats().state_changes;
  gfx::SetState(s);  // the same block again
  EXPECT_EQ(gfx::FrameStats().state_changes, before);
  s.src = s.src == gfx::BlendFactor::kOne ? gfx::BlendFactor::kZero : gfx::BlendFactor::kOne;
  gfx::SetState(s);  // the blend function alone
  EXPECT_EQ(gfx::FrameStats().state_changes, before + 1);
  EXPECT_TRUE(gfx::CurrentState() == s);
}

TEST_F(DeviceTest, FrameCountsDrawsTrianglesAndUploads) {
  TCamera* camera = CreateCamera(nullptr);
  TMesh* cubes[3];
  for (int i = 0; i < 3; ++i) {
    cubes[i] = CreateCube(nullptr);
    PositionEntity(cubes[i], static_cast<float>(i) * 3 - 3, 0, 10, 0);
  }
  TMesh* hidden = CreateCube(nullptr);
  PositionEntity(hidden, 0, 0, -10, 0);  // behind the camera: culled
  gfx::EndFrame();
  RenderWorld();
  const gfx::Stats frame = gfx::FrameStats();
  EXPECT_EQ(frame.draw_calls, 3);
  EXPECT_EQ(frame.triangles, 36);
  gfx::EndFrame();
  EXPECT_EQ(gfx::LastFrameStats().draw_calls, 3);
  EXPECT_EQ(gfx::FrameStats().draw_calls, 0);
  ClearWorld(1, 0, 0);
  (void)camera;
}

TEST_F(DeviceTest, TexturesAndBuffersAreCountedWithTheirMemory) {
  const gfx::Stats before = gfx::FrameStats();
  const gfx::Texture t = gfx::CreateTexture(gfx::TextureKind::k2D);
  ASSERT_NE(t, 0u);
  std::vector<std::uint8_t> texels(16 * 8 * 4, 200);
  gfx::UploadTexture(t, -1, 0, 16, 8, 0, texels.data());
  gfx::UploadTexture(t, -1, 1, 8, 4, 16, texels.data());  // rows 16 texels apart
  EXPECT_EQ(gfx::FrameStats().textures, before.textures + 1);
  EXPECT_EQ(gfx::FrameStats().texture_bytes, before.texture_bytes + 16 * 8 * 4 + 8 * 4 * 4);
  gfx::UploadTexture(t, -1, 0, 16, 8, 0, texels.data());  // the same level again: same size
  EXPECT_EQ(gfx::FrameStats().texture_bytes, before.texture_bytes + 16 * 8 * 4 + 8 * 4 * 4);
  EXPECT_EQ(gfx::FrameStats().texture_bytes_uploaded,
            before.texture_bytes_uploaded + 2 * 16 * 8 * 4 + 8 * 4 * 4);
  // A face given to a 2D texture, or a level beyond the chain, uploads nothing.
  gfx::UploadTexture(t, 2, 0, 16, 8, 0, texels.data());
  gfx::UploadTexture(t, -1, 40, 16, 8, 0, texels.data());
  EXPECT_EQ(gfx::FrameStats().texture_bytes, before.texture_bytes + 16 * 8 * 4 + 8 * 4 * 4);
  gfx::DeleteTexture(t);
  EXPECT_FALSE(gfx::TextureExists(t));
  EXPECT_EQ(gfx::FrameStats().texture_bytes, before.texture_bytes);
  gfx::DeleteTexture(t);  // twice: nothing happens

  if (gfx::GetCaps().buffers) {
    const gfx::Buffer b = gfx::CreateBuffer(gfx::BufferKind::kVertex);
    ASSERT_NE(b, 0u);
    const float data[6] = {1, 2, 3, 4, 5, 6};
    gfx::UploadBuffer(b, sizeof data, data);
    EXPECT_EQ(gfx::FrameStats().buffer_bytes, before.buffer_bytes + 24);
    // The shader backend keeps small buffers in memory: their bytes go to the GPU with the
    // first draw that reads them (tests/render/packed_draws_test.cpp).
    const bool kept = gfx::GetCaps().backend == gfx::Backend::kShader;
    EXPECT_EQ(gfx::FrameStats().buffer_bytes_uploaded, before.buffer_bytes_uploaded + (kept ? 0 : 24));
    gfx::DeleteBuffer(b);
    EXPECT_EQ(gfx::FrameStats().buffer_bytes, before.buffer_bytes);
    EXPECT_EQ(gfx::FrameStats().buffers, before.buffers);
  }
}

TEST_F(DeviceTest, ClearWindowIgnoresTheScissorBoxAndReadPixelsSeesIt) {
  gfx::State s = gfx::CurrentState();
  s.bits |= gfx::kScissor;
  gfx::SetState(s);
  gfx::SetScissor(0, 0, 4, 4);
  gfx::ClearWindow(0, 1, 0);
  gfx::Clear(true, false, 1, 0, 0, 1);  // only the scissor box
  std::uint8_t corner[4] = {}, middle[4] = {};
  ASSERT_TRUE(gfx::ReadPixels(1, 1, 1, 1, corner));
  ASSERT_TRUE(gfx::ReadPixels(400, 300, 1, 1, middle));
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(middle[0], 0);
  EXPECT_EQ(middle[1], 255);
  EXPECT_TRUE(gfx::CurrentState() == s);
  s.bits &= ~gfx::kScissor;
  gfx::SetState(s);
}

TEST_F(DeviceTest, CapsNameTheContext) {
  const gfx::Caps& caps = gfx::GetCaps();
  EXPECT_TRUE(gfx::IsOpen());
  EXPECT_FALSE(caps.context.empty());
  EXPECT_FALSE(caps.renderer.empty());
  EXPECT_GE(caps.texture_units, 1);
  EXPECT_LE(caps.texture_units, gfx::kMaxTextureUnits);
  EXPECT_GE(caps.max_texture_size, 64);
  EXPECT_EQ(caps.backend, gfx::SelectedBackend());
}

}  // namespace
