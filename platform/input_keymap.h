// Internal to the platform library: SDL scancodes to the virtual-key codes that the engine and
// the game use. Keys are mapped by position on a US layout, so the same physical key gives the
// same code whatever layout the desktop uses.
#pragma once

namespace platform {
namespace internal {

// The virtual-key code of an SDL scancode, or 0 for a key without one.
int VirtualKeyForScancode(int scancode);

}  // namespace internal
}  // namespace platform
