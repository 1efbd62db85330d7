// OBJ models against a real OpenGL context (run under xvfb-run): the spider's texture maps, looked
// up in the model's folder with one of them missing, and a textured square drawn and read back,
// which shows that texture v runs up the image and that left, right and the front side survive
// the mirror into engine space.
#include "platform/device/device.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/pixmap.h"
#include "tests/model/model_files.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace model_test;
namespace fs = std::filesystem;

const std::string kDir = std::string(STAY_ABOARD_TESTDATA_DIR) + "/obj/";

using ObjGl = GlTest;

// Frees what a test made, and checks that the loads left the current folder where it was.
struct Tidy {
  const std::string dir = platform::CurrentDir();
  ~Tidy() {
    EXPECT_EQ(platform::CurrentDir(), dir);
    ClearWorld(1, 0, 1);
  }
};

TEST_F(ObjGl, SpiderMapsAreFoundInTheModelsFolder) {
  // spider.mtl names its maps ".\name.jpg"; drkwood2.jpg (BeinTex) is left out of the test data.
  const std::map<std::string, std::string> maps = {{"HLeibTex", "SpiderTex.jpg"},
                                                   {"Skin", "wal67ar_small.jpg"},
                                                   {"Augentex", "engineflare1.jpg"},
                                                   {"BeinTex", ""}};
  Tidy tidy;
  LogCapture log;
  TMesh* spider = LoadAnimMesh(kDir + "spider.obj", nullptr);
  ASSERT_NE(spider, nullptr);
  std::map<std::string, int> seen;
  for (int i = 1; i <= spider->CountSurfaces(); ++i) {
    const TBrush& brush = *spider->GetSurface(i)->brush;
    SCOPED_TRACE(brush.name);
    ASSERT_EQ(maps.count(brush.name), 1u);
    ++seen[brush.name];
    const TTexture* tex = brush.tex[0];
    if (maps.at(brush.name).empty()) {
      EXPECT_EQ(tex, nullptr);
    } else {
      ASSERT_NE(tex, nullptr);
      EXPECT_EQ(fs::path(tex->file).filename().string(), maps.at(brush.name));
      EXPECT_GT(tex->width, 0);
    }
  }
  EXPECT_EQ(seen.size(), maps.size());
  EXPECT_EQ(seen["BeinTex"], 12);  // eight legs and four teeth
  EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                          [](const std::string& line) {
                            return line.find("drkwood2.jpg") != std::string::npos;
                          }),
            1);
}

TEST_F(ObjGl, TexturedSquareShowsItsImageTheRightWayRound) {
  Tidy tidy;
  constexpr int kW = 800, kH = 600;
  using Rgb = std::array<std::uint8_t, 3>;
  const Rgb red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255}, white = {255, 255, 255};
  // An image with a red top-left quarter, green top-right, blue bottom-left and white
  // bottom-right, in a folder below the model's.
  const std::string dir = ScratchDir() + "/models";
  fs::create_directories(dir + "/maps");
  auto image = platform::Pixmap::Create(64, 64, platform::PixelFormat::kRGB888);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb& c = y < 32 ? (x < 32 ? red : green) : (x < 32 ? blue : white);
      std::copy(c.begin(), c.end(), image->Row(y) + 3 * x);
    }
  }
  ASSERT_TRUE(platform::SavePixmapPNG(*image, dir + "/maps/quarters.png"));
  const std::string mtl = "newmtl quarters\nKd 1 1 1\nmap_Kd maps/quarters.png\n";
  WriteFile(dir + "/square.mtl", Bytes(mtl.begin(), mtl.end()));
  // A square facing the viewer (+z in OBJ space), the image's bottom-left at its bottom-left.
  const std::string obj =
      "mtllib square.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl quarters\nf 1/1 2/2 3/3 4/4\n";
  WriteFile(dir + "/square.obj", Bytes(obj.begin(), obj.end()));

  TMesh* square = LoadMesh(dir + "/square.obj", nullptr);
  ASSERT_NE(square, nullptr);
  TBrush& brush = *square->GetSurface(1)->brush;
  ASSERT_NE(brush.tex[0].get(), nullptr);
  brush.fx = 1;  // full bright: the image's own colours
  // The viewer in front: at -z looking along +z, +x to the right.
  TCamera* camera = CreateCamera(nullptr);
  CameraClsColor(camera, 0, 0, 0);
  PositionEntity(camera, 0, 0, -3, 0);
  RenderWorld();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kW) * kH * 4);
  gfx::ReadPixels(0, 0, kW, kH, pixels.data());
  // The square spans about 130 pixels each way from the centre of the window.
  const struct {
    const char* where;
    int dx, dy;  // from the centre, y down
    Rgb colour;
  } spots[] = {{"top left", -60, -60, red},
               {"top right", 60, -60, green},
               {"bottom left", -60, 60, blue},
               {"bottom right", 60, 60, white},
               {"outside", 250, 0, {0, 0, 0}}};
  for (const auto& spot : spots) {
    const std::size_t i = 4 * (static_cast<std::size_t>(kH / 2 - spot.dy) * kW + kW / 2 + spot.dx);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pixels[i + k], spot.colour[k], 8) << spot.where << " channel " << k;
    }
  }
}

}  // namespace
