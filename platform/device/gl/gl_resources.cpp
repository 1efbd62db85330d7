// Textures, buffers, read-back and copies on OpenGL, and the enables and clears both backends
// set alike, shared by the fixed-function and shader backends (the calls are the same in OpenGL 1.5, 2.1, 3.3 core and OpenGL ES 3). The device
// keeps its own record of what exists and how large it is, so nothing is asked of OpenGL but
// the pixels a read-back wants.
//
// Pixel store: unpack and pack alignment are 1 and the row lengths 0 whenever a call here
// returns; an upload that reads rows wider than its image sets the row length for itself.
#include "platform/device/gl/gl_resources.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/device/backend.h"

namespace gfx {
namespace detail {
namespace {

struct TextureRecord {
  TextureKind kind = TextureKind::k2D;
  std::vector<std::int64_t> level_bytes;  // by face * kLevels + level
  std::vector<std::pair<int, int>> level_size;  // likewise: width and height
  GLint sampler[4] = {-1, -1, -1, -1};    // min and mag filter, wrap s and t as last set
};
constexpr int kLevels = 16;

struct BufferRecord {
  BufferKind kind = BufferKind::kVertex;
  std::int64_t bytes = 0;
  // Kept in memory (GlContext::shadow_limit): the data, its version, and whether OpenGL's copy
  // is behind it.
  std::vector<std::uint8_t> shadow;
  std::uint64_t version = 0;
  bool stale = false;
};

struct Resources {
  std::unordered_map<GLuint, TextureRecord> textures;
  std::unordered_map<GLuint, BufferRecord> buffers;
  std::int64_t texture_bytes = 0;
  std::int64_t buffer_bytes = 0;         // the engine's buffers and the backend's own
  std::uint64_t last_version = 0;        // of kept buffers, never reused
};

Resources& Held() {
  static Resources* resources = new Resources;
  return *resources;
}

GLenum CubeTarget(int face) {
  static const GLenum kFaces[6] = {
      GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
      GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
      GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
  };
  return kFaces[std::clamp(face, 0, 5)];
}

// Binds the texture on unit 0 for an upload or a read of a level, and returns the target;
// false when the handle or face does not fit the texture.
bool BindLevel(Texture texture, int face, int level, GLenum* target, TextureRecord** record) {
  auto found = Held().textures.find(texture);
  if (found == Held().textures.end() || level < 0 || level >= kLevels) return false;
  // Draws the backend still holds read the texture as it was.
  AppliedBackend().Flush();
  const bool cube = found->second.kind == TextureKind::kCube;
  if (cube != (face >= 0) || face > 5) return false;
  BindTexture(0, cube, texture);
  *target = cube ? CubeTarget(face) : GL_TEXTURE_2D;
  *record = &found->second;
  return true;
}

std::size_t LevelAt(int face, int level) { return static_cast<std::size_t>(std::max(face, 0) * kLevels + level); }

void NoteLevel(TextureRecord& record, int face, int level, int width, int height) {
  const std::size_t at = LevelAt(face, level);
  const std::int64_t bytes = std::int64_t{width} * height * 4;
  if (record.level_bytes.size() <= at) {
    record.level_bytes.resize(at + 1, 0);
    record.level_size.resize(at + 1, {0, 0});
  }
  Held().texture_bytes += bytes - record.level_bytes[at];
  record.level_bytes[at] = bytes;
  record.level_size[at] = {width, height};
  Stats& stats = MutableStats();
  stats.texture_bytes = Held().texture_bytes;
}

// Binds a buffer to the target of its kind, which it returns: WebGL never binds a buffer to
// the other target.
GLenum Bind(Buffer buffer, const BufferRecord& record) {
  if (record.kind == BufferKind::kIndex) {
    BindElementBuffer(buffer);
    return GL_ELEMENT_ARRAY_BUFFER;
  }
  BindArrayBuffer(buffer);
  return GL_ARRAY_BUFFER;
}

void NoteCounts() {
  Stats& stats = MutableStats();
  stats.textures = static_cast<int>(Held().textures.size());
  stats.texture_bytes = Held().texture_bytes;
  stats.buffers = static_cast<int>(Held().buffers.size());
  stats.buffer_bytes = Held().buffer_bytes;
}

}  // namespace

GlContext& Context() {
  static GlContext context;
  return context;
}

TextureBindings& Bindings() {
  static TextureBindings bindings;
  return bindings;
}

void ActiveUnit(int unit) {
  TextureBindings& b = Bindings();
  if (b.active_unit == unit) return;
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  b.active_unit = unit;
}

void BindTexture(int unit, bool cube, GLuint name) {
  TextureBindings& b = Bindings();
  GLuint& bound = cube ? b.texture_cube[unit] : b.texture_2d[unit];
  if (bound == name) return;
  ActiveUnit(unit);
  glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
  bound = name;
}

void BindArrayBuffer(GLuint name) {
  TextureBindings& b = Bindings();
  if (b.array_buffer == name) return;
  glBindBuffer(GL_ARRAY_BUFFER, name);
  b.array_buffer = name;
}

void BindElementBuffer(GLuint name) {
  TextureBindings& b = Bindings();
  if (b.element_buffer == name) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  b.element_buffer = name;
}

void UnbindDeletedBuffer(GLuint name) {
  TextureBindings& b = Bindings();
  if (b.array_buffer == name) b.array_buffer = 0;
  if (b.element_buffer == name) b.element_buffer = 0;
}

void SetSampler(GLuint texture, bool cube, GLint min_filter, GLint mag_filter, GLint wrap_s,
                GLint wrap_t) {
  auto found = Held().textures.find(texture);
  if (found == Held().textures.end()) return;
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                           GL_TEXTURE_WRAP_T};
  const GLint wanted[4] = {min_filter, mag_filter, wrap_s, wrap_t};
  GLint* held = found->second.sampler;
  for (int i = 0; i < 4; ++i) {
    if (held[i] == wanted[i]) continue;
    glTexParameteri(target, names[i], wanted[i]);
    held[i] = wanted[i];
  }
}

GLenum BlendEnum(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::kZero: return GL_ZERO;
    case BlendFactor::kOne: return GL_ONE;
    case BlendFactor::kSrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::kOneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::kDstColor: return GL_DST_COLOR;
  }
  return GL_ONE;
}

