// Internal to the platform library: what its modules share about the SDL window and its
// OpenGL context. Not for the engine or the game.
#pragma once

struct SDL_Window;

namespace platform {
namespace internal {

SDL_Window* CurrentSdlWindow();  // nullptr while no window is open
void NoteCloseRequest();         // the user asked to close the window (or sent a quit signal)
void NoteWindowResized();        // the window's size changed (the user, full screen, a resize)
void ReleaseDrawResources();     // deletes the 2D module's OpenGL objects before the context goes

}  // namespace internal
}  // namespace platform
