// The debug overlay and the hardware report: what the report says (before and after the window,
// with the sound output it has), what the overlay draws (its panel, the frame graph, the chosen
// entity's bounds and the collision ellipsoids) and that it changes no state, no pick and no
// setting; which entity is under the mouse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/audio.h"
#include "platform/device/device.h"
#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/support/gl_fixture.h"

namespace {

constexpr int kW = 800, kH = 600;

std::vector<std::uint8_t> Grab() {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kW) * kH * 4);
  EXPECT_TRUE(gfx::ReadPixels(0, 0, kW, kH, rgba.data()));
  return rgba;
}
const std::uint8_t* At(const std::vector<std::uint8_t>& f, int x, int y_top) {
  return f.data() + 4 * (static_cast<std::size_t>(kH - 1 - y_top) * kW + x);
}
// Pixels of a region whose colour test holds.
template <class Test>
int Count(const std::vector<std::uint8_t>& f, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += test(At(f, x, y)) ? 1 : 0;
  }
  return n;
}

// In a process of its own (a death-test child), before any window.
TEST(HardwareReportDeathTest, SaysSoBeforeTheWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string report = HardwareReport();
        std::exit(report.find("graphics: no window (Graphics3D has not opened one)") !=
                              std::string::npos &&
                          report.find("audio: ") != std::string::npos
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "");
}

class DebugOverlayTest : public GlTest {
 protected:
  void TearDown() override {
    ClearWorld(1, 1, 1);
    platform::SetFixedFrameTime(0);
    platform::ShutdownAudio();
  }
};

TEST_F(DebugOverlayTest, HardwareReportNamesTheDriverTheDeviceAndTheSound) {
  platform::OpenAudioLoopback(22050);
  const std::string report = HardwareReport();
  const gfx::Caps& caps = gfx::GetCaps();
  for (const std::string& line :
       {caps.version, "renderer: " + caps.renderer, "vendor: " + caps.vendor,
        std::string("backend: ") + gfx::BackendName(caps.backend) + ", " + caps.context,
        "texture units: " + std::to_string(caps.texture_units),
        "largest texture: " + std::to_string(caps.max_texture_size),
        std::string("buffer objects: ") + (caps.buffers ? "yes" : "no"),
        std::string("antialiasing (AntiAlias): ") +
            (caps.accumulation ? "available" : "not available"),
        std::string("window: 800 x 600, windowed"),
        std::string(
            "audio: loopback, device \"RenderAudio\", 22050 Hz, stereo; mixer: 0 channels made")}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\nin:\n" << report;
  }
  platform::AllocChannel();
  EXPECT_NE(HardwareReport().find("mixer: 1 channels made, up to 64"), std::string::npos);
}

TEST_F(DebugOverlayTest, DescribesTheEntitysSettings) {
  TPivot* parent = CreatePivot(nullptr);
  NameEntity(parent, "rig");
  TMesh* cube = CreateCube(parent);
  NameEntity(cube, "crate");
  PositionEntity(cube, 1, 2, 3, 1);
  ScaleEntity(cube, 2, 2, 2, 0);
  EntityPickMode(cube, 2, 1);
  EntityType(cube, 3, 0);
  EntityRadius(cube, 0.5f, 0.9f);
  const std::string d = TDebugOverlay::Describe(cube);
  for (const char* part :
       {"\"crate\" Mesh", "position 1.00  2.00  3.00", "scale    2.00  2.00  2.00",
        "parent   \"rig\" Pivot", "bounds   -1.00  -1.00  -1.00  to  1.00  1.00  1.00",
        "pick     mode 2 (polygons), obscurer 1",
        "collide  type 3, 0 contacts", "radii    0.50 x 0.90 (swept 1.00 x 1.80)"}) {
    EXPECT_NE(d.find(part), std::string::npos) << part << "\nin:\n" << d;
  }
  const std::string p = TDebugOverlay::Describe(parent);
  EXPECT_NE(p.find("parent   none"), std::string::npos) << p;
  EXPECT_NE(p.find("pick     off"), std::string::npos) << p;
  EXPECT_EQ(p.find("bounds"), std::string::npos) << "a pivot has no bounds";
  TTerrain* terrain = CreateTerrain(33, nullptr);
  EXPECT_NE(TDebugOverlay::Describe(terrain).find("terrain  33 points a side"), std::string::npos);
}

