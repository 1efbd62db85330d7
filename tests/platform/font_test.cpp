// Fonts without a window: LoadFont reads a font file at a size, SetFont makes text measure (and
// draw) in it, FreeFont goes back to the default; files that are no fonts and sizes out of range
// are refused with a reason. (Drawing in a font: window_draw_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/draw2d.h"
#include "platform/log.h"
#include "tests/support/scratch.h"

namespace {

constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    platform::SetFont(nullptr);
    platform::SetLogSink(nullptr);
  }
  std::vector<std::string> log_;
};

TEST_F(FontTest, ALoadedFontMeasuresInItsGlyphsAtItsSize) {
  const int default_i = platform::TextWidth("iiii"), default_w = platform::TextWidth("WWWW");
  const int default_h = platform::TextHeight("x");
  ASSERT_GT(default_i, 0);
  EXPECT_LT(default_i, default_w);  // the default font is proportional

  platform::Font* mono = platform::LoadFont(kMono, 16);
  platform::Font* mono_big = platform::LoadFont(kMono, 40);
  ASSERT_NE(mono, nullptr);
  ASSERT_NE(mono_big, nullptr);
  platform::SetFont(mono);
  const int w16 = platform::TextWidth("WWWW");
  EXPECT_EQ(platform::TextWidth("iiii"), w16);  // monospaced
  EXPECT_EQ(platform::TextWidth(""), 0);
  const int h16 = platform::TextHeight("x");
  platform::SetFont(mono_big);
  EXPECT_NEAR(platform::TextWidth("WWWW"), w16 * 40 / 16, 4);
  EXPECT_NEAR(platform::TextHeight("x"), h16 * 40 / 16, 3);

  platform::SetFont(nullptr);
  EXPECT_EQ(platform::TextWidth("iiii"), default_i);
  EXPECT_EQ(platform::TextHeight("x"), default_h);
  platform::FreeFont(mono);
  platform::FreeFont(mono_big);
  EXPECT_TRUE(log_.empty());
}

TEST_F(FontTest, FreeingTheCurrentFontGoesBackToTheDefault) {
  const int default_w = platform::TextWidth("Stay Aboard!");
  platform::Font* serif = platform::LoadFont(kSerif, 30);
  ASSERT_NE(serif, nullptr);
  platform::SetFont(serif);
  EXPECT_GT(platform::TextWidth("Stay Aboard!"), default_w);
  platform::FreeFont(serif);
  EXPECT_EQ(platform::TextWidth("Stay Aboard!"), default_w);
  platform::FreeFont(nullptr);  // nothing
}

TEST_F(FontTest, WhatIsNotAFontOrNotASizeIsRefusedWithAReason) {
  const std::string not_a_font = test_scratch::Path("font_test_not_a_font.ttf");
  std::FILE* f = std::fopen(not_a_font.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("this is a text file, not a font\n", f);
  std::fclose(f);
  const std::string empty = test_scratch::Path("font_test_empty.ttf");
  std::fclose(std::fopen(empty.c_str(), "wb"));
  struct Case {
    std::string file;
    int size;
    std::string logged;  // the line starts so
  } cases[] = {
      {"no/such/font.ttf", 16, "LoadFont: file not found: no/such/font.ttf"},
      {not_a_font, 16, "LoadFont: " + not_a_font + " is not a font that can be drawn: "},
      {empty, 16, "LoadFont: " + empty + " is not a font that can be drawn: "},
      {::testing::TempDir(), 16, "LoadFont: not a regular file"},
      {kMono, 0, "LoadFont: size 0 is outside 1..512"},
      {kMono, 513, "LoadFont: size 513 is outside 1..512"},
      {kMono, -16, "LoadFont: size -16 is outside 1..512"},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_EQ(platform::LoadFont(c.file, c.size), nullptr) << c.file;
    ASSERT_EQ(log_.size(), 1u) << c.file;
    EXPECT_EQ(log_[0].rfind(c.logged, 0), 0u) << log_[0];
  }
  std::remove(not_a_font.c_str());
  std::remove(empty.c_str());
}

}  // namespace
