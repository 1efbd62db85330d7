// Loading 2D textures: size adjustment and mip chains read back from OpenGL, alpha and masking,
// animation strips, frame layouts that do not fit, the file search and its fallbacks.
#include <algorithm>
#include <fstream>

#include "engine/core/world.h"
#include "tests/support/letter_case.h"
#include "tests/texture/texture_fixture.h"

namespace {

// Solid() copies only as many bytes as the format holds, so RGB images take the first three and
// the 255 is the alpha expected on reading back.
const std::uint8_t kGreen[4] = {10, 200, 30, 255};

// The texel at (x, y) of level 0 of frame `frame`.
std::vector<int> Texel(TTexture* t, int x, int y, int frame = 0, int level = 0) {
  TexImageData d = ReadTexImage(t->gltex[frame], -1, level);
  if (x >= d.width || y >= d.height) return {};
  const std::uint8_t* p = d.At(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(TextureTest, LoadedImageIsAdjustedAndMipmappedByTheStartUpFilter) {
  Save(*Solid(300, 200, PixelFormat::kRGB888, kGreen), "wide.png");
  const std::size_t listed = g_world.all_textures.size();
  TTexture* t = Keep(LoadTexture("wide.png", 0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TextureWidth(t), 512);
  EXPECT_EQ(TextureHeight(t), 256);
  EXPECT_EQ(t->flags, 9);
  EXPECT_EQ(t->CountMipmaps(), 9);
  EXPECT_EQ(t->file, "wide.png");
  EXPECT_EQ(TextureName(t), platform::CurrentDir() + "/wide.png");
  EXPECT_EQ(g_world.all_textures.size(), listed);  // loaded 2D textures are not listed
  ASSERT_EQ(t->gltex.size(), 1u);
  for (int level = 0; level <= 9; ++level) {
    TexImageData d = ReadTexImage(t->gltex[0], -1, level);
    EXPECT_EQ(d.width, std::max(512 >> level, 1)) << level;
    EXPECT_EQ(d.height, std::max(256 >> level, 1)) << level;
  }
  EXPECT_EQ(ReadTexImage(t->gltex[0], -1, 10).width, 0);
  EXPECT_EQ(Texel(t, 511, 255), (std::vector<int>{10, 200, 30, 255}));
  EXPECT_EQ(Texel(t, 0, 0, 0, 9), (std::vector<int>{10, 200, 30, 255}));
  GLint row_length = -1;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  EXPECT_EQ(row_length, 0);
}

TEST_F(TextureTest, AlphaFromBrightnessUnlessTheImageHasItsOwn) {
  auto rgb = Pixmap::Create(4, 1, PixelFormat::kRGB888);
  const std::uint8_t texels[4][3] = {{30, 60, 90}, {255, 0, 1}, {0, 0, 0}, {200, 200, 201}};
  // With a single row, texel x starts at byte 3 * x whatever the row stride is.
  for (int x = 0; x < 4; ++x) std::copy(texels[x], texels[x] + 3, rgb->Pixels() + 3 * x);
  Save(*rgb, "rgb.png");
  TTexture* t = Keep(LoadTexture("rgb.png", 2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, 11);
  // For example (255 + 0 + 1) / 3 is 85.3 and gives 85, and (200 + 200 + 201) / 3 is 200.3 and
  // gives 200.
  const int alpha[4] = {60, 85, 0, 200};  // truncated mean of red, green and blue
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Texel(t, x, 0), (std::vector<int>{texels[x][0], texels[x][1], texels[x][2], alpha[x]}));
  }

  const std::uint8_t see_through[4] = {250, 250, 250, 17};
  Save(*Solid(4, 4, PixelFormat::kRGBA8888, see_through), "rgba.png");
  TTexture* own = Keep(LoadTexture("rgba.png", 2));
  ASSERT_NE(own, nullptr);
  // The mean would be 250, so 17 shows that the image's own alpha was kept.
  EXPECT_EQ(Texel(own, 2, 2), (std::vector<int>{250, 250, 250, 17}));

  const std::uint8_t grey[1] = {120};
  Save(*Solid(2, 2, PixelFormat::kI8, grey), "grey.png");
  TTexture* g = Keep(LoadTexture("grey.png", 2));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Texel(g, 1, 1), (std::vector<int>{120, 120, 120, 120}));
}

// The mean is taken over the adjoining texels, diagonals included, that were not black in the
// source image. Black ones do not count, even when they have been filled themselves, and the edges
// do not wrap round.
TEST_F(TextureTest, MaskingClearsBlackTexelsAndFillsThemWithTheirNeighboursMean) {
  auto image = Pixmap::Create(4, 4, PixelFormat::kRGB888);
  auto set = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = image->Row(y) + 3 * x;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  };
  set(1, 1, 90, 30, 60);
  set(2, 1, 30, 90, 0);
  set(3, 3, 255, 255, 255);
  Save(*image, "masked.png");
  // Flags 6 also ask for alpha from brightness, which would give (90 + 30 + 60) / 3 = 60 at (1,
  // 1). The 255 expected there shows that masking decides the alpha.
  for (int flags : {4, 6}) {
    TTexture* t = Keep(LoadTexture("masked.png", flags));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Texel(t, 0, 0), (std::vector<int>{90, 30, 60, 0})) << flags;
    // Three neighbours have colour: red (90 + 30 + 255) / 3 = 125, green (30 + 90 + 255) / 3 =
    // 125, blue (60 + 0 + 255) / 3 = 105.
    EXPECT_EQ(Texel(t, 2, 2), (std::vector<int>{125, 125, 105, 0})) << flags;
    // All three neighbours are black, so there is no mean to take and the texel stays black.
    EXPECT_EQ(Texel(t, 0, 3), (std::vector<int>{0, 0, 0, 0})) << flags;
    EXPECT_EQ(Texel(t, 1, 1), (std::vector<int>{90, 30, 60, 255})) << flags;
    EXPECT_EQ(Texel(t, 3, 3), (std::vector<int>{255, 255, 255, 255})) << flags;
  }
}