TEST_F(DebugOverlayTest, DrawsThePanelGraphBoundsAndEllipsoidsAndChangesNothing) {
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 200, 200, 200);
  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 0, 0, 6, 0);
  EntityFX(cube, 1);
  EntityColor(cube, 40, 40, 40);
  TPivot* mover = CreatePivot(nullptr);
  PositionEntity(mover, 2.5f, 0, 6, 0);
  EntityType(mover, 1, 0);
  EntityRadius(mover, 1, 1);
  EntityPickMode(cube, 2, 1);
  LinePick(0, 0, 0, 0, 0, 10, 0);
  ASSERT_EQ(PickedEntity(), cube);
  const float picked_z = PickedZ();
  TFormPoint(7, 8, 9, nullptr, nullptr);
  // Ten slow frames (40 ms) with the overlay, for its graph.
  platform::SetFixedFrameTime(40);
  for (int i = 0; i < 10; ++i) {
    platform::Flip();
    DebugOverlay(camera, cube, 0);
  }
  RenderWorld();
  const auto before = Grab();
  const gfx::State state = gfx::CurrentState();
  DebugOverlay(camera, cube, 1 | 2);
  const auto after = Grab();

  EXPECT_TRUE(gfx::CurrentState() == state);
  EXPECT_EQ(PickedEntity(), cube);
  EXPECT_EQ(PickedZ(), picked_z);
  EXPECT_EQ(TFormedX(), 7);
  // The panel darkens the top-right corner of the light background, and carries white text.
  auto dark = [](const std::uint8_t* p) { return p[0] < 120 && p[1] < 120 && p[2] < 120; };
  auto white = [](const std::uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
  EXPECT_EQ(Count(before, 600, 10, 790, 60, dark), 0);
  EXPECT_GT(Count(after, 600, 10, 790, 60, dark), 4000);
  EXPECT_GT(Count(after, 600, 10, 790, 60, white), 30);
  // The frame graph's eleven bars are red: each frame took 40 ms.
  auto red = [](const std::uint8_t* p) { return p[0] > 180 && p[1] < 140 && p[2] < 130; };
  EXPECT_GT(Count(after, 0, 0, kW, 80, red), 11 * 20);
  // The cube's bounds in yellow around the cube (it spans about 334 .. 466 across), the
  // mover's ellipsoid in cyan to its right.
  auto yellow = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 120; };
  auto cyan = [](const std::uint8_t* p) { return p[0] < 150 && p[1] > 180 && p[2] > 200; };
  EXPECT_GT(Count(after, 320, 220, 480, 380, yellow), 100);
  EXPECT_EQ(Count(before, 320, 220, 480, 380, yellow), 0);
  EXPECT_GT(Count(after, 480, 200, 680, 400, cyan), 100);
  // Without shapes, only the chosen entity's box.
  RenderWorld();
  DebugOverlay(camera, cube, 0);
  EXPECT_EQ(Count(Grab(), 480, 200, 680, 400, cyan), 0);
}

// The panel keeps to the default font, whatever the program draws its own text in, and leaves the
// program's font current afterwards: in a 30-pixel font it would reach across the window.
TEST_F(DebugOverlayTest, DrawsInTheDefaultFontAndLeavesTheProgramsFont) {
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 200, 200, 200);
  platform::Font* big = platform::LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 30);
  ASSERT_NE(big, nullptr);
  platform::SetFont(big);
  RenderWorld();
  DebugOverlay(camera, nullptr, 0);
  const auto after = Grab();
  EXPECT_EQ(platform::CurrentFont(), big);
  platform::SetFont(nullptr);
  platform::FreeFont(big);
  auto dark = [](const std::uint8_t* p) { return p[0] < 120 && p[1] < 120 && p[2] < 120; };
  EXPECT_GT(Count(after, 600, 10, 790, 60, dark), 4000);  // the panel, top right
  EXPECT_EQ(Count(after, 0, 10, 300, 60, dark), 0);       // and no wider than the default font makes it
}

TEST_F(DebugOverlayTest, FindsTheEntityUnderTheMouse) {
  TCamera* camera = CreateCamera(nullptr);
  PositionEntity(camera, 16, 20, -10, 0);
  RotateEntity(camera, -45, 0, 0, 0);
  TTerrain* ground = CreateTerrain(33, nullptr);
  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 16, 2, 16, 0);
  TMesh* hidden = CreateCube(nullptr);
  PositionEntity(hidden, 16, 2, 12, 0);
  HideEntity(hidden);
  RenderWorld();
  CameraProject(camera, 16, 2, 16);
  EXPECT_EQ(TDebugOverlay::EntityUnder(camera, static_cast<int>(ProjectedX()),
                                       static_cast<int>(ProjectedY())),
            cube);
  CameraProject(camera, 6, 0, 8);  // bare ground: the terrain, not its box's corner
  EXPECT_EQ(TDebugOverlay::EntityUnder(camera, static_cast<int>(ProjectedX()),
                                       static_cast<int>(ProjectedY())),
            ground);
  EXPECT_EQ(TDebugOverlay::EntityUnder(camera, 400, 2), nullptr);  // the sky
  // With no entity given, the overlay describes the one under the pointer.
  CameraProject(camera, 16, 2, 16);
  platform::MoveMouse(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY()));
  platform::PollEvents();
  if (platform::MouseX() == static_cast<int>(ProjectedX())) {
    DebugOverlay(camera, nullptr, 0);  // draws without failing; the cube's box shows
  }
}

}  // namespace
