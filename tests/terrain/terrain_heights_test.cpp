// Terrain entities without a window: sizes, heights read and set, the interpolated height at a
// world point, height maps from images (8-bit, and 16-bit PNGs at full precision), copies and
// what the mesh commands make of a terrain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/files.h"
#include "platform/pixmap.h"
#include "tests/image/image_builders.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/outside_files.h"

namespace {

class TerrainHeights : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "terrain_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ClearWorld(1, 1, 1);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A grey image whose pixel (x, y) (y from the top) has the grey level grey(x, y).
  template <class Grey>
  std::string SaveGrey(const std::string& name, int w, int h, Grey grey) {
    auto image = platform::Pixmap::Create(w, h, platform::PixelFormat::kRGBA8888);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = image->Row(y) + 4 * x;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(grey(x, y));
        p[3] = 255;
      }
    }
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(platform::SavePixmapPNG(*image, path));
    return path;
  }
  // A PNG of the given depth (8 or 16) and colour type, built byte by byte (libpng plays no
  // part in writing it): channel c of pixel (x, y), y from the top, is sample(x, y, c).
  template <class Sample>
  std::string SavePng(const std::string& name, int w, int h, int depth, int colour_type,
                      Sample sample) {
    const int channels = colour_type == 0 ? 1 : colour_type == 4 ? 2 : colour_type == 2 ? 3 : 4;
    imagetest::PngLayout png;
    png.width = w;
    png.height = h;
    png.bit_depth = depth;
    png.colour_type = colour_type;
    for (int y = 0; y < h; ++y) {
      png.rows.push_back(0);  // no filter
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < channels; ++c) {
          const int v = sample(x, y, c);
          if (depth == 16) png.rows.push_back(static_cast<std::uint8_t>(v >> 8));
          png.rows.push_back(static_cast<std::uint8_t>(v));
        }
      }
    }
    return SaveBytes(name, imagetest::BuildPng(png));
  }
  std::string SaveBytes(const std::string& name, const imagetest::Bytes& bytes) {
    const std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::string dir_;
};

TEST_F(TerrainHeights, GridSizesAreRoundedUpToTwoToTheKPlusOne) {
  struct Case {
    int asked, made;
    bool logged;
  } cases[] = {{3, 3, false},      {129, 129, false},  {1025, 1025, false},
               {1024, 1025, true}, {1000, 1025, true}, {2, 3, true},
               {0, 3, true},       {-7, 3, true},      {5000, 4097, true}};
  for (const Case& c : cases) {
    LogCapture log;
    TTerrain* terrain = CreateTerrain(c.asked, nullptr);
    EXPECT_EQ(TerrainSize(terrain), c.made) << c.asked;
    EXPECT_EQ(log.Contains("CreateTerrain: grid size " + std::to_string(c.asked)), c.logged)
        << c.asked;
    FreeEntity(terrain);
  }
}

TEST_F(TerrainHeights, ATerrainIsAMeshEntityOfItsOwnClass) {
  TTerrain* terrain = CreateTerrain(33, nullptr);
  EXPECT_EQ(EntityClass(terrain), "Terrain");
  EXPECT_EQ(terrain->AsMesh(), terrain);
  EXPECT_EQ(CountSurfaces(terrain), 0);
  // The bounds are the grid's: 32 cells a side, as high as its heights.
  SetTerrainHeight(terrain, 3, 4, 0.5f);
  EXPECT_FLOAT_EQ(MeshWidth(terrain), 32);
  EXPECT_FLOAT_EQ(MeshDepth(terrain), 32);
  EXPECT_FLOAT_EQ(MeshHeight(terrain), 0.5f);
  // It takes no surfaces: they would neither draw nor pick.
  LogCapture log;
  EXPECT_EQ(CreateSurface(terrain, nullptr), nullptr);
  AddMesh(CreateCube(nullptr), terrain);
  EXPECT_EQ(CountSurfaces(terrain), 0);
  EXPECT_TRUE(log.Contains("CreateSurface: a terrain has no surfaces"));
  EXPECT_TRUE(log.Contains("AddMesh: a terrain takes no surfaces"));
}

TEST_F(TerrainHeights, HeightsAreSetReadAndKeptWithinZeroToOne) {
  TTerrain* terrain = CreateTerrain(17, nullptr);
  EXPECT_EQ(TerrainHeight(terrain, 5, 6), 0);
  struct Case {
    float set, read;
  } cases[] = {{0.25f, 0.25f}, {1, 1}, {0, 0}, {1.5f, 1}, {-3, 0}};
  for (const Case& c : cases) {
    SetTerrainHeight(terrain, 5, 6, c.set);
    EXPECT_EQ(TerrainHeight(terrain, 5, 6), c.read) << c.set;
  }
  EXPECT_EQ(TerrainHeight(terrain, 6, 5), 0);  // x and z are not swapped
  SetTerrainHeight(terrain, 16, 16, 0.5f);     // the far corner is a grid point
  EXPECT_EQ(TerrainHeight(terrain, 16, 16), 0.5f);
}

