// Engine-wide state: the world lists, screen settings, ambient colour, antialiasing table and
// the class-wide values of the other subsystems (transformed point, projected point, light
// counters, last pick result). It all lives in the one object g_world; nothing else in the
// engine keeps mutable file statics. Internal to the engine: programs use the commands of
// engine/engine.h; tests include this header when they look at the state itself.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/object.h"
#include "engine/sound/sound3d.h"
#include "platform/device/device.h"

namespace platform {
class SizeBudget;
}
class TCamera;
class TCollisionPass;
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
  void ResetLightSlots();  // the eight lights as a new context has them

  int screen_width = 0, screen_height = 0, screen_depth = 0, screen_mode = 0, screen_rate = 0;
  float ambient_red = 0.5f, ambient_green = 0.5f, ambient_blue = 0.5f;
  int use_vbo = 0;
  int antialias_on = 0;
  int antialias_passes = 0;
  int antialias_pass = 0;
  float jitter_table[16][2] = {};

  // Every entity that exists, for Links and the checked build's receiver test.
  TEntityRegistry entity_registry;
  // The entities FreeEntity is freeing, each until its children are gone: the stack of its
  // walk, which frees a subtree of any depth without recursion.
  std::vector<TEntity*> entities_being_freed;

  // World lists, in the order they are created at engine start-up.
  std::list<TSceneGraph*> all_scene_graphs;
  EntityList all_entities;
  EntityList all_cameras;  // cameras only, in render order
  int gl_light_ids[8];     // GL_LIGHT0 .. GL_LIGHT7
  // The device's eight lights as last sent (TLight), so each send is the whole record.
  gfx::Light light_slots[8];
  std::list<TLight*> all_lights;
  // Every texture that exists, listed or not (declared first: it outlives all_textures).
  std::unordered_set<TTexture*> live_textures;
  std::list<Ref<TTexture>> all_textures;
  std::list<TTextureFilter> texture_filters;
  // The budget of the model load under way, none outside one (core/load_budget.h).
  platform::SizeBudget* load_budget = nullptr;
  EntityList pick_entities;
  std::list<TCollisionPair> collision_pairs;
  EntityList collision_type_lists[100];  // an empty list stands for "no list yet"
  // CollisionThreads' setting (0: automatic), and what the collision pass keeps between frames,
  // its worker threads included (made by the first pass; collision/col_pass.h).
  int collision_threads = 0;
  std::unique_ptr<TCollisionPass> collision_pass;

  // Class-wide values of other subsystems.
  float tformed_x = 0, tformed_y = 0, tformed_z = 0;           // TFormPoint and kin
  float projected_x = 0, projected_y = 0, projected_z = 0;     // CameraProject
  int light_count = 0, light_limit = 8, light_cursor = 0;      // lights
  TPickResult picked;                                          // last pick
  TSound3DState sound3d;                                       // listener and emitters

  // The camera being rendered (TCamera::Update): its view matrix (world matrix space into eye
  // space, column-major) and whether its fog is on. The mesh draw reads them.
  float camera_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool camera_fog = false;
  // The camera whose render list is drawing (DrawRenderList), none outside it: a terrain's
  // draw chooses its detail for it.
  TCamera* render_camera = nullptr;
  // The debug overlay's frame times (milliseconds): a ring of the last ones it drew, and how
  // many it has drawn.
  float overlay_frame_ms[120] = {};
  int overlay_frames = 0;
  // Wireframe's setting: the 3D draws' front faces as lines.
  bool wireframe = false;

  // Set by Graphics3D: OpenGL calls are allowed while the window it opened stays open
  // (HasGlContext).
  bool gl_ready = false;
};

extern TWorld g_world;

// Whether commands check that their entity arguments were not freed (EntityChecks; on from the
// start in builds with STAY_ABOARD_CHECKED). Kept out of g_world on purpose: a program built
// with the checks turns them on while its static objects are made (engine/engine.h), perhaps
// before g_world is constructed, so this must be a plain value set up before any code runs.
extern bool g_entity_checks;

// True while an OpenGL context exists: after Graphics3D, until the window closes.
bool HasGlContext();
// False, with the debug-log line "ERROR: Cannot <what> before Graphics3D", while there is no
// OpenGL context. Every command that draws or makes OpenGL objects asks this first, so that it
// refuses cleanly instead of calling into OpenGL without a context.
bool GlReady(const std::string& what);

// The collision pass, first step of UpdateWorld (collision/collisions.cpp).
int UpdateCollisions();