// A 128 x 64 strip of 32 x 32 cells; cell (cx, cy) has red 10 + 60 cx and green 20 + 100 cy.
void SaveStrip(const std::string& name) {
  auto strip = Pixmap::Create(128, 64, PixelFormat::kRGB888);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      std::uint8_t* p = strip->Row(y) + 3 * x;
      // Each cell gets its own pair of red and green, so a frame cut from the wrong column or row
      // shows up in the colour.
      p[0] = static_cast<std::uint8_t>(10 + 60 * (x / 32));
      p[1] = static_cast<std::uint8_t>(20 + 100 * (y / 32));
      p[2] = 77;
    }
  }
  // A failed ASSERT_TRUE leaves only this helper; the calling test runs on and fails again at its
  // load.
  ASSERT_TRUE(platform::SavePixmapPNG(*strip, name));
}

TEST_F(TextureTest, StripFramesComeFromTheRightColumnsAndRows) {
  SaveStrip("strip.png");
  // The brackets in the name carry width, height, first frame and count, the same values the
  // command below passes as arguments.
  SaveStrip("strip[32,32,5,3].png");
  // The strip is 128 / 32 = 4 cells across, so frame 5 starts at column 5 mod 4 = 1 and row 5 / 4
  // = 1.
  TTexture* by_command = Keep(LoadAnimTexture("strip.png", 0, 32, 32, 5, 3));
  TTexture* by_name = Keep(LoadTexture("strip[32,32,5,3].png", 0));
  for (TTexture* t : {by_command, by_name}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->no_frames, 3);
    ASSERT_EQ(t->gltex.size(), 3u);
    EXPECT_EQ(TextureWidth(t), 32);
    EXPECT_EQ(t->pixmap->width, 128);  // the whole strip is kept
    for (int i = 0; i < 3; ++i) {
      const std::vector<int> cell = {10 + 60 * (1 + i), 120, 77, 255};  // columns 1..3, row 1
      EXPECT_EQ(Texel(t, 0, 0, i), cell) << i;
      // Checking two opposite corners catches a frame that is shifted by even one texel into a
      // neighbouring cell.
      EXPECT_EQ(Texel(t, 31, 31, i), cell) << i;
    }
  }
}

