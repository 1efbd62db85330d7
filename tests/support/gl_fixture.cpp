#include "tests/support/gl_fixture.h"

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
