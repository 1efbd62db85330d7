// TGlobal and TGlint2D group the world-wide functions: opening the window and the OpenGL state
// (world.cpp), the frame calls UpdateWorld / RenderWorld, ClearWorld, and the 2D hand-over.
// Their state lives in g_world (engine/core/world.h).
#pragma once

#include <list>
#include <string>

class TCamera;
class TMesh;

class TGlobal {
 public:
  static int Graphics3D(int width, int height, int depth, int mode, int rate);
  static int AntiAlias(int samples);
  static int Wireframe(int enable);
  static int AmbientLight(float red, float green, float blue);
  // Turns the freed-entity checks of every command on (1) or off (0); returns the setting it
  // replaces. State: g_entity_checks (world.h).
  static int EntityChecks(int enable);
  // The render device's backend for the next Graphics3D ("fixed", "shader", "shader:2.1",
  // "shader:3.3"); an unknown name is refused with a debug-log line.
  static int GraphicsBackend(const std::string& name);
  static int ClearCollisions();                                        // collision/collisions.cpp
  static int Collisions(int src_type, int dest_type, int method, int response);  // idem
  static int ClearWorld(int entities, int brushes, int textures);
  static int UpdateWorld(float anim_speed);
  static int RenderWorld();
  static int RenderWorldAA();
  static int RenderCamera(TCamera* camera);                           // render/render.cpp
  static int AutoFade(TCamera* camera, TMesh* mesh);                   // render/render.cpp
  static int GraphicsInit();
  // After the window changed size (the user, full screen): the screen size follows it, and so
  // do the viewports of the cameras (RenderWorld and UpdateWorld call it first).
  static void FollowWindowSize();
  static int EnableStates();
  static int RenderListAdd(TMesh* mesh, std::list<TMesh*>& list);     // render/render.cpp
  static int UpdateSprites(TCamera* camera, std::list<TMesh*>& list);  // mesh/sprite.cpp

  // Selects the jitter table for a sample count; returns the number of passes, 0 for off
  // (2 for a request of 1; 0 for unsupported counts).
  static int AntiAliasPasses(int samples);
};

class TGlint2D {
 public:
  static int Text(int x, int y, const std::string& text);
  static int BeginFlat2D();
  static int EndFlat2D();
};