void Toggle(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

void ApplySharedState(const State& s, std::uint32_t changed, bool blend_changed) {
  if (changed & kBlend) Toggle(GL_BLEND, s.bits & kBlend);
  if (changed & kDepthTest) Toggle(GL_DEPTH_TEST, s.bits & kDepthTest);
  if (changed & kDepthWrite) glDepthMask((s.bits & kDepthWrite) ? GL_TRUE : GL_FALSE);
  if (changed & kCullBack) Toggle(GL_CULL_FACE, s.bits & kCullBack);
  if (changed & kScissor) Toggle(GL_SCISSOR_TEST, s.bits & kScissor);
  if (blend_changed) glBlendFunc(BlendEnum(s.src), BlendEnum(s.dst));
}

void ClearBuffers(bool color, bool depth, const float rgba[4]) {
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  if (depth) glDepthMask(GL_TRUE);
  glClear((color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0));
}

void ClearWholeWindow(std::uint32_t bits, const float rgb[3]) {
  if (bits & kScissor) glDisable(GL_SCISSOR_TEST);
  if (!(bits & kDepthWrite)) glDepthMask(GL_TRUE);
  glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!(bits & kDepthWrite)) glDepthMask(GL_FALSE);
  if (bits & kScissor) glEnable(GL_SCISSOR_TEST);
}

void ResetResources() {
  Context() = GlContext{};
  Bindings() = TextureBindings{};
  Held() = Resources{};
  NoteCounts();
}

}  // namespace detail

using namespace detail;