// The strip has 4 x 2 cells, numbered 0 to 7. The layouts cover a zero width or height, a cell
// wider or taller than the image, a run past the last cell (7 and then 8), a negative start, no
// frames, and two negative sizes whose product is positive.
TEST_F(TextureTest, FrameLayoutsThatDoNotFitLoadNothing) {
  SaveStrip("strip.png");
  struct Layout {
    int w, h, first, count;
  } layouts[] = {{0, 32, 0, 1}, {32, 0, 0, 1}, {256, 32, 0, 1}, {32, 128, 0, 1},
                 {32, 32, 7, 2}, {32, 32, -1, 1}, {32, 32, 0, 0}, {-32, -32, 0, 1}};
  for (const Layout& l : layouts) {
    // A fresh capture for each layout keeps an earlier layout's message from satisfying this one's
    // check.
    LogCapture log;
    EXPECT_EQ(LoadAnimTexture("strip.png", 0, l.w, l.h, l.first, l.count), nullptr)
        << l.w << " " << l.h << " " << l.first << " " << l.count;
    EXPECT_TRUE(log.Contains("do not fit a 128 x 64 image"));
  }
  // The start row wraps (first / across mod down), so frame 8 is frame 0 again.
  TTexture* wrapped = Keep(LoadAnimTexture("strip.png", 0, 32, 32, 8, 2));
  ASSERT_NE(wrapped, nullptr);
  // Row 8 / 4 mod 2 is 0, so the second frame is cell (1, 0): red 10 + 60 = 70, green 20.
  EXPECT_EQ(Texel(wrapped, 0, 0, 1), (std::vector<int>{70, 20, 77, 255}));
}

TEST_F(TextureTest, CreatedTexturesAreListedEmptyFrames) {
  const std::size_t listed = g_world.all_textures.size();
  TTexture* t = Keep(CreateTexture(100, 100, 0, 2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(g_world.all_textures.size(), listed + 1);
  EXPECT_EQ(g_world.all_textures.back().get(), t);
  EXPECT_EQ(TextureWidth(t), 128);
  EXPECT_EQ(t->flags, 0);  // filters do not apply to created textures
  EXPECT_EQ(t->CountMipmaps(), 0);
  ASSERT_EQ(t->gltex.size(), 2u);
  EXPECT_NE(t->gltex[0], t->gltex[1]);
  EXPECT_EQ(Texel(t, 127, 127, 1), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(ReadTexImage(t->gltex[1], -1, 1).width, 0);

  TTexture* m = Keep(CreateTexture(256, 64, 8, 1));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CountMipmaps(), 8);
  struct Case {
    int level, width, height;
  } cases[] = {{0, 256, 64}, {2, 64, 16}, {7, 2, 1}, {8, 1, 1}, {9, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(m->MipmapWidth(c.level), c.width) << c.level;
    EXPECT_EQ(m->MipmapHeight(c.level), c.height) << c.level;
  }
  EXPECT_EQ(ReadTexImage(m->gltex[0], -1, 8).width, 1);
}

TEST_F(TextureTest, MissingFileIsLoggedAndLoadsNothing) {
  const std::size_t listed = g_world.all_textures.size();
  LogCapture log;
  EXPECT_EQ(LoadTexture("some/dir/missing.png", 0), nullptr);
  EXPECT_EQ(LoadTexture("missing.png", 128), nullptr);
  // The line names the path asked for, and the folder the bare name was looked for in.
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"ERROR: Cannot find texture: some/dir/missing.png (nor "
                                      "missing.png in the current folder " +
                                          platform::CurrentDir() + ")",
                                      "ERROR: Cannot find texture: missing.png (not in the "
                                      "current folder " +
                                          platform::CurrentDir() + ")"}));
  EXPECT_EQ(g_world.all_textures.size(), listed);
}

TEST_F(TextureTest, BareNameIsFoundInTheCurrentDirectory) {
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "tex.png");
  // Neither folder exists, so the load must fall back to the part after the last separator, and a
  // backslash has to count as one.
  for (const std::string& name : {std::string("no/such/dir/tex.png"), std::string("C:\\art\\maps\\tex.png")}) {
    TTexture* t = Keep(LoadTexture(name, 0));
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->file, "tex.png");
    EXPECT_EQ(TextureName(t), platform::CurrentDir() + "/tex.png");
  }
  // FileAbs only turns the separators here: the file need not exist, and a path with a drive
  // letter gets no current directory in front.
  EXPECT_EQ(TTexture::FileAbs("C:\\art\\tex.png"), "C:/art/tex.png");
}

