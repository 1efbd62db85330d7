// The web's font module, run on the desktop: stb_truetype behind font_check.cpp. Real fonts (all
// of Debian's DejaVu faces) pass the check and draw; a small font made here draws what its
// glyphs say; every kind of broken file the check knows is refused with its reason, and broken
// kerning tables are only left unused; and thousands of random changes to a font's bytes are
// refused or drawn, never read out of bounds (run under the sanitizers by ./test.sh).
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/text_cache.h"
#include "platform/web/font_check.h"
#include "tests/web_font/tiny_font.h"

namespace {

using platform::internal::CheckTrueType;
using platform::internal::FontFace;
using platform::internal::TextPixels;

constexpr char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> DejaVuFonts() {
  std::vector<std::string> files;
  if (DIR* dir = opendir(kFontDir)) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ttf")
        files.push_back(kFontDir + name);
    }
    closedir(dir);
  }
  return files;
}

// Opens bytes as the web module does; nullptr with the reason in *error.
FontFace* Open(std::vector<std::uint8_t> bytes, std::string* error) {
  return platform::internal::OpenFontFace(std::move(bytes), error);
}

// Lit pixels (alpha over a half) of a text image.
int Ink(const TextPixels& p) {
  int n = 0;
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] > 127;
  return n;
}

TEST(WebFont, EveryDejaVuFacePassesAndDraws) {
  const std::vector<std::string> files = DejaVuFonts();
  ASSERT_GE(files.size(), 6u) << "fonts-dejavu-core is not installed";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::vector<std::uint8_t> bytes = ReadFile(file);
    const auto check = CheckTrueType(bytes.data(), bytes.size());
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_GT(check.glyphs, 100);
    std::string error;
    FontFace* face = Open(bytes, &error);
    ASSERT_NE(face, nullptr) << error;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::internal::MeasureText(face, "Stay Aboard! 00:23", 16, &width, &height));
    EXPECT_GT(width, 80);
    EXPECT_GE(height, 14);
    EXPECT_LE(height, 24);
    TextPixels pixels;
    ASSERT_TRUE(platform::internal::RasterizeText(face, "Stay Aboard! 00:23", 32, &pixels));
    EXPECT_GT(Ink(pixels), 300);
    platform::internal::CloseFontFace(face);
  }
}

TEST(WebFont, TheDefaultFontKeepsItsKerning) {
  std::vector<std::uint8_t> bytes = ReadFile(std::string(kFontDir) + "DejaVuSans-Bold.ttf");
  const auto check = CheckTrueType(bytes.data(), bytes.size());
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_TRUE(check.gpos_ok || check.kern_ok);
}

TEST(WebFont, ASmallFontDrawsWhatItsGlyphsSay) {
  const tiny_font::Font font = tiny_font::Font::Sample();
  std::string error;
  FontFace* face = Open(font.Build().bytes, &error);
  ASSERT_NE(face, nullptr) << error;
  int width = 0, height = 0;
  // 100 pixels to the em: A is 60 wide, A then B 60 + 60 less the kern pair's 10.
  platform::internal::MeasureText(face, "A", 100, &width, &height);
  EXPECT_EQ(width, 60);
  EXPECT_EQ(height, 100);
  platform::internal::MeasureText(face, "AB", 100, &width, &height);
  EXPECT_EQ(width, 110);
  platform::internal::MeasureText(face, "\xE2\x82\xAC", 100, &width, &height);  // not mapped
  EXPECT_EQ(width, 60);                                                         // glyph 0
  TextPixels a;
  ASSERT_TRUE(platform::internal::RasterizeText(face, "A", 100, &a));
  ASSERT_EQ(a.width, 60);
  // The square from (10, 0) to (50, 50) in pixels above the baseline, at 80 pixels down.
  auto alpha = [&](int x, int y) { return a.rgba[4 * (y * a.width + x) + 3]; };
  EXPECT_EQ(alpha(30, 55), 255);
  EXPECT_EQ(alpha(30, 25), 0);
  EXPECT_EQ(alpha(5, 55), 0);
  EXPECT_EQ(alpha(55, 55), 0);
  TextPixels c;
  ASSERT_TRUE(platform::internal::RasterizeText(face, "C", 100, &c));
  EXPECT_GT(Ink(c), Ink(a));  // the composite draws both its parts
  platform::internal::CloseFontFace(face);
}

