// Reading a texture level back, for the tests of desktop OpenGL (WebGL cannot).
#include <GL/glew.h>

#include "tests/support/gl_fixture.h"

TexImageData ReadTexImage(unsigned name, unsigned target, int level) {
  // The render device remembers what it bound: put the binding back as it was.
  const bool cube = target != GL_TEXTURE_2D;
  const GLenum binding_target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  GLint previous = 0;
  glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(binding_target, name);
  TexImageData data;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &data.width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &data.height);
  if (data.width > 0 && data.height > 0) {
    data.rgba.resize(static_cast<std::size_t>(data.width) * data.height * 4);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, data.rgba.data());
  } else {
    data = TexImageData{};
  }
  glBindTexture(binding_target, static_cast<GLuint>(previous));
  return data;
}
