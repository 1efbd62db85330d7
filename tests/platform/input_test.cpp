// Keyboard hit counting and joystick reading, through injection and through SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/input_keymap.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

// Checks that key, mouse and joystick state comes out right whether a test injects it or queues it
// as SDL events. The Injected fixture turns injection on and starts with the keys up and the stick
// centred; the tests of real events push to SDL's queue and let PollEvents deliver them. This
// state belongs to the whole process, so tests that count hits drain or flush leftovers first.
// Held state survives a read, while hits and movement are used up by it. The final table test
// checks the scancode mapping alone.
constexpr int kSpace = 32, kUp = 0x26, kZ = 0x5A;

// Queues a key event as SDL would deliver it from the keyboard.
void Push(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
  // Only the scancode is filled in and keysym.sym stays 0, so the tests rely on keys being looked
  // up by position. A failed ASSERT here leaves this helper only; the calling test carries on.
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.repeat = repeat ? 1 : 0;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class Injected : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetInjectedInput(true);
    // Every code is released before the flush, so the next InjectKey(vk, true) is a real change
    // from up to down and no hit from an earlier test is left over. The mouse is not reset here;
    // its test does that itself.
    for (int vk = 0; vk < 256; ++vk) platform::InjectKey(vk, false);
    platform::FlushKeys();
    platform::InjectJoystick(0, 0, 0);
  }
  // Injection is a process-wide switch, so it must go off again or later tests would have their
  // SDL events ignored.
  void TearDown() override { platform::SetInjectedInput(false); }
};

TEST_F(Injected, AKeyGoingDownCountsOneHitAndReadingClearsIt) {
  platform::InjectKey(kSpace, true);
  EXPECT_EQ(platform::KeyDown(kSpace), 1);
  EXPECT_EQ(platform::KeyHit(kSpace), 1);
  EXPECT_EQ(platform::KeyHit(kSpace), 0);  // cleared by the read
  EXPECT_EQ(platform::KeyDown(kSpace), 1);  // still held
}

TEST_F(Injected, HoldingAKeyDoesNotRepeat) {
  // A hit is a change from up to down, not a call: ten calls with the key down make one change.
  for (int frame = 0; frame < 10; ++frame) platform::InjectKey(kUp, true);
  EXPECT_EQ(platform::KeyHit(kUp), 1);
  // Reading the hit does not re-arm the key; it must go up before it can count again.
  platform::InjectKey(kUp, true);
  EXPECT_EQ(platform::KeyHit(kUp), 0);
}

TEST_F(Injected, PressesBetweenReadsAddUp) {
  // Both presses are over before the read, so hits must be a count rather than a flag.
  for (int press = 0; press < 2; ++press) {
    platform::InjectKey(kZ, true);
    platform::InjectKey(kZ, false);
  }
  EXPECT_EQ(platform::KeyDown(kZ), 0);
  EXPECT_EQ(platform::KeyHit(kZ), 2);
  EXPECT_EQ(platform::KeyHit(kSpace), 0);  // other keys are untouched
}

TEST_F(Injected, EitherSideOfAModifierHoldsTheGenericCode) {
  platform::InjectKey(161, true);  // right shift
  EXPECT_EQ(platform::KeyDown(16), 1);
  // The left key goes down before the right one goes up, so code 16 has no moment of being up.
  // That is why the whole sequence counts as a single hit below.
  platform::InjectKey(160, true);
  platform::InjectKey(161, false);
  EXPECT_EQ(platform::KeyDown(16), 1);
  platform::InjectKey(160, false);
  EXPECT_EQ(platform::KeyDown(16), 0);
  EXPECT_EQ(platform::KeyHit(16), 1);  // held throughout: one press
}

TEST_F(Injected, FlushKeysForgetsPendingHits) {
  platform::InjectKey(kSpace, true);
  platform::FlushKeys();
  EXPECT_EQ(platform::KeyHit(kSpace), 0);
}

