// Shared fixture of the renderer tests: one hidden 800 x 600 window for the whole process (run
// under xvfb-run), an empty world after each test, and pixel read-back from the back buffer.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/pixmap.h"
#include "platform/window.h"
#include "platform/device/device.h"
#include "tests/support/frame_files.h"
#include "tests/support/gl_fixture.h"

struct Rgb {
  int r = 0, g = 0, b = 0;
  // Each channel within tol of (r, g, b).
  bool Near(int red, int green, int blue, int tol = 6) const {
    return std::abs(r - red) <= tol && std::abs(g - green) <= tol && std::abs(b - blue) <= tol;
  }
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  static void SetUpTestSuite() {
    if (!g_world.gl_ready) {
      SelectTestBackend();
      platform::SetHiddenWindow(true);
      Graphics3D(kWidth, kHeight, 0, 2, 60);
    }
  }
  void SetUp() override {
    ASSERT_TRUE(g_world.gl_ready) << "no OpenGL context (run under xvfb-run)";
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  // Every draw path a test took must have been valid OpenGL.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ClearWorld(1, 0, 1);
    AntiAlias(0);
    AmbientLight(127.5f, 127.5f, 127.5f);
  }

  // The back-buffer pixel at (x, y), y counted from the top of the window. The first read
  // after something was drawn also keeps the whole frame when STAY_ABOARD_FRAMES_DIR names a
  // folder (the backend comparison, tests/backends).
  static Rgb Px(int x, int y) {
    KeepFrame();
    std::uint8_t p[4] = {0, 0, 0, 0};
    gfx::ReadPixels(x, kHeight - 1 - y, 1, 1, p);
    return Rgb{p[0], p[1], p[2]};
  }
  static Rgb Centre() { return Px(kWidth / 2, kHeight / 2); }

  // A camera at the origin looking along +z, clearing to cls.
  static TCamera* MakeCamera(int cls_r = 0, int cls_g = 0, int cls_b = 64) {
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, static_cast<float>(cls_r), static_cast<float>(cls_g),
                   static_cast<float>(cls_b));
    return camera;
  }

  // A full-bright cube of the given colour at (x, y, z): drawn in exactly its colour.
  static TMesh* BrightCube(float x, float y, float z, int r, int g, int b) {
    TMesh* cube = CreateCube(nullptr);
    PositionEntity(cube, x, y, z, 0);
    EntityColor(cube, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    EntityFX(cube, 1);
    return cube;
  }

  // A w x h texture whose texel (x, y) (y from the image's top) is texel(x, y) as RGBA.
  using Texel = std::function<Rgb(int x, int y)>;
  static TTexture* MakeTexture(int w, int h, int flags, const Texel& texel, int alpha = 255) {
    auto pixmap = platform::Pixmap::Create(w, h, platform::PixelFormat::kRGBA8888);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = pixmap->Row(y);
      for (int x = 0; x < w; ++x) {
        const Rgb c = texel(x, y);
        row[4 * x + 0] = static_cast<std::uint8_t>(c.r);
        row[4 * x + 1] = static_cast<std::uint8_t>(c.g);
        row[4 * x + 2] = static_cast<std::uint8_t>(c.b);
        row[4 * x + 3] = static_cast<std::uint8_t>(alpha);
      }
    }
    return TTexture::LoadTextureFromPixmap(pixmap, flags, nullptr);
  }
  static TTexture* SolidTexture(int r, int g, int b, int flags = 0) {
    return MakeTexture(8, 8, flags, [=](int, int) { return Rgb{r, g, b}; });
  }

  // One quad facing a camera that looks along +z (public winding: clockwise seen from -z),
  // spanning (x0, y0) .. (x1, y1) at depth z, texture coordinates 0..1 on both sets.
  static TSurface* AddQuad(TMesh* mesh, float x0, float y0, float x1, float y1, float z) {
    TSurface* s = CreateSurface(mesh, nullptr);
    const int v0 = AddVertex(s, x0, y0, z, 0, 1, 0);
    const int v1 = AddVertex(s, x0, y1, z, 0, 0, 0);
    const int v2 = AddVertex(s, x1, y1, z, 1, 0, 0);
    const int v3 = AddVertex(s, x1, y0, z, 1, 1, 0);
    for (int v = v0; v <= v3; ++v) {
      VertexNormal(s, v, 0, 0, -1);
      VertexTexCoords(s, v, VertexU(s, v, 0), VertexV(s, v, 0), 0, 1);
    }
    AddTriangle(s, v0, v1, v2);
    AddTriangle(s, v0, v2, v3);
    return s;
  }
};
