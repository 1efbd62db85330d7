// The render tests read some light and material state back; WebGL's fixed-function emulation
// keeps none to read. These answer with zeros, so those checks fail visibly rather than abort.
#include <GL/gl.h>

#include <algorithm>

namespace {

int Values(GLenum pname) {
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
      return 4;
    case GL_SPOT_DIRECTION:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

extern "C" void glGetLightfv(GLenum, GLenum pname, GLfloat* params) {
  std::fill_n(params, Values(pname), 0.0f);
}
extern "C" void glGetMaterialfv(GLenum, GLenum pname, GLfloat* params) {
  std::fill_n(params, Values(pname), 0.0f);
}
