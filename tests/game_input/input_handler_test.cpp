// The input handler over injected keyboard and joystick states: the direction table, the stick's
// dead zone and override, and the action hit counts.
#include <gtest/gtest.h>

#include <initializer_list>

#include "game/input_handler.h"
#include "platform/input.h"

namespace {

constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr int kZ = 0x5A, kX = 0x58, kC = 0x43, kV = 0x56;
constexpr float kDiag = 0.70710678f;

class InputHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetInjectedInput(true);
    Release();
  }
  void TearDown() override {
    Release();
    platform::SetInjectedInput(false);
  }
  // Every key the handler reads up, the stick centred, and no hits pending.
  void Release() {
    for (int vk : {kLeft, kUp, kRight, kDown, kZ, kX, kC, kV}) platform::InjectKey(vk, false);
    platform::InjectJoystick(0, 0, 0);
    for (int vk : {kZ, kX, kC, kV}) platform::KeyHit(vk);
  }
  void Hold(std::initializer_list<int> keys) {
    for (int vk : keys) platform::InjectKey(vk, true);
  }

  inputHandler handler;
};

TEST_F(InputHandlerTest, NewHandlerHasNoResult) {
  EXPECT_EQ(handler.theResult, nullptr);
  EXPECT_EQ(handler.upWasDown + handler.action4WasDown, 0);
}

TEST_F(InputHandlerTest, KeyDirections) {
  const struct {
    std::initializer_list<int> keys;
    float x, y;
  } cases[] = {
      {{}, 0, 0},
      {{kUp}, 0, 1},
      {{kDown}, 0, -1},
      {{kRight}, 1, 0},
      {{kLeft}, -1, 0},
      {{kUp, kRight}, kDiag, kDiag},
      {{kUp, kLeft}, -kDiag, kDiag},
      {{kDown, kRight}, kDiag, -kDiag},
      {{kDown, kLeft}, -kDiag, -kDiag},
      {{kUp, kDown}, 0, 1},     // Up wins
      {{kLeft, kRight}, -1, 0}, // Left wins
  };
  for (const auto& c : cases) {
    Release();
    Hold(c.keys);
    const inputResult& r = handler.Update();
    SCOPED_TRACE(testing::Message() << "keys held: " << c.keys.size() << ", want " << c.x << ","
                                    << c.y);
    EXPECT_NEAR(r.x, c.x, 1e-5);
    EXPECT_NEAR(r.y, c.y, 1e-5);
    EXPECT_EQ(&r, handler.theResult.get());
  }
}

TEST_F(InputHandlerTest, StickOutsideTheDeadZoneOverridesTheKeys) {
  const struct {
    float jx, jy;
    float x, y;
  } cases[] = {
      {0.7f, -0.7f, 0.495f, 0.495f},  // pushed up and right
      {0.5f, 0.1f, 0.4903f, -0.0196f},
      {0, -1, 0, 1},                  // straight up: forward
      {-1, 0, -1, 0},
      {0.21f, 0, 0.21f, 0},           // just outside on one axis
  };
  for (const auto& c : cases) {
    Release();
    Hold({kDown, kLeft});  // ignored while the stick is out of the dead zone
    platform::InjectJoystick(c.jx, c.jy, 0);
    const inputResult& r = handler.Update();
    SCOPED_TRACE(testing::Message() << "stick " << c.jx << "," << c.jy);
    EXPECT_NEAR(r.x, c.x, 1e-4);
    EXPECT_NEAR(r.y, c.y, 1e-4);
  }
}

TEST_F(InputHandlerTest, StickInsideTheDeadZoneLeavesTheKeys) {
  for (float d : {0.2f, -0.2f, 0.1f}) {
    Release();
    Hold({kUp});
    platform::InjectJoystick(d, d, 0);  // exactly 0.2 is still inside
    const inputResult& r = handler.Update();
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
  }
}

TEST_F(InputHandlerTest, ActionButtonsCountPressesBetweenPolls) {
  for (int i = 0; i < 2; ++i) {
    platform::InjectKey(kZ, true);
    platform::InjectKey(kZ, false);
  }
  Hold({kX});
  platform::InjectKey(kV, true);
  platform::InjectKey(kV, false);
  const inputResult first = handler.Update();
  EXPECT_EQ(first.action1hit, 2);
  EXPECT_EQ(first.action1down, 0);
  EXPECT_EQ(first.action2hit, 1);
  EXPECT_EQ(first.action2down, 1);
  EXPECT_EQ(first.action3hit, 0);
  EXPECT_EQ(first.action4hit, 1);
  EXPECT_EQ(first.action4down, 0);

  // The counts were consumed; the held key is still down.
  const inputResult& second = handler.Update();
  EXPECT_EQ(second.action1hit, 0);
  EXPECT_EQ(second.action2hit, 0);
  EXPECT_EQ(second.action2down, 1);
}

}  // namespace
