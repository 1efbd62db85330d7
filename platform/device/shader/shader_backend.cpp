// Backend 2: shaders. Draws what the fixed-function backend draws with GLSL programs built
// from each draw's feature set (shader_source.cpp): one program per set, built on first use and
// cached. Runs on an OpenGL 2.1 context (GLSL 1.20), a 3.3 core context (GLSL 3.30), and in the
// browser on WebGL 1 and 2 (GLSL ES 1.00 and 3.00).
//
// Packed draws: a mesh draw whose arrays all come from small buffers is drawn from a pack
// (mesh_packs.h) and held; the held draws go out together, as one draw call, when a draw that
// cannot join them comes (another program, pack, texture or material constant, a slot already
// taken) or any other call (state, camera, lights, 2D, a texture change, a read, the frame's
// end). Each held draw has a slot of u_slots with its modelview rows and colour.
//
// Any other draw, in order: the program for the feature set (the last one again when the set
// repeats), its uniforms (each only when it differs from what the program last had: the
// projection; the draw's modelview, normal matrix and colour in one array; the material;
// lights; texture matrices that are not the identity; fog), the texture units with their
// sampler settings, the vertex arrays the program reads (buffers as given; arrays in memory go
// through stream buffers, uploaded for the draw), the draw. WebGL has no polygon modes: a
// wireframe draw outlines its front faces itself. Flat shading uses flat
// varyings where the dialect has them; elsewhere each triangle corner is given the provoking
// (last) vertex's normal and colour, as fixed-function flat shading uses that vertex's colour.
//
// Antialiasing accumulates in an offscreen target: each pass's frame is copied into a texture
// and added, weighted, into a floating-point target, which is then drawn back to the window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device/backend.h"
#include "platform/device/gl/gl_api.h"
#include "platform/device/gl/gl_resources.h"
#include "platform/device/shader/mesh_packs.h"
#include "platform/device/shader/shader_source.h"
#include "platform/device/view_math.h"
#include "platform/log.h"

namespace gfx {
namespace detail {
namespace {

// Whether an entry point is there: GLEW's pointers may be null on the desktop; in the browser
// they are plain functions, which a direct comparison would have the compiler call always true.
bool Loaded(const void* entry) { return entry != nullptr; }

// WebGL has no polygon modes: wireframe draws outline the front faces themselves.
#ifdef __EMSCRIPTEN__
constexpr bool kOutlineWireframe = true;
#else
constexpr bool kOutlineWireframe = false;
#endif

// The GLSL dialect of the current context, from its version strings.
int GlslVersion(bool* core) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const std::string v = version ? version : "";
  *core = false;
  if (v.find("OpenGL ES") != std::string::npos) return v.find("OpenGL ES 3") != std::string::npos ? 300 : 100;
  const int major = v.empty() ? 0 : v[0] - '0';
  const int minor = v.size() > 2 ? v[2] - '0' : 0;
#ifndef __EMSCRIPTEN__
  if (major > 3 || (major == 3 && minor >= 2)) {
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    *core = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
  }
#endif
  if (major > 3 || (major == 3 && minor >= 3)) return *core ? 330 : 120;
  return major >= 2 ? 120 : 0;
}

// The uniforms of one program, looked up once after linking (-1: not in this program), and
// what was last sent to each, so that a draw sends only what differs.
struct Program {
  GLuint id = 0;
  GLint projection = -1, draw = -1, material = -1, lights = -1;
  std::vector<GLint> slots;           // u_slots[4 k]: where slot k starts
  GLint tex_matrix[kMaxTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
  GLint alpha_ref = -1, fog_color = -1, fog_range = -1, weight = -1;
  int light_vectors = 0;              // the length of u_lights
  std::uint64_t lights_seen = ~0ull;  // the lights' version last sent
  std::uint64_t fog_seen = ~0ull;
  bool sent = false;                  // false until the first draw: nothing has been sent
  float projection_seen[16] = {};
  float draw_seen[4 * kDrawVectors] = {};
  float material_seen[8] = {};
  float tex_seen[kMaxTextureUnits][16] = {};
  float alpha_seen = -1;
};

// Sends count vec4 (or one mat4) when they differ from seen, and keeps them there.
void SendVectors(GLint location, const float* values, int count, float* seen, bool force) {
  const std::size_t bytes = sizeof(float) * 4 * static_cast<std::size_t>(count);
  if (location < 0 || (!force && std::memcmp(seen, values, bytes) == 0)) return;
  std::memcpy(seen, values, bytes);
  glUniform4fv(location, count, values);
}

void SendMatrix(GLint location, const float* m, float* seen, bool force) {
  if (location < 0 || (!force && std::memcmp(seen, m, sizeof(float) * 16) == 0)) return;
  std::memcpy(seen, m, sizeof(float) * 16);
  glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

// v made unit length into out (zero stays zero).
void Unit(const float* v, float* out) {
  const double length = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  for (int k = 0; k < 3; ++k) out[k] = length > 0 ? static_cast<float>(v[k] / length) : 0.0f;
}

bool IsIdentity(const float* m) {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return std::memcmp(m, kIdentity, sizeof kIdentity) == 0;
}

GLuint Compile(GLenum type, const std::string& source, std::string* log) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
    *log = buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds and links a program with the fixed attribute locations; 0 with a log line on failure.
GLuint Link(const ProgramSource& src, const std::string& name) {
  std::string log;
  const GLuint vs = Compile(GL_VERTEX_SHADER, src.vertex, &log);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, src.fragment, &log) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    platform::DebugLog("Render device: shader for " + name + " does not compile: " + log);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  static const char* const kNames[kAttrCount] = {"a_position", "a_normal", "a_color",
                                                 "a_uv0",      "a_uv1",    "a_slot"};
  for (int a = 0; a < kAttrCount; ++a) glBindAttribLocation(program, static_cast<GLuint>(a), kNames[a]);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
    platform::DebugLog("Render device: program for " + name + " does not link: " + buffer);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The inverse transpose of a matrix's upper 3 x 3 (column-major), which carries normals into
// eye space, as three columns of four (w 0); the identity for a singular matrix.
void NormalMatrix(const float* m, float* columns) {
  const double a = m[0], b = m[4], c = m[8];
  const double d = m[1], e = m[5], f = m[9];
  const double g = m[2], h = m[6], i = m[10];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  std::fill(columns, columns + 12, 0.0f);
  if (det == 0) {
    columns[0] = columns[5] = columns[10] = 1;
    return;
  }
  const double k = 1.0 / det;
  // Transpose of the inverse: entry (row r, column c) of the result.
  const double rows[3][3] = {
      {(e * i - f * h) * k, -(d * i - f * g) * k, (d * h - e * g) * k},
      {-(b * i - c * h) * k, (a * i - c * g) * k, -(a * h - b * g) * k},
      {(b * f - c * e) * k, -(a * f - c * d) * k, (a * e - b * d) * k},
  };
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) columns[col * 4 + r] = static_cast<float>(rows[r][col]);
  }
}

class ShaderBackend final : public BackendImpl {
 public:
  bool Open(Caps& caps, bool /*has_accumulation: the window's buffer is not used*/) override {
#ifndef __EMSCRIPTEN__
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK) {
      platform::DebugLog(std::string("Render device: extension loader failed: ") +
                         reinterpret_cast<const char*>(glewGetErrorString(status)));
    }
#endif
    while (glGetError() != GL_NO_ERROR) {
    }
    bool core = false;
    glsl_ = GlslVersion(&core);
    if (glsl_ == 0 || !Loaded(reinterpret_cast<const void*>(glCreateProgram))) return false;
    core_ = core;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    caps.backend = Backend::kShader;
    caps.version = version ? version : "";
    caps.renderer = renderer ? renderer : "";
    caps.vendor = vendor ? vendor : "";
    caps.glsl_version = glsl_;
    const bool named = caps.version.rfind("OpenGL", 0) == 0;  // ES says "OpenGL ES 3.0 ..."
    caps.context = (named ? "" : "OpenGL ") + caps.version + ", GLSL " +
                   std::to_string(glsl_ / 100) + "." + std::to_string(glsl_ % 100 / 10) +
                   std::to_string(glsl_ % 10) + (glsl_ == 100 || glsl_ == 300 ? " ES" : "");
    caps.buffers = true;
    caps.client_arrays = false;
    GLint units = 8, max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    caps.texture_units = std::clamp(static_cast<int>(units), 1, kMaxTextureUnits);
    caps.max_texture_size = max_size;
    units_ = caps.texture_units;
    caps.accumulation = Loaded(reinterpret_cast<const void*>(glGenFramebuffers));

