// The render device's front: backend selection, the state block with its changed bits, the
// camera, lights and fog as last set, the frame counts and the immediate builder. Each call
// is handed to the open backend once (backend.h); resources are in gl/gl_resources.cpp.
#include "platform/device/device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/device/backend.h"
#include "platform/device/gl/gl_resources.h"
#include "platform/log.h"

namespace gfx {
namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The browser has no fixed-function OpenGL: the web build has only the shader backend.
#ifdef __EMSCRIPTEN__
constexpr bool kHasFixedBackend = false;
#else
constexpr bool kHasFixedBackend = true;
#endif

struct Front {
  Backend selected = kHasFixedBackend ? Backend::kFixed : Backend::kShader;
  int context_version = 0;
  std::unique_ptr<detail::BackendImpl> backend;
  Caps caps;
  State state;
  bool state_known = false;  // false until the first SetState on a context
  float projection[16] = {};
  float view[16] = {};
  int window_size[2] = {0, 0};
  Stats frame, last;
  // The immediate builder's vertices and the colour of the next one.
  Immediate immediate = Immediate::kTriangles;
  bool building = false;
  std::vector<UserVertex> vertices;
  float color[4] = {1, 1, 1, 1};
  // What the device holds for the lights and the last mesh draw's material.
  Light lights[kMaxLights];
  bool light_on[kMaxLights] = {};
  Material last_material;
};

Front& F() {
  static Front* front = new Front;  // never destroyed: a fatal exit may still draw
  return *front;
}

}  // namespace

namespace detail {

BackendImpl& AppliedBackend() { return *F().backend; }
const State& AppliedState() { return F().state; }
const float* Projection() { return F().projection; }
const float* View() { return F().view; }
const int* WindowSize() { return F().window_size; }
Stats& MutableStats() { return F().frame; }

}  // namespace detail

void SelectBackend(Backend backend, int context_version) {
  if (backend == Backend::kFixed && !kHasFixedBackend) {
    platform::DebugLog("The browser has no fixed-function OpenGL: the shader backend draws");
    backend = Backend::kShader;
  }
  F().selected = backend;
  F().context_version = backend == Backend::kShader ? context_version : 0;
}

Backend SelectedBackend() { return F().selected; }
int SelectedContextVersion() { return F().context_version; }

bool ParseBackend(const std::string& name, Backend* backend, int* context_version) {
  struct Name {
    const char* name;
    Backend backend;
    int version;
  };
  static const Name kNames[] = {
      {"fixed", Backend::kFixed, 0},        {"1", Backend::kFixed, 0},
      {"shader", Backend::kShader, 0},      {"shaders", Backend::kShader, 0},
      {"2", Backend::kShader, 0},           {"shader:2.1", Backend::kShader, 21},
      {"shader:3.3", Backend::kShader, 33},
  };
  for (const Name& n : kNames) {
    if (name == n.name) {
      *backend = n.backend;
      *context_version = n.version;
      return true;
    }
  }
  return false;
}

const char* BackendName(Backend backend) { return backend == Backend::kShader ? "shader" : "fixed"; }

const Caps& GetCaps() { return F().caps; }
bool IsOpen() { return F().backend != nullptr; }

const Stats& FrameStats() { return F().frame; }
const Stats& LastFrameStats() { return F().last; }

void EndFrame() {
  Front& f = F();
  Flush();
  f.last = f.frame;
  // The live counts carry over; the per-frame ones start again.
  f.frame.draw_calls = 0;
  f.frame.api_draw_calls = 0;
  f.frame.triangles = 0;
  f.frame.state_changes = 0;
  f.frame.program_binds = 0;
  f.frame.buffer_bytes_uploaded = 0;
  f.frame.texture_bytes_uploaded = 0;
  f.frame.stream_bytes_uploaded = 0;
}

void Flush() {
  if (F().backend) F().backend->Flush();
}

namespace internal {

bool Open(void* (*proc_address)(const char*), bool has_accumulation) {
  (void)proc_address;  // the desktop's loader finds entry points itself
  Front& f = F();
  Close();
  detail::ResetResources();
#ifdef __EMSCRIPTEN__
  std::unique_ptr<detail::BackendImpl> backend = detail::MakeShaderBackend();
#else
  std::unique_ptr<detail::BackendImpl> backend =
      f.selected == Backend::kShader ? detail::MakeShaderBackend() : detail::MakeFixedBackend();
#endif
  Caps caps;
  caps.backend = f.selected;
  if (!backend || !backend->Open(caps, has_accumulation)) {
    platform::DebugLog(std::string("Render device: the ") + BackendName(f.selected) +
                       " backend cannot run on this context");
    return false;
  }
  f.caps = caps;
  f.backend = std::move(backend);
  f.state_known = false;
  std::copy(kIdentity, kIdentity + 16, f.projection);
  std::copy(kIdentity, kIdentity + 16, f.view);
  f.frame = Stats{};
  f.last = Stats{};
  for (Light& l : f.lights) l = Light{};
  for (bool& on : f.light_on) on = false;
  platform::DebugLog(std::string("Render device: ") + BackendName(caps.backend) + " backend on " +
                     caps.context + " (" + caps.renderer + ")");
  return true;
}

void SetWindowSize(int width, int height) {
  F().window_size[0] = width;
  F().window_size[1] = height;
}

void Close() {
  Front& f = F();
  if (!f.backend) return;
  f.backend->Close();
  f.backend.reset();
  detail::ResetResources();
}

}  // namespace internal