// One way to break the sample font, and the start of the reason the check gives.
struct Breakage {
  const char* what;
  std::function<void(tiny_font::Built&)> breaks;
  const char* reason;
};

std::size_t At(const tiny_font::Built& b, const char* tag) { return b.tables.at(tag).at; }
// Where glyph g starts in glyf (the sample's loca is in long format).
std::size_t Glyph(const tiny_font::Built& b, int g) {
  const std::size_t at = At(b, "loca") + 4 * static_cast<std::size_t>(g);
  return static_cast<std::size_t>(b.bytes[at]) << 24 | b.bytes[at + 1] << 16 |
         b.bytes[at + 2] << 8 | b.bytes[at + 3];
}
// The directory entry of a table.
std::size_t Entry(const tiny_font::Built& b, const char* tag) {
  std::size_t i = 0;
  for (const auto& [name, table] : b.tables) {
    if (name == tag) return 12 + 16 * i;
    ++i;
  }
  return 0;
}

TEST(WebFont, BrokenFilesAreRefusedWithTheirReason) {
  using tiny_font::Put16;
  using tiny_font::Put32;
  const std::vector<Breakage> cases = {
      {"cut to its header", [](tiny_font::Built& b) { b.bytes.resize(8); }, "too short"},
      {"an OpenType CFF font", [](tiny_font::Built& b) { std::copy_n("OTTO", 4, b.bytes.begin()); },
       "CFF outlines"},
      {"not a font", [](tiny_font::Built& b) { std::copy_n("GIF8", 4, b.bytes.begin()); },
       "not a TrueType font"},
      {"a collection with no fonts",
       [](tiny_font::Built& b) {
         std::copy_n("ttcf", 4, b.bytes.begin());
         Put32(b.bytes, 4, 0x00010000);
         Put32(b.bytes, 8, 0);
       },
       "a font collection with no fonts"},
      {"a directory longer than the file", [](tiny_font::Built& b) { Put16(b.bytes, 4, 4000); },
       "the table directory is cut short"},
      {"a table past the end",
       [](tiny_font::Built& b) { Put32(b.bytes, Entry(b, "hmtx") + 12, 1 << 20); },
       "the hmtx table is outside the file"},
      {"no glyf table",
       [](tiny_font::Built& b) { std::copy_n("xxxx", 4, &b.bytes[Entry(b, "glyf")]); },
       "no glyf table"},
      {"an em of zero", [](tiny_font::Built& b) { Put16(b.bytes, At(b, "head") + 18, 0); },
       "an em size of 0"},
      {"a loca format 2", [](tiny_font::Built& b) { Put16(b.bytes, At(b, "head") + 50, 2); },
       "an unknown loca format"},
      {"no glyphs", [](tiny_font::Built& b) { Put16(b.bytes, At(b, "maxp") + 4, 0); }, "no glyphs"},
      {"more glyphs than loca holds",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "maxp") + 4, 60); },
       "the hmtx table is too short"},
      {"no long metrics", [](tiny_font::Built& b) { Put16(b.bytes, At(b, "hhea") + 34, 0); },
       "no horizontal metrics"},
      {"a character map of format 2",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "cmap") + 12, 2); },
       "character map format 2"},
      {"no Unicode character map",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "cmap") + 4, 1); },
       "no Unicode character map"},
      {"too many segments", [](tiny_font::Built& b) { Put16(b.bytes, At(b, "cmap") + 18, 2000); },
       "the character map (format 4) is cut short"},
      {"a segment range outside cmap",
       [](tiny_font::Built& b) {
         // Segment 0's idRangeOffset: 4 segments, so at 12 + 16 + 6 * 4.
         Put16(b.bytes, At(b, "cmap") + 12 + 16 + 24, 30000);
       },
       "a character map segment points outside"},
      {"glyphs out of order",
       [](tiny_font::Built& b) { Put32(b.bytes, At(b, "loca") + 8, 0x7FFF); },
       "glyph 1 is outside glyf"},
      {"a glyph shorter than its header",
       [](tiny_font::Built& b) {  // glyph 2 ends 4 bytes after it starts
         Put32(b.bytes, At(b, "loca") + 12, static_cast<std::uint32_t>(Glyph(b, 2) + 4));
       },
       "glyph 2 is cut short"},
      {"contour ends out of order",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "glyf") + 10, 9); },  // glyph 0's first end
       "glyph 0: its contours' ends are out of order"},
      {"more points than the data holds",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "glyf") + 12, 9000); },
       "glyph 0: its flags run past its data"},
      {"instructions past the glyph",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "glyf") + 14, 500); },
       "glyph 0: its instructions run past its data"},
      {"a composite of itself",
       [](tiny_font::Built& b) {  // glyph 3's first component names glyph 3
         Put16(b.bytes, At(b, "glyf") + Glyph(b, 3) + 12, 3);
       },
       "glyph 3 contains itself"},
      {"a component placed by matching points",
       [](tiny_font::Built& b) { Put16(b.bytes, At(b, "glyf") + Glyph(b, 3) + 10, 1 | 32); },
       "glyph 3: a component placed by matching points"},
  };
  for (const Breakage& c : cases) {
    SCOPED_TRACE(c.what);
    tiny_font::Built built = tiny_font::Font::Sample().Build();
    c.breaks(built);
    const auto check = CheckTrueType(built.bytes.data(), built.bytes.size());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.error.rfind(c.reason, 0), 0u) << check.error;
    std::string error;
    EXPECT_EQ(Open(built.bytes, &error), nullptr);
    EXPECT_EQ(error, check.error);
  }
}

