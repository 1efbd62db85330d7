// Names for the codes the input functions take: keyboard keys as virtual-key codes (KeyDown,
// KeyHit), mouse buttons (MouseDown, MouseHit) and joystick buttons (JoyDown). Keys are named by
// their place on a US keyboard: the same physical key gives the same code whatever the layout.
#pragma once

namespace platform {

enum Key : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyReturn = 13,  // both Return and the keypad's Enter
  kKeyShift = 16,   // either Shift key
  kKeyControl = 17,
  kKeyAlt = 18,
  kKeyPause = 19,
  kKeyCapsLock = 20,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyPrintScreen = 44,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKey0 = '0', kKey1, kKey2, kKey3, kKey4, kKey5, kKey6, kKey7, kKey8, kKey9,
  kKeyA = 'A', kKeyB, kKeyC, kKeyD, kKeyE, kKeyF, kKeyG, kKeyH, kKeyI, kKeyJ, kKeyK, kKeyL,
  kKeyM, kKeyN, kKeyO, kKeyP, kKeyQ, kKeyR, kKeyS, kKeyT, kKeyU, kKeyV, kKeyW, kKeyX, kKeyY,
  kKeyZ,
  kKeyLeftSystem = 91,  // the keys with the system's logo
  kKeyRightSystem = 92,
  kKeyMenu = 93,
  kKeyNumpad0 = 96, kKeyNumpad1, kKeyNumpad2, kKeyNumpad3, kKeyNumpad4, kKeyNumpad5,
  kKeyNumpad6, kKeyNumpad7, kKeyNumpad8, kKeyNumpad9,
  kKeyNumpadMultiply = 106,
  kKeyNumpadPlus = 107,
  kKeyNumpadMinus = 109,
  kKeyNumpadPeriod = 110,
  kKeyNumpadDivide = 111,
  kKeyF1 = 112, kKeyF2, kKeyF3, kKeyF4, kKeyF5, kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10,
  kKeyF11, kKeyF12,
  kKeyNumLock = 144,
  kKeyScrollLock = 145,
  kKeyLeftShift = 160,
  kKeyRightShift = 161,
  kKeyLeftControl = 162,
  kKeyRightControl = 163,
  kKeyLeftAlt = 164,
  kKeyRightAlt = 165,
  kKeySemicolon = 186,
  kKeyEquals = 187,
  kKeyComma = 188,
  kKeyMinus = 189,
  kKeyPeriod = 190,
  kKeySlash = 191,
  kKeyGrave = 192,  // the key left of 1
  kKeyLeftBracket = 219,
  kKeyBackslash = 220,
  kKeyRightBracket = 221,
  kKeyApostrophe = 222,
};

enum MouseButton : int { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 3 };

// Joystick buttons as the usual gamepads number them (the Xbox layout); other joysticks number
// their buttons their own way, from 0.
enum JoyButton : int {
  kJoyA = 0,
  kJoyB = 1,
  kJoyX = 2,
  kJoyY = 3,
  kJoyLeftShoulder = 4,
  kJoyRightShoulder = 5,
  kJoyBack = 6,
  kJoyStart = 7,
  kJoyGuide = 8,
  kJoyLeftStick = 9,
  kJoyRightStick = 10,
};

}  // namespace platform
