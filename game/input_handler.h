// The input handler: keyboard arrows or the first joystick's stick become one movement direction
// per frame, and keys Z, X, C and V four action buttons (held now, and presses since the last
// poll). Keys are the platform's virtual-key codes.
#pragma once

#include <memory>

// One frame's input. x: -1 (left) .. +1 (right); y: -1 (back) .. +1 (forward).
class inputResult {
 public:
  float x = 0;
  float y = 0;
  int action1down = 0, action2down = 0, action3down = 0, action4down = 0;
  int action1hit = 0, action2hit = 0, action3hit = 0, action4hit = 0;
};

class inputHandler {
 public:
  // The record of the last Update; none before the first.
  std::unique_ptr<inputResult> theResult;
  // Declared for edge detection; nothing reads or writes them after construction.
  int upWasDown = 0, downWasDown = 0, leftWasDown = 0, rightWasDown = 0;
  int action1WasDown = 0, action2WasDown = 0, action3WasDown = 0, action4WasDown = 0;

  // Polls keyboard and joystick into a new record, which becomes theResult. The reference stays
  // valid until the next Update; copy the record to keep it longer. Reading the hit counts
  // clears them, so a second Update in the same frame reports no presses.
  const inputResult& Update();
};