Texture CreateTexture(TextureKind kind) {
  if (!IsOpen()) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  Held().textures[name].kind = kind;
  NoteCounts();
  return name;
}

void UploadTexture(Texture texture, int face, int level, int width, int height, int row_pixels,
                   const void* rgba) {
  GLenum target = 0;
  TextureRecord* record = nullptr;
  if (width <= 0 || height <= 0 || !BindLevel(texture, face, level, &target, &record)) return;
  const bool wide = row_pixels > 0 && row_pixels != width;
  // WebGL 1 takes neither sized formats nor a row length: rows wider than the image are packed
  // here first.
  const bool es2 = Context().es2;
  const GLint format = es2 ? GL_RGBA : GL_RGBA8;
  std::vector<std::uint8_t> packed;
  if (wide && es2 && rgba != nullptr) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    packed.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(&packed[row * y], static_cast<const std::uint8_t*>(rgba) + std::size_t{4} * row_pixels * y, row);
    }
    rgba = packed.data();
  } else if (wide) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pixels);
  }
  glTexImage2D(target, level, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (wide && !es2) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  NoteLevel(*record, face, level, width, height);
  MutableStats().texture_bytes_uploaded += std::int64_t{width} * height * 4;
}

void CopyToTexture(Texture texture, int face, int level, int x, int y, int width, int height) {
  GLenum target = 0;
  TextureRecord* record = nullptr;
  if (width <= 0 || height <= 0 || !BindLevel(texture, face, level, &target, &record)) return;
  AppliedBackend().BeforeRead();
  // OpenGL ES copies only the channels the window has, in an unsized format on WebGL 1.
  const GlContext& c = Context();
  const GLenum format = !c.es ? GL_RGBA8 : c.window_alpha ? GL_RGBA : GL_RGB;
  glCopyTexImage2D(target, level, format, x, y, width, height, 0);
  NoteLevel(*record, face, level, width, height);
}

void DeleteTexture(Texture texture) {
  auto found = Held().textures.find(texture);
  if (found == Held().textures.end()) return;
  if (IsOpen()) AppliedBackend().Flush();
  for (std::int64_t bytes : found->second.level_bytes) Held().texture_bytes -= bytes;
  Held().textures.erase(found);
  TextureBindings& b = Bindings();
  for (int unit = 0; unit < kMaxTextureUnits; ++unit) {
    // OpenGL unbinds a deleted texture from every unit; the record follows.
    if (b.texture_2d[unit] == texture) b.texture_2d[unit] = 0;
    if (b.texture_cube[unit] == texture) b.texture_cube[unit] = 0;
  }
  if (IsOpen()) glDeleteTextures(1, &texture);
  NoteCounts();
}

bool TextureExists(Texture texture) { return Held().textures.count(texture) != 0; }

void TextureLevelSize(Texture texture, int face, int level, int* width, int* height) {
  *width = *height = 0;
  auto found = Held().textures.find(texture);
  if (found == Held().textures.end() || level < 0 || level >= kLevels || face > 5) return;
  const std::size_t at = LevelAt(face, level);
  if (at >= found->second.level_size.size()) return;
  *width = found->second.level_size[at].first;
  *height = found->second.level_size[at].second;
}

bool ReadTexture(Texture texture, int face, int level, std::uint8_t* rgba) {
  int width = 0, height = 0;
  TextureLevelSize(texture, face, level, &width, &height);
  GLenum target = 0;
  TextureRecord* record = nullptr;
  if (width == 0 || rgba == nullptr || !BindLevel(texture, face, level, &target, &record)) return false;
#ifdef __EMSCRIPTEN__
  return false;  // OpenGL ES reads textures only through a framebuffer
#else
  glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return true;
#endif
}

Buffer CreateBuffer(BufferKind kind) {
  if (!IsOpen() || !GetCaps().buffers) return 0;
  GLuint name = 0;
  glGenBuffers(1, &name);
  if (name == 0) return 0;
  Held().buffers[name] = BufferRecord{};
  Held().buffers[name].kind = kind;
  NoteCounts();
  return name;
}

