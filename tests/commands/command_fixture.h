// Fixture of the command tests: the shared hidden window (run under xvfb-run), a scratch folder
// for image and model files, an empty world and the start-up settings after each test, and a
// few helpers that build small scenes through the commands themselves.
#pragma once

#include "platform/device/device.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/pixmap.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch.h"

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

class CommandTest : public GlTest {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    GlTest::SetUp();
    dir_ = test_scratch::Folder("commands_" + test_scratch::TestStem());
  }

  void TearDown() override {
    ClearWorld(1, 1, 1);
    AntiAlias(0);
    Wireframe(0);
    AmbientLight(127.5f, 127.5f, 127.5f);
    ClearTextureFilters();
    TextureFilter("", 9);  // the filter Graphics3D starts with
    std::filesystem::remove_all(dir_);
  }

  // A path in this test's scratch folder.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes a w x h PNG whose pixel (x, y) (y from the top) is pixel(x, y); returns its path.
  std::string WritePng(const std::string& name, int w, int h,
                       const std::function<Rgba(int, int)>& pixel) const {
    auto pixmap = platform::Pixmap::Create(w, h, platform::PixelFormat::kRGBA8888);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = pixmap->Row(y);
      for (int x = 0; x < w; ++x) {
        const Rgba c = pixel(x, y);
        row[4 * x + 0] = static_cast<std::uint8_t>(c.r);
        row[4 * x + 1] = static_cast<std::uint8_t>(c.g);
        row[4 * x + 2] = static_cast<std::uint8_t>(c.b);
        row[4 * x + 3] = static_cast<std::uint8_t>(c.a);
      }
    }
    const std::string path = Path(name);
    EXPECT_TRUE(platform::SavePixmapPNG(*pixmap, path)) << path;
    return path;
  }
  std::string WriteSolidPng(const std::string& name, int w, int h, Rgba colour) const {
    return WritePng(name, w, h, [=](int, int) { return colour; });
  }

  // The back-buffer pixel at (x, y), y from the top of the window.
  static Rgba Pixel(int x, int y) {
    std::uint8_t p[4] = {0, 0, 0, 0};
    gfx::ReadPixels(x, kHeight - 1 - y, 1, 1, p);
    return Rgba{p[0], p[1], p[2], p[3]};
  }
  static bool Near(Rgba got, Rgba want, int tol = 6) {
    return std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
           std::abs(got.b - want.b) <= tol;
  }

  // A camera at the origin looking along +z that clears to the given colour.
  static TCamera* Camera(float r, float g, float b) {
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, r, g, b);
    return camera;
  }
  // A collision scene: a sphere of radius 1 (type 1) moved from z = -5 to z = 0 into a cube at
  // the origin (type 2, faces at z = -1 .. 1), with a stop rule between the types. The next
  // UpdateWorld sweeps it.
  struct Sweep {
    TMesh* wall;
    TPivot* ball;
  };
  static Sweep BallIntoWall() {
    TMesh* wall = CreateCube(nullptr);
    EntityType(wall, 2, 0);
    TPivot* ball = CreatePivot(nullptr);
    PositionEntity(ball, 0, 0, -5, 0);
    EntityRadius(ball, 1, 0);
    EntityType(ball, 1, 0);
    Collisions(1, 2, 2, 1);
    PositionEntity(ball, 0, 0, 0, 0);
    return {wall, ball};
  }
  // A full-bright cube (drawn in exactly its colour) at (x, y, z).
  static TMesh* BrightCube(float x, float y, float z, float r, float g, float b) {
    TMesh* cube = CreateCube(nullptr);
    PositionEntity(cube, x, y, z, 0);
    EntityColor(cube, r, g, b);
    EntityFX(cube, 1);
    return cube;
  }

 private:
  std::filesystem::path dir_;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