TEST_F(TerrainHeights, PointsOutsideTheGridReadZeroAndAreNotSet) {
  TTerrain* terrain = CreateTerrain(9, nullptr);
  for (int x = 0; x < 9; ++x) {
    for (int z = 0; z < 9; ++z) SetTerrainHeight(terrain, x, z, 0.5f);
  }
  LogCapture log;
  const std::pair<int, int> outside[] = {{-1, 0}, {0, -1},      {9, 0},
                                         {0, 9},  {1 << 30, 3}, {3, -(1 << 30)}};
  for (auto [x, z] : outside) {
    EXPECT_EQ(TerrainHeight(terrain, x, z), 0) << x << "," << z;
    SetTerrainHeight(terrain, x, z, 1);
  }
  EXPECT_TRUE(log.Contains("SetTerrainHeight: grid point (-1, 0) is outside the terrain's 0..8"));
  SetTerrainHeight(terrain, 2, 2, std::nanf(""));
  SetTerrainHeight(terrain, 2, 3, INFINITY);
  EXPECT_TRUE(log.Contains("SetTerrainHeight: the height is not a number"));
  for (int x = 0; x < 9; ++x) {
    for (int z = 0; z < 9; ++z) EXPECT_EQ(TerrainHeight(terrain, x, z), 0.5f) << x << "," << z;
  }
}

// TerrainY: the height of the full-detail surface under a world point, through the entity's
// place, turn and scale, interpolated on the triangle of the cell's cut.
TEST_F(TerrainHeights, TerrainYInterpolatesTheSurfaceUnderAWorldPoint) {
  TTerrain* terrain = CreateTerrain(5, nullptr);
  // Cell (0, 0) is cut v00-v11, cell (1, 0) v10-v01 (alternating).
  SetTerrainHeight(terrain, 1, 0, 1);  // v10 of cell (0, 0), v00 of cell (1, 0)
  ScaleEntity(terrain, 2, 10, 2, 0);
  PositionEntity(terrain, 100, -5, 50, 0);
  struct Case {
    float gx, gz, expected;  // grid coordinates and the grid height there
  } cases[] = {
      {1, 0, 1},             // the grid point itself
      {0.5f, 0, 0.5f},       // halfway along the cell's edge
      {0.75f, 0.25f, 0.5f},  // below the cut of cell (0, 0): triangle (v00, v11, v10)
      {0.25f, 0.75f, 0},     // above it: triangle (v00, v01, v11), all at 0
      {1.25f, 0.25f, 0.5f},  // cell (1, 0), triangle (v00, v01, v10): 1 - 0.25 - 0.25
      {3.5f, 3.5f, 0},
  };
  for (const Case& c : cases) {
    const float wx = 100 + 2 * c.gx, wz = 50 + 2 * c.gz;
    EXPECT_NEAR(TerrainY(terrain, wx, 1000, wz), -5 + 10 * c.expected, 1e-4) << c.gx << "," << c.gz;
  }
  // The program's own TFormed values stay as they were.
  TFormPoint(7, 8, 9, nullptr, nullptr);
  TerrainY(terrain, 101, 0, 51);
  EXPECT_EQ(TFormedX(), 7);
  EXPECT_EQ(TFormedY(), 8);
  EXPECT_EQ(TFormedZ(), 9);
  // Outside the grid the nearest edge holds.
  EXPECT_NEAR(TerrainY(terrain, 100 + 2 * 1, 0, 50 - 30), -5 + 10, 1e-4);
  EXPECT_NEAR(TerrainY(terrain, 1e30f, 0, 50), -5, 1e-4);
}

TEST_F(TerrainHeights, TerrainYFollowsATurnedTerrainAlongItsOwnAxis) {
  TTerrain* terrain = CreateTerrain(3, nullptr);
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 3; ++z) SetTerrainHeight(terrain, x, z, 0.5f);
  }
  RotateEntity(terrain, 0, 90, 0, 0);  // a yaw keeps its y axis up
  ScaleEntity(terrain, 1, 4, 1, 0);
  // Grid point (1, 1) is now at world x = 1 ... whatever the turn, the world point over it:
  TFormPoint(1, 0, 1, terrain, nullptr);
  EXPECT_NEAR(TerrainY(terrain, TFormedX(), 7, TFormedZ()), 2, 1e-5);
}

