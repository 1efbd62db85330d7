// The one place the render device's backends take OpenGL from. Desktop: GLEW's header, which
// names every entry point and enum past OpenGL 1.1 (some systems' GL/gl.h stop there) and loads
// them at run time. The web: OpenGL ES 3's header over WebGL 2 and 1, whose entry points the
// toolchain links. Please do not include this header outside platform/device/.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// WebGL 2 reads buffers back (getBufferSubData), which OpenGL ES 3's header does not name.
extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
#else
#include <GL/glew.h>
#endif
