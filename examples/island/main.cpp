// Island: a walk over a generated island. The ground is a terrain made from a 1 025 x 1 025
// height map, a 16-bit greyscale PNG (written by assetgen, tools/assetgen/island_map.cpp), with a
// colour map and a detail texture multiplied over it; each frame the camera draws it with detail
// of its own. The walker is a collision ellipsoid that slides on the terrain's full-detail
// surface: it climbs the grassland and the mountain, but slides back down the mesa's steep
// sides.
//
//   island [--frames N] [--unpaced] [--replay FILE] [--record FILE] [--screenshot-at F1,F2,...]
//          [--screenshot-dir DIR] [--backend NAME] [--report] [--overlay]
//
// Up and down (or W and S) walk, left and right (or A and D) turn, Shift runs; F3 switches the
// debug overlay; Escape quits. At the end it prints how far the walk went and how high it got.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/run_script.h"

namespace {

constexpr int kWalker = 1, kGround = 2;
constexpr float kWidth = 2048, kHeight = 200;  // the island's size in units
constexpr float kSeaLevel = 0.12f * kHeight;   // where assetgen put the sea
constexpr float kEyes = 0.8f;                  // above the walker's middle
constexpr float kWalk = 8, kRun = 24;          // units a second
constexpr float kTurn = 100;                   // degrees a second
constexpr float kGravity = 30;                 // units a second, a second

bool Held(int a, int b) { return platform::KeyDown(a) != 0 || platform::KeyDown(b) != 0; }

// A flat square of water at sea level, reaching past the island's edges.
TMesh* MakeSea() {
  TMesh* sea = CreateMesh(nullptr);
  TSurface* s = CreateSurface(sea, nullptr);
  const float lo = -kWidth, hi = 2 * kWidth;
  AddVertex(s, lo, 0, lo, 0, 0, 0);
  AddVertex(s, lo, 0, hi, 0, 0, 0);
  AddVertex(s, hi, 0, hi, 0, 0, 0);
  AddVertex(s, hi, 0, lo, 0, 0, 0);
  for (int v = 0; v < 4; ++v) VertexNormal(s, v, 0, 1, 0);
  AddTriangle(s, 0, 1, 2);
  AddTriangle(s, 0, 2, 3);
  PositionEntity(sea, 0, kSeaLevel, 0, 0);
  EntityColor(sea, 40, 95, 150);
  EntityAlpha(sea, 0.8f);
  EntityShininess(sea, 0.6f);
  return sea;
}

}  // namespace

