// Terrains drawn: detail falls with distance and follows the budget, each camera chooses its
// own, the drawn surface has no cracks where patches of different levels meet (a pixel check
// from an oblique view that sees terrain in every pixel), what the coarser levels change stays
// within the pixel error, and the entity's appearance (colour, alpha, texture, fog, hiding)
// draws as a mesh's does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/terrain/terrain_grid.h"
#include "engine/terrain/terrain_patches.h"
#include "platform/device/device.h"
#include "platform/pixmap.h"
#include "platform/window.h"
#include "tests/support/gl_fixture.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Frame {
  std::vector<std::uint8_t> rgba;  // rows bottom-up
  const std::uint8_t* At(int x, int y_top) const {
    return rgba.data() + 4 * (static_cast<std::size_t>(kH - 1 - y_top) * kW + x);
  }
};

Frame Grab() {
  Frame f;
  f.rgba.resize(static_cast<std::size_t>(kW) * kH * 4);
  EXPECT_TRUE(gfx::ReadPixels(0, 0, kW, kH, f.rgba.data()));
  return f;
}

class TerrainRender : public GlTest {
 protected:
  void TearDown() override {
    ClearWorld(1, 1, 1);
    AmbientLight(127.5f, 127.5f, 127.5f);
  }
  // Rolling hills on a size x size grid, with noise of the given strength on top.
  static TTerrain* Hills(int size, float noise, unsigned seed) {
    TTerrain* t = CreateTerrain(size, nullptr);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int z = 0; z < size; ++z) {
      for (int x = 0; x < size; ++x) {
        const float h = 0.5f + 0.3f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + noise * u(rng);
        SetTerrainHeight(t, x, z, h);
      }
    }
    return t;
  }
  // A camera at (x, y, z) turned by pitch (negative: looking down) and yaw.
  static TCamera* Camera(float x, float y, float z, float pitch, float yaw) {
    TCamera* camera = CreateCamera(nullptr);
    PositionEntity(camera, x, y, z, 0);
    RotateEntity(camera, pitch, yaw, 0, 0);
    return camera;
  }
  // The number of edges between two patches in view whose levels differ.
  static int MixedEdges(TTerrain* t) {
    const DetailChoice& c = t->LastChoice();
    const int n = t->grid->Patches();
    int mixed = 0;
    for (int pz = 0; pz < n; ++pz) {
      for (int px = 0; px + 1 < n; ++px) {
        mixed += c.level[pz * n + px] != c.level[pz * n + px + 1] ? 1 : 0;
      }
    }
    for (int pz = 0; pz + 1 < n; ++pz) {
      for (int px = 0; px < n; ++px)
        mixed += c.level[pz * n + px] != c.level[(pz + 1) * n + px] ? 1 : 0;
    }
    return mixed;
  }
};

