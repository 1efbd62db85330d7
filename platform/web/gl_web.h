// Force-included into every translation unit of the web build (cmake/Web.cmake). A few OpenGL
// 1.x calls that the engine makes in the desktop way reach WebGL, under the toolchain's
// emulation, with arguments WebGL refuses (sized internal formats, row lengths, hints) or hit
// calls the emulation does not have. These names route them through adapters in
// gl_compat.cpp, which pass them on in the form WebGL takes; the sources stay as they are.
// The blend and depth functions are also remembered there: asking WebGL for them waits for the
// GPU to finish all drawing so far, which costs a software renderer most of a frame.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

void stay_aboard_glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                              GLsizei height, GLint border, GLenum format, GLenum type,
                              const void* pixels);
void stay_aboard_glCopyTexImage2D(GLenum target, GLint level, GLenum internal_format, GLint x,
                                  GLint y, GLsizei width, GLsizei height, GLint border);
void stay_aboard_glPixelStorei(GLenum pname, GLint param);
void stay_aboard_glGetIntegerv(GLenum pname, GLint* params);
void stay_aboard_glHint(GLenum target, GLenum mode);
void stay_aboard_glShadeModel(GLenum mode);
void stay_aboard_glTexGeni(GLenum coord, GLenum pname, GLint param);
void stay_aboard_glReadBuffer(GLenum mode);
void stay_aboard_glBlendFunc(GLenum source, GLenum destination);
const GLubyte* stay_aboard_glGetString(GLenum name);
void stay_aboard_glDepthFunc(GLenum func);
void stay_aboard_glEnable(GLenum cap);
void stay_aboard_glLightfv(GLenum light, GLenum pname, const GLfloat* params);

#ifdef __cplusplus
}
#endif

#ifndef STAY_ABOARD_GL_ADAPTERS
#define glTexImage2D stay_aboard_glTexImage2D
#define glCopyTexImage2D stay_aboard_glCopyTexImage2D
#define glPixelStorei stay_aboard_glPixelStorei
#define glGetIntegerv stay_aboard_glGetIntegerv
#define glHint stay_aboard_glHint
#define glShadeModel stay_aboard_glShadeModel
#define glTexGeni stay_aboard_glTexGeni
#define glReadBuffer stay_aboard_glReadBuffer
#define glBlendFunc stay_aboard_glBlendFunc
#define glGetString stay_aboard_glGetString
#define glDepthFunc stay_aboard_glDepthFunc
#define glEnable stay_aboard_glEnable
#define glLightfv stay_aboard_glLightfv
#endif
