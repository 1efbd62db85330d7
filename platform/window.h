// The graphics window: one SDL2 window with an OpenGL compatibility context, and presenting it
// on a 60 Hz frame timer.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Buffer flags for OpenWindow.
enum WindowFlags : unsigned {
  kBackBuffer = 1,   // double buffering
  kDepthBuffer = 2,  // 24-bit depth buffer
  kAccumBuffer = 4,  // 16-bit-per-channel accumulation buffer (dropped, with a log line, if no visual has one)
};

// The application title becomes the caption of windows opened afterwards.
void SetAppTitle(const std::string& title);
const std::string& AppTitle();  // the title set last

// Opens the window and makes its OpenGL context current. depth 0 opens a desktop window;
// a non-zero depth asks for full screen at that colour depth and refresh rate. Returns false
// (with a debug-log line) when no window could be opened. Swap interval is 0 (no vsync wait).
bool OpenWindow(int width, int height, int depth, int rate, unsigned flags);
// Windows opened afterwards start hidden (tests and screenshots under a virtual display).
void SetHiddenWindow(bool hidden);
void CloseWindow();  // closes the window and its OpenGL context
bool WindowIsOpen();  // whether a window is open
bool HasAccumBuffer();  // the context really has an accumulation buffer
// The size of the window's drawing area in pixels; it follows the window when the user resizes
// it (windowed windows can be resized) or it goes full screen. 0 without a window.
int WindowWidth();
int WindowHeight();  // the drawing area's height, as WindowWidth
// Sets the size of a windowed window, as if the user had dragged its border.
void ResizeWindow(int width, int height);
// Switches an open window to full screen at the desktop's resolution and back to the windowed
// size it had. Returns the state it ends in (false when full screen was refused, logged).
bool SetFullScreen(bool on);
bool IsFullScreen();  // whether the window is full screen now

// Presenting. Flip waits for the next due time of the frame timer (when pacing is on and the
// window was opened windowed with a non-zero rate), then swaps buffers. It also pumps window
// and input events. Cls clears the back buffer with the 2D clear colour (default black).
void Flip();
void Cls();  // clears the back buffer with the 2D clear colour (SetClsColor)
void SetPacing(bool on);  // --unpaced turns it off

// The clock: milliseconds since the program started, from a monotonic clock (never jumps with
// the time of day), and the length of the last frame: the time between the last two Flips
// (0 before the second Flip).
std::int64_t Millisecs();
float FrameMillisecs();  // the last frame's length in milliseconds
// Replays and tests: while ms > 0 the clock is simulated, so that a program that moves by the
// frame time runs the same every time. Each Flip then advances Millisecs by ms and
// FrameMillisecs reads ms. 0 returns to the real clock.
void SetFixedFrameTime(float ms);

// 1 once after the user asked to close the window (cleared by reading), else 0.
int AppTerminate();

// Reads the current back buffer (bottom-up rows converted to top-down) as RGBA8.
// Returns false if no window is open.
bool ReadBackBuffer(std::uint8_t* rgba, int width, int height);
// Saves the back buffer as a PNG file; false on failure (logged).
bool SaveScreenshot(const std::string& png_path);

// The 60 Hz frame timer's schedule, separate from the clock so it can be tested.
// Period 16 ms, lengthened to 17 ms on 40 of every 60 frames (60 frames = 1000 ms). When a frame
// is already late, the next due time is taken from the current time (no catching up).
class FrameSchedule {
 public:
  explicit FrameSchedule(int rate = 60);
  // Length in ms of the period that follows frame number n (0-based) of the schedule.
  int PeriodMs(std::int64_t n) const;
  // Given the current time in ms, returns the time at which the next frame is due and advances.
  // The first call starts the schedule at now.
  std::int64_t NextDue(std::int64_t now_ms);

 private:
  int rate_;
  std::int64_t frame_ = 0;
  std::int64_t due_ = -1;
};

}  // namespace platform
