#include "game/input_handler.h"

#include <cmath>

#include "game/text2d.h"
#include "platform/input.h"

namespace {

constexpr int kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28;
constexpr int kActionKeys[4] = {0x5A, 0x58, 0x43, 0x56};  // Z, X, C, V
constexpr float kDeadZone = 0.2f;                         // per axis, strict
constexpr double kRadians = 3.14159265358979323846 / 180.0;

}  // namespace

const inputResult& inputHandler::Update() {
  theResult = std::make_unique<inputResult>();
  inputResult& r = *theResult;

  // Up wins over Down, Left over Right.
  float kx = 0, ky = 0;
  if (platform::KeyDown(kKeyUp)) {
    ky = 1;
  } else if (platform::KeyDown(kKeyDown)) {
    ky = -1;
  }
  if (platform::KeyDown(kKeyLeft)) {
    kx = -1;
  } else if (platform::KeyDown(kKeyRight)) {
    kx = 1;
  }
  // Direction angle in degrees, clockwise from forward (0 = up the screen, 90 = right).
  float angle = pointAngle(0, 0, kx, ky) + 270;

  // Outside the dead zone the stick replaces the keys. Its Y grows downwards, hence the angle
  // is mirrored against the keyboard's.
  const float jx = platform::JoyX(0), jy = platform::JoyY(0);
  if (jx > kDeadZone || jx < -kDeadZone || jy > kDeadZone || jy < -kDeadZone) {
    kx = jx;
    ky = jy;
    angle = 270 - pointAngle(0, 0, kx, ky);
  }

  r.x = static_cast<float>(std::fabs(kx) * std::sin(angle * kRadians));
  r.y = static_cast<float>(std::fabs(ky) * std::cos(angle * kRadians));

  int* hits[4] = {&r.action1hit, &r.action2hit, &r.action3hit, &r.action4hit};
  int* downs[4] = {&r.action1down, &r.action2down, &r.action3down, &r.action4down};
  for (int i = 0; i < 4; ++i) *hits[i] = platform::KeyHit(kActionKeys[i]);
  for (int i = 0; i < 4; ++i) *downs[i] = platform::KeyDown(kActionKeys[i]);
  return r;
}
