// Choosing the render device's backend (run under xvfb-run): GraphicsBackend before Graphics3D,
// the context each choice makes, the one log line that names them, and refused names.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/device/device.h"
#include "platform/window.h"
#include "tests/support/gl_fixture.h"

namespace {

// Opens the window with the named backend and returns the log of the opening.
std::vector<std::string> OpenWith(const std::string& name) {
  LogCapture log;
  GraphicsBackend(name);
  platform::SetHiddenWindow(true);
  Graphics3D(320, 240, 0, 2, 60);
  return log.Lines();
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

TEST(BackendChoice, EachNameOpensItsBackendAndSaysSoOnce) {
  struct Case {
    const char* name;
    gfx::Backend backend;
    const char* glsl;  // in the context's description
  } cases[] = {
      {"shader:3.3", gfx::Backend::kShader, "GLSL 3.30"},
      {"shader:2.1", gfx::Backend::kShader, "GLSL 1.20"},
      {"shader", gfx::Backend::kShader, "GLSL 3.30"},
      {"fixed", gfx::Backend::kFixed, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> log = OpenWith(c.name);
    ASSERT_TRUE(gfx::IsOpen()) << c.name;
    EXPECT_EQ(gfx::GetCaps().backend, c.backend) << c.name;
    EXPECT_NE(gfx::GetCaps().context.find(c.glsl), std::string::npos) << gfx::GetCaps().context;
    EXPECT_EQ(Count(log, "Render device: "), 1) << c.name;
    EXPECT_EQ(Count(log, std::string("Render device: ") + gfx::BackendName(c.backend) + " backend on "), 1)
        << c.name;
    // Something drawn and read back on each.
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, 0, 0, 0);
    TMesh* cube = CreateCube(nullptr);
    PositionEntity(cube, 0, 0, 5, 0);
    EntityColor(cube, 0, 255, 0);
    EntityFX(cube, 1);
    RenderWorld();
    std::uint8_t p[4] = {};
    ASSERT_TRUE(gfx::ReadPixels(160, 120, 1, 1, p));
    EXPECT_EQ(p[1], 255) << c.name;
    EXPECT_EQ(p[0], 0) << c.name;
    ClearWorld(1, 1, 1);
  }
}

TEST(BackendChoice, UnknownNamesAndLateChoicesAreSaid) {
  OpenWith("fixed");
  LogCapture log;
  GraphicsBackend("vulkan");
  EXPECT_TRUE(log.Contains("GraphicsBackend: no backend \"vulkan\""));
  EXPECT_EQ(gfx::SelectedBackend(), gfx::Backend::kFixed);
  GraphicsBackend("shader");  // while a window is open: for the next one
  EXPECT_TRUE(log.Contains("GraphicsBackend: shader takes effect at the next Graphics3D"));
  EXPECT_EQ(gfx::GetCaps().backend, gfx::Backend::kFixed);
  GraphicsBackend("fixed");
}

}  // namespace
