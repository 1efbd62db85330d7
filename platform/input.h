// Keyboard and joystick polling. Keys use the virtual-key codes of the common desktop
// convention (Escape 27, Space 32, Left 0x25, Up 0x26, Right 0x27, Down 0x28, '0'..'9' 48..57,
// 'A'..'Z' 65..90, F1..F12 112..123 ...). Events are pumped by Flip and by PollEvents.
#pragma once

namespace platform {

void PollEvents();

int KeyDown(int vk);  // 1 while held
int KeyHit(int vk);   // presses since the last KeyHit of this key; reading clears it
void FlushKeys();

// Joystick port 0 (other ports read as absent). Axes -1..1, Y positive downwards. No joystick:
// axes 0, buttons up. A joystick plugged in while running is picked up.
float JoyX(int port);
float JoyY(int port);
int JoyDown(int button, int port);  // buttons 0..31

// Scripted input (replays and tests). While injection is on, real keyboard and joystick input
// is ignored and these values are reported instead. Setting a key down that was up counts one hit.
void SetInjectedInput(bool on);
void InjectKey(int vk, bool down);
void InjectJoystick(float x, float y, unsigned buttons);

// Snapshot of the physical state, for --record.
bool RealKeyDown(int vk);
void RealJoystick(float& x, float& y, unsigned& buttons);

}  // namespace platform