// The whole terrain in view from ever farther: fewer triangles each time; and within one view
// of uniformly rough ground, the patches far from the camera are drawn coarser than the near.
TEST_F(TerrainRender, DetailFallsWithDistanceWithinThePixelError) {
  TTerrain* terrain = Hills(257, 0.02f, 1);
  ScaleEntity(terrain, 1, 40, 1, 0);
  TCamera* camera = CreateCamera(nullptr);
  CameraRange(camera, 0.5f, 20000);
  TPivot* middle = CreatePivot(nullptr);
  PositionEntity(middle, 128, 20, 128, 0);
  int last = 1 << 30;
  for (float distance : {300.0f, 600.0f, 1200.0f, 2400.0f, 4800.0f}) {
    PositionEntity(camera, 128 - distance * 0.6f, 20 + distance * 0.6f, 128 - distance * 0.5f, 0);
    PointEntity(camera, middle, 0);
    RenderWorld();
    const int drawn = TerrainTriangles(terrain);
    EXPECT_LT(drawn, last) << "at " << distance;
    EXPECT_GT(drawn, 0) << "at " << distance;
    EXPECT_LE(TerrainError(terrain), 1.0f) << "at " << distance;
    last = drawn;
  }
  EXPECT_LT(last, 2 * 256 * 256 / 50);  // far away: a small part of the 131 072

  // Low over the middle, looking along the ground: levels rise with the distance.
  ClearWorld(1, 1, 1);
  TTerrain* rough = CreateTerrain(513, nullptr);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(0.4f, 0.6f);
  for (int z = 0; z < 513; ++z) {
    for (int x = 0; x < 513; ++x) SetTerrainHeight(rough, x, z, u(rng));
  }
  ScaleEntity(rough, 1, 10, 1, 0);
  TerrainDetail(rough, 4, 0);
  camera = CreateCamera(nullptr);
  CameraRange(camera, 0.5f, 20000);
  PositionEntity(camera, 256, 12, 20, 0);
  RotateEntity(camera, -10, 0, 0, 0);
  RenderWorld();
  const DetailChoice& c = rough->LastChoice();
  const int n = rough->grid->Patches();
  double near_sum = 0, far_sum = 0;
  int near_count = 0, far_count = 0;
  for (int pz = 0; pz < n; ++pz) {
    for (int px = 0; px < n; ++px) {
      if (c.level.size() != static_cast<std::size_t>(n * n)) break;
      const double dz = (pz + 0.5) * 32 - 20, dx = (px + 0.5) * 32 - 256;
      const double d = std::sqrt(dx * dx + dz * dz);
      if (d < 80) near_sum += c.level[pz * n + px], ++near_count;
      if (d > 300) far_sum += c.level[pz * n + px], ++far_count;
    }
  }
  ASSERT_GT(near_count, 0);
  ASSERT_GT(far_count, 0);
  EXPECT_LT(near_sum / near_count + 1.5, far_sum / far_count);
}

TEST_F(TerrainRender, ABudgetCapsTheTrianglesAndRaisesTheErrorKept) {
  TTerrain* terrain = Hills(257, 0.002f, 2);
  ScaleEntity(terrain, 1, 40, 1, 0);
  Camera(128, 45, 60, -30, 0);
  RenderWorld();
  const int free_count = TerrainTriangles(terrain);
  const float free_error = TerrainError(terrain);
  ASSERT_GT(free_count, 20000);
  EXPECT_LE(free_error, 1.0f);
  for (int budget : {free_count / 2, 5000, 800}) {
    TerrainDetail(terrain, 1, budget);
    RenderWorld();
    EXPECT_LE(TerrainTriangles(terrain), budget);
    EXPECT_GT(TerrainTriangles(terrain), budget / 3) << "the budget should be used, not wasted";
    EXPECT_GT(TerrainError(terrain), 1.0f) << budget;
  }
  TerrainDetail(terrain, 1, free_count * 2);  // a budget that is not reached changes nothing
  RenderWorld();
  EXPECT_EQ(TerrainTriangles(terrain), free_count);
  TerrainDetail(terrain, 4, 0);  // a larger error: fewer triangles, still within it
  RenderWorld();
  EXPECT_LT(TerrainTriangles(terrain), free_count);
  EXPECT_LE(TerrainError(terrain), 4.0f);
}

TEST_F(TerrainRender, TheTrianglesReportedAreTheTrianglesDrawn) {
  TTerrain* terrain = Hills(129, 0.05f, 3);
  ScaleEntity(terrain, 1, 30, 1, 0);
  Camera(64, 50, -30, -30, 0);
  gfx::EndFrame();
  RenderWorld();
  EXPECT_EQ(gfx::FrameStats().triangles, TerrainTriangles(terrain));
  EXPECT_GT(TerrainTriangles(terrain), 0);
}

// Two cameras, one close and one far, each draw the terrain with their own detail in one frame.
TEST_F(TerrainRender, EachCameraChoosesItsOwnDetail) {
  TTerrain* terrain = Hills(257, 0.05f, 4);
  ScaleEntity(terrain, 1, 40, 1, 0);
  TCamera* near_camera = Camera(128, 45, 100, -30, 0);
  TCamera* far_camera = Camera(128, 900, -900, -40, 0);
  HideEntity(far_camera);
  RenderWorld();
  const int near_count = TerrainTriangles(terrain);
  ShowEntity(far_camera);
  HideEntity(near_camera);
  RenderWorld();
  const int far_count = TerrainTriangles(terrain);
  ASSERT_LT(far_count * 4, near_count);
  ShowEntity(near_camera);
  CameraViewport(near_camera, 0, 0, kW / 2, kH);
  CameraViewport(far_camera, kW / 2, 0, kW / 2, kH);
  RenderWorld();
  gfx::EndFrame();
  RenderWorld();
  // Half the width halves the near camera's pixels per unit across, not up: counts change a
  // little, but each camera still draws its own.
  const std::int64_t both = gfx::FrameStats().triangles;
  EXPECT_GT(both, far_count * 2);
  EXPECT_LT(TerrainTriangles(terrain), near_count / 2);  // the last draw was the far camera's
}