    if (core_) {
      // A core context draws only with a vertex array object bound: one, for good.
      glGenVertexArrays(1, &vao_);
      glBindVertexArray(vao_);
    }
    GlContext& context = Context();
    context.es = glsl_ == 100 || glsl_ == 300;
    context.es2 = glsl_ == 100;
    if (context.es) {
      GLint alpha_bits = 0;
      glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
      context.window_alpha = alpha_bits > 0;
    }
    glGenBuffers(kStreams, streams_);
    glDepthFunc(GL_LEQUAL);
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0);
#endif
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Packed draws: as many slots as the vertex stage's uniforms leave room for, after what
    // every program may have besides (projection, material, lights, texture matrices).
    GLint vectors = 0;
    if (context.es) {
      glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    } else {
      GLint components = 0;
      glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
      vectors = components / 4;
    }
    constexpr int kOtherVectors = 4 + 2 + kLightVectors * kMaxLights + 4 * kMaxTextureUnits + 10;
    slots_ = std::clamp((static_cast<int>(vectors) - kOtherVectors) / kSlotVectors, 0, kMaxSlots);
    if (slots_ < kMinSlots) slots_ = 0;
    packs_.Open(slots_);
    context.shadow_limit = slots_ > 0 ? MeshPacks::kShadowLimit : 0;
    batch_.slot_data.assign(static_cast<std::size_t>(4 * kSlotVectors * std::max(slots_, 1)), 0.0f);
    return true;
  }

