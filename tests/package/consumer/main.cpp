// Draws a few frames of a full-bright green cube with the installed engine and checks that the
// cube shows in the middle of the window and the clear colour in a corner. Exit status 0 when
// both hold. It first prints whether the freed-entity checks are on ("entity checks: on" or
// "off"), which the package chooses by this program's build type.
//
//   app [--frames N]
//   app --use-freed    frees an entity and reads its position (stopped by the checks)
//   app --free-twice   frees an entity twice (stopped by the checks)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  const int checks = EntityChecks(1);
  EntityChecks(checks);
  std::printf("entity checks: %s\n", checks ? "on" : "off");
  std::fflush(stdout);
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode == "--use-freed" || mode == "--free-twice") {
    TPivot* pivot = CreatePivot(nullptr);
    FreeEntity(pivot);
    if (mode == "--use-freed") std::printf("x %g\n", EntityX(pivot, 1));
    if (mode == "--free-twice") FreeEntity(pivot);
    return 0;  // not reached while the checks are on
  }
  int frames = 2;
  if (argc == 3 && mode == "--frames") frames = std::atoi(argv[2]);

  platform::SetAppTitle("Package consumer");
  Graphics3D(320, 240, 0, 2, 60);
  platform::SetPacing(false);
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 0, 0, 255);
  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 0, 0, 5, 0);
  EntityColor(cube, 0, 255, 0);
  EntityFX(cube, 1);
  TLight* light = CreateLight(1, nullptr);
  LightColor(light, 255, 255, 255);

  std::vector<std::uint8_t> rgba(320 * 240 * 4);
  for (int frame = 0; frame < frames; ++frame) {
    TurnEntity(cube, 0, 1, 0, 0);
    UpdateWorld(1);
    RenderWorld();
    if (frame + 1 == frames && !platform::ReadBackBuffer(rgba.data(), 320, 240)) {
      std::fprintf(stderr, "cannot read the back buffer\n");
      return 1;
    }
    platform::Flip();
  }
  const std::uint8_t* middle = &rgba[(120 * 320 + 160) * 4];
  const std::uint8_t* corner = &rgba[(2 * 320 + 2) * 4];
  const bool cube_shows = middle[0] < 20 && middle[1] > 235 && middle[2] < 20;
  const bool clear_shows = corner[0] < 20 && corner[1] < 20 && corner[2] > 235;
  std::printf("middle (%d, %d, %d), corner (%d, %d, %d)\n", middle[0], middle[1], middle[2],
              corner[0], corner[1], corner[2]);

  ClearWorld(1, 1, 1);
  platform::CloseWindow();
  return cube_shows && clear_shows ? 0 : 1;
}
