// Internal to the web side of the platform library: what its modules share about the GLFW
// window on the page's canvas.
#pragma once

struct GLFWwindow;

namespace platform {
namespace internal {

GLFWwindow* CurrentGlfwWindow();             // nullptr while no window is open
void InstallInputCallbacks(GLFWwindow* window);  // keyboard and mouse events into the input tables
void PumpAudio();                            // tops up the sound output's queue; once a frame

}  // namespace internal
}  // namespace platform
