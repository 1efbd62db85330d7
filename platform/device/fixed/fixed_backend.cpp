// Backend 1: OpenGL 1.x fixed function, the desktop default. Each device call becomes the
// fixed-function calls the engine made before the device existed, so the pictures are the
// same: lights and the material through glLight / glMaterial, texture environments with
// combine for dot-3 and modulate 2x, texture-coordinate generation, the accumulation buffer.
//
// Every OpenGL state a draw sets is written out in DrawMesh and DrawUser, in the order it is
// set. Texture units are put back off after each mesh (environment, generation, matrix and
// coordinate array), so no later draw inherits a unit it did not ask for.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/device/backend.h"
#include "platform/device/gl/gl_api.h"
#include "platform/device/gl/gl_resources.h"
#include "platform/log.h"

namespace gfx {
namespace detail {
namespace {

class FixedBackend final : public BackendImpl {
 public:
  bool Open(Caps& caps, bool has_accumulation) override {
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK) {
      platform::DebugLog(std::string("Render device: extension loader failed: ") +
                         reinterpret_cast<const char*>(glewGetErrorString(status)));
    }
    // The loader's probing can leave an error behind; start with an empty error queue.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (glActiveTexture == nullptr || glClientActiveTexture == nullptr) return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    caps.backend = Backend::kFixed;
    caps.version = version ? version : "";
    caps.renderer = renderer ? renderer : "";
    caps.vendor = vendor ? vendor : "";
    caps.context = "OpenGL " + caps.version;
    caps.buffers = extensions && std::strstr(extensions, "GL_ARB_vertex_buffer_object") &&
                   glGenBuffers != nullptr;
    GLint units = 1, max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    caps.texture_units = std::clamp(static_cast<int>(units), 1, kMaxTextureUnits);
    caps.max_texture_size = max_size;
    caps.accumulation = has_accumulation;
    units_ = caps.texture_units;

    // The fixed settings of the 3D state, made once: single colour (the specular term is added
    // before texturing), a local viewer, depth less-or-equal, alpha test reference 0.5.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_NORMALIZE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    arrays_ = kVertexArray;
    return true;
  }

  void Close() override {}

  void ApplyState(const State& s, std::uint32_t changed, bool blend_changed) override {
    ApplySharedState(s, changed, blend_changed);
    if (changed & kLighting) Toggle(GL_LIGHTING, s.bits & kLighting);
    if (changed & kColorMaterial) Toggle(GL_COLOR_MATERIAL, s.bits & kColorMaterial);
    if (changed & kFlatShade) glShadeModel((s.bits & kFlatShade) ? GL_FLAT : GL_SMOOTH);
    if (changed & kFog) Toggle(GL_FOG, s.bits & kFog);
    if (changed & kAlphaTest) Toggle(GL_ALPHA_TEST, s.bits & kAlphaTest);
    if (changed & kWireframe) glPolygonMode(GL_FRONT, (s.bits & kWireframe) ? GL_LINE : GL_FILL);
    if (blend_changed) glAlphaFunc(GL_GEQUAL, s.alpha_ref);
  }

  void SetViewport(int x, int y, int width, int height) override {
    glViewport(x, y, width, height);
  }
  void SetScissor(int x, int y, int width, int height) override { glScissor(x, y, width, height); }

  void Clear(bool color, bool depth, const float rgba[4]) override {
    ClearBuffers(color, depth, rgba);
  }
  void ClearWindow(const float rgb[3]) override { ClearWholeWindow(AppliedState().bits, rgb); }

  // Lights are given in eye space: loaded under an identity modelview, OpenGL keeps them as
  // they are.
  void SetLight(int index, const Light& light) override {
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(id, GL_POSITION, light.position);
    glLightfv(id, GL_SPOT_DIRECTION, light.spot_direction);
    glPopMatrix();
    glLightfv(id, GL_DIFFUSE, light.diffuse);
    glLightfv(id, GL_SPECULAR, light.specular);
    glLightf(id, GL_CONSTANT_ATTENUATION, light.constant_attenuation);
    glLightf(id, GL_LINEAR_ATTENUATION, light.linear_attenuation);
    glLightf(id, GL_SPOT_CUTOFF, light.spot_cutoff);
    glLightf(id, GL_SPOT_EXPONENT, light.spot_exponent);
  }

  void EnableLight(int index, bool on) override { Toggle(static_cast<GLenum>(GL_LIGHT0 + index), on); }