TEST(WebFont, CompositesNestedTooDeepAreRefused) {
  tiny_font::Font font = tiny_font::Font::Sample();
  for (int level = 0; level < 12; ++level) {
    tiny_font::Glyph g;
    g.components = {{static_cast<int>(font.glyphs.size()) - 1, {0, 0}}};
    font.glyphs.push_back(g);
  }
  tiny_font::Built built = font.Build();
  const auto check = CheckTrueType(built.bytes.data(), built.bytes.size());
  EXPECT_FALSE(check.ok);
  EXPECT_NE(check.error.find("is made of too many pieces"), std::string::npos) << check.error;
}

// stb_truetype sizes a glyph's bitmap by the box in the glyph's header; a box that leaves points
// out makes its rasteriser draw edges outside the bitmap. The check writes each box as the
// points give it: a simple glyph's, and a composite's from its moved components.
TEST(WebFont, GlyphBoxesAreWrittenAsThePointsGiveThem) {
  tiny_font::Built built = tiny_font::Font::Sample().Build();
  const std::size_t glyf = At(built, "glyf");
  for (int g : {1, 3}) {
    for (int k = 0; k < 4; ++k) tiny_font::Put16(built.bytes, glyf + Glyph(built, g) + 2 + 2 * k, 1);
  }
  ASSERT_TRUE(CheckTrueType(built.bytes.data(), built.bytes.size()).ok);
  auto box = [&](int g) {
    std::vector<int> v;
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = glyf + Glyph(built, g) + 2 + 2 * k;
      v.push_back(static_cast<std::int16_t>(built.bytes[at] << 8 | built.bytes[at + 1]));
    }
    return v;
  };
  EXPECT_EQ(box(1), (std::vector<int>{100, 0, 500, 500}));  // the square
  EXPECT_EQ(box(3), (std::vector<int>{100, 0, 500, 700}));  // the square and the curve, 100 up
}

// stb_truetype keeps a moved component's points in 16 bits; a move beyond them is refused.
TEST(WebFont, ComponentsMovedOutOfRangeAreRefused) {
  tiny_font::Font font = tiny_font::Font::Sample();
  font.glyphs[3].components = {{1, {32000, 0}}};  // glyph 1 reaches x = 500: 32500 is fine
  tiny_font::Built built = font.Build();
  EXPECT_TRUE(CheckTrueType(built.bytes.data(), built.bytes.size()).ok);
  font.glyphs[3].components = {{1, {32300, 0}}};  // 32800 is not
  built = font.Build();
  const auto check = CheckTrueType(built.bytes.data(), built.bytes.size());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.error, "glyph 3: a component is moved out of range");
}

// A contour that is one control point at the end of a glyph makes stb_truetype read past the
// glyph's points.
TEST(WebFont, ALoneControlPointAtTheEndIsRefused) {
  tiny_font::Font font = tiny_font::Font::Sample();
  font.glyphs[1].contours.push_back({{300, 300, false}});
  tiny_font::Built built = font.Build();
  const auto check = CheckTrueType(built.bytes.data(), built.bytes.size());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.error, "glyph 1: its last contour is a single point off the curve");
  font.glyphs[1].contours.back()[0].on = true;  // a lone point on the curve is fine
  built = font.Build();
  EXPECT_TRUE(CheckTrueType(built.bytes.data(), built.bytes.size()).ok);
}

