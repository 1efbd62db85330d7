// World set-up and the frame cycle: opening the window with the device state the renderer
// relies on, antialiasing, UpdateWorld / RenderWorld / ClearWorld, and the hand-over of the
// render device's state between the engine (3D) and the platform's 2D drawing.
#include "engine/core/world.h"

#include <vector>

#include "engine/mesh/texture.h"
#include "engine/model/animation.h"
#include "engine/render/camera.h"
#include "platform/draw2d.h"
#include "platform/device/device.h"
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

// The enables of the 3D state (EnableStates): lighting, depth test, fog, back-face culling and
// scissoring, front faces as Wireframe last said; the rest of the state block stays as the
// 2D drawing or the last draw left it.
constexpr std::uint32_t k3DBits =
    gfx::kLighting | gfx::kDepthTest | gfx::kFog | gfx::kCullBack | gfx::kScissor;

// The state the platform's 2D drawing starts from (BeginFlat2D): no lighting, depth test, fog,
// culling or scissoring; depth writes on. Each 2D draw sets the rest itself.
void Enter2DState() {
  gfx::State state = gfx::CurrentState();
  state.bits = gfx::kDepthWrite | (state.bits & (gfx::kBlend | gfx::kAlphaTest));
  gfx::SetState(state);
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

int TGlobal::GraphicsBackend(const std::string& name) {
  gfx::Backend backend = gfx::Backend::kFixed;
  int version = 0;
  if (!gfx::ParseBackend(name, &backend, &version)) {
    platform::DebugLog("GraphicsBackend: no backend \"" + name +
                       "\" (fixed, shader, shader:2.1 or shader:3.3); the choice stays");
    return 0;
  }
#ifdef __EMSCRIPTEN__
  if (backend != gfx::Backend::kShader) {
    platform::DebugLog("GraphicsBackend: the browser has no fixed-function OpenGL; shaders draw");
    return 0;
  }
#endif
  gfx::SelectBackend(backend, version);
  if (platform::WindowIsOpen()) {
    platform::DebugLog("GraphicsBackend: " + name + " takes effect at the next Graphics3D");
  }
  return 0;
}

int TGlobal::GraphicsInit() {
  TTexture::TextureFilter("", kTexColor | kTexMipmapped);
  // The device (opened with the window) reports what the driver offers.
  g_world.use_vbo = gfx::GetCaps().buffers ? 1 : 0;
  g_world.ResetLightSlots();
  g_world.wireframe = false;
  EnableStates();
  return 0;
}

int TGlobal::EnableStates() {
  gfx::State state = gfx::CurrentState();
  state.bits |= k3DBits;
  state.bits &= ~(gfx::kColorMaterial | gfx::kFlatShade | gfx::kWireframe);
  if (g_world.wireframe) state.bits |= gfx::kWireframe;
  state.alpha_ref = 0.5f;
  gfx::SetState(state);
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
  if (platform::WindowIsOpen() && !gfx::GetCaps().accumulation) {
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
  g_world.wireframe = enable != 0;
  gfx::State state = gfx::CurrentState();
  state.bits = g_world.wireframe ? (state.bits | gfx::kWireframe) : (state.bits & ~gfx::kWireframe);
  gfx::SetState(state);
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
    // What is left (entities in scene graphs, which ClearWorld does not free) stops picking.
    for (TEntity* e : g_world.pick_entities) e->pick_mode = 0;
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
    if (gfx::GetCaps().accumulation) return RenderWorldAA();
    g_world.antialias_on = 0;
  }
  RenderVisibleCameras();
  return 0;
}

int TGlobal::RenderWorldAA() {
  gfx::AccumClear();
  const float weight = 1.0f / static_cast<float>(g_world.antialias_passes);
  for (int pass = 0; pass < g_world.antialias_passes; ++pass) {
    g_world.antialias_pass = pass;
    RenderVisibleCameras();
    gfx::AccumAdd(weight);
  }
  g_world.antialias_pass = 0;
  gfx::AccumReturn();
  return 0;
}

int TGlint2D::BeginFlat2D() {
  if (!GlReady("call BeginFlat2D")) return 0;
  Enter2DState();
  return 0;
}

int TGlint2D::EndFlat2D() {
  if (!GlReady("call EndFlat2D")) return 0;
  TGlobal::EnableStates();
  return 0;
}

int TGlint2D::Text(int x, int y, const std::string& text) {
  if (!GlReady("call Text")) return 0;
  // Drawn in white over the 3D state, which is put back as it was.
  const gfx::State saved = gfx::CurrentState();
  platform::GLText(x, y, text);
  gfx::SetState(saved);
  return 0;
}