  void SetFog(float start, float end, const float rgb[3]) override {
    const GLfloat color[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogfv(GL_FOG_COLOR, color);
  }

  void CameraChanged() override {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Projection());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(View());
    camera_loaded_ = true;
  }

  void DrawMesh(const MeshDraw& d) override {
    if (!camera_loaded_) CameraChanged();

    // Vertex data.
    EnableArrays(kVertexArray | kNormalArray | kColorArray);
    SetPointer(kVertexArray, d.position, 3);
    if (d.index_buffer != 0) BindElementBuffer(d.index_buffer);
    SetPointer(kNormalArray, d.normal, 3);
    SetPointer(kColorArray, d.color, 4);

    // Lighting and material.
    const Material& m = d.material;
    const float ambient[4] = {m.ambient_light[0], m.ambient_light[1], m.ambient_light[2], 1.0f};
    const float specular[4] = {m.specular, m.specular, m.specular, m.specular};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_AMBIENT, m.color);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, m.color);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, m.shininess);

    // Textures.
    const int n = std::min(d.unit_count, units_);
    for (int i = 0; i < n; ++i) {
      if (d.units[i].texture != 0) BindUnit(i, d.units[i], d);
    }

    // Geometry: the camera's view times the mesh's matrix.
    glLoadMatrixf(View());
    glMultMatrixf(d.model);
    MutableStats().api_draw_calls += 1;
    if (d.index_buffer != 0) {
      glDrawElements(GL_TRIANGLES, d.index_count, GL_UNSIGNED_SHORT, nullptr);
    } else {
      if (Bindings().element_buffer != 0) BindElementBuffer(0);
      glDrawElements(GL_TRIANGLES, d.index_count, GL_UNSIGNED_SHORT, d.indices);
    }
    glLoadMatrixf(View());

