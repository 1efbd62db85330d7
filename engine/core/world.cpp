// World set-up and the frame cycle: opening the window with the OpenGL state the renderer relies
// on, antialiasing, UpdateWorld / RenderWorld / ClearWorld, and the hand-over of the OpenGL state
// between the engine (3D) and the platform's 2D drawing.
#include "engine/core/world.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

#include "engine/mesh/texture.h"
#include "engine/model/animation.h"
#include "engine/render/camera.h"
#include "platform/draw2d.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

// Sub-pixel sample positions in the unit square for each supported number of passes.
struct JitterTable {
  int passes;
  float xy[16][2];
};

const JitterTable kJitterTables[] = {
    {2, {{0.25f, 0.75f}, {0.75f, 0.25f}}},
    {3, {{0.5033923f, 0.8317967f}, {0.7806016f, 0.2504381f}, {0.2261829f, 0.4131553f}}},
    {4, {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}}},
    {5, {{0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}}},
    {6,
     {{0.4646465f, 0.4646465f}, {0.1313131f, 0.7979798f}, {0.5353535f, 0.8686869f},
      {0.8686869f, 0.5353535f}, {0.7979798f, 0.1313131f}, {0.2020202f, 0.2020202f}}},
    {8,
     {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f}, {0.6875f, 0.8125f},
      {0.8125f, 0.1875f}, {0.9375f, 0.5625f}, {0.4375f, 0.0625f}, {0.1875f, 0.3125f}}},
    {9,
     {{0.5f, 0.5f}, {0.1666667f, 0.9444444f}, {0.5f, 0.1666667f}, {0.5f, 0.8333333f},
      {0.1666667f, 0.2777778f}, {0.8333333f, 0.3888889f}, {0.1666667f, 0.6111111f},
      {0.8333333f, 0.7222222f}, {0.8333333f, 0.05555556f}}},
    {12,
     {{0.4166667f, 0.625f}, {0.9166667f, 0.875f}, {0.25f, 0.375f}, {0.4166667f, 0.125f},
      {0.75f, 0.125f}, {0.08333334f, 0.125f}, {0.75f, 0.625f}, {0.25f, 0.875f},
      {0.5833333f, 0.375f}, {0.9166667f, 0.375f}, {0.08333334f, 0.625f}, {0.5833333f, 0.875f}}},
    {16,
     {{0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
      {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
      {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
      {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}}},
};

const JitterTable* FindJitterTable(int samples) {
  if (samples == 1) samples = 2;  // one sample is served by the two-pass table
  for (const JitterTable& table : kJitterTables) {
    if (table.passes == samples) return &table;
  }
  return nullptr;
}

// The colour matrix stack exists only with the imaging subset; pushing it elsewhere is an error.
bool HasColorMatrix() { return GLEW_ARB_imaging != 0; }

// Saves the state the platform's 2D drawing owns: every server and client attribute and one
// matrix on each matrix stack. BeginFlat2D restores it.
void Save2DState() {
  glPushAttrib(0xFFFFF);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  if (HasColorMatrix()) {
    glMatrixMode(GL_COLOR);
    glPushMatrix();
  }
  glMatrixMode(GL_MODELVIEW);
}

// Lighting model and depth settings of the 3D state (set at start-up and after each 2D phase).
void Set3DDefaults() {
  // Single colour: the specular term is added before texturing.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
}

void RenderVisibleCameras() {
  for (TEntity* entity : g_world.all_cameras) {
    if (entity->Hidden()) continue;
    TGlobal::RenderCamera(entity->AsCamera());
  }
}

// One UpdateWorld visit of an animating entity: advance its time by its mode and pose it.
void AdvanceAnimation(TEntity* e, float anim_speed) {
  if (e->anim_seq < 0 || e->anim_seq >= static_cast<int>(e->anim_seqs_first.size()) ||
      e->anim_seq >= static_cast<int>(e->anim_seqs_last.size())) {
    platform::DebugLogOnce("UpdateWorld: animation sequence " + std::to_string(e->anim_seq) +
                           " does not exist; animation stopped");
    e->anim_update = 0;
    return;
  }
  const int first = e->anim_seqs_first[e->anim_seq];
  const int last = e->anim_seqs_last[e->anim_seq];

  bool transition_ends = false;
  if (e->anim_trans > 0) {
    --e->anim_trans;
    transition_ends = e->anim_trans == 1;
  }
  if (e->anim_trans > 0) {
    // During a transition anim_time is the blend weight, rising to 1.
    e->anim_time += (1.0f - e->anim_time) / static_cast<float>(e->anim_trans);
    TAnimation::AnimateMesh2(e, e->anim_time, first, last);
    if (transition_ends) e->anim_time = static_cast<float>(first);
    return;
  }

  TAnimation::AnimateMesh(e, e->anim_time, first, last);
  const float step = e->anim_speed * anim_speed;
  const float first_f = static_cast<float>(first);
  const float last_f = static_cast<float>(last);
  switch (e->anim_mode) {
    case 0:  // stopped: posed once more, then no longer visited
      e->anim_update = 0;
      break;
    case 1:  // loop
      e->anim_time += step;
      if (e->anim_time > last_f) e->anim_time = first_f + (e->anim_time - last_f);
      break;
    case 2:  // ping-pong; a turn at the top also takes one step back in the same visit
      if (e->anim_dir == 1) {
        e->anim_time += step;
        if (e->anim_time > last_f) {
          e->anim_time -= step;
          e->anim_dir = -1;
        }
      }
      if (e->anim_dir == -1) {
        e->anim_time -= step;
        if (e->anim_time < first_f) {
          e->anim_time += step;
          e->anim_dir = 1;
        }
      }
      break;
    case 3:  // one-shot
      e->anim_time += step;
      if (e->anim_time > last_f) {
        e->anim_time = last_f;
        e->anim_mode = 0;
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool HasGlContext() { return g_world.gl_ready && platform::WindowIsOpen(); }

bool GlReady(const std::string& what) {
  if (HasGlContext()) return true;
  platform::DebugLogOnce("ERROR: Cannot " + what + " before Graphics3D");
  return false;
}

int TGlobal::AntiAliasPasses(int samples) {
  const JitterTable* table = FindJitterTable(samples);
  return table ? table->passes : 0;
}

int TGlobal::Graphics3D(int width, int height, int depth, int mode, int rate) {
  // Modes 0 and 1 ask for full screen (16-bit when no depth is given); every other mode opens
  // a desktop window.
  int requested_depth = 0;
  if (mode == 0 || mode == 1) requested_depth = depth == 0 ? 16 : depth;

  g_world.screen_width = width;
  g_world.screen_height = height;
  g_world.screen_depth = requested_depth;
  g_world.screen_mode = mode;
  g_world.screen_rate = rate;

  if (platform::WindowIsOpen()) platform::CloseWindow();
  const unsigned flags = platform::kBackBuffer | platform::kDepthBuffer | platform::kAccumBuffer;
  if (!platform::OpenWindow(width, height, requested_depth, rate, flags)) {
    platform::Fatal("Graphics3D: cannot open a " + std::to_string(width) + " x " +
                    std::to_string(height) + " window");
  }
  g_world.gl_ready = true;
  return GraphicsInit();
}

int TGlobal::GraphicsInit() {
  TTexture::TextureFilter("", kTexColor | kTexMipmapped);

  glewExperimental = GL_TRUE;
  const GLenum glew_status = glewInit();
  if (glew_status != GLEW_OK) {
    platform::DebugLog(std::string("GraphicsInit: extension loader failed: ") +
                       reinterpret_cast<const char*>(glewGetErrorString(glew_status)));
  }
  // The loader's probing can leave an error behind; start with an empty error queue.
  while (glGetError() != GL_NO_ERROR) {
  }
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  g_world.use_vbo =
      (extensions && std::strstr(extensions, "GL_ARB_vertex_buffer_object") && glGenBuffersARB) ? 1 : 0;

  Save2DState();
  EnableStates();
  Set3DDefaults();
  return 0;
}

int TGlobal::EnableStates() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  return 0;
}

int TGlobal::AntiAlias(int samples) {
  if (samples == 0) {
    g_world.antialias_on = 0;
    return 0;
  }
  const JitterTable* table = FindJitterTable(samples);
  if (!table) {
    g_world.antialias_on = 0;
    g_world.antialias_passes = 0;
    return 0;
  }
  if (platform::WindowIsOpen() && !platform::HasAccumBuffer()) {
    platform::DebugLogOnce(
        "AntiAlias: the window has no accumulation buffer; antialiasing stays off");
    g_world.antialias_on = 0;
    g_world.antialias_passes = 0;
    return 0;
  }
  g_world.antialias_on = 1;
  g_world.antialias_passes = table->passes;
  for (int i = 0; i < table->passes; ++i) {
    g_world.jitter_table[i][0] = table->xy[i][0];
    g_world.jitter_table[i][1] = table->xy[i][1];
  }
  return 0;
}

int TGlobal::Wireframe(int enable) {
  if (!GlReady("call Wireframe")) return 0;
  glPolygonMode(GL_FRONT, enable != 0 ? GL_LINE : GL_FILL);
  return 0;
}

int TGlobal::AmbientLight(float red, float green, float blue) {
  g_world.ambient_red = red / 255.0f;
  g_world.ambient_green = green / 255.0f;
  g_world.ambient_blue = blue / 255.0f;
  return 0;
}

int TGlobal::ClearWorld(int entities, int /*brushes: accepted, not used*/, int textures) {
  if (entities != 0) {
    // FreeEntity takes an entity's whole subtree out of all_entities, so children freed with
    // their parent are never freed twice.
    while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
    ClearCollisions();
    g_world.pick_entities.clear();
    g_world.picked.entity = nullptr;
    g_world.picked.surface = nullptr;
    TSound3D::Clear();  // the sounds of the freed entities end with them
  }
  if (textures != 0) {
    // Every texture gives up its image and OpenGL names, listed or held by brushes and the
    // program, so no texture object outlives the call in OpenGL. FreeTexture can delete the
    // texture it frees (when only the list held it), so walk a copy of the set.
    const std::vector<TTexture*> live(g_world.live_textures.begin(), g_world.live_textures.end());
    for (TTexture* texture : live) texture->FreeTexture();
  }
  return 0;
}

void TGlobal::FollowWindowSize() {
  const int width = platform::WindowWidth(), height = platform::WindowHeight();
  if (width <= 0 || height <= 0) return;
  if (width == g_world.screen_width && height == g_world.screen_height) return;
  g_world.screen_width = width;
  g_world.screen_height = height;
  for (TEntity* entity : g_world.all_cameras) entity->AsCamera()->FitWindow();
}

int TGlobal::UpdateWorld(float anim_speed) {
  FollowWindowSize();
  UpdateCollisions();
  for (TEntity* entity : g_world.all_entities) {
    if (entity->anim != 0 && entity->anim_update == 1) AdvanceAnimation(entity, anim_speed);
  }
  TSound3D::Update(platform::FrameMillisecs() / 1000.0f);
  return 0;
}

int TGlobal::RenderWorld() {
  if (!GlReady("call RenderWorld")) return 0;
  FollowWindowSize();
  UpdateEntityMatrices();
  if (g_world.antialias_on) {
    if (platform::HasAccumBuffer()) return RenderWorldAA();
    g_world.antialias_on = 0;
  }
  RenderVisibleCameras();
  return 0;
}

int TGlobal::RenderWorldAA() {
  // The accumulation operations cover the whole window, not the last camera's scissor box.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_ACCUM_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  const float weight = 1.0f / static_cast<float>(g_world.antialias_passes);
  for (int pass = 0; pass < g_world.antialias_passes; ++pass) {
    g_world.antialias_pass = pass;
    RenderVisibleCameras();
    glDisable(GL_SCISSOR_TEST);
    glAccum(GL_ACCUM, weight);
    glEnable(GL_SCISSOR_TEST);
  }
  g_world.antialias_pass = 0;
  glDisable(GL_SCISSOR_TEST);
  glAccum(GL_RETURN, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  glFlush();
  return 0;
}

int TGlint2D::BeginFlat2D() {
  if (!GlReady("call BeginFlat2D")) return 0;
  glPopClientAttrib();
  glPopAttrib();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  if (HasColorMatrix()) {
    glMatrixMode(GL_COLOR);
    glPopMatrix();
  }
  glMatrixMode(GL_MODELVIEW);
  return 0;
}

int TGlint2D::EndFlat2D() {
  if (!GlReady("call EndFlat2D")) return 0;
  Save2DState();
  TGlobal::EnableStates();
  glDisable(GL_TEXTURE_2D);
  Set3DDefaults();
  return 0;
}

int TGlint2D::Text(int x, int y, const std::string& text) {
  if (!GlReady("call Text")) return 0;
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_LIGHTING);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  platform::GLText(x, y, text);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  return 0;
}