TEST(WebFont, BrokenKerningIsLeftUnusedAndTheFontStillDraws) {
  for (bool gpos : {false, true}) {
    SCOPED_TRACE(gpos ? "GPOS" : "kern");
    tiny_font::Font font = tiny_font::Font::Sample();
    font.gpos = gpos;
    tiny_font::Built built = font.Build();
    auto check = CheckTrueType(built.bytes.data(), built.bytes.size());
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_TRUE(check.kern_ok);
    EXPECT_EQ(check.gpos_ok, gpos);
    std::string error;
    FontFace* face = Open(built.bytes, &error);
    ASSERT_NE(face, nullptr);
    int width = 0, height = 0;
    platform::internal::MeasureText(face, "AB", 100, &width, &height);
    EXPECT_EQ(width, 110);  // kerned, through GPOS when there is one
    platform::internal::CloseFontFace(face);

    // The kern table's pair count, or the GPOS lookup list, far past the table.
    if (gpos) {
      tiny_font::Put16(built.bytes, At(built, "GPOS") + 8, 60000);
    } else {
      tiny_font::Put16(built.bytes, At(built, "kern") + 10, 60000);
    }
    check = CheckTrueType(built.bytes.data(), built.bytes.size());
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_FALSE(gpos ? check.gpos_ok : check.kern_ok);
    face = Open(built.bytes, &error);
    ASSERT_NE(face, nullptr);
    platform::internal::MeasureText(face, "AB", 100, &width, &height);
    // Without GPOS the kern table kerns; without a kern table nothing does.
    EXPECT_EQ(width, gpos ? 110 : 120);
    platform::internal::CloseFontFace(face);
  }
}

// stb_truetype's lookup in a format 4 map trusts three fields that the segment count decides;
// wrong ones are written right, so the map still finds every character.
TEST(WebFont, TheCharacterMapsSearchFieldsAreRewritten) {
  tiny_font::Built built = tiny_font::Font::Sample().Build();
  const std::size_t sub = At(built, "cmap") + 12;
  tiny_font::Put16(built.bytes, sub + 8, 0x7FFE);   // searchRange
  tiny_font::Put16(built.bytes, sub + 10, 40);      // entrySelector
  tiny_font::Put16(built.bytes, sub + 12, 0x7FFE);  // rangeShift
  std::string error;
  FontFace* face = Open(built.bytes, &error);
  ASSERT_NE(face, nullptr) << error;
  int width = 0, height = 0;
  platform::internal::MeasureText(face, "ABC", 100, &width, &height);
  EXPECT_EQ(width, 170);  // three glyphs of 60, A-B kerned by 10: all three were found
  platform::internal::CloseFontFace(face);
}

// Random changes of a few bytes, or a cut, to the small font and to a real one: each is refused
// or measured and drawn; under the sanitizers any read outside the file fails the run.
TEST(WebFont, RandomlyBrokenFontsAreRefusedOrDrawnSafely) {
  std::vector<std::vector<std::uint8_t>> originals = {tiny_font::Font::Sample().Build().bytes};
  {
    tiny_font::Font kerned = tiny_font::Font::Sample();
    kerned.gpos = true;
    originals.push_back(kerned.Build().bytes);
  }
  originals.push_back(ReadFile(std::string(kFontDir) + "DejaVuSansMono.ttf"));
  std::mt19937 random(7);
  int opened = 0, refused = 0;
  for (const auto& original : originals) {
    ASSERT_FALSE(original.empty());
    const int rounds = original.size() > 100000 ? 60 : 3000;
    for (int round = 0; round < rounds; ++round) {
      std::vector<std::uint8_t> bytes = original;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < changes; ++k) {
        const std::size_t at = random() % bytes.size();
        bytes[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
      }
      if (random() % 10 == 0) bytes.resize(random() % bytes.size());
      std::string error;
      FontFace* face = Open(bytes, &error);
      if (face == nullptr) {
        ++refused;
        EXPECT_FALSE(error.empty());
        continue;
      }
      ++opened;
      int width = 0, height = 0;
      platform::internal::MeasureText(face, "ABC Stay Aboard! \xC3\xA9", 24, &width, &height);
      TextPixels pixels;
      platform::internal::RasterizeText(face, "ABC Stay Aboard! \xC3\xA9", 24, &pixels);
      EXPECT_EQ(pixels.rgba.size(), 4u * pixels.width * pixels.height);
      platform::internal::CloseFontFace(face);
    }
  }
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