TEST_F(TextureTest, NamesThatDifferOnlyInCaseAreFoundAndLogged) {
  auto image = Solid(8, 8, PixelFormat::kRGB888, kGreen);
  ASSERT_TRUE(platform::SavePixmapJPEG(*image, "CWALL02.jpg", 90));
  std::filesystem::create_directories("maps");
  Save(*image, "maps/wall.png");
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {{"CWALL02.JPG", "CWALL02.jpg"},
               {"maps/WALL.PNG", "maps/wall.png"},
               {"gone\\cwall02.JPG", "CWALL02.jpg"},
               {"maps\\wall.png", "maps/wall.png"}};
  for (const Case& c : cases) {
    LogCapture log;
    TTexture* t = Keep(LoadTexture(c.asked, 0));
    ASSERT_NE(t, nullptr) << c.asked;
#ifdef _WIN32
    // Windows' file systems ignore letter case and take either separator: the name opens the
    // file as it is, unlogged.
    EXPECT_EQ(WindowsName(t->file), WindowsName(c.found));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
#else
    EXPECT_EQ(t->file, c.found);
    // Only the separators differ for a Windows path that names the file exactly.
    const char* why = std::string(c.asked) == "maps\\wall.png" ? " (\\ read as /)" : " (letter case differs)";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{std::string("Texture ") + c.asked + " found as " +
                                                     c.found + why}));
#endif
  }
}

TEST_F(TextureTest, FilesThatAreFoundButAreNoImageLoadNothing) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream("notes.png") << "not an image at all, just some text";
  std::filesystem::create_directories("folder.png");
  for (const char* name : {"notes.png", "folder.png"}) {
    LogCapture log;
    EXPECT_EQ(LoadTexture(name, 0), nullptr);
    EXPECT_TRUE(log.Contains(std::string("ERROR: Cannot load texture: ") + name)) << name;
  }
}

// At 16 x 16 in RGBA and without masking there is nothing to resize, convert or recolour, so the
// texture shares the caller's pixmap. An RGB image has to be converted and so gets a new one.
TEST_F(TextureTest, PixelMapsAreUsedAsGivenWhenNothingChangesThem) {
  auto rgba = Solid(16, 16, PixelFormat::kRGBA8888, kGreen);
  TTexture* same = TTexture::LoadTextureFromPixmap(rgba, 0, nullptr);
  ASSERT_NE(same, nullptr);
  Ref<TTexture> hold_same(same);
  EXPECT_EQ(same->pixmap, rgba);
  EXPECT_EQ(same->file, "");
  EXPECT_EQ(same->flags, 9);  // the empty-text start-up filter matches the empty name

  TTexture* converted = TTexture::LoadTextureFromPixmap(Solid(16, 16, PixelFormat::kRGB888, kGreen), 0, nullptr);
  ASSERT_NE(converted, nullptr);
  Ref<TTexture> hold_converted(converted);
  EXPECT_EQ(converted->pixmap->format, PixelFormat::kRGBA8888);
  EXPECT_EQ(TTexture::LoadTextureFromPixmap(nullptr, 0, nullptr), nullptr);
}

TEST_F(TextureTest, TemplateKeepsTheSettingsTheLoadDoesNotSet) {
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "tex.png");
  Ref<TTexture> tmpl(new TTexture);
  tmpl->blend = 3;
  tmpl->coords = 1;
  tmpl->u_scale = 2;
  tmpl->angle = 45;
  // The load fills in the template and returns that same object. Its flags are set afresh to 2 | 9
  // = 11, with the start-up filter's share.
  EXPECT_EQ(TTexture::LoadTexture("tex.png", 2, tmpl), tmpl.get());
  EXPECT_EQ(tmpl->blend, 3);
  EXPECT_EQ(tmpl->coords, 1);
  EXPECT_EQ(tmpl->u_scale, 2);
  EXPECT_EQ(tmpl->angle, 45);
  EXPECT_EQ(tmpl->flags, 11);
  EXPECT_EQ(tmpl->width, 8);
}

