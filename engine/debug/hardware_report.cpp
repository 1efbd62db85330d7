// The hardware report (TDebugOverlay::HardwareReport): what the graphics driver, the render
// device, the window and the sound output are, as text a program prints or logs.
#include <string>

#include "engine/core/world.h"
#include "engine/debug/debug_overlay.h"
#include "platform/audio.h"
#include "platform/device/device.h"
#include "platform/window.h"

namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

std::string TDebugOverlay::HardwareReport() {
  std::string r = "hardware report\n";
  if (!gfx::IsOpen()) {
    r += "graphics: no window (Graphics3D has not opened one)\n";
  } else {
    const gfx::Caps& caps = gfx::GetCaps();
    const bool shader = caps.backend == gfx::Backend::kShader;
    // Desktop drivers give the bare version ("4.5 (Compatibility Profile) Mesa ..."), WebGL
    // names itself ("OpenGL ES 3.0 (WebGL 2.0)").
    const bool named = caps.version.rfind("OpenGL", 0) == 0 || caps.version.rfind("WebGL", 0) == 0;
    r += "graphics: " + (named ? caps.version : "OpenGL " + caps.version) + "\n";
    r += "renderer: " + caps.renderer + "\n";
    r += "vendor: " + caps.vendor + "\n";
    r += std::string("backend: ") + gfx::BackendName(caps.backend) + ", " + caps.context + "\n";
    r += "texture units: " + std::to_string(caps.texture_units) + "\n";
    r += "largest texture: " + std::to_string(caps.max_texture_size) + " x " +
         std::to_string(caps.max_texture_size) + "\n";
    r += std::string("buffer objects: ") + YesNo(caps.buffers) + "\n";
    // The fixed-function backend accumulates in the window's buffer; the shader backend in an
    // offscreen target of its own, whatever the window has.
    r += shader
             ? std::string("accumulation: ") +
                   (caps.accumulation ? "offscreen target" : "none (no framebuffer objects)") + "\n"
             : std::string("accumulation buffer: ") + YesNo(caps.accumulation) + "\n";
    r += std::string("antialiasing (AntiAlias): ") +
         (caps.accumulation ? "available" : "not available") + "\n";
    r += "window: " + std::to_string(platform::WindowWidth()) + " x " +
         std::to_string(platform::WindowHeight()) +
         (g_world.screen_mode == 0 || g_world.screen_mode == 1 ? ", full screen" : ", windowed") +
         "\n";
  }
  r += "audio: " + platform::AudioInfoText(platform::GetAudioInfo()) + "\n";
  return r;
}
