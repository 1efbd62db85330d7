// Keyboard, mouse and joystick polling. Keys use the virtual-key codes of the common desktop
// convention (Escape 27, Space 32, Left 0x25, Up 0x26, Right 0x27, Down 0x28, '0'..'9' 48..57,
// 'A'..'Z' 65..90, F1..F12 112..123 ...); platform/keys.h names them, and the mouse and
// joystick buttons. Events are pumped by Flip and by PollEvents.
#pragma once

#include "platform/keys.h"

namespace platform {

void PollEvents();  // reads the window's and the devices' new events (Flip does too)

int KeyDown(int vk);  // 1 while held
int KeyHit(int vk);   // presses since the last KeyHit of this key; reading clears it
void FlushKeys();  // forgets the key presses so far

// Joystick port 0 (other ports read as absent). Axes -1..1, Y positive downwards. No joystick:
// axes 0, buttons up. A joystick plugged in while running is picked up.
float JoyX(int port);
float JoyY(int port);  // the stick's y axis, down positive
int JoyDown(int button, int port);  // buttons 0..31

// The mouse, in window pixels from the top-left corner. Buttons are kMouseLeft (1), kMouseRight
// (2) and kMouseMiddle (3).
int MouseX();
int MouseY();  // the pointer's y, down positive
// Movement since the last call of the same function (so each reads 0 when called twice in a
// row): pixels in x and y (right and down positive), wheel notches (away from the user positive).
int MouseXSpeed();
int MouseYSpeed();  // movement in y since the last call, down positive
int MouseZSpeed();  // wheel notches since the last call, away from the user positive
int MouseDown(int button);  // 1 while held
int MouseHit(int button);   // presses since the last MouseHit of this button; reading clears it
void FlushMouse();          // forgets the presses and the movement so far
void HideMouse();           // the pointer is not drawn over the window
void ShowMouse();  // the pointer is drawn again
void MoveMouse(int x, int y);  // puts the pointer there; the jump does not count as movement
// Relative mode, for mouse-look: the pointer is hidden and held inside the window, and the
// speeds report every movement, without limit at the window's edges. Off by default. In a
// browser the pointer is locked once the user has clicked the page (docs/web.md).
void SetMouseRelative(bool on);

// Scripted input (replays and tests). While injection is on, real keyboard, mouse and joystick
// input is ignored and these values are reported instead. Setting a key or button down that was
// up counts one hit.
void SetInjectedInput(bool on);
void InjectKey(int vk, bool down);  // holds or releases a key
// Stick axes and held buttons (bit b = button b).
void InjectJoystick(float x, float y, unsigned buttons);
// Pointer position and held buttons (bit 0 = kMouseLeft, bit 1 = kMouseRight, bit 2 =
// kMouseMiddle), and movement added to the speeds (as the real mouse would report it).
void InjectMouse(int x, int y, unsigned buttons);
void InjectMouseMotion(int dx, int dy, int wheel);  // movement and wheel notches

// Snapshot of the physical state, for --record. RealMouse also hands over the movement since
// its last call, without touching what the Mouse*Speed functions report.
bool RealKeyDown(int vk);
void RealJoystick(float& x, float& y, unsigned& buttons);  // the stick as it is
// The mouse as it is, and its movement since the last call.
void RealMouse(int& x, int& y, unsigned& buttons, int& dx, int& dy, int& wheel);

}  // namespace platform