TEST_F(TerrainHeights, HeightMapsReadTheGreyLevelsAsAMapWithTheTopRowFarthest) {
  // 5 x 5: grey 0 on the left column rising by 60 a column; the top row 255.
  const std::string path =
      SaveGrey("map.png", 5, 5, [](int x, int y) { return y == 0 ? 255 : 60 * x; });
  TTerrain* terrain = LoadTerrain(path, nullptr);
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(TerrainSize(terrain), 5);
  for (int x = 0; x < 5; ++x) {
    EXPECT_NEAR(TerrainHeight(terrain, x, 0), 60 * x / 255.0f, 1e-6) << x;  // bottom row
    EXPECT_NEAR(TerrainHeight(terrain, x, 4), 1, 1e-6) << x;                // top row: far edge
  }
}

TEST_F(TerrainHeights, OtherImageSizesAreSampledOntoTheNextGrid) {
  // 4 x 2 pixels onto 5 x 5 points: corners on corners, bilinear between.
  const std::string path =
      SaveGrey("wide.png", 4, 2, [](int x, int y) { return y == 0 ? 0 : 30 * x; });
  TTerrain* terrain = LoadTerrain(path, nullptr);
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(TerrainSize(terrain), 5);
  EXPECT_NEAR(TerrainHeight(terrain, 0, 0), 0, 1e-6);
  EXPECT_NEAR(TerrainHeight(terrain, 4, 0), 90 / 255.0f, 1e-6);  // bottom-right pixel
  EXPECT_NEAR(TerrainHeight(terrain, 2, 0), 45 / 255.0f, 1e-6);  // halfway along the bottom row
  EXPECT_NEAR(TerrainHeight(terrain, 4, 2), 45 / 255.0f, 1e-6);  // halfway up the right side
  EXPECT_NEAR(TerrainHeight(terrain, 4, 4), 0, 1e-6);            // top-right pixel
}