TEST_F(Injected, JoystickValuesAreReportedOnPortZeroOnly) {
  // Bits 0 and 2 are set in 0b101, so buttons 0 and 2 are down and button 1 is up.
  platform::InjectJoystick(0.5f, -2.0f, 0b101);
  EXPECT_FLOAT_EQ(platform::JoyX(0), 0.5f);
  EXPECT_FLOAT_EQ(platform::JoyY(0), -1.0f);  // clamped to the axis range
  EXPECT_EQ(platform::JoyDown(0, 0), 1);
  EXPECT_EQ(platform::JoyDown(1, 0), 0);
  EXPECT_EQ(platform::JoyDown(2, 0), 1);
  EXPECT_EQ(platform::JoyX(1), 0.0f);
  EXPECT_EQ(platform::JoyDown(0, 1), 0);
  // Button numbers outside the mask must read as up; using them as a shift count on a 32-bit value
  // would be undefined.
  EXPECT_EQ(platform::JoyDown(-1, 0), 0);
  EXPECT_EQ(platform::JoyDown(40, 0), 0);
}

TEST_F(Injected, RealInputIsIgnoredWhileInjecting) {
  // Delivers whatever is already queued, so that the next poll sees just the event pushed here.
  platform::PollEvents();
  Push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  platform::PollEvents();
  // The real keyboard is still tracked during injection, but only RealKeyDown shows it.
  EXPECT_TRUE(platform::RealKeyDown(kSpace));
  EXPECT_EQ(platform::KeyDown(kSpace), 0);
  EXPECT_EQ(platform::KeyHit(kSpace), 0);
  // Releases the key again, since the tracked state would otherwise stay down for later tests.
  Push(SDL_KEYUP, SDL_SCANCODE_SPACE);
  platform::PollEvents();
  EXPECT_FALSE(platform::RealKeyDown(kSpace));
}

TEST_F(Injected, UnreadMovementStopsAtTheEndsOfInt) {
  // The largest movement a replay line takes, every frame for longer than it takes to wrap,
  // with nobody reading the speeds.
  platform::FlushMouse();
  for (int frame = 0; frame < 4096; ++frame) platform::InjectMouseMotion(1 << 20, -(1 << 20), 1 << 20);
  EXPECT_EQ(platform::MouseXSpeed(), INT_MAX);
  EXPECT_EQ(platform::MouseYSpeed(), INT_MIN);
  EXPECT_EQ(platform::MouseZSpeed(), INT_MAX);
  platform::InjectMouseMotion(-3, 3, -3);
  EXPECT_EQ(platform::MouseXSpeed(), -3);
}

TEST_F(Injected, MousePositionButtonsAndMovement) {
  // Releasing the buttons before the flush makes the right button press below a change, and so a
  // hit.
  platform::InjectMouse(0, 0, 0);
  platform::FlushMouse();
  // Button n is bit n - 1 of the mask: the middle button, 3, is bit 2, value 4.
  platform::InjectMouse(120, 45, 1u << (platform::kMouseRight - 1));
  EXPECT_EQ(platform::MouseX(), 120);
  EXPECT_EQ(platform::MouseY(), 45);
  EXPECT_EQ(platform::MouseDown(platform::kMouseRight), 1);
  EXPECT_EQ(platform::MouseDown(platform::kMouseLeft), 0);
  platform::InjectMouse(120, 45, 1u << (platform::kMouseRight - 1));  // still held: no new hit
  EXPECT_EQ(platform::MouseHit(platform::kMouseRight), 1);
  EXPECT_EQ(platform::MouseHit(platform::kMouseRight), 0);
  // Movement adds up over calls until it is read: 3 x 4 = 12, 3 x -2 = -6 and 3 x 1 = 3. Each axis
  // has its own total, so reading X twice leaves Y and Z alone.
  for (int frame = 0; frame < 3; ++frame) platform::InjectMouseMotion(4, -2, 1);
  EXPECT_EQ(platform::MouseXSpeed(), 12);
  EXPECT_EQ(platform::MouseXSpeed(), 0);  // each read starts again
  EXPECT_EQ(platform::MouseYSpeed(), -6);
  EXPECT_EQ(platform::MouseZSpeed(), 3);
  platform::InjectMouseMotion(5, 5, 5);
  platform::InjectMouse(0, 0, 1);
  platform::FlushMouse();
  EXPECT_EQ(platform::MouseXSpeed(), 0);
  EXPECT_EQ(platform::MouseHit(platform::kMouseLeft), 0);
  // Buttons run from 1 to 3; 0 and -1 would give a negative bit number.
  for (int button : {0, 4, -1}) {
    EXPECT_EQ(platform::MouseDown(button), 0);
    EXPECT_EQ(platform::MouseHit(button), 0);
  }
}

