// OpenGL 1.x entry points that the toolchain's fixed-function emulation over WebGL lacks, written
// over what it has, so the engine and the platform draw through the same calls as on the
// desktop. What WebGL cannot do at all (accumulation, light attenuation and spot cones) is a
// no-op, logged once.
#define STAY_ABOARD_GL_ADAPTERS  // this file defines the adapters and calls the real functions
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/web/gl_web.h"

// The adapters below call the real functions (gl_web.h was force-included before this file
// could ask it not to rename them).
#undef glTexImage2D
#undef glCopyTexImage2D
#undef glPixelStorei
#undef glGetIntegerv
#undef glHint
#undef glShadeModel
#undef glTexGeni
#undef glReadBuffer
#undef glBlendFunc
#undef glDepthFunc
#undef glGetString
#undef glEnable
#undef glLightfv

// OpenGL 1.5 / 2.0 entry points of the emulation. gl.h came first (force-included without
// prototypes for extensions), so they are declared here.
extern "C" {
void glBlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha);
void glGenBuffers(GLsizei n, GLuint* buffers);
void glDeleteBuffers(GLsizei n, const GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
}

#include "platform/log.h"

namespace {

void LogOnce(bool& logged, const char* message) {
  if (logged) return;
  logged = true;
  platform::DebugLog(message);
}

// The state glPushAttrib saves, group by group (the groups the engine and the platform push).
struct ServerState {
  GLbitfield mask = 0;
  std::vector<std::pair<GLenum, bool>> enabled;
  GLint blend[4] = {};  // source and destination, colour and alpha
  GLboolean color_mask[4] = {};
  GLfloat clear_color[4] = {};
  GLint alpha_func = GL_ALWAYS;
  GLint depth_func = GL_LESS;
  GLboolean depth_mask = GL_TRUE;
  GLfloat clear_depth = 1;
  GLint scissor[4] = {};
  GLint viewport[4] = {};
  GLint cull_face = GL_BACK;
  GLint front_face = GL_CCW;
  GLint matrix_mode = GL_MODELVIEW;
  GLint active_texture = GL_TEXTURE0;
  GLint texture_2d = 0;
};

struct ClientState {
  GLbitfield mask = 0;
  GLint pack_alignment = 4;
  GLint unpack_alignment = 4;
  GLboolean arrays[4] = {};
};

// The blend and depth functions last set (querying WebGL for them stalls; see gl_web.h).
struct Shadow {
  GLint blend[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  GLint depth_func = GL_LESS;
};

Shadow& Shadowed() {
  static Shadow shadow;
  return shadow;
}

constexpr GLenum kCaps[] = {
    GL_BLEND,      GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL,
    GL_DITHER,     GL_LIGHTING,  GL_ALPHA_TEST, GL_FOG,          GL_LIGHT0,
    GL_LIGHT1,     GL_LIGHT2,    GL_LIGHT3,     GL_LIGHT4,       GL_LIGHT5,
    GL_LIGHT6,     GL_LIGHT7,    GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2,
    GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};
constexpr GLenum kArrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY,
                              GL_TEXTURE_COORD_ARRAY};
constexpr std::size_t kMaxDepth = 16;  // as deep as desktop drivers allow

std::vector<ServerState>& ServerStack() {
  static auto* stack = new std::vector<ServerState>;
  return *stack;
}

std::vector<ClientState>& ClientStack() {
  static auto* stack = new std::vector<ClientState>;
  return *stack;
}

void SetEnabled(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

}  // namespace

extern "C" {

void glPushAttrib(GLbitfield mask) {
  static bool logged = false;
  auto& stack = ServerStack();
  if (stack.size() >= kMaxDepth) {
    LogOnce(logged, "glPushAttrib: attribute stack overflow");
    return;
  }
  ServerState s;
  s.mask = mask;
  if (mask & (GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT |
              GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_FOG_BIT | GL_TRANSFORM_BIT)) {
    for (GLenum cap : kCaps) s.enabled.emplace_back(cap, glIsEnabled(cap) != GL_FALSE);
  }
  if (mask & GL_COLOR_BUFFER_BIT) {
    std::copy(Shadowed().blend, Shadowed().blend + 4, s.blend);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.color_mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_color);
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    s.depth_func = Shadowed().depth_func;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clear_depth);
  }
  if (mask & GL_SCISSOR_BIT) glGetIntegerv(GL_SCISSOR_BOX, s.scissor);
  if (mask & GL_VIEWPORT_BIT) glGetIntegerv(GL_VIEWPORT, s.viewport);
  if (mask & GL_POLYGON_BIT) {
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cull_face);
    glGetIntegerv(GL_FRONT_FACE, &s.front_face);
  }
  if (mask & GL_TRANSFORM_BIT) glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
  if (mask & GL_TEXTURE_BIT) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_texture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture_2d);
  }
  stack.push_back(std::move(s));
}

