// A small game built for the browser against the installed engine: a box model and a font from
// its own data/ folder, the box turning under a line of text in that font, the run options of
// the page's address (frames, screenshots), and the pointer locked as a mouse-look game locks it.
// It prints what it loaded, for the browser test:
//   mygame: box of 12 triangles, "Hello" 96 pixels wide
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::RunOptions options;
  std::string error;
  if (!platform::ParseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "mygame: %s\n", error.c_str());
    return 2;
  }
  platform::SetAppTitle("My game");
  Graphics3D(640, 480, 0, 2, 60);
  platform::RunScript script;
  if (!script.Start(options, error)) platform::Fatal(error);

  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 30, 30, 60);
  TLight* light = CreateLight(1, nullptr);
  RotateEntity(light, -45, 30, 0, 0);
  TMesh* box = LoadMesh("data/box.obj", nullptr);
  PositionEntity(box, 0, 0, 5, 0);
  EntityColor(box, 255, 160, 40);
  platform::Font* font = platform::LoadFont("data/font.ttf", 32);
  if (font == nullptr) return 3;
  platform::SetFont(font);
  std::printf("mygame: box of %d triangles, \"Hello\" %d pixels wide\n",
              CountTriangles(GetSurface(box, 1)), platform::TextWidth("Hello"));
  std::fflush(stdout);

  for (;;) {
    platform::PollEvents();
    script.BeginFrame();
    if (platform::AppTerminate() || platform::KeyHit(platform::kKeyEscape)) break;
    // A mouse-look game asks for the pointer whenever it likes; the browser grants it only after
    // a click, and the page says so without an error.
    if (script.Frame() == 5) platform::SetMouseRelative(true);
    TurnEntity(box, 0, 2, 0, 0);
    UpdateWorld(1);
    RenderWorld();
    BeginFlat2D();
    platform::SetColor(255, 255, 255);
    platform::DrawText("Hello", 20, 20);
    EndFlat2D();
    if (!script.EndFrame()) break;
    platform::Flip();
  }
  platform::FreeFont(font);
  ClearWorld(1, 1, 1);
  return 0;
}
