// The hidden window a drawing benchmark runs in, and the renderer it got.
#pragma once

#include <cstdio>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/device/device.h"
#include "platform/window.h"

// Opens the 800 x 600 hidden window; false, with the reason on stderr, when OpenGL is missing.
inline bool OpenBenchWindow() {
  platform::SetHiddenWindow(true);
  Graphics3D(800, 600, 0, 2, 60);
  if (!g_world.gl_ready) {
    std::fprintf(stderr, "no OpenGL window (run under xvfb-run)\n");
    return false;
  }
  std::printf("renderer: %s\n", gfx::GetCaps().renderer.c_str());
  return true;
}
