// Engine-wide state: the world lists, screen settings, ambient colour, antialiasing table and
// the class-wide values of the other subsystems (transformed point, projected point, light
// counters, last pick result). It all lives in the one object g_world; nothing else in the
// engine keeps mutable file statics.
//
// TGlobal and TGlint2D group the world-wide functions: opening the window and the OpenGL state
// (world.cpp), the frame calls UpdateWorld / RenderWorld, ClearWorld, and the 2D hand-over.
#pragma once

#include <list>
#include <string>
#include <unordered_set>

#include "engine/core/entity.h"
#include "engine/core/object.h"

class TSceneGraph;
class TTexture;
class TTextureFilter;

// The last pick's result, read by PickedX .. PickedTriangle.
struct TPickResult {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float time = 0;
  Link<TEntity> entity;   // none after a miss, and once the picked entity is freed
  Ref<TSurface> surface;  // held, so it stays readable after its mesh is freed
  int triangle = 0;
};

// One collision rule (Collisions).
class TCollisionPair {
 public:
  int src_type = 0;
  int des_type = 0;
  int col_method = 0;
  int response = 0;
};

class TTextureFilter {
 public:
  std::string text;
  int flags = 0;
};

struct TWorld {
  TWorld();
  ~TWorld();

  int screen_width = 0, screen_height = 0, screen_depth = 0, screen_mode = 0, screen_rate = 0;
  float ambient_red = 0.5f, ambient_green = 0.5f, ambient_blue = 0.5f;
  int use_vbo = 0;
  int antialias_on = 0;
  int antialias_passes = 0;
  int antialias_pass = 0;
  float jitter_table[16][2] = {};

  // Every entity that exists, for Links and the checked build's receiver test.
  TEntityRegistry entity_registry;

  // World lists, in the order they are created at engine start-up.
  std::list<TSceneGraph*> all_scene_graphs;
  EntityList all_entities;
  EntityList all_cameras;  // cameras only, in render order
  int gl_light_ids[8];     // GL_LIGHT0 .. GL_LIGHT7
  std::list<TLight*> all_lights;
  // Every texture that exists, listed or not (declared first: it outlives all_textures).
  std::unordered_set<TTexture*> live_textures;
  std::list<Ref<TTexture>> all_textures;
  std::list<TTextureFilter> texture_filters;
  EntityList pick_entities;
  std::list<TCollisionPair> collision_pairs;
  EntityList collision_type_lists[100];  // an empty list stands for "no list yet"

  // Class-wide values of other subsystems.
  float tformed_x = 0, tformed_y = 0, tformed_z = 0;           // TFormPoint and kin
  float projected_x = 0, projected_y = 0, projected_z = 0;     // CameraProject
  int light_count = 0, light_limit = 8, light_cursor = 0;      // lights
  TPickResult picked;                                          // last pick

  // True between Graphics3D and the window closing: OpenGL calls are allowed.
  bool gl_ready = false;
};

extern TWorld g_world;

// False, with the debug-log line "ERROR: Cannot <what> before Graphics3D", while there is no
// OpenGL context. Every command that draws or makes OpenGL objects asks this first, so that it
// refuses cleanly instead of calling into OpenGL without a context.
bool GlReady(const std::string& what);

class TGlobal {
 public:
  static int Graphics3D(int width, int height, int depth, int mode, int rate);
  static int AntiAlias(int samples);
  static int Wireframe(int enable);
  static int AmbientLight(float red, float green, float blue);
  static int ClearCollisions();                                        // collision/collisions.cpp
  static int Collisions(int src_type, int dest_type, int method, int response);  // idem
  static int ClearWorld(int entities, int brushes, int textures);
  static int UpdateWorld(float anim_speed);
  static int RenderWorld();
  static int RenderWorldAA();
  static int RenderCamera(TCamera* camera);                           // render/render.cpp
  static int AutoFade(TCamera* camera, TMesh* mesh);                   // render/render.cpp
  static int GraphicsInit();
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

// The collision pass, first step of UpdateWorld (collision/collisions.cpp).
int UpdateCollisions();