TEST_F(TextureTest, FiltersAddFlagsToMatchingNames) {
  // The start-up filter matches every name and would add 9 to all the flags below; TearDown puts
  // it back.
  ClearTextureFilters();
  TextureFilter("_m", 4);
  TextureFilter("rock", 16);
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "rock_m.png");
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "rock.png");
  // All three files exist under their exact names, so no load falls back to a file with other
  // letter case.
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "Rock_M.png");
  TTexture* masked = Keep(LoadTexture("rock_m.png", 1));
  TTexture* plain = Keep(LoadTexture("rock.png", 0));
  TTexture* other_case = Keep(LoadTexture("Rock_M.png", 0));
  ASSERT_TRUE(masked && plain && other_case);
  // A filter matches anywhere in the name, and the flags of all matching filters are joined with
  // those asked for: 1 | 4 | 16 = 21.
  EXPECT_EQ(masked->flags, 1 | 4 | 16);
  EXPECT_EQ(Texel(masked, 0, 0)[3], 255);  // masking ran: opaque where not black
  EXPECT_EQ(plain->flags, 16);
  EXPECT_EQ(plain->CountMipmaps(), 0);
  EXPECT_EQ(other_case->flags, 0);  // the match is case-sensitive
}

TEST_F(TextureTest, SettersStoreWhatTheDrawPathReads) {
  TTexture* t = Keep(CreateTexture(8, 8, 0, 1));
  ScaleTexture(t, 2, 4);
  PositionTexture(t, 0.5f, 0);
  RotateTexture(t, 30);
  TextureBlend(t, 5);
  TextureCoords(t, 1);
  SetCubeFace(t, 3);
  SetCubeMode(t, 2);
  // Scales are stored inverted and positions negated, because they act on the coordinates and not
  // on the image: an image twice as large needs coordinates that advance half as fast. The angle
  // is stored as given.
  EXPECT_EQ(t->u_scale, 0.5f);
  EXPECT_EQ(t->v_scale, 0.25f);
  EXPECT_EQ(t->u_pos, -0.5f);
  EXPECT_EQ(t->v_pos, 0.0f);
  EXPECT_EQ(t->angle, 30);
  EXPECT_EQ(t->blend, 5);
  EXPECT_EQ(t->coords, 1);
  EXPECT_EQ(t->cube_face, 3);
  EXPECT_EQ(t->cube_mode, 2);
}

TEST_F(TextureTest, CopyTakesTheImageAndSettingsIntoOneNewFrame) {
  SaveStrip("strip.png");
  TTexture* t = Keep(LoadAnimTexture("strip.png", 2, 32, 32, 0, 2));
  ASSERT_NE(t, nullptr);
  TextureBlend(t, 3);
  ScaleTexture(t, 2, 2);
  Ref<TTexture> copy(t->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->no_frames, 1);
  // The copy is made from the whole strip the source keeps, not from its 32 x 32 frames, hence one
  // frame 128 wide.
  EXPECT_EQ(copy->width, 128);
  EXPECT_NE(copy->gltex[0], t->gltex[0]);
  EXPECT_EQ(copy->flags, t->flags);
  EXPECT_EQ(copy->blend, 3);
  EXPECT_EQ(copy->u_scale, 0.5f);
  EXPECT_EQ(copy->file_abs, t->file_abs);
  EXPECT_EQ(copy->file, "");
  // Cell (3, 1) with alpha (190 + 120 + 77) / 3 from the source's flag 2, not computed again.
  EXPECT_EQ(Texel(copy, 127, 63), (std::vector<int>{190, 120, 77, 129}));
}

TEST_F(TextureTest, NothingIsMadeBeforeGraphics3D) {
  Save(*Solid(8, 8, PixelFormat::kRGB888, kGreen), "tex.png");
  // The suite has already opened the window, so the flag is lowered by hand. It must be raised
  // again before any check: later tests assert it in SetUp, and a new suite that found it false
  // would open the window again.
  g_world.gl_ready = false;  // as before the window opens
  LogCapture log;
  TTexture* created = CreateTexture(8, 8, 0, 1);
  TTexture* cube = CreateTexture(8, 8, 128, 1);
  TTexture* loaded = LoadTexture("tex.png", 0);
  g_world.gl_ready = true;
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(loaded, nullptr);
  // Each refusal names its own kind of texture, and the whole log is compared, so the order of the
  // three calls matters.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: Cannot create a texture before Graphics3D",
                                                   "ERROR: Cannot create a cube map before Graphics3D",
                                                   "ERROR: Cannot load texture tex.png before Graphics3D"}));
}

}  // namespace
