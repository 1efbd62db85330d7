// The one place the render device's backends take OpenGL from. Desktop: GLEW's header, which
// names every entry point and enum past OpenGL 1.1 (some systems' GL/gl.h stop there) and loads
// them at run time. Please do not include this header outside platform/device/.
#pragma once

#include <GL/glew.h>