// Rough ground with a large pixel error, so that neighbouring patches differ in level, seen from
// above at a slant with a narrow view: nearly every ray from the camera meets the terrain, drawn
// white. A crack between patches would let the magenta clear colour through as a thin line.
TEST_F(TerrainRender, NoCracksWherePatchesOfDifferentLevelsMeet) {
  struct Case {
    const char* what;
    int smooth;
    float pixel_error;
    float pitch, yaw;
  } cases[] = {
      {"smooth, error 12", 1, 12, 35, 0},
      {"smooth, error 40, turned", 1, 40, 45, 37},
      {"flat faces, error 25", 0, 25, 30, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTerrain* terrain = Hills(513, 0.01f, 5);
    ScaleEntity(terrain, 1, 60, 1, 0);
    EntityFX(terrain, 1);  // full bright: white wherever it is drawn
    TerrainShading(terrain, c.smooth);
    TerrainDetail(terrain, c.pixel_error, 0);
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, 255, 0, 255);
    CameraZoom(camera, 2.5f);
    CameraRange(camera, 0.5f, 4000);
    PositionEntity(camera, 256, 90, 256, 0);
    RotateEntity(camera, -c.pitch, c.yaw, 0, 0);  // looking down
    RenderWorld();
    ASSERT_GT(MixedEdges(terrain), 10) << "the view should join patches of different levels";
    // A crack is a thin line of the clear colour with terrain close by on both sides.
    const Frame f = Grab();
    auto background = [&f](int x, int y) {
      const std::uint8_t* p = f.At(x, y);
      return p[0] > 128 && p[1] < 128 && p[2] > 128;
    };
    int cracks = 0, terrain_pixels = 0;
    for (int y = 3; y < kH - 3; ++y) {
      for (int x = 3; x < kW - 3; ++x) {
        if (!background(x, y)) {
          ++terrain_pixels;
          continue;
        }
        for (auto [dx, dy] :
             {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, -1}}) {
          bool before = false, after = false;
          for (int k = 1; k <= 3; ++k) {
            before = before || !background(x - k * dx, y - k * dy);
            after = after || !background(x + k * dx, y + k * dy);
          }
          if (before && after) {
            ++cracks;
            break;
          }
        }
      }
    }
    EXPECT_GT(terrain_pixels, kW * kH * 9 / 10);
    EXPECT_EQ(cracks, 0);
    if (cracks > 0) {  // kept beside the test program for a look, under a name of its own
      const std::string shot = "terrain_crack_" + std::to_string(getpid()) + ".png";
      platform::SaveScreenshot(shot);
      ADD_FAILURE() << "the frame with the crack: " << shot;
    }
    ClearWorld(1, 1, 1);
  }
}