  void Close() override {
    batch_.Clear();
    packs_.Close();
    for (auto& entry : programs_) {
      if (entry.second.id) glDeleteProgram(entry.second.id);
    }
    programs_.clear();
    if (accum_program_.id) glDeleteProgram(accum_program_.id);
    glDeleteBuffers(kStreams, streams_);
    if (accum_fbo_) glDeleteFramebuffers(1, &accum_fbo_);
    if (accum_texture_) glDeleteTextures(1, &accum_texture_);
    if (frame_texture_) glDeleteTextures(1, &frame_texture_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
  }

  void ApplyState(const State& s, std::uint32_t changed, bool blend_changed) override {
    Flush();
    ApplySharedState(s, changed, blend_changed);
    if (changed & kWireframe) {
#ifdef __EMSCRIPTEN__
      // WebGL has no polygon modes: mesh draws outline their front faces themselves.
#else
      // A core context takes both faces only; lines for front faces are what a double-sided
      // surface's back would also get there.
      glPolygonMode(core_ ? GL_FRONT_AND_BACK : GL_FRONT, (s.bits & kWireframe) ? GL_LINE : GL_FILL);
#endif
    }
    // Lighting, colour material, flat shading, fog and the alpha test choose the program.
  }

  void SetViewport(int x, int y, int width, int height) override {
    Flush();
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    glViewport(x, y, width, height);
  }
  void SetScissor(int x, int y, int width, int height) override {
    Flush();
    glScissor(x, y, width, height);
  }

  void Clear(bool color, bool depth, const float rgba[4]) override {
    Flush();
    ClearBuffers(color, depth, rgba);
  }
  void ClearWindow(const float rgb[3]) override {
    Flush();
    ClearWholeWindow(AppliedState().bits, rgb);
  }

  // Each light as the four vectors of u_lights: what the vertex shader would otherwise work out
  // per vertex (a point light's position over w, unit directions, the cone's cosine) is done here.
  void SetLight(int index, const Light& l) override {
    Flush();
    float* v = lights_[index];
    const bool positional = l.position[3] != 0;
    lights_positional_[index] = positional;
    lights_spot_[index] = l.spot_cutoff < 180.0f;
    if (positional) {
      for (int k = 0; k < 3; ++k) v[k] = l.position[k] / l.position[3];
    } else {
      Unit(l.position, v);
    }
    v[3] = l.constant_attenuation;
    std::copy(l.diffuse, l.diffuse + 3, v + 4);
    v[7] = l.linear_attenuation;
    std::copy(l.specular, l.specular + 3, v + 8);
    v[11] = l.spot_exponent;
    Unit(l.spot_direction, v + 12);
    v[15] = l.spot_cutoff >= 180.0f
                ? -2.0f
                : static_cast<float>(std::cos(l.spot_cutoff * 3.14159265358979323846 / 180.0));
    ++lights_version_;
  }
  void EnableLight(int index, bool on) override {
    Flush();
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << index);
    light_mask_ = on ? (light_mask_ | bit) : (light_mask_ & ~bit);
  }
  void SetFog(float start, float end, const float rgb[3]) override {
    Flush();
    fog_[0] = start;
    fog_[1] = end;
    std::copy(rgb, rgb + 3, fog_color_);
    ++fog_version_;
  }
  void CameraChanged() override { Flush(); }
  void BeforeRead() override { Flush(); }

  // The held packed draws, as one draw call (or one per run of places on WebGL, which has no
  // multi-draw): their program, the slots' matrices and colours, the material, lights, fog,
  // alpha reference and units they share, the pack's arrays.
  void Flush() override {
    Batch& b = batch_;
    if (b.count == 0) return;
    Program* p = Use(b.key);
    if (p != nullptr) {
      SendProjection(*p, Projection());
      // The batch's range of slots only: no other is read by this call, and on WebGL the
      // vectors sent are much of a frame's cost.
      glUniform4fv(p->slots[static_cast<std::size_t>(b.min_slot)], kSlotVectors * (b.max_slot - b.min_slot + 1),
                   &b.slot_data[static_cast<std::size_t>(4 * kSlotVectors * b.min_slot)]);
      if (b.key.lighting) SendVectors(p->material, b.material, 2, p->material_seen, !p->sent);
      SendLights(*p);
      SendCommon(*p, b.key, b.alpha_ref);
      for (int i = 0; i < b.key.unit_count; ++i) {
        if (!b.key.units[i].on) continue;
        if (b.key.units[i].matrix) SendMatrix(p->tex_matrix[i], b.units[i].matrix, p->tex_seen[i], !p->sent);
        BindUnit(i, b.units[i]);
      }
      p->sent = true;
      PackArrays(b.pack, b.key);
      BindElementBuffer(packs_.IndexBuffer(b.pack));
      const GLsizei runs = static_cast<GLsizei>(b.counts.size());
#ifdef __EMSCRIPTEN__
      for (GLsizei r = 0; r < runs; ++r) {
        glDrawElements(GL_TRIANGLES, b.counts[r], GL_UNSIGNED_SHORT, b.offsets[r]);
        MutableStats().api_draw_calls += 1;
      }
#else
      if (runs == 1) {
        glDrawElements(GL_TRIANGLES, b.counts[0], GL_UNSIGNED_SHORT, b.offsets[0]);
      } else {
        glMultiDrawElements(GL_TRIANGLES, b.counts.data(), GL_UNSIGNED_SHORT, b.offsets.data(), runs);
      }
      MutableStats().api_draw_calls += 1;
#endif
    }
    packs_.ReleaseHeld();
    b.Clear();
  }

  void BufferDeleted(Buffer buffer) override {
    if (packs_.IsHeld(buffer)) Flush();
    packs_.Forget(buffer);
  }

