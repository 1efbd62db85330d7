// Internal to the render device: textures, buffers, read-back and copies, the same OpenGL calls
// for both backends. Please do not include this header outside platform/device/.
#pragma once

#include "platform/device/gl/gl_api.h"
#include "platform/device/device.h"

namespace gfx {
namespace detail {

// What the context is, for the calls whose form differs: OpenGL ES (WebGL) and, of it, version 2
// (WebGL 1: unsized texture formats, no unpack row length), and whether the window's framebuffer
// has alpha (copies into a texture may only take the channels it has). Set by the backend.
struct GlContext {
  bool es = false;
  bool es2 = false;
  bool window_alpha = true;
  // Buffers of at most this many bytes are kept in memory (the shader backend packs small meshes
  // from them) and reach OpenGL only when a draw reads them as they are (MakeResident); 0: none.
  std::size_t shadow_limit = 0;
};
GlContext& Context();

// Texture bindings as the device left them, per unit, so that uploads and draws can skip
// binding what is bound and put back what an upload disturbs. Reset when a context opens.
struct TextureBindings {
  GLuint texture_2d[kMaxTextureUnits] = {};
  GLuint texture_cube[kMaxTextureUnits] = {};
  int active_unit = 0;
  GLuint array_buffer = 0;
  GLuint element_buffer = 0;
};
TextureBindings& Bindings();
void ActiveUnit(int unit);
void BindTexture(int unit, bool cube, GLuint name);
void ResetResources();  // a new context: no bindings, no textures or buffers known

// Buffer bindings, likewise remembered.
void BindArrayBuffer(GLuint name);
void BindElementBuffer(GLuint name);
void UnbindDeletedBuffer(GLuint name);  // OpenGL unbinds a deleted buffer; the record follows

// A small buffer's data as last uploaded, and a version that no other upload shares (0: the
// buffer is not kept in memory).
struct BufferShadow {
  const std::uint8_t* data = nullptr;
  std::size_t bytes = 0;
  std::uint64_t version = 0;
};
BufferShadow Shadow(Buffer buffer);
// Gives a kept buffer its OpenGL storage, if its data changed since, before a draw reads it.
void MakeResident(Buffer buffer);
// Counts buffer memory the backend holds besides the engine's buffers (the shader backend's
// packs), and bytes it sends.
void NoteBackendBufferBytes(std::int64_t live_change, std::int64_t uploaded);

// Sets a texture's filters and wraps, skipping what it has already; the texture must be bound
// on the active unit (BindTexture).
void SetSampler(GLuint texture, bool cube, GLint min_filter, GLint mag_filter, GLint wrap_s,
                GLint wrap_t);

// What both backends set alike: the blend factors' names, the enables they share (blending,
// depth test and writes, culling, scissoring) with the blend function, and the clears.
GLenum BlendEnum(BlendFactor factor);
void Toggle(GLenum cap, bool on);
void ApplySharedState(const State& state, std::uint32_t changed, bool blend_changed);
void ClearBuffers(bool color, bool depth, const float rgba[4]);
// Colour and depth of the whole window, whatever the scissor box and depth mask of the state
// bits, which are put back.
void ClearWholeWindow(std::uint32_t bits, const float rgb[3]);

}  // namespace detail
}  // namespace gfx
