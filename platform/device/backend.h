// Internal to the render device: what a backend implements. The front (device.cpp) keeps the
// state block, the camera, the counts and the immediate builder, and calls a backend once per
// state change, light, clear or draw (never per vertex). A backend may hold mesh draws back
// and send several as one; every other call (and Flush) sends them first. Please do not include this header
// outside platform/device/.
#pragma once

#include <memory>

#include "platform/device/device.h"

namespace gfx {
namespace detail {

class BackendImpl {
 public:
  virtual ~BackendImpl() = default;
  // Sets the backend up on the current context and fills caps (backend, context, units, ...).
  virtual bool Open(Caps& caps, bool has_accumulation) = 0;
  virtual void Close() = 0;
  // Applies state; changed holds the bits that differ from the block applied before (all bits,
  // blend and alpha reference included, when everything must be set).
  virtual void ApplyState(const State& state, std::uint32_t changed, bool blend_changed) = 0;
  virtual void SetViewport(int x, int y, int width, int height) = 0;
  virtual void SetScissor(int x, int y, int width, int height) = 0;
  virtual void Clear(bool color, bool depth, const float rgba[4]) = 0;
  virtual void ClearWindow(const float rgb[3]) = 0;
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void EnableLight(int index, bool on) = 0;
  virtual void SetFog(float start, float end, const float rgb[3]) = 0;
  virtual void CameraChanged() = 0;
  virtual void DrawMesh(const MeshDraw& draw) = 0;
  virtual void DrawUser(const UserDraw& draw) = 0;
  virtual void AccumClear() = 0;
  virtual void AccumAdd(float weight) = 0;
  virtual void AccumReturn() = 0;
  // The window's framebuffer is about to be read or copied (the shader backend may draw into
  // an offscreen target and must resolve it first).
  virtual void BeforeRead() {}
  // Draws the backend holds back to send several as one (the shader backend's packed draws) go
  // out now: before a texture changes, a read, a wait for the GPU and the end of a frame.
  virtual void Flush() {}
  // A buffer is about to be deleted (before OpenGL forgets it).
  virtual void BufferDeleted(Buffer /*buffer*/) {}
};

std::unique_ptr<BackendImpl> MakeFixedBackend();
std::unique_ptr<BackendImpl> MakeShaderBackend();

// The backend of the open device (only while IsOpen()).
BackendImpl& AppliedBackend();

// What backends read from the front.
const State& AppliedState();
const float* Projection();
const float* View();
const int* WindowSize();  // the window's drawing area (width, height)
Stats& MutableStats();

}  // namespace detail
}  // namespace gfx
