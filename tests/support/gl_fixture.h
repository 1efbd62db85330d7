// Shared by tests that need OpenGL: one hidden 800 x 600 window per process, opened by the
// first GlTest suite (run the binary under xvfb-run), texture read-back and debug-log capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The render device's backend the tests' window opens with: STAY_ABOARD_BACKEND in the
// environment ("fixed", "shader", "shader:2.1", "shader:3.3"), else the build's default.
// Returns the name chosen ("" for the default).
std::string SelectTestBackend();
// True when the tests draw with the fixed-function backend (tests that read OpenGL's own state
// back apply only there).
bool FixedFunctionBackend();

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
};

// One level of a texture read back as RGBA8, rows in upload order.
struct TexImageData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  // The texel (x, y) with y counted from the first row uploaded (the image's top row).
  const std::uint8_t* At(int x, int y) const { return rgba.data() + 4 * (y * width + x); }
};

// face is -1 for a 2D texture, else a cube face (gfx::CubeFace). Empty (0 x 0) when the level
// does not exist.
TexImageData ReadTexImage(unsigned name, int face, int level);

// Collects the debug-log lines written while it exists.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::string& text) const;  // some line contains text
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};