// ---- frame ----

void SetViewport(int x, int y, int width, int height) {
  if (IsOpen()) F().backend->SetViewport(x, y, width, height);
}

void SetScissor(int x, int y, int width, int height) {
  if (IsOpen()) F().backend->SetScissor(x, y, width, height);
}

void Clear(bool color, bool depth, float r, float g, float b, float a) {
  if (!IsOpen() || (!color && !depth)) return;
  const float rgba[4] = {r, g, b, a};
  F().backend->Clear(color, depth, rgba);
  if (depth) F().state.bits |= kDepthWrite;
}

void ClearWindow(float r, float g, float b) {
  if (!IsOpen()) return;
  const float rgb[3] = {r, g, b};
  F().backend->ClearWindow(rgb);
}

void AccumClear() {
  if (IsOpen() && F().caps.accumulation) F().backend->AccumClear();
}
void AccumAdd(float weight) {
  if (IsOpen() && F().caps.accumulation) F().backend->AccumAdd(weight);
}
void AccumReturn() {
  if (IsOpen() && F().caps.accumulation) F().backend->AccumReturn();
}

// ---- state ----

void SetState(const State& state) {
  Front& f = F();
  if (!IsOpen()) {
    f.state = state;
    return;
  }
  const std::uint32_t changed = f.state_known ? (state.bits ^ f.state.bits) : ~0u;
  const bool blend_changed = !f.state_known || state.src != f.state.src ||
                             state.dst != f.state.dst || state.alpha_ref != f.state.alpha_ref;
  f.state = state;
  f.state_known = true;
  if (changed != 0 || blend_changed) {
    f.frame.state_changes += 1;
    f.backend->ApplyState(state, changed, blend_changed);
  }
}

const State& CurrentState() { return F().state; }

void SetCamera(const float* projection, const float* view) {
  Front& f = F();
  std::memcpy(f.projection, projection ? projection : kIdentity, sizeof f.projection);
  std::memcpy(f.view, view ? view : kIdentity, sizeof f.view);
  if (IsOpen()) f.backend->CameraChanged();
}

const float* CameraProjection() { return F().projection; }
const float* CameraView() { return F().view; }

void SetLight(int index, const Light& light) {
  if (!IsOpen() || index < 0 || index >= kMaxLights) return;
  F().lights[index] = light;
  F().backend->SetLight(index, light);
}

void EnableLight(int index, bool on) {
  if (!IsOpen() || index < 0 || index >= kMaxLights) return;
  F().light_on[index] = on;
  F().backend->EnableLight(index, on);
}

const Light& LightSet(int index) { return F().lights[std::clamp(index, 0, kMaxLights - 1)]; }
bool LightOn(int index) { return index >= 0 && index < kMaxLights && F().light_on[index]; }
const Material& LastMaterial() { return F().last_material; }

void SetFog(float start, float end, float r, float g, float b) {
  const float rgb[3] = {r, g, b};
  if (IsOpen()) F().backend->SetFog(start, end, rgb);
}

// ---- draws ----

void DrawMesh(const MeshDraw& draw) {
  if (!IsOpen() || draw.index_count <= 0 || draw.model == nullptr) return;
  Stats& stats = F().frame;
  stats.draw_calls += 1;
  stats.serial += 1;
  stats.triangles += draw.index_count / 3;
  F().last_material = draw.material;
  F().backend->DrawMesh(draw);
}

void DrawUser(const UserDraw& draw) {
  if (!IsOpen() || draw.vertex_count <= 0 || draw.vertices == nullptr) return;
  Stats& stats = F().frame;
  stats.draw_calls += 1;
  stats.serial += 1;
  stats.triangles += draw.primitive == Primitive::kTriangles ? draw.vertex_count / 3
                                                             : std::max(draw.vertex_count - 2, 0);
  F().backend->DrawUser(draw);
}

void Begin(Immediate primitive) {
  Front& f = F();
  f.immediate = primitive;
  f.building = true;
  f.vertices.clear();
}

void Color(float r, float g, float b, float a) {
  float* c = F().color;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
}

void Vertex(float x, float y, float z) {
  Front& f = F();
  if (!f.building) return;
  f.vertices.push_back(UserVertex{x, y, z, f.color[0], f.color[1], f.color[2], f.color[3], 0, 0});
}

void End() {
  Front& f = F();
  if (!f.building) return;
  f.building = false;
  UserDraw draw;
  if (f.immediate == Immediate::kQuads) {
    // Each quad a, b, c, d becomes the triangles a, b, c and a, c, d.
    std::vector<UserVertex> triangles;
    for (std::size_t q = 0; q + 4 <= f.vertices.size(); q += 4) {
      for (std::size_t k : {0, 1, 2, 0, 2, 3}) triangles.push_back(f.vertices[q + k]);
    }
    f.vertices.swap(triangles);
  } else if (f.immediate == Immediate::kTriangleStrip) {
    draw.primitive = Primitive::kTriangleStrip;
  }
  draw.vertices = f.vertices.data();
  draw.vertex_count = static_cast<int>(f.vertices.size());
  DrawUser(draw);
}

}  // namespace gfx