// Real mouse events: position, movement, buttons (SDL numbers its middle button 2, we 3) and
// the wheel. A recording reads the movement without taking it from the program.
TEST(Input, MouseEventsMoveClickAndScroll) {
  platform::SetInjectedInput(false);
  platform::PollEvents();
  platform::FlushMouse();
  int x, y, dx, dy, wheel;
  unsigned buttons;
  platform::RealMouse(x, y, buttons, dx, dy, wheel);  // starts the recording's count afresh
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 300;
  event.motion.y = 200;
  event.motion.xrel = 7;
  event.motion.yrel = -3;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  // SDL_Event is a union, so it is zeroed before reuse; otherwise motion values would show through
  // as button or wheel fields.
  event = SDL_Event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_MIDDLE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  event = SDL_Event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = -2;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // An event is seen by the first PollEvents (or Flip) after it arrives: a program reads it in
  // the frame that follows.
  platform::PollEvents();
  EXPECT_EQ(platform::MouseX(), 300);
  EXPECT_EQ(platform::MouseY(), 200);
  EXPECT_EQ(platform::MouseDown(platform::kMouseMiddle), 1);
  EXPECT_EQ(platform::MouseHit(platform::kMouseMiddle), 1);
  platform::RealMouse(x, y, buttons, dx, dy, wheel);
  EXPECT_EQ(std::vector<int>({x, y, static_cast<int>(buttons), dx, dy, wheel}),
            std::vector<int>({300, 200, 4, 7, -3, -2}));
  EXPECT_EQ(platform::MouseXSpeed(), 7);
  EXPECT_EQ(platform::MouseYSpeed(), -3);
  EXPECT_EQ(platform::MouseZSpeed(), -2);
  event = SDL_Event{};
  event.type = SDL_MOUSEBUTTONUP;
  event.button.button = SDL_BUTTON_MIDDLE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  platform::PollEvents();
  EXPECT_EQ(platform::MouseDown(platform::kMouseMiddle), 0);
}

TEST(Input, OutOfRangeKeyCodesReadAsUpWithALogLine) {
  std::vector<std::string> lines;
  // The sink holds a reference to lines, so it has to be removed before this test returns.
  platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
  // Three functions get a bad code, yet one line is expected: the limit is shared, and the first
  // bad read, 256, is the one logged. This test therefore needs to make the first bad read of the
  // process.
  EXPECT_EQ(platform::KeyDown(256), 0);
  EXPECT_EQ(platform::KeyHit(-1), 0);
  EXPECT_FALSE(platform::RealKeyDown(1000));
  platform::SetLogSink(nullptr);
  // Logged once per run, so a bad key read every frame does not flood the log.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "KeyDown: no key code 256");
}

TEST(Input, KeyEventsCountHitsAndIgnoreAutoRepeat) {
  platform::SetInjectedInput(false);
  platform::PollEvents();
  platform::FlushKeys();
  Push(SDL_KEYDOWN, SDL_SCANCODE_UP, false);
  Push(SDL_KEYDOWN, SDL_SCANCODE_UP, true);
  Push(SDL_KEYDOWN, SDL_SCANCODE_UP, true);
  platform::PollEvents();
  EXPECT_EQ(platform::KeyDown(kUp), 1);
  EXPECT_EQ(platform::KeyHit(kUp), 1);
  // The first release ends the held press, so the next key-down counts. That press begins and ends
  // inside one poll: the key reads as up afterwards, but its hit is kept.
  Push(SDL_KEYUP, SDL_SCANCODE_UP, false);
  Push(SDL_KEYDOWN, SDL_SCANCODE_UP, false);
  Push(SDL_KEYUP, SDL_SCANCODE_UP, false);
  platform::PollEvents();
  EXPECT_EQ(platform::KeyDown(kUp), 0);
  EXPECT_EQ(platform::KeyHit(kUp), 1);
}

TEST(Input, AQuitEventIsReadOnceAsACloseRequest) {
  // Polling and then reading uses up a close request that an earlier test may have left.
  platform::PollEvents();
  platform::AppTerminate();
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  platform::PollEvents();
  EXPECT_EQ(platform::AppTerminate(), 1);
  EXPECT_EQ(platform::AppTerminate(), 0);
}