void glPopAttrib() {
  static bool logged = false;
  auto& stack = ServerStack();
  if (stack.empty()) {
    LogOnce(logged, "glPopAttrib: attribute stack underflow");
    return;
  }
  const ServerState s = std::move(stack.back());
  stack.pop_back();
  for (const auto& [cap, on] : s.enabled) SetEnabled(cap, on);
  if (s.mask & GL_COLOR_BUFFER_BIT) {
    std::copy(s.blend, s.blend + 4, Shadowed().blend);
    glBlendFuncSeparate(static_cast<GLenum>(s.blend[0]), static_cast<GLenum>(s.blend[1]),
                        static_cast<GLenum>(s.blend[2]), static_cast<GLenum>(s.blend[3]));
    glColorMask(s.color_mask[0], s.color_mask[1], s.color_mask[2], s.color_mask[3]);
    glClearColor(s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3]);
  }
  if (s.mask & GL_DEPTH_BUFFER_BIT) {
    Shadowed().depth_func = s.depth_func;
    glDepthFunc(static_cast<GLenum>(s.depth_func));
    glDepthMask(s.depth_mask);
    glClearDepth(s.clear_depth);
  }
  if (s.mask & GL_SCISSOR_BIT) glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  if (s.mask & GL_VIEWPORT_BIT) {
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  }
  if (s.mask & GL_POLYGON_BIT) {
    glCullFace(static_cast<GLenum>(s.cull_face));
    glFrontFace(static_cast<GLenum>(s.front_face));
  }
  if (s.mask & GL_TRANSFORM_BIT) glMatrixMode(static_cast<GLenum>(s.matrix_mode));
  if (s.mask & GL_TEXTURE_BIT) {
    glActiveTexture(static_cast<GLenum>(s.active_texture));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.texture_2d));
  }
}

void glPushClientAttrib(GLbitfield mask) {
  static bool logged = false;
  auto& stack = ClientStack();
  if (stack.size() >= kMaxDepth) {
    LogOnce(logged, "glPushClientAttrib: attribute stack overflow");
    return;
  }
  ClientState s;
  s.mask = mask;
  if (mask & GL_CLIENT_PIXEL_STORE_BIT) {
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.pack_alignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpack_alignment);
  }
  if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
    for (int i = 0; i < 4; ++i) glGetBooleanv(kArrays[i], &s.arrays[i]);
  }
  stack.push_back(s);
}

void glPopClientAttrib() {
  static bool logged = false;
  auto& stack = ClientStack();
  if (stack.empty()) {
    LogOnce(logged, "glPopClientAttrib: attribute stack underflow");
    return;
  }
  const ClientState s = stack.back();
  stack.pop_back();
  if (s.mask & GL_CLIENT_PIXEL_STORE_BIT) {
    glPixelStorei(GL_PACK_ALIGNMENT, s.pack_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpack_alignment);
  }
  if (s.mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
    for (int i = 0; i < 4; ++i) {
      if (s.arrays[i]) {
        glEnableClientState(kArrays[i]);
      } else {
        glDisableClientState(kArrays[i]);
      }
    }
  }
}

void glAccum(GLenum, GLfloat) {
  static bool logged = false;
  LogOnce(logged, "No accumulation buffer in the browser: glAccum does nothing");
}

void glGetDoublev(GLenum pname, GLdouble* params) {
  GLfloat values[16] = {};
  glGetFloatv(pname, values);
  std::size_t count = 1;
  switch (pname) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
      count = 16;
      break;
    case GL_VIEWPORT:
    case GL_COLOR_CLEAR_VALUE:
    case GL_SCISSOR_BOX:
      count = 4;
      break;
    case GL_DEPTH_RANGE:
      count = 2;
      break;
    default:
      break;
  }
  for (std::size_t i = 0; i < count; ++i) params[i] = values[i];
}