void DeleteBuffer(Buffer buffer) {
  auto found = Held().buffers.find(buffer);
  if (found == Held().buffers.end()) return;
  if (IsOpen()) AppliedBackend().BufferDeleted(buffer);
  Held().buffer_bytes -= found->second.bytes;
  Held().buffers.erase(found);
  if (IsOpen()) {
    UnbindDeletedBuffer(buffer);
    glDeleteBuffers(1, &buffer);
  }
  NoteCounts();
}

void UploadBuffer(Buffer buffer, std::size_t bytes, const void* data) {
  auto found = Held().buffers.find(buffer);
  if (found == Held().buffers.end()) return;
  BufferRecord& record = found->second;
  Held().buffer_bytes += static_cast<std::int64_t>(bytes) - record.bytes;
  record.bytes = static_cast<std::int64_t>(bytes);
  if (data != nullptr && bytes <= Context().shadow_limit) {
    // Kept in memory; OpenGL gets it when a draw reads this buffer itself.
    const auto* from = static_cast<const std::uint8_t*>(data);
    record.shadow.assign(from, from + bytes);
    record.version = ++Held().last_version;
    record.stale = true;
    NoteCounts();
    return;
  }
  record.shadow = std::vector<std::uint8_t>();
  record.version = 0;
  record.stale = false;
  glBufferData(Bind(buffer, record), static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  MutableStats().buffer_bytes_uploaded += static_cast<std::int64_t>(bytes);
  NoteCounts();
}

namespace detail {

BufferShadow Shadow(Buffer buffer) {
  auto found = Held().buffers.find(buffer);
  if (found == Held().buffers.end() || found->second.version == 0) return BufferShadow{};
  const BufferRecord& r = found->second;
  return BufferShadow{r.shadow.data(), r.shadow.size(), r.version};
}

void MakeResident(Buffer buffer) {
  auto found = Held().buffers.find(buffer);
  if (found == Held().buffers.end() || !found->second.stale) return;
  BufferRecord& record = found->second;
  const void* data = record.shadow.empty() ? nullptr : record.shadow.data();
  glBufferData(Bind(buffer, record), static_cast<GLsizeiptr>(record.bytes), data, GL_STATIC_DRAW);
  record.stale = false;
  MutableStats().buffer_bytes_uploaded += record.bytes;
}

void NoteBackendBufferBytes(std::int64_t live_change, std::int64_t uploaded) {
  Held().buffer_bytes += live_change;
  MutableStats().buffer_bytes_uploaded += uploaded;
  NoteCounts();
}

}  // namespace detail

std::int64_t BufferSize(Buffer buffer) {
  auto found = Held().buffers.find(buffer);
  return found == Held().buffers.end() ? -1 : found->second.bytes;
}

bool ReadBuffer(Buffer buffer, std::size_t offset, std::size_t bytes, void* out) {
  auto found = Held().buffers.find(buffer);
  if (found == Held().buffers.end() || out == nullptr) return false;
  const BufferRecord& record = found->second;
  if (offset > static_cast<std::size_t>(record.bytes) || bytes > static_cast<std::size_t>(record.bytes) - offset) {
    return false;
  }
  if (record.version != 0) {  // kept in memory
    std::memcpy(out, record.shadow.data() + offset, bytes);
    return true;
  }
  if (Context().es2) return false;  // WebGL 1 cannot read a buffer back
  glGetBufferSubData(Bind(buffer, record), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), out);
  return true;
}

bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba) {
  if (!IsOpen() || rgba == nullptr || width <= 0 || height <= 0) return false;
  AppliedBackend().BeforeRead();
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return true;
}

float ReadDepth(int x, int y) {
  if (!IsOpen()) return 1.0f;
  AppliedBackend().BeforeRead();
  float depth = 1.0f;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

void Finish() {
  if (!IsOpen()) return;
  AppliedBackend().Flush();
  glFinish();
}

}  // namespace gfx