// The coarser levels move the surface by at most the pixel error, so a frame drawn at 1 pixel
// differs from the full-detail frame only along the outlines of hills, where a shift of a pixel
// changes the colour; and since every frame stays that close to the full surface, nothing pops
// by more between one frame and the next.
TEST_F(TerrainRender, CoarserLevelsStayWithinAPixelOfTheFullSurface) {
  TTerrain* terrain = Hills(257, 0.001f, 6);
  ScaleEntity(terrain, 1, 40, 1, 0);
  EntityColor(terrain, 120, 200, 90);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -50, 30, 0, 0);
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 20, 30, 200);
  CameraRange(camera, 0.5f, 4000);
  double worst = 0;
  for (int step = 0; step < 6; ++step) {
    PositionEntity(camera, 40 + step * 7.0f, 48, 10 + step * 9.0f, 0);
    RotateEntity(camera, -18, -30 + step * 2.0f, 0, 0);
    TerrainDetail(terrain, 1, 0);
    RenderWorld();
    const int coarse_triangles = TerrainTriangles(terrain);
    const Frame coarse = Grab();
    TerrainDetail(terrain, 1e-6f, 0);  // every patch at full detail
    RenderWorld();
    ASSERT_GT(TerrainTriangles(terrain), 2 * coarse_triangles);
    const Frame full = Grab();
    int differ = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::uint8_t* a = coarse.At(x, y);
        const std::uint8_t* b = full.At(x, y);
        const int d =
            std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
        differ += d > 24 ? 1 : 0;
      }
    }
    worst = std::max(worst, differ / static_cast<double>(kW * kH));
  }
  EXPECT_LT(worst, 0.01) << "more than 1 % of the pixels moved visibly";
}

// The entity's brush as a mesh's: colour, alpha over the background, a texture placed as the
// height map is (its top row at the far edge), fog, and hiding.
TEST_F(TerrainRender, AppearanceFollowsTheEntitysBrush) {
  TTerrain* terrain = CreateTerrain(33, nullptr);
  ScaleEntity(terrain, 1, 1, 1, 0);
  EntityFX(terrain, 1);
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 0, 0, 255);
  PositionEntity(camera, 16, 30, 16, 0);
  RotateEntity(camera, -90, 0, 0, 0);  // straight down, +z up the screen
  CameraZoom(camera, 1.2f);
  auto centre = [] {
    const Frame f = Grab();
    const std::uint8_t* p = f.At(kW / 2, kH / 2);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EntityColor(terrain, 255, 0, 0);
  RenderWorld();
  EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0}));
  EntityAlpha(terrain, 0.5f);
  RenderWorld();
  const auto half = centre();
  EXPECT_NEAR(half[0], 128, 3);
  EXPECT_NEAR(half[2], 128, 3);
  EntityAlpha(terrain, 1);
  HideEntity(terrain);
  RenderWorld();
  EXPECT_EQ(centre(), (std::array<int, 3>{0, 0, 255}));
  ShowEntity(terrain);

  // A 2 x 2 texture: the top row green, the bottom row white.
  auto image = platform::Pixmap::Create(2, 2, platform::PixelFormat::kRGBA8888);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      std::uint8_t* p = image->Row(y) + 4 * x;
      p[0] = p[2] = y == 0 ? 0 : 255;
      p[1] = 255;
      p[3] = 255;
    }
  }
  TTexture* texture = TTexture::LoadTextureFromPixmap(image, 1 | 16 | 32, nullptr);
  EntityColor(terrain, 255, 255, 255);
  EntityTexture(terrain, texture, 0, 0);
  RenderWorld();
  const Frame f = Grab();
  const std::uint8_t* far_edge = f.At(kW / 2, kH / 2 - 120);  // towards +z: the image's top
  const std::uint8_t* near_edge = f.At(kW / 2, kH / 2 + 120);
  EXPECT_LT(far_edge[0], 60);
  EXPECT_GT(far_edge[1], 200);
  EXPECT_GT(near_edge[0], 200);
  EntityTexture(terrain, nullptr, 0, 0);  // the brush held the only reference

  CameraFogMode(camera, 1);
  CameraFogColor(camera, 0, 255, 0);
  CameraFogRange(camera, 1, 10);  // the terrain is 30 away: all fog
  RenderWorld();
  EXPECT_EQ(centre(), (std::array<int, 3>{0, 255, 0}));
  EntityFX(terrain, 1 | 8);  // no fog
  RenderWorld();
  EXPECT_EQ(centre(), (std::array<int, 3>{255, 255, 255}));
}