    ResetUnits(n);
  }

  void DrawUser(const UserDraw& d) override {
    // Its own matrices, if any; the camera's are loaded again by the next mesh.
    if (d.projection != nullptr) {
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(d.projection);
      glMatrixMode(GL_MODELVIEW);
      camera_loaded_ = false;
    } else if (!camera_loaded_) {
      CameraChanged();
    }
    glLoadMatrixf(d.modelview != nullptr ? d.modelview : View());
    if (d.modelview != nullptr) camera_loaded_ = false;

    SelectUnit(0);
    if (d.texture != 0) {
      glEnable(GL_TEXTURE_2D);
      BindTexture(0, false, d.texture);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (Bindings().array_buffer != 0) BindArrayBuffer(0);
    std::uint32_t wanted = kVertexArray | kColorArray;
    if (d.texture != 0) wanted |= kTexCoordArray0;
    EnableArrays(wanted);
    const GLsizei stride = sizeof(UserVertex);
    glVertexPointer(3, GL_FLOAT, stride, &d.vertices[0].x);
    glColorPointer(4, GL_FLOAT, stride, &d.vertices[0].r);
    if (d.texture != 0) glTexCoordPointer(2, GL_FLOAT, stride, &d.vertices[0].u);
    MutableStats().api_draw_calls += 1;
    glDrawArrays(d.primitive == Primitive::kTriangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0,
                 d.vertex_count);
    if (d.texture != 0) glDisable(GL_TEXTURE_2D);
    // Vertex colours change OpenGL's current colour, which an array-less draw would use.
  }

  void AccumClear() override { WithoutScissor([] { glClear(GL_ACCUM_BUFFER_BIT); }); }
  void AccumAdd(float weight) override { WithoutScissor([=] { glAccum(GL_ACCUM, weight); }); }
  void AccumReturn() override {
    WithoutScissor([] { glAccum(GL_RETURN, 1.0f); });
    glFlush();
  }

 private:
  // Client arrays: bits of arrays_ say which are enabled; texture-coordinate arrays per unit.
  static constexpr std::uint32_t kVertexArray = 1;
  static constexpr std::uint32_t kNormalArray = 2;
  static constexpr std::uint32_t kColorArray = 4;
  static constexpr std::uint32_t kTexCoordArray0 = 8;  // unit i: kTexCoordArray0 << i

  // The accumulation operations cover the whole window, not the last camera's scissor box.
  template <class F>
  void WithoutScissor(F f) {
    const bool scissor = (AppliedState().bits & kScissor) != 0;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    f();
    if (scissor) glEnable(GL_SCISSOR_TEST);
  }

  void SelectUnit(int unit) {
    ActiveUnit(unit);
    if (client_unit_ != unit) {
      glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
      client_unit_ = unit;
    }
  }

  void ClientArray(std::uint32_t bit, bool on) {
    if (((arrays_ & bit) != 0) == on) return;
    GLenum array = GL_TEXTURE_COORD_ARRAY;
    if (bit == kVertexArray) array = GL_VERTEX_ARRAY;
    if (bit == kNormalArray) array = GL_NORMAL_ARRAY;
    if (bit == kColorArray) array = GL_COLOR_ARRAY;
    if (array == GL_TEXTURE_COORD_ARRAY) {
      int unit = 0;
      while ((kTexCoordArray0 << unit) != bit) ++unit;
      SelectUnit(unit);
    }
    if (on) {
      glEnableClientState(array);
      arrays_ |= bit;
    } else {
      glDisableClientState(array);
      arrays_ &= ~bit;
    }
  }

  // The vertex, normal and colour arrays as wanted, and no texture-coordinate array but unit
  // 0's when wanted (the others are switched on per unit by BindUnit).
  void EnableArrays(std::uint32_t wanted) {
    for (std::uint32_t bit : {kVertexArray, kNormalArray, kColorArray}) ClientArray(bit, wanted & bit);
    for (int unit = 0; unit < units_; ++unit) {
      const std::uint32_t bit = kTexCoordArray0 << unit;
      ClientArray(bit, (wanted & bit) != 0);
    }
  }

  void SetPointer(std::uint32_t array, const Stream& s, int size) {
    BindArrayBuffer(s.buffer);
    const void* at = s.buffer != 0 ? nullptr : static_cast<const void*>(s.data);
    if (array == kVertexArray) glVertexPointer(size, GL_FLOAT, 0, at);
    if (array == kNormalArray) glNormalPointer(GL_FLOAT, 0, at);
    if (array == kColorArray) glColorPointer(size, GL_FLOAT, 0, at);
    if (array >= kTexCoordArray0) glTexCoordPointer(size, GL_FLOAT, 0, at);
  }

  static GLint Env(TexEnv env) {
    switch (env) {
      case TexEnv::kReplace: return GL_REPLACE;
      case TexEnv::kAdd: return GL_ADD;
      case TexEnv::kDot3:
      case TexEnv::kModulate2x: return GL_COMBINE;
      case TexEnv::kModulate: break;
    }
    return GL_MODULATE;
  }

  // Binds one texture to unit i with its filter, wrap, generation, environment, coordinate
  // array and matrix.
  void BindUnit(int i, const TextureUnit& u, const MeshDraw& d) {
    SelectUnit(i);
    // A cube map's name is bound to the cube-map target only: binding it to the 2D target would
    // fail and leave the filter and wrap settings below on another texture.
    const GLenum target = u.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (!u.cube) {
      glEnable(GL_TEXTURE_2D);
      BindTexture(i, false, u.texture);
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, u.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, u.clamp_u ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, u.clamp_v ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    if (u.gen == TexGen::kSphere) {
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    }
    if (u.cube) {
      glEnable(GL_TEXTURE_CUBE_MAP);
      BindTexture(i, true, u.texture);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      glEnable(GL_TEXTURE_GEN_R);
      if (u.gen == TexGen::kReflection || u.gen == TexGen::kNormal) {
        // kKeep leaves the unit's generation mode as it was.
        const GLint mode = u.gen == TexGen::kReflection ? GL_REFLECTION_MAP : GL_NORMAL_MAP;
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
      }
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, Env(u.env));
    if (u.env == TexEnv::kDot3) {
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    } else if (u.env == TexEnv::kModulate2x) {
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    }

    ClientArray(kTexCoordArray0 << i, true);
    SetPointer(kTexCoordArray0 << i, d.uv[u.coord_set != 0 ? 1 : 0], 2);

    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(u.matrix);
    glMatrixMode(GL_MODELVIEW);
  }

  // Units 0 .. n - 1 back to off with an identity matrix, and unit 0 active.
  void ResetUnits(int n) {
    for (int i = 0; i < n; ++i) {
      SelectUnit(i);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      ClientArray(kTexCoordArray0 << i, false);
    }
    glMatrixMode(GL_MODELVIEW);
    SelectUnit(0);
  }

  int units_ = 1;
  int client_unit_ = 0;
  std::uint32_t arrays_ = 0;
  bool camera_loaded_ = false;
};

}  // namespace

std::unique_ptr<BackendImpl> MakeFixedBackend() { return std::make_unique<FixedBackend>(); }

}  // namespace detail
}  // namespace gfx
