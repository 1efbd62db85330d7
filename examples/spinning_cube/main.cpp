// Spinning cube: a textured cube turning in front of a camera, lit by one directional light.
// Escape or closing the window quits.
//
//   spinning_cube [--frames N] [--screenshot FILE] [--report] [--overlay]
//
// --frames N stops after N frames (unpaced); --screenshot FILE saves the last frame as a PNG.
// Together they run unattended, for example under xvfb-run. --report prints the hardware report
// and ends; --overlay starts with the debug overlay on (F3 switches it at any time).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "platform/input.h"
#include "platform/pixmap.h"
#include "platform/window.h"

namespace {

constexpr int kEscape = 27;

struct Options {
  int frames = 0;  // 0: run until Escape
  std::string screenshot;
  bool report = false;   // print the hardware report and end
  bool overlay = false;  // the debug overlay (F3 switches it)
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--frames" && i + 1 < argc) o.frames = std::atoi(argv[++i]);
    if (name == "--screenshot" && i + 1 < argc) o.screenshot = argv[++i];
    if (name == "--report") o.report = true;
    if (name == "--overlay") o.overlay = true;
  }
  return o;
}

// The texture's image: an 8 x 8 checkerboard of orange and cream squares, 64 x 64 pixels, with a
// dark frame so each face's edges show. Written as a PNG for LoadTexture.
bool WriteCheckerboard(const std::string& path) {
  constexpr int kSize = 64;
  auto image = platform::Pixmap::Create(kSize, kSize, platform::PixelFormat::kRGBA8888);
  for (int y = 0; y < kSize; ++y) {
    std::uint8_t* row = image->Row(y);
    for (int x = 0; x < kSize; ++x) {
      const bool edge = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(edge ? 40 : dark ? 230 : 250),
                                   static_cast<std::uint8_t>(edge ? 30 : dark ? 120 : 235),
                                   static_cast<std::uint8_t>(edge ? 30 : dark ? 30 : 200)};
      for (int c = 0; c < 3; ++c) row[4 * x + c] = rgb[c];
      row[4 * x + 3] = 255;
    }
  }
  return platform::SavePixmapPNG(*image, path);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialise: window, texture, cube, camera and light.
  Options options = ParseOptions(argc, argv);
  platform::SetAppTitle("Spinning cube");
  Graphics3D(800, 600, 0, 2, 60);
  if (options.report) {  // what this machine has, and end
    std::fputs(HardwareReport().c_str(), stdout);
    platform::CloseWindow();
    return 0;
  }
  if (options.frames > 0) platform::SetPacing(false);

  const std::string file = (std::filesystem::temp_directory_path() / "spinning_cube.png").string();
  if (!WriteCheckerboard(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  TTexture* texture = LoadTexture(file, 1 | 8);  // colour, mipmapped

  TMesh* cube = CreateCube(nullptr);
  PositionEntity(cube, 0, 0, 4, 0);
  EntityTexture(cube, texture, 0, 0);

  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 30, 40, 60);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -40, 30, 0, 0);  // a negative pitch lowers the nose: it shines down
  AmbientLight(70, 70, 80);

  for (int frame = 1;; ++frame) {
    if (platform::AppTerminate() || platform::KeyHit(kEscape)) break;

    // Update: a little pitch, yaw and roll every frame.
    TurnEntity(cube, 0.4f, 1.0f, 0.2f, 0);
    UpdateWorld(1);

    // Draw; F3 switches the debug overlay.
    RenderWorld();
    if (platform::KeyHit(platform::kKeyF3)) options.overlay = !options.overlay;
    if (options.overlay) DebugOverlay(camera, nullptr, kDebugBounds);
    if (options.frames > 0 && frame >= options.frames) {
      if (!options.screenshot.empty()) platform::SaveScreenshot(options.screenshot);
      break;
    }
    platform::Flip();
  }

  // Close: the program's hold on the texture, then every entity.
  FreeTexture(texture);
  ClearWorld(1, 1, 1);
  platform::CloseWindow();
  return 0;
}