int main(int argc, char** argv) {
  platform::RunOptions options;
  std::string error;
  if (!platform::ParseRunOptions(argc, argv, options, error)) {
    std::cerr << "island: " << error << "\n" << platform::RunUsage("island");
    return 2;
  }
  if (options.help) {
    std::cout << platform::RunUsage("island");
    return 0;
  }

  // Initialise: the window, then the island, the sea, the sky, the sun and the walker.
  platform::SetAppTitle("Island");
  Graphics3D(800, 600, 0, 2, 60);
  if (options.report) {  // what this machine has, and end
    std::cout << HardwareReport();
    platform::CloseWindow();
    return 0;
  }
  platform::RunScript script;
  if (!script.Start(options, error)) platform::Fatal("island: " + error);

  const std::string data = ISLAND_DATA_DIR;
  TTerrain* island = LoadTerrain(data + "/island_height.png", nullptr);
  if (island == nullptr) platform::Fatal("island: no height map in " + data);
  ScaleEntity(island, kWidth / (TerrainSize(island) - 1), kHeight,
              kWidth / (TerrainSize(island) - 1), 0);
  // The colour map once across the island; the detail texture, multiplied over it, 256 times.
  TTexture* colour = LoadTexture(data + "/island_colour.png", 1 | 8 | 16 | 32);
  TTexture* detail = LoadTexture(data + "/island_detail.png", 1 | 8);
  ScaleTexture(detail, 1 / 256.0f, 1 / 256.0f);
  TextureBlend(detail, 2);
  EntityTexture(island, colour, 0, 0);
  EntityTexture(island, detail, 0, 1);
  EntityType(island, kGround, 0);
  EntityPickMode(island, 2, 1);
  NameEntity(island, "island");
  TMesh* sea = MakeSea();
  NameEntity(sea, "sea");

  // The sun from the south-east and a dim bluish sky, together below full brightness on all
  // but the slopes facing the sun squarely: each slope shows how it faces the sun.
  AmbientLight(78, 82, 96);
  TLight* sun = CreateLight(1, nullptr);
  LightColor(sun, 215, 205, 190);
  RotateEntity(sun, -40, 30, 0, 0);  // a negative pitch lowers its nose: it shines down

  // The walker: an ellipsoid 2 units tall that slides on the ground; the camera at its eyes.
  TPivot* walker = CreatePivot(nullptr);
  NameEntity(walker, "walker");
  EntityRadius(walker, 0.5f, 1);
  EntityType(walker, kWalker, 0);
  Collisions(kWalker, kGround, 2, 2);
  // On the south-west shore, just out of the sea, facing the mountain: from out at sea towards
  // the mountain's top until the ground is dry.
  const float mountain_x = 1230, mountain_z = 1230;
  float x = 150, z = 150;
  while (TerrainY(island, x, 0, z) < kSeaLevel + 0.3f && x < mountain_x) {
    x += 0.7f;
    z += 0.7f;
  }
  PositionEntity(walker, x, TerrainY(island, x, 0, z) + 1.05f, z, 0);
  TPivot* mountain = CreatePivot(nullptr);
  PositionEntity(mountain, mountain_x, EntityY(walker, 1), mountain_z, 0);
  PointEntity(walker, mountain, 0);
  FreeEntity(mountain);
  ResetEntity(walker);
  TCamera* camera = CreateCamera(walker);
  PositionEntity(camera, 0, kEyes, 0, 0);
  CameraRange(camera, 0.3f, 4000);
  CameraClsColor(camera, 160, 196, 230);
  CameraFogMode(camera, 1);
  CameraFogColor(camera, 160, 196, 230);
  CameraFogRange(camera, 300, 2200);
  const float start_y = EntityY(walker, 1);
  float highest = start_y, fall_speed = 0, walked = 0;

  bool overlay = options.overlay;
  for (;;) {
    platform::PollEvents();
    script.BeginFrame();
    if (platform::AppTerminate() || platform::KeyHit(platform::kKeyEscape)) break;
    float dt = platform::FrameMillisecs() / 1000.0f;
    if (!(dt > 0)) dt = 1.0f / 60.0f;
    dt = std::min(dt, 0.1f);

    // Update: turn, walk, fall; the collisions keep the walker on the ground, sliding it down
    // slopes too steep to stand on.
    if (Held(platform::kKeyLeft, platform::kKeyA)) TurnEntity(walker, 0, kTurn * dt, 0, 0);
    if (Held(platform::kKeyRight, platform::kKeyD)) TurnEntity(walker, 0, -kTurn * dt, 0, 0);
    const float speed = platform::KeyDown(platform::kKeyShift) != 0 ? kRun : kWalk;
    float step = 0;
    if (Held(platform::kKeyUp, platform::kKeyW)) step = speed * dt;
    if (Held(platform::kKeyDown, platform::kKeyS)) step = -speed * dt;
    const float x0 = EntityX(walker, 1), z0 = EntityZ(walker, 1);
    MoveEntity(walker, 0, 0, step);
    fall_speed = std::min(fall_speed + kGravity * dt, 60.0f);
    TranslateEntity(walker, 0, -fall_speed * dt, 0, 1);
    UpdateWorld(1);
    for (int i = 1; i <= CountCollisions(walker); ++i) {
      if (CollisionNY(walker, i) > 0.6f)
        fall_speed = 0;  // standing: ground no steeper than 53 degrees
    }
    walked += std::hypot(EntityX(walker, 1) - x0, EntityZ(walker, 1) - z0);
    highest = std::max(highest, EntityY(walker, 1));

    // Draw: the view, a line of help and what the terrain's last draw kept; the overlay.
    RenderWorld();
    Text(10, 10, "arrows or WASD: walk and turn, Shift: run, F3: overlay, Escape: quit");
    Text(10, 30,
         std::to_string(TerrainTriangles(island)) + " triangles, error " +
             std::to_string(TerrainError(island)).substr(0, 4) + " pixels");
    if (platform::KeyHit(platform::kKeyF3)) overlay = !overlay;
    if (overlay) DebugOverlay(camera, nullptr, kDebugBounds | kDebugEllipsoids);
    const bool go_on = script.EndFrame();
    platform::Flip();
    if (!go_on) break;
  }

  std::printf("island: walked %.0f units, from height %.1f up to %.1f, %d frames\n", walked,
              start_y, highest, script.Frame());
  FreeTexture(colour);
  FreeTexture(detail);
  ClearWorld(1, 1, 1);
  platform::CloseWindow();
  return 0;
}