// Smooth shading lights the grid by its heights' normals, flat shading by each face's: on a
// single ridge the two sides of it are lit evenly in flat mode.
TEST_F(TerrainRender, FlatShadingLightsEachFaceEvenly) {
  TTerrain* terrain = CreateTerrain(33, nullptr);
  for (int z = 0; z < 33; ++z) {
    for (int x = 0; x < 33; ++x) SetTerrainHeight(terrain, x, z, 0.5f - std::abs(x - 16) / 40.0f);
  }
  ScaleEntity(terrain, 1, 20, 1, 0);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -60, 90, 0, 0);
  AmbientLight(0, 0, 0);
  TCamera* camera = CreateCamera(nullptr);
  PositionEntity(camera, 16, 25, 16, 0);  // the terrain spans the middle 512 pixels across
  RotateEntity(camera, -90, 0, 0, 0);
  TerrainDetail(terrain, 1e-6f, 0);
  auto spread = [] {
    // The colour spread along a row across the slope left of the ridge.
    const Frame f = Grab();
    int lo = 255, hi = 0;
    for (int x = kW / 2 - 180; x < kW / 2 - 30; x += 8) {
      const int v = f.At(x, kH / 2)[0];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return hi - lo;
  };
  TerrainShading(terrain, 0);
  RenderWorld();
  EXPECT_LE(spread(), 2);
  TerrainShading(terrain, 1);
  RenderWorld();
  EXPECT_LE(spread(), 2);  // a plane has the same normal everywhere in both modes
  const Frame f = Grab();
  EXPECT_NE(f.At(kW / 2 - 100, kH / 2)[0], f.At(kW / 2 + 100, kH / 2)[0])
      << "the two sides face the light differently";
}

// CameraPick through the drawn view meets the full-detail surface, also of a terrain that hangs
// under a turned and moved parent; the pick follows the parent when it moves.
TEST_F(TerrainRender, CameraPickMeetsTheFullSurfaceUnderAParent) {
  TPivot* rig = CreatePivot(nullptr);
  PositionEntity(rig, 40, -5, 30, 0);
  RotateEntity(rig, 0, 25, 0, 0);
  TTerrain* terrain = Hills(129, 0.01f, 8);
  EntityParent(terrain, rig, 0);
  ScaleEntity(terrain, 1, 30, 1, 0);
  TerrainDetail(terrain, 8, 0);  // drawn coarsely: the pick must not care
  EntityPickMode(terrain, 2, 1);
  // The camera above the terrain's middle, looking down at it at a slant.
  TFormPoint(64, 0.5f, 64, terrain, nullptr);
  TPivot* middle = CreatePivot(nullptr);
  PositionEntity(middle, TFormedX(), TFormedY(), TFormedZ(), 0);
  TCamera* camera = CreateCamera(nullptr);
  PositionEntity(camera, TFormedX() - 20, TFormedY() + 60, TFormedZ() - 30, 0);
  PointEntity(camera, middle, 0);
  RenderWorld();
  for (auto [x, y] : {std::pair{400, 300}, std::pair{250, 450}, std::pair{600, 200}}) {
    ASSERT_EQ(CameraPick(camera, static_cast<float>(x), static_cast<float>(y)), terrain)
        << x << "," << y;
    EXPECT_NEAR(PickedY(), TerrainY(terrain, PickedX(), 0, PickedZ()), 1e-3f) << x << "," << y;
  }
  CameraPick(camera, 400, 300);
  const float before_x = PickedX(), before_y = PickedY();
  TranslateEntity(rig, 0, 7, 0, 1);  // the whole terrain 7 up
  CameraPick(camera, 400, 300);
  EXPECT_GT(PickedY(), before_y + 2);
  EXPECT_NEAR(PickedY(), TerrainY(terrain, PickedX(), 0, PickedZ()), 1e-3f);
  EXPECT_NE(PickedX(), before_x);  // along the same line of sight, met sooner
}

// Buffers are made for what is in view and given back with the terrain: ClearWorld leaves none.
TEST_F(TerrainRender, BuffersGoWithTheTerrain) {
  const int before = gfx::FrameStats().buffers;
  TTerrain* terrain = Hills(129, 0.05f, 7);
  Camera(64, 40, -20, -30, 0);
  RenderWorld();
  if (g_world.use_vbo == 1) {
    EXPECT_GT(gfx::FrameStats().buffers, before);
  }
  TerrainShading(terrain, 0);
  RenderWorld();
  ClearWorld(1, 1, 1);
  EXPECT_EQ(gfx::FrameStats().buffers, before);
}

}  // namespace