void glLightModeli(GLenum pname, GLint param) {
  // Two-sided lighting is emulated; the colour control and local viewer are not (single colour
  // and an infinite viewer are what the emulation does).
  if (pname == GL_LIGHT_MODEL_TWO_SIDE) glLightModelf(pname, static_cast<GLfloat>(param));
}

void glLightf(GLenum, GLenum pname, GLfloat) {
  static bool logged = false;
  if (pname == GL_SPOT_CUTOFF || pname == GL_SPOT_EXPONENT || pname == GL_CONSTANT_ATTENUATION ||
      pname == GL_LINEAR_ATTENUATION || pname == GL_QUADRATIC_ATTENUATION) {
    LogOnce(logged,
            "The browser's OpenGL emulation has no light attenuation or spot cones: point and "
            "spot lights shine like directional ones");
  }
}

void glMaterialf(GLenum face, GLenum pname, GLfloat param) { glMaterialfv(face, pname, &param); }

void glActiveTextureARB(GLenum texture) { glActiveTexture(texture); }
void glClientActiveTextureARB(GLenum texture) { glClientActiveTexture(texture); }
void glGenBuffersARB(GLsizei n, GLuint* buffers) { glGenBuffers(n, buffers); }
void glDeleteBuffersARB(GLsizei n, const GLuint* buffers) { glDeleteBuffers(n, buffers); }
void glBindBufferARB(GLenum target, GLuint buffer) { glBindBuffer(target, buffer); }
void glBufferDataARB(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
  glBufferData(target, size, data, usage);
}

}  // extern "C"

namespace {

// Unpack state WebGL 1 lacks (row length, skipped rows and pixels), kept here and applied by
// repacking the pixels before the upload.
struct UnpackState {
  GLint row_length = 0;
  GLint skip_rows = 0;
  GLint skip_pixels = 0;
  GLint alignment = 4;
};

UnpackState& Unpack() {
  static UnpackState state;
  return state;
}

int BytesPerPixel(GLenum format, GLenum type) {
  if (type != GL_UNSIGNED_BYTE) return 2;  // the packed 16-bit types
  switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
  }
}

// The unsized format WebGL 1 wants for a desktop internal format.
GLenum UnsizedFormat(GLint internal_format, GLenum fallback) {
  switch (internal_format) {
    case GL_RGBA: case GL_RGBA8: case GL_RGBA4: case GL_RGB5_A1: case 4: return GL_RGBA;
    case GL_RGB: case GL_RGB8: case GL_RGB5: case 3: return GL_RGB;
    case GL_LUMINANCE: case GL_LUMINANCE8: case 1: return GL_LUMINANCE;
    case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8: case 2: return GL_LUMINANCE_ALPHA;
    case GL_ALPHA: case GL_ALPHA8: return GL_ALPHA;
    default: return fallback;
  }
}

}  // namespace

