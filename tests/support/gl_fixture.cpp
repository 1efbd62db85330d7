/*
 * Opens the hidden window when a suite finds no OpenGL context yet, and fails each test at its
 * start if there is still none. The rest reads texture levels back into memory and collects log
 * lines by taking over the log sink.
 */
#include "tests/support/gl_fixture.h"

#include <GL/glew.h>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "platform/window.h"

void GlTest::SetUpTestSuite() {
  if (!g_world.gl_ready) {
    platform::SetHiddenWindow(true);
    Graphics3D(800, 600, 0, 2, 60);
  }
}

void GlTest::SetUp() { ASSERT_TRUE(g_world.gl_ready) << "no OpenGL context (run under xvfb-run)"; }

TexImageData ReadTexImage(unsigned name, unsigned target, int level) {
  const bool cube = target != GL_TEXTURE_2D;
  glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
  TexImageData data;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &data.width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &data.height);
  // A level that was never defined reports size 0, which callers use to check where a mip chain
  // ends.
  if (data.width <= 0 || data.height <= 0) return TexImageData{};
  data.rgba.resize(static_cast<std::size_t>(data.width) * data.height * 4);
  // Rows must come back without gaps, since At() finds a texel from the width alone.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, data.rgba.data());
  return data;
}

LogCapture::LogCapture() {
  platform::SetLogSink([this](const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { platform::SetLogSink(nullptr); }

bool LogCapture::Contains(const std::string& text) const {
  for (const std::string& line : lines_) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}
