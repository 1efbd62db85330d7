// Internal to the render device: textures, buffers, read-back and copies, the same OpenGL calls
// for both backends. Please do not include this header outside platform/device/.
#pragma once

#include "platform/device/gl/gl_api.h"
#include "platform/device/device.h"

namespace gfx {
namespace detail {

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

}  // namespace detail
}  // namespace gfx