  void DrawMesh(const MeshDraw& d) override {
    const std::uint32_t bits = AppliedState().bits;
    ProgramKey key;
    key.lighting = (bits & kLighting) != 0;
    key.lights = key.lighting ? light_mask_ : 0;
    for (int i = 0; i < kMaxLights; ++i) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
      if (!(key.lights & bit)) continue;
      if (lights_positional_[i]) key.positional |= bit;
      if (lights_spot_[i]) key.spot |= bit;
    }
    key.specular = key.lights != 0 && d.material.specular != 0;
    key.color_material = (bits & kColorMaterial) != 0;
    key.flat = (bits & kFlatShade) != 0;
    key.fog = (bits & kFog) != 0;
    key.alpha_test = (bits & kAlphaTest) != 0;
    key.unit_count = std::min(d.unit_count, units_);
    for (int i = 0; i < key.unit_count; ++i) {
      const TextureUnit& u = d.units[i];
      ProgramKey::Unit& k = key.units[i];
      k.on = u.texture != 0 && TextureExists(u.texture);
      if (!k.on) continue;
      k.cube = u.cube;
      k.matrix = !IsIdentity(u.matrix);
      k.env = u.env;
      k.coord_set = u.coord_set;
      k.gen = ResolveGen(i, u.gen);
    }
    TrimUnits(key);

    const view_math::Mat4 modelview = view_math::Multiply(View(), d.model);
    const bool outline = kOutlineWireframe && (bits & kWireframe) != 0;
    const bool corners = key.flat && !HasFlatVaryings(glsl_);
    if (slots_ > 0 && !outline && !corners && PackableMatrix(modelview.m)) {
      ProgramKey packed = key;
      packed.packed = true;
      MeshPacks::Place place;
      MeshPacks::Result placed = packs_.Prepare(d, &place);
      if (placed == MeshPacks::Result::kFlushFirst) {
        Flush();
        placed = packs_.Prepare(d, &place);
      }
      if (placed == MeshPacks::Result::kPlaced) {
        HoldPacked(d, packed, place, modelview.m);
        return;
      }
    }
    Flush();  // drawn after what is held

    Program* p = Use(key);
    if (p == nullptr) return;
    float draw[4 * kDrawVectors];
    std::copy(modelview.m, modelview.m + 16, draw);
    if (key.UsesNormal()) {
      NormalMatrix(modelview.m, draw + 4 * kDrawNormal);
    } else {
      std::fill(draw + 4 * kDrawNormal, draw + 4 * kDrawColor, 0.0f);
    }
    std::copy(d.material.color, d.material.color + 4, draw + 4 * kDrawColor);
    SendProjection(*p, Projection());
    SendVectors(p->draw, draw, kDrawVectors, p->draw_seen, !p->sent);
    if (key.lighting) {
      float material[8];
      MaterialVectors(d.material, material);
      SendVectors(p->material, material, 2, p->material_seen, !p->sent);
    }
    SendLights(*p);
    SendCommon(*p, key, AppliedState().alpha_ref);
    for (int i = 0; i < key.unit_count; ++i) {
      if (!key.units[i].on) continue;
      if (key.units[i].matrix) SendMatrix(p->tex_matrix[i], d.units[i].matrix, p->tex_seen[i], !p->sent);
      BindUnit(i, d.units[i]);
    }
    p->sent = true;

    const bool uv_used[2] = {key.UsesSet(0), key.UsesSet(1)};
    if (corners && FlatCorners(d, uv_used)) return;