// A 16-bit grey map of the grid's size reads back every sample exactly, as sample / 65 535:
// neighbours one step apart stay one step apart, and 0 and 65 535 are 0 and 1.
TEST_F(TerrainHeights, SixteenBitMapsKeepEveryStep) {
  auto sample = [](int x, int y) { return x == 0 && y == 0 ? 65535 : 20000 + x + 160 * y; };
  const std::string path = SavePng("fine.png", 257, 257, 16, 0,
                                   [&](int x, int y, int) { return sample(x, y); });
  TTerrain* terrain = LoadTerrain(path, nullptr);
  ASSERT_NE(terrain, nullptr);
  ASSERT_EQ(TerrainSize(terrain), 257);
  int wrong = 0;
  for (int z = 0; z < 257; ++z) {
    for (int x = 0; x < 257; ++x) {
      const float expected = sample(x, 256 - z) / 65535.0f;
      if (TerrainHeight(terrain, x, z) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "grid point (" << x << ", " << z << "): " << TerrainHeight(terrain, x, z)
                      << " for " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(TerrainHeight(terrain, 0, 256), 1);  // the top-left pixel
  EXPECT_NEAR(TerrainHeight(terrain, 2, 0) - TerrainHeight(terrain, 1, 0), 1 / 65535.0f, 1e-9);
  const std::string ends = SavePng("ends.png", 3, 3, 16, 0,
                                   [](int x, int, int) { return x == 0 ? 0 : 65535; });
  TTerrain* flat = LoadTerrain(ends, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(TerrainHeight(flat, 0, 1), 0);
  EXPECT_EQ(TerrainHeight(flat, 2, 1), 1);
}

// A 16-bit colour map (with or without alpha) gives its red channel at full precision, whatever
// green, blue and alpha hold; grey with alpha its grey. 8-bit maps read as they always have: the
// mean of red, green and blue (a grey file's grey).
TEST_F(TerrainHeights, EachDepthAndColourTypeReadsItsDocumentedChannel) {
  auto red = [](int x, int y) { return 30001 + 3 * x + 1000 * y; };
  struct Case {
    const char* name;
    int depth, colour_type;
  } cases[] = {{"rgb16.png", 16, 2}, {"rgba16.png", 16, 6}, {"grey_alpha16.png", 16, 4}};
  for (const Case& c : cases) {
    const std::string path = SavePng(c.name, 3, 3, c.depth, c.colour_type, [&](int x, int y, int ch) {
      const bool alpha = ch == (c.colour_type == 4 ? 1 : 3);
      return ch == 0 ? red(x, y) : alpha ? 0 : 65535 - 77 * ch;
    });
    TTerrain* terrain = LoadTerrain(path, nullptr);
    ASSERT_NE(terrain, nullptr) << c.name;
    for (int z = 0; z < 3; ++z) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(TerrainHeight(terrain, x, z), red(x, 2 - z) / 65535.0f) << c.name << " " << x << "," << z;
      }
    }
  }
  const std::string rgb8 = SavePng("rgb8.png", 3, 3, 8, 2, [](int x, int y, int ch) {
    return 10 * x + 40 * y + ch;  // red, green and blue one apart: a third of a step each
  });
  const std::string grey8 =
      SavePng("grey8.png", 3, 3, 8, 0, [](int x, int y, int) { return 100 * x + y; });
  TTerrain* colour = LoadTerrain(rgb8, nullptr);
  TTerrain* grey = LoadTerrain(grey8, nullptr);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(grey, nullptr);
  for (int z = 0; z < 3; ++z) {
    for (int x = 0; x < 3; ++x) {
      const int base = 10 * x + 40 * (2 - z);
      EXPECT_EQ(TerrainHeight(colour, x, z), (3 * base + 3) / (3.0f * 255.0f)) << x << "," << z;
      EXPECT_EQ(TerrainHeight(grey, x, z), (100 * x + 2 - z) / 255.0f) << x << "," << z;
    }
  }
}

// A 16-bit map meets the same limits as any image: over the largest grid's pixels (refused from
// its header) or over the image file limit (refused before a byte is read), with the message an
// 8-bit map gets; and a damaged one says so.
TEST_F(TerrainHeights, OversizeOrDamagedSixteenBitMapsAreRefusedAsEightBitOnesAre) {
  LogCapture log;
  for (int depth : {8, 16}) {
    imagetest::PngLayout header;
    header.width = 5000;
    header.height = 4000;
    header.bit_depth = depth;
    header.colour_type = 0;
    header.rows = {0};
    const std::string path = SaveBytes("huge" + std::to_string(depth) + ".png",
                                       imagetest::BuildPng(header));
    EXPECT_EQ(LoadTerrain(path, nullptr), nullptr) << depth;
    EXPECT_TRUE(log.Contains("LoadTerrain: no terrain from " + path +
                             " (PNG: image too large (5000 x 4000))"))
        << depth;
  }
  const std::string big = dir_ + "/big.png";  // holes only: refused before a byte is read
  test_support::MakeSparseFile(big, platform::kMaxImageFileBytes + 1);
  EXPECT_EQ(LoadTerrain(big, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("LoadTerrain: no terrain from " + big + " (cannot read image: "));
  EXPECT_TRUE(log.Contains("too large"));

  const std::string cut = SavePng("cut.png", 5, 5, 16, 0, [](int x, int, int) { return 999 * x; });
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 30);  // into the rows
  EXPECT_EQ(LoadTerrain(cut, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("LoadTerrain: no terrain from " + cut + " (PNG: "));
}

TEST_F(TerrainHeights, MissingOrMalformedHeightMapsGiveNoneAndSaySo) {
  LogCapture log;
  EXPECT_EQ(LoadTerrain(dir_ + "/no_such.png", nullptr), nullptr);
  EXPECT_TRUE(log.Contains("LoadTerrain: no terrain from " + dir_ + "/no_such.png"));
  const std::string junk = dir_ + "/junk.png";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a,
                                 '\n', 0,   0,   0,   13,   'I',  'H'};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  EXPECT_EQ(LoadTerrain(junk, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("LoadTerrain: no terrain from " + junk));
  EXPECT_EQ(LoadTerrain(dir_, nullptr), nullptr);  // a folder
}

TEST_F(TerrainHeights, CopiesShareTheGridAndKeepTheirOwnDetail) {
  TTerrain* terrain = CreateTerrain(9, nullptr);
  TerrainDetail(terrain, 3, 500);
  TerrainShading(terrain, 0);
  auto* copy = static_cast<TTerrain*>(CopyEntity(terrain, nullptr));
  ASSERT_NE(copy->AsTerrain(), nullptr);
  EXPECT_EQ(EntityClass(copy), "Terrain");
  SetTerrainHeight(copy, 1, 2, 0.75f);
  EXPECT_EQ(TerrainHeight(terrain, 1, 2), 0.75f);
  EXPECT_EQ(copy->pixel_error, 3);
  EXPECT_EQ(copy->triangle_budget, 500);
  EXPECT_EQ(copy->smooth, 0);
  TerrainDetail(copy, 1, 0);
  EXPECT_EQ(terrain->pixel_error, 3);
  FreeEntity(terrain);
  EXPECT_EQ(TerrainHeight(copy, 1, 2), 0.75f);  // the copy keeps the grid
}

TEST_F(TerrainHeights, DetailSettingsOutOfRangeAreRefused) {
  TTerrain* terrain = CreateTerrain(9, nullptr);
  LogCapture log;
  for (auto [error, budget] : std::vector<std::pair<float, int>>{
           {0, 0}, {-1, 0}, {std::nanf(""), 0}, {INFINITY, 0}, {2, -1}}) {
    TerrainDetail(terrain, error, budget);
  }
  EXPECT_TRUE(log.Contains("TerrainDetail: a pixel error must be above 0"));
  EXPECT_EQ(terrain->pixel_error, 1);
  EXPECT_EQ(terrain->triangle_budget, 0);
}

}  // namespace
