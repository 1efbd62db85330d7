// Internal to the platform library: what its modules share about the SDL window and its
// OpenGL context. Not for the engine or the game. The web build's window (web/window_web.cpp)
// provides the same functions, CurrentSdlWindow answering nullptr; window_shared.cpp, built for
// both, provides the close request, the frame clock and RowsTopDown.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform {
namespace internal {

SDL_Window* CurrentSdlWindow();  // nullptr while no window is open
void NoteCloseRequest();         // the user asked to close the window (or sent a quit signal)
void ForgetCloseRequest();       // a newly opened window starts with no close request
void AdvanceFrameClock();        // Flip's first step: the frame time and the simulated clock
// Turns read-back RGBA rows (bottom-up, as OpenGL returns them) top-down, in place.
void RowsTopDown(std::uint8_t* rgba, int width, int height);
void NoteWindowResized();        // the window's size changed (the user, full screen, a resize)
void ReleaseDrawResources();     // deletes the 2D module's OpenGL objects before the context goes
void* GlProcAddress(const char* name);  // an OpenGL entry point of the current context, or nullptr
// Shows a fatal error to the user in a message box (desktop) or an alert (web).
void ShowErrorBox(const std::string& message);

}  // namespace internal
}  // namespace platform