    // Only the arrays the program reads; the others stay off.
    Array(kAttrPosition, d.position, 3, d.vertex_count);
    Array(kAttrNormal, key.UsesNormal() ? d.normal : Stream{}, 3, d.vertex_count);
    Array(kAttrColor, key.UsesColor() ? d.color : Stream{}, 4, d.vertex_count);
    Array(kAttrUv0, uv_used[0] ? d.uv[0] : Stream{}, 2, d.vertex_count);
    Array(kAttrUv1, uv_used[1] ? d.uv[1] : Stream{}, 2, d.vertex_count);
    EnableAttribute(kAttrSlot, false);
    if (outline && Outline(d, view_math::Multiply(Projection(), modelview.m).m, (bits & kCullBack) != 0)) {
      return;
    }
    MutableStats().api_draw_calls += 1;
    if (d.index_buffer != 0) {
      MakeResident(d.index_buffer);
      BindElementBuffer(d.index_buffer);
      glDrawElements(GL_TRIANGLES, d.index_count, GL_UNSIGNED_SHORT, nullptr);
    } else {
      BindElementBuffer(streams_[kIndexStream]);
      const std::size_t bytes = static_cast<std::size_t>(d.index_count) * sizeof(std::uint16_t);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), d.indices, GL_STREAM_DRAW);
      MutableStats().stream_bytes_uploaded += static_cast<std::int64_t>(bytes);
      glDrawElements(GL_TRIANGLES, d.index_count, GL_UNSIGNED_SHORT, nullptr);
    }
  }

  void DrawUser(const UserDraw& d) override {
    Flush();
    const std::uint32_t bits = AppliedState().bits;
    ProgramKey key;
    key.fog = (bits & kFog) != 0;
    key.alpha_test = (bits & kAlphaTest) != 0;
    if (d.texture != 0 && TextureExists(d.texture)) {
      key.unit_count = 1;
      key.units[0].on = true;
      key.units[0].env = TexEnv::kModulate;
    }
    Program* p = Use(key);
    if (p == nullptr) return;
    SendProjection(*p, d.projection ? d.projection : Projection());
    float draw[4 * kDrawVectors] = {};
    const float* modelview = d.modelview ? d.modelview : View();
    std::copy(modelview, modelview + 16, draw);
    SendVectors(p->draw, draw, kDrawVectors, p->draw_seen, !p->sent);
    SendCommon(*p, key, AppliedState().alpha_ref);
    p->sent = true;
    if (key.unit_count == 1) {
      TextureUnit unit;
      unit.texture = d.texture;
      unit.clamp_u = unit.clamp_v = true;
      BindUnit(0, unit);
    }
    BindArrayBuffer(streams_[kUserStream]);
    const std::size_t bytes = static_cast<std::size_t>(d.vertex_count) * sizeof(UserVertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), d.vertices, GL_STREAM_DRAW);
    MutableStats().stream_bytes_uploaded += static_cast<std::int64_t>(bytes);
    const GLsizei stride = sizeof(UserVertex);
    EnableAttribute(kAttrPosition, true);
    glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    EnableAttribute(kAttrColor, true);
    glVertexAttribPointer(kAttrColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UserVertex, r)));
    EnableAttribute(kAttrUv0, key.unit_count == 1);
    if (key.unit_count == 1) {
      glVertexAttribPointer(kAttrUv0, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(UserVertex, u)));
    }
    for (int a : {kAttrNormal, kAttrUv1, kAttrSlot}) EnableAttribute(a, false);
    packed_arrays_ = -1;
    MutableStats().api_draw_calls += 1;
    glDrawArrays(d.primitive == Primitive::kTriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0,
                 d.vertex_count);
  }

  void AccumClear() override {
    Flush();
    if (!AccumTargets()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, accum_fbo_);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, accum_w_, accum_h_);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Restore();
  }

  void AccumAdd(float weight) override {
    Flush();
    if (!AccumTargets()) return;
    BindTexture(0, false, frame_texture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, accum_w_, accum_h_);
    glBindFramebuffer(GL_FRAMEBUFFER, accum_fbo_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    AccumPass(frame_texture_, weight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Restore();
  }

  void AccumReturn() override {
    Flush();
    if (!AccumTargets()) return;
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    AccumPass(accum_texture_, 1.0f);
    Restore();
  }

 private:
  enum { kUserStream = kAttrCount, kIndexStream, kStreams };
  static constexpr int kMaxSlots = 64;
  static constexpr int kMinSlots = 8;  // fewer would save little: draws stay unpacked

  // Packed draws held to go out together: one program, pack, set of units, material constants
  // and alpha reference; each draw a slot of its own with its modelview rows and colour, and
  // its indices joined to the run before when they follow on.
  struct Batch {
    int count = 0;
    ProgramKey key;
    int pack = -1;
    TextureUnit units[kMaxTextureUnits];
    float material[8] = {};
    float alpha_ref = 0;
    std::uint64_t slots = 0;
    int min_slot = kMaxSlots, max_slot = -1;
    std::vector<float> slot_data;  // u_slots
    std::vector<GLsizei> counts;   // runs of indices
    std::vector<const void*> offsets;
    int run_end = -1;              // the index after the last run
    void Clear() {
      count = 0;
      slots = 0;
      min_slot = kMaxSlots;
      max_slot = -1;
      counts.clear();
      offsets.clear();
      run_end = -1;
    }
  };

  // A packed draw's modelview must be affine (its rows are all a slot holds) and invertible
  // (the normal matrix is made from it).
  static bool PackableMatrix(const float* m) {
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    const float det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                      m[8] * (m[1] * m[6] - m[5] * m[2]);
    return det != 0 && std::isfinite(det);
  }

  static bool SameUnits(const ProgramKey& key, const TextureUnit* a, const TextureUnit* b) {
    for (int i = 0; i < key.unit_count; ++i) {
      if (!key.units[i].on) continue;
      const TextureUnit& x = a[i];
      const TextureUnit& y = b[i];
      if (x.texture != y.texture || x.mipmapped != y.mipmapped || x.clamp_u != y.clamp_u ||
          x.clamp_v != y.clamp_v) {
        return false;
      }
      if (key.units[i].matrix && std::memcmp(x.matrix, y.matrix, sizeof x.matrix) != 0) return false;
    }
    return true;
  }

  // Adds a packed draw to the batch, sending the batch first when the draw cannot join it.
  void HoldPacked(const MeshDraw& d, const ProgramKey& key, const MeshPacks::Place& place,
                  const float* modelview) {
    Batch& b = batch_;
    float material[8];
    MaterialVectors(d.material, material);
    const float alpha_ref = AppliedState().alpha_ref;
    const std::uint64_t bit = std::uint64_t{1} << place.slot;
    if (b.count > 0 && (b.pack != place.pack || (b.slots & bit) != 0 || b.key != key ||
                        !SameUnits(key, b.units, d.units) ||
                        (key.lighting && std::memcmp(b.material, material, sizeof material) != 0) ||
                        (key.alpha_test && b.alpha_ref != alpha_ref))) {
      Flush();
    }
    if (b.count == 0) {
      b.key = key;
      b.pack = place.pack;
      std::copy(d.units, d.units + key.unit_count, b.units);
      std::copy(material, material + 8, b.material);
      b.alpha_ref = alpha_ref;
    }
    float* slot = &b.slot_data[static_cast<std::size_t>(4 * kSlotVectors * place.slot)];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) slot[4 * r + c] = modelview[4 * c + r];
    }
    std::copy(d.material.color, d.material.color + 4, slot + 12);
    b.slots |= bit;
    b.min_slot = std::min(b.min_slot, place.slot);
    b.max_slot = std::max(b.max_slot, place.slot);
    if (place.first_index == b.run_end) {
      b.counts.back() += place.index_count;
    } else {
      b.counts.push_back(place.index_count);
      b.offsets.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(place.first_index) * 2));
    }
    b.run_end = place.first_index + place.index_count;
    b.count += 1;
    packs_.Hold(d.index_buffer);
  }

  // The pack's interleaved arrays for the attributes the program reads, unless they are set.
  void PackArrays(int pack, const ProgramKey& key) {
    std::uint32_t mask = 1u << kAttrPosition | 1u << kAttrSlot;
    if (key.UsesNormal()) mask |= 1u << kAttrNormal;
    if (key.UsesColor()) mask |= 1u << kAttrColor;
    if (key.UsesSet(0)) mask |= 1u << kAttrUv0;
    if (key.UsesSet(1)) mask |= 1u << kAttrUv1;
    if (packed_arrays_ == pack && packed_mask_ == mask) return;
    BindArrayBuffer(packs_.VertexBuffer(pack));
    static const int kSize[kAttrCount] = {3, 3, 4, 2, 2, 1};
    static const int kAt[kAttrCount] = {0, MeshPacks::kNormalAt, MeshPacks::kColorAt, MeshPacks::kUv0At,
                                        MeshPacks::kUv1At, MeshPacks::kSlotAt};
    for (int a = 0; a < kAttrCount; ++a) {
      const bool on = (mask & (1u << a)) != 0;
      EnableAttribute(a, on);
      if (on) {
        glVertexAttribPointer(static_cast<GLuint>(a), kSize[a], GL_FLOAT, GL_FALSE, MeshPacks::kStride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(kAt[a]) * 4));
      }
    }
    packed_arrays_ = pack;
    packed_mask_ = mask;
  }

  // kKeep stands for the generation mode the unit had last (eye linear before any).
  TexGen ResolveGen(int unit, TexGen gen) {
    if (gen == TexGen::kKeep) return last_gen_[unit];
    if (gen != TexGen::kNone) last_gen_[unit] = gen;
    return gen;
  }

  // Units past the last one that is on add nothing to the program.
  static void TrimUnits(ProgramKey& key) {
    while (key.unit_count > 0 && !key.units[key.unit_count - 1].on) --key.unit_count;
  }

  Program* Use(const ProgramKey& key) {
    // Draws in a row mostly share their feature set: the last program is tried first.
    if (last_program_ != nullptr && key == last_key_) return Bind(last_program_);
    const std::string id = key.Id();
    auto found = programs_.find(id);
    if (found == programs_.end()) {
      Program p;
      p.id = Link(WriteProgram(key, glsl_, slots_), id);
      if (p.id) Locate(p, key);
      found = programs_.emplace(id, p).first;
      MutableStats().programs = static_cast<int>(programs_.size());
    }
    Program* p = &found->second;
    if (p->id == 0) return nullptr;
    last_key_ = key;
    last_program_ = p;
    return Bind(p);
  }

  Program* Bind(Program* p) {
    if (current_ != p->id) {
      glUseProgram(p->id);
      current_ = p->id;
      MutableStats().program_binds += 1;
    }
    return p;
  }

  void Locate(Program& p, const ProgramKey& key) {
    const GLuint id = p.id;
    auto at = [id](const std::string& name) { return glGetUniformLocation(id, name.c_str()); };
    p.projection = at("u_projection");
    p.draw = at("u_draw");
    if (key.packed) {
      for (int k = 0; k < slots_; ++k) p.slots.push_back(at("u_slots[" + std::to_string(kSlotVectors * k) + "]"));
    }
    p.material = at("u_material");
    p.lights = at("u_lights");
    p.light_vectors = kLightVectors * key.LightCount();
    p.alpha_ref = at("u_alpha_ref");
    p.fog_color = at("u_fog_color");
    p.fog_range = at("u_fog_range");
    p.weight = at("u_weight");
    glUseProgram(id);
    current_ = id;
    for (int i = 0; i < key.unit_count; ++i) {
      p.tex_matrix[i] = at("u_tex_matrix" + std::to_string(i));
      const GLint sampler = at("u_tex" + std::to_string(i));
      if (sampler >= 0) glUniform1i(sampler, i);
    }
  }

  void SendProjection(Program& p, const float* projection) {
    SendMatrix(p.projection, projection, p.projection_seen, !p.sent);
  }

  // u_material: the light model's ambient colour and the specular level; the shininess.
  static void MaterialVectors(const Material& m, float out[8]) {
    const float v[8] = {m.ambient_light[0], m.ambient_light[1], m.ambient_light[2], m.specular,
                        m.shininess,        0,                  0,                  0};
    std::copy(v, v + 8, out);
  }

  void SendLights(Program& p) {
    if (p.lights < 0 || p.lights_seen == lights_version_) return;
    p.lights_seen = lights_version_;
    glUniform4fv(p.lights, p.light_vectors, lights_[0]);
  }

  void SendCommon(Program& p, const ProgramKey& key, float alpha_ref) {
    if (key.alpha_test && (!p.sent || p.alpha_seen != alpha_ref)) {
      p.alpha_seen = alpha_ref;
      glUniform1f(p.alpha_ref, alpha_ref);
    }
    if (key.fog && p.fog_seen != fog_version_) {
      p.fog_seen = fog_version_;
      glUniform3fv(p.fog_color, 1, fog_color_);
      glUniform2f(p.fog_range, fog_[0], fog_[1]);
    }
  }

  void BindUnit(int i, const TextureUnit& u) {
    BindTexture(i, u.cube, u.texture);
    if (u.cube) {
      SetSampler(u.texture, true, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    } else {
      SetSampler(u.texture, false, u.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR,
                 u.clamp_u ? GL_CLAMP_TO_EDGE : GL_REPEAT, u.clamp_v ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }
  }

  void EnableAttribute(int a, bool on) {
    const std::uint32_t bit = 1u << a;
    if (((attributes_ & bit) != 0) == on) return;
    if (on) {
      glEnableVertexAttribArray(static_cast<GLuint>(a));
      attributes_ |= bit;
    } else {
      glDisableVertexAttribArray(static_cast<GLuint>(a));
      attributes_ &= ~bit;
    }
  }

  // One vertex array: from its buffer, or uploaded from memory into the attribute's stream;
  // an absent array leaves the attribute at a constant (white for colours).
  void Array(int a, const Stream& s, int size, int vertex_count) {
    if (s.buffer == 0 && s.data == nullptr) {
      EnableAttribute(a, false);
      if (a == kAttrColor) glVertexAttrib4f(kAttrColor, 1, 1, 1, 1);
      return;
    }
    EnableAttribute(a, true);
    packed_arrays_ = -1;
    if (s.buffer != 0) {
      MakeResident(s.buffer);
      BindArrayBuffer(s.buffer);
    } else {
      BindArrayBuffer(streams_[a]);
      const std::size_t bytes = static_cast<std::size_t>(vertex_count) * size * sizeof(float);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), s.data, GL_STREAM_DRAW);
      MutableStats().stream_bytes_uploaded += static_cast<std::int64_t>(bytes);
    }
    glVertexAttribPointer(static_cast<GLuint>(a), size, GL_FLOAT, GL_FALSE, 0, nullptr);
  }

  // Flat shading without flat varyings: every corner of a triangle gets the triangle's last
  // vertex's normal and colour, drawn as separate triangles. False (nothing drawn) when the
  // arrays are not in memory.
  bool FlatCorners(const MeshDraw& d, const bool uv_used[2]) {
    if (d.indices == nullptr || d.position.data == nullptr || d.normal.data == nullptr ||
        d.color.data == nullptr) {
      return false;
    }
    const int n = d.index_count - d.index_count % 3;
    const float* uv_src[2] = {uv_used[0] ? d.uv[0].data : nullptr, uv_used[1] ? d.uv[1].data : nullptr};
    if ((uv_used[0] && !uv_src[0]) || (uv_used[1] && !uv_src[1])) return false;
    corners_[0].resize(static_cast<std::size_t>(n) * 3);
    corners_[1].resize(static_cast<std::size_t>(n) * 3);
    corners_[2].resize(static_cast<std::size_t>(n) * 4);
    for (int u = 0; u < 2; ++u) corners_[3 + u].resize(uv_src[u] ? static_cast<std::size_t>(n) * 2 : 0);
    for (int k = 0; k < n; ++k) {
      const std::size_t v = d.indices[k];
      const std::size_t last = d.indices[k - k % 3 + 2];
      std::copy_n(d.position.data + 3 * v, 3, &corners_[0][3 * k]);
      std::copy_n(d.normal.data + 3 * last, 3, &corners_[1][3 * k]);
      std::copy_n(d.color.data + 4 * last, 4, &corners_[2][4 * k]);
      for (int u = 0; u < 2; ++u) {
        if (uv_src[u]) std::copy_n(uv_src[u] + 2 * v, 2, &corners_[3 + u][2 * k]);
      }
    }
    const int sizes[kAttrSlot] = {3, 3, 4, 2, 2};
    for (int a = 0; a < kAttrSlot; ++a) {
      Stream s;
      if (!corners_[a].empty()) s.data = corners_[a].data();
      Array(a, s, sizes[a], n);
    }
    EnableAttribute(kAttrSlot, false);
    MutableStats().api_draw_calls += 1;
    glDrawArrays(GL_TRIANGLES, 0, n);
    return true;
  }

  // WebGL has no polygon modes: front faces as their three edges, back faces filled unless they
  // are culled, as OpenGL draws with the front faces' mode set to lines. Faces are told apart
  // by their winding in clip space. False (nothing drawn) without the arrays in memory.
  bool Outline(const MeshDraw& d, const float* mvp, bool cull) {
    if (d.indices == nullptr || d.position.data == nullptr) return false;
    lines_.clear();
    filled_.clear();
    const int n = d.index_count - d.index_count % 3;
    for (int k = 0; k < n; k += 3) {
      float c[3][4];
      for (int i = 0; i < 3; ++i) {
        const float* p = d.position.data + 3 * static_cast<std::size_t>(d.indices[k + i]);
        const float point[4] = {p[0], p[1], p[2], 1};
        view_math::Transform(mvp, point, c[i]);
      }
      // The determinant of the corners' (x, y, w) is the window area times the three w.
      const float det = c[0][0] * (c[1][1] * c[2][3] - c[2][1] * c[1][3]) -
                        c[1][0] * (c[0][1] * c[2][3] - c[2][1] * c[0][3]) +
                        c[2][0] * (c[0][1] * c[1][3] - c[1][1] * c[0][3]);
      const bool front = det * c[0][3] * c[1][3] * c[2][3] > 0;
      const std::uint16_t a = d.indices[k], b = d.indices[k + 1], e = d.indices[k + 2];
      if (front) {
        lines_.insert(lines_.end(), {a, b, b, e, e, a});
      } else if (!cull) {
        filled_.insert(filled_.end(), {a, b, e});
      }
    }
    BindElementBuffer(streams_[kIndexStream]);
    for (const auto* list : {&lines_, &filled_}) {
      if (list->empty()) continue;
      const std::size_t bytes = list->size() * sizeof(std::uint16_t);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), list->data(), GL_STREAM_DRAW);
      MutableStats().stream_bytes_uploaded += static_cast<std::int64_t>(bytes);
      MutableStats().api_draw_calls += 1;
      glDrawElements(list == &lines_ ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(list->size()),
                     GL_UNSIGNED_SHORT, nullptr);
    }
    return true;
  }

  // ---- accumulation ----

  // The accumulation target and the frame copy, at the window's size (remade when it changes).
  bool AccumTargets() {
    const int w = WindowSize()[0], h = WindowSize()[1];
    if (w <= 0 || h <= 0) return false;
    if (accum_fbo_ && w == accum_w_ && h == accum_h_) return true;
    if (!accum_fbo_) glGenFramebuffers(1, &accum_fbo_);
    if (!accum_texture_) glGenTextures(1, &accum_texture_);
    if (!frame_texture_) glGenTextures(1, &frame_texture_);
    accum_w_ = w;
    accum_h_ = h;
    auto make = [w, h](GLuint texture, GLint internal_format, GLenum format, GLenum type) {
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, format, type, nullptr);
    };
    ActiveUnit(0);
    // The frame copy takes colour only, which every window has; WebGL 1 wants unsized formats.
    const bool es2 = Context().es2;
    make(frame_texture_, es2 ? GL_RGB : GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    if (!es2) make(accum_texture_, GL_RGBA16F, GL_RGBA, GL_FLOAT);
    glBindFramebuffer(GL_FRAMEBUFFER, accum_fbo_);
    if (!es2) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, accum_texture_, 0);
    if (es2 || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // No floating-point target: eight bits a channel, coarser but still a mean of the passes.
      make(accum_texture_, es2 ? GL_RGBA : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, accum_texture_, 0);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The device's record of unit 0's binding follows what was bound here.
    Bindings().texture_2d[0] = accum_texture_;
    if (!complete) {
      platform::DebugLog("Render device: no offscreen target for antialiasing");
      return false;
    }
    if (!accum_program_.id) {
      accum_program_.id = Link(WriteAccumProgram(glsl_), "accumulation");
      ProgramKey one_unit;
      one_unit.unit_count = 1;
      if (accum_program_.id) Locate(accum_program_, one_unit);
    }
    return accum_program_.id != 0;
  }

  // Draws texture times weight over the whole target bound, with nothing but blending as set.
  void AccumPass(GLuint texture, float weight) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, accum_w_, accum_h_);
    glUseProgram(accum_program_.id);
    current_ = accum_program_.id;
    MutableStats().program_binds += 1;
    glUniform1f(accum_program_.weight, weight);
    BindTexture(0, false, texture);
    static const float kCover[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};  // one triangle over the window
    BindArrayBuffer(streams_[kUserStream]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCover, kCover, GL_STREAM_DRAW);
    EnableAttribute(kAttrPosition, true);
    glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (int a = kAttrNormal; a < kAttrCount; ++a) EnableAttribute(a, false);
    packed_arrays_ = -1;
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  // The state block and viewport as the device last set them.
  void Restore() {
    const State& s = AppliedState();
    ApplyState(s, ~0u, true);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }

  int glsl_ = 0;
  bool core_ = false;
  int units_ = 1;
  int slots_ = 0;  // the length of u_slots in packed programs; 0: no packed draws
  MeshPacks packs_;
  Batch batch_;
  int packed_arrays_ = -1;  // the pack whose arrays are set (-1: other arrays), for packed_mask_
  std::uint32_t packed_mask_ = 0;
  GLuint vao_ = 0;
  GLuint streams_[kStreams] = {};
  std::unordered_map<std::string, Program> programs_;  // node-based: pointers stay valid
  GLuint current_ = 0;
  ProgramKey last_key_;
  Program* last_program_ = nullptr;
  std::uint32_t attributes_ = 0;
  float lights_[kMaxLights][4 * kLightVectors] = {};  // u_lights as sent
  bool lights_positional_[kMaxLights] = {};
  bool lights_spot_[kMaxLights] = {};
  std::uint8_t light_mask_ = 0;
  std::uint64_t lights_version_ = 0;
  float fog_[2] = {1, 1000};
  float fog_color_[3] = {0, 0, 0};
  std::uint64_t fog_version_ = 0;
  TexGen last_gen_[kMaxTextureUnits] = {TexGen::kKeep, TexGen::kKeep, TexGen::kKeep, TexGen::kKeep,
                                        TexGen::kKeep, TexGen::kKeep, TexGen::kKeep, TexGen::kKeep};
  int viewport_[4] = {};
  std::vector<float> corners_[kAttrSlot];
  std::vector<std::uint16_t> lines_, filled_;
  Program accum_program_;
  GLuint accum_fbo_ = 0, accum_texture_ = 0, frame_texture_ = 0;
  int accum_w_ = 0, accum_h_ = 0;
};

}  // namespace

std::unique_ptr<BackendImpl> MakeShaderBackend() { return std::make_unique<ShaderBackend>(); }

}  // namespace detail
}  // namespace gfx
