// Reading a texture level back through the render device (desktop OpenGL: WebGL cannot).
#include "platform/device/device.h"
#include "tests/support/gl_fixture.h"

TexImageData ReadTexImage(unsigned name, int face, int level) {
  TexImageData data;
  gfx::TextureLevelSize(name, face, level, &data.width, &data.height);
  data.rgba.resize(static_cast<std::size_t>(data.width) * data.height * 4);
  if (data.rgba.empty() || !gfx::ReadTexture(name, face, level, data.rgba.data())) data = TexImageData{};
  return data;
}
