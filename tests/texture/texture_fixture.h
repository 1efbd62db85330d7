// Fixture of the texture tests: the shared window, a scratch folder that is the current
// directory during each test, image writers, and the start-up filter restored afterwards.
#pragma once

#include <GL/glew.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/files.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/scratch.h"

using platform::PixelFormat;
using platform::Pixmap;

class TextureTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    dir_ = test_scratch::Folder("tex_" + test_scratch::TestStem());
    guard_ = std::make_unique<platform::DirGuard>();
    platform::ChangeDir(dir_.string());
  }
  void TearDown() override {
    for (TTexture* t : held_) FreeTexture(t);
    ClearWorld(1, 1, 1);
    ClearTextureFilters();
    TextureFilter("", 9);  // the start-up filter
    guard_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // An image whose every texel has the given colour.
  static std::shared_ptr<Pixmap> Solid(int w, int h, PixelFormat format, const std::uint8_t* colour) {
    auto p = Pixmap::Create(w, h, format);
    const int bpp = platform::BytesPerPixel(format);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) std::copy(colour, colour + bpp, p->Row(y) + bpp * x);
    }
    return p;
  }
  static void Save(const Pixmap& p, const std::string& name) {
    ASSERT_TRUE(platform::SavePixmapPNG(p, name)) << name;
  }

  // A texture a command handed out, freed (FreeTexture) after the test.
  TTexture* Keep(TTexture* t) {
    if (t) held_.push_back(t);
    return t;
  }

  std::vector<TTexture*> held_;
  std::filesystem::path dir_;
  std::unique_ptr<platform::DirGuard> guard_;
};