extern "C" {

void stay_aboard_glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                              GLsizei height, GLint border, GLenum format, GLenum type,
                              const void* pixels) {
  // WebGL 1: the internal format must equal the format.
  (void)internal_format;
  const UnpackState& u = Unpack();
  const bool repack = pixels && width > 0 && height > 0 &&
                      ((u.row_length > 0 && u.row_length != width) || u.skip_rows > 0 ||
                       u.skip_pixels > 0);
  if (!repack) {
    glTexImage2D(target, level, static_cast<GLint>(format), width, height, border, format, type,
                 pixels);
    return;
  }
  const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format, type));
  const std::size_t row_pixels = static_cast<std::size_t>(u.row_length > 0 ? u.row_length : width);
  const std::size_t align = static_cast<std::size_t>(std::max(1, u.alignment));
  const std::size_t src_stride = (row_pixels * bpp + align - 1) / align * align;
  const std::size_t dst_row = static_cast<std::size_t>(width) * bpp;
  std::vector<unsigned char> packed(dst_row * static_cast<std::size_t>(height));
  const auto* src = static_cast<const unsigned char*>(pixels) +
                    static_cast<std::size_t>(u.skip_rows) * src_stride +
                    static_cast<std::size_t>(u.skip_pixels) * bpp;
  for (GLsizei y = 0; y < height; ++y) {
    std::memcpy(packed.data() + dst_row * static_cast<std::size_t>(y),
                src + src_stride * static_cast<std::size_t>(y), dst_row);
  }
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(target, level, static_cast<GLint>(format), width, height, border, format, type,
               packed.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void stay_aboard_glCopyTexImage2D(GLenum target, GLint level, GLenum internal_format, GLint x,
                                  GLint y, GLsizei width, GLsizei height, GLint border) {
  glCopyTexImage2D(target, level, UnsizedFormat(static_cast<GLint>(internal_format), GL_RGBA), x,
                   y, width, height, border);
}

void stay_aboard_glPixelStorei(GLenum pname, GLint param) {
  UnpackState& u = Unpack();
  switch (pname) {
    case GL_UNPACK_ROW_LENGTH: u.row_length = std::max(0, param); return;
    case GL_UNPACK_SKIP_ROWS: u.skip_rows = std::max(0, param); return;
    case GL_UNPACK_SKIP_PIXELS: u.skip_pixels = std::max(0, param); return;
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS:
    case GL_PACK_SKIP_PIXELS:
      return;  // read-back is always tightly packed here
    case GL_UNPACK_ALIGNMENT:
      u.alignment = param;
      break;
    default:
      break;
  }
  glPixelStorei(pname, param);
}

void stay_aboard_glGetIntegerv(GLenum pname, GLint* params) {
  const UnpackState& u = Unpack();
  switch (pname) {
    case GL_UNPACK_ROW_LENGTH: *params = u.row_length; return;
    case GL_UNPACK_SKIP_ROWS: *params = u.skip_rows; return;
    case GL_UNPACK_SKIP_PIXELS: *params = u.skip_pixels; return;
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS:
    case GL_PACK_SKIP_PIXELS:
      *params = 0;
      return;
    default:
      glGetIntegerv(pname, params);
  }
}

void stay_aboard_glHint(GLenum target, GLenum mode) {
  if (target == GL_GENERATE_MIPMAP_HINT) glHint(target, mode);  // the only hint WebGL knows
}

void stay_aboard_glShadeModel(GLenum mode) {
  static bool logged = false;
  if (mode == GL_FLAT) {
    LogOnce(logged, "The browser's OpenGL emulation has no flat shading: surfaces are smooth");
  }
}

// The emulation lights with a light's colours and position only, and throws on anything else
// (a spot light's direction): those are left out, as glLightf leaves out cones and attenuation.
void stay_aboard_glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION) {
    glLightfv(light, pname, params);
  }
}

void stay_aboard_glEnable(GLenum cap) {
  if (cap == GL_COLOR_MATERIAL) {
    static bool logged = false;
    LogOnce(logged, "The browser's OpenGL emulation has no colour material: lit surfaces show "
                    "their brush colour, not their vertex colours");
  }
  glEnable(cap);
}

void stay_aboard_glTexGeni(GLenum, GLenum, GLint) {
  static bool logged = false;
  LogOnce(logged, "The browser's OpenGL emulation has no texture coordinate generation: sphere "
                  "and cube maps use the mesh's own coordinates");
}

void stay_aboard_glReadBuffer(GLenum) {}  // WebGL 1 reads the buffer being drawn

void stay_aboard_glBlendFunc(GLenum source, GLenum destination) {
  Shadow& shadow = Shadowed();
  shadow.blend[0] = shadow.blend[2] = static_cast<GLint>(source);
  shadow.blend[1] = shadow.blend[3] = static_cast<GLint>(destination);
  glBlendFunc(source, destination);
}

// The emulation lists vertex buffer objects, but it keeps one buffer binding for all vertex
// arrays, while the engine puts each array in its own buffer: left out of the list, the engine
// draws from its arrays in memory, which the emulation uploads itself.
const GLubyte* stay_aboard_glGetString(GLenum name) {
  const GLubyte* value = glGetString(name);
  if (name != GL_EXTENSIONS || value == nullptr) return value;
  static std::string* filtered = nullptr;
  if (!filtered) {
    filtered = new std::string(reinterpret_cast<const char*>(value));
    const std::string unusable = "GL_ARB_vertex_buffer_object";
    for (std::size_t at = filtered->find(unusable); at != std::string::npos;
         at = filtered->find(unusable)) {
      filtered->erase(at, unusable.size());
    }
  }
  return reinterpret_cast<const GLubyte*>(filtered->c_str());
}

void stay_aboard_glDepthFunc(GLenum func) {
  Shadowed().depth_func = static_cast<GLint>(func);
  glDepthFunc(func);
}

}  // extern "C"