TEST(Input, NoJoystickReadsCentredAndUp) {
  platform::SetInjectedInput(false);
  platform::PollEvents();
  if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is plugged in";
  EXPECT_EQ(platform::JoyX(0), 0.0f);
  EXPECT_EQ(platform::JoyY(0), 0.0f);
  EXPECT_EQ(platform::JoyDown(0, 0), 0);
  // Non-zero starting values show that RealJoystick writes the centred state rather than leaving
  // its arguments alone.
  float x = 1, y = 1;
  unsigned buttons = 1;
  platform::RealJoystick(x, y, buttons);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(buttons, 0u);
}

TEST(Input, AJoystickPluggedInWhileRunningIsReadAndItsRemovalNoticed) {
  platform::SetInjectedInput(false);
  platform::PollEvents();
  if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is plugged in";
  // The virtual stick has two axes, four buttons and no hats.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  platform::PollEvents();  // the device-added event opens it as port 0
  // SDL finds a joystick by instance ID only once it is open, so a non-null result shows that
  // PollEvents opened it.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(joystick, nullptr) << "not opened on its device-added event";
  // Virtual values reach the joystick at its next update, hence the poll before reading. 16384 /
  // 32768 is 0.5 and 16384 / 32767 is about 0.500015, both within the tolerance used for JoyY.
  SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
  SDL_JoystickSetVirtualAxis(joystick, 1, 16384);
  SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
  platform::PollEvents();
  EXPECT_FLOAT_EQ(platform::JoyX(0), -1.0f);
  EXPECT_NEAR(platform::JoyY(0), 0.5f, 0.001f);  // positive is down, as SDL reports it
  EXPECT_EQ(platform::JoyDown(0, 0), 1);
  EXPECT_EQ(platform::JoyDown(1, 0), 0);
  EXPECT_EQ(platform::JoyDown(3, 1), 0);

  // The stick goes away with an axis at its limit and button 0 held, so the zeros below show that
  // old values are dropped.
  SDL_JoystickDetachVirtual(index);
  platform::PollEvents();
  EXPECT_EQ(platform::JoyX(0), 0.0f);
  EXPECT_EQ(platform::JoyDown(0, 0), 0);
}

TEST(KeyMap, ScancodesGiveTheDesktopVirtualKeys) {
  // SDL orders its digit scancodes 1 to 9 and then 0, while virtual keys run from 0 to 9, so both
  // ends are checked for the top row and the keypad. Left and right modifiers give their own
  // codes, not the generic ones, and a key with no mapping gives 0.
  const struct {
    SDL_Scancode scancode;
    int vk;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 27},   {SDL_SCANCODE_SPACE, 32},     {SDL_SCANCODE_RETURN, 13},
      {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9},        {SDL_SCANCODE_LEFT, 0x25},
      {SDL_SCANCODE_UP, 0x26},     {SDL_SCANCODE_RIGHT, 0x27},   {SDL_SCANCODE_DOWN, 0x28},
      {SDL_SCANCODE_0, 48},        {SDL_SCANCODE_1, 49},         {SDL_SCANCODE_9, 57},
      {SDL_SCANCODE_A, 65},        {SDL_SCANCODE_Z, 90},         {SDL_SCANCODE_X, 0x58},
      {SDL_SCANCODE_C, 0x43},      {SDL_SCANCODE_V, 0x56},       {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},     {SDL_SCANCODE_KP_0, 96},      {SDL_SCANCODE_KP_1, 97},
      {SDL_SCANCODE_KP_9, 105},    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_DIVIDE, 111},
      {SDL_SCANCODE_LSHIFT, 160},  {SDL_SCANCODE_RSHIFT, 161},   {SDL_SCANCODE_LCTRL, 162},
      {SDL_SCANCODE_RCTRL, 163},   {SDL_SCANCODE_LALT, 164},     {SDL_SCANCODE_RALT, 165},
      {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_COMMA, 188},  {SDL_SCANCODE_PERIOD, 190},
      {SDL_SCANCODE_SLASH, 191},   {SDL_SCANCODE_GRAVE, 192},    {SDL_SCANCODE_LEFTBRACKET, 219},
      {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
      {SDL_SCANCODE_NONUSBACKSLASH, 226}, {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_MUTE, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::internal::VirtualKeyForScancode(c.scancode), c.vk)
        << SDL_GetScancodeName(c.scancode);
  }
}

}  // namespace
