#include "tests/support/gl_fixture.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/device/device.h"
#include "platform/log.h"
#include "platform/window.h"

std::string SelectTestBackend() {
  const char* name = std::getenv("STAY_ABOARD_BACKEND");
  if (name == nullptr || *name == '\0') return "";
  gfx::Backend backend = gfx::Backend::kFixed;
  int version = 0;
  if (!gfx::ParseBackend(name, &backend, &version)) {
    std::fprintf(stderr, "STAY_ABOARD_BACKEND=%s names no backend\n", name);
    std::exit(2);
  }
  gfx::SelectBackend(backend, version);
  return name;
}

bool FixedFunctionBackend() { return gfx::SelectedBackend() == gfx::Backend::kFixed; }

void GlTest::SetUpTestSuite() {
  if (!g_world.gl_ready) {
    SelectTestBackend();
    platform::SetHiddenWindow(true);
    Graphics3D(800, 600, 0, 2, 60);
  }
}

void GlTest::SetUp() { ASSERT_TRUE(g_world.gl_ready) << "no OpenGL context (run under xvfb-run)"; }

TexImageData ReadTexImage(unsigned name, unsigned target, int level) {
  // The render device remembers what it bound: put the binding back as it was.
  const bool cube = target != GL_TEXTURE_2D;
  const GLenum binding_target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  GLint previous = 0;
  glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(binding_target, name);
  TexImageData data;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &data.width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &data.height);
  if (data.width > 0 && data.height > 0) {
    data.rgba.resize(static_cast<std::size_t>(data.width) * data.height * 4);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, data.rgba.data());
  } else {
    data = TexImageData{};
  }
  glBindTexture(binding_target, static_cast<GLuint>(previous));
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
