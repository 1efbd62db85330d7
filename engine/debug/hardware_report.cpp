// The hardware report (TDebugOverlay::HardwareReport): what the graphics driver, the render
// device, the window and the sound output are, as text a program prints or logs.
#include <string>

#include "engine/core/world.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_text.h"
#include "platform/audio.h"
#include "platform/device/device.h"
#include "platform/window.h"

std::string TDebugOverlay::HardwareReport() {
  std::string r = "hardware report\n";
  if (!gfx::IsOpen()) {
    AppendLine(r, "graphics: no window (Graphics3D has not opened one)");
  } else {
    const gfx::Caps& caps = gfx::GetCaps();
    // Desktop drivers give the bare version ("4.5 (Compatibility Profile) Mesa ..."), WebGL
    // names itself ("OpenGL ES 3.0 (WebGL 2.0)").
    const bool named = caps.version.rfind("OpenGL", 0) == 0 || caps.version.rfind("WebGL", 0) == 0;
    AppendLine(r, "graphics: %s%s", named ? "" : "OpenGL ", caps.version.c_str());
    AppendLine(r, "renderer: %s", caps.renderer.c_str());
    AppendLine(r, "vendor: %s", caps.vendor.c_str());
    AppendLine(r, "backend: %s, %s", gfx::BackendName(caps.backend), caps.context.c_str());
    AppendLine(r, "texture units: %d", caps.texture_units);
    AppendLine(r, "largest texture: %d x %d", caps.max_texture_size, caps.max_texture_size);
    AppendLine(r, "buffer objects: %s", caps.buffers ? "yes" : "no");
    // The fixed-function backend accumulates in the window's buffer; the shader backend in an
    // offscreen target of its own, whatever the window has.
    if (caps.backend == gfx::Backend::kShader) {
      AppendLine(r, "accumulation: %s",
                 caps.accumulation ? "offscreen target" : "none (no framebuffer objects)");
    } else {
      AppendLine(r, "accumulation buffer: %s", caps.accumulation ? "yes" : "no");
    }
    AppendLine(r, "antialiasing (AntiAlias): %s",
               caps.accumulation ? "available" : "not available");
    const bool full_screen = g_world.screen_mode == 0 || g_world.screen_mode == 1;
    AppendLine(r, "window: %d x %d, %s", platform::WindowWidth(), platform::WindowHeight(),
               full_screen ? "full screen" : "windowed");
  }
  AppendLine(r, "audio: %s", platform::AudioInfoText(platform::GetAudioInfo()).c_str());
  return r;
}
