// Model textures against a real OpenGL context (run under xvfb-run): B3D texture entries and
// where their files are looked up, 3DS texture maps whose names differ in letter case from
// the files, and textured 3DS models drawn on screen.
#include "platform/device/device.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/engine.h"
#include "tests/model/model_files.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/letter_case.h"

namespace {

using namespace model_test;
namespace fs = std::filesystem;

const std::string kDir = std::string(STAY_ABOARD_TESTDATA_DIR) + "/3ds/";

class ModelGl : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Taken before the test body runs, so TearDown can tell whether a load or the test itself left
    // the process in another folder.
    start_dir_ = platform::CurrentDir();
  }
  void TearDown() override {
    EXPECT_EQ(platform::CurrentDir(), start_dir_);
    ClearWorld(1, 0, 1);
  }

  std::string start_dir_;
};

TEST_F(ModelGl, B3DTextureEntriesCarryTheirSettings) {
  const std::string dir = ScratchDir() + "/models";
  fs::create_directories(dir + "/tex");
  // copy_file throws if the target already exists, so the scratch folder must not hold an earlier
  // copy.
  fs::copy_file(kDir + "test.png", dir + "/tex/test.png");
  b3d::TextureEntry second_set;
  second_set.file = "tex/test.png";
  // Bit 0x10000 selects the second UV set and is not kept as a flag: the loaded texture has flags
  // 9 and coords 1.
  second_set.flags = 9 | 0x10000;
  second_set.blend = 3;
  second_set.x_pos = 0.5f;
  second_set.y_pos = 0.25f;
  second_set.x_scale = 2;
  second_set.y_scale = 4;
  second_set.rotation = 0.5f;
  b3d::TextureEntry missing;
  missing.file = "missing.png";
  WriteFile(dir + "/textured.b3d", TexturedQuad({second_set, missing}));

  LogCapture log;
  TMesh* mesh = LoadAnimMesh(dir + "/textured.b3d", nullptr);
  ASSERT_NE(mesh, nullptr);
  TTexture* tex = mesh->brush->tex[0];
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->flags, 9);
  EXPECT_EQ(tex->coords, 1);
  EXPECT_EQ(tex->blend, 3);
  EXPECT_FLOAT_EQ(tex->u_pos, 0.5f);
  EXPECT_FLOAT_EQ(tex->v_pos, 0.25f);
  EXPECT_FLOAT_EQ(tex->u_scale, 2);
  EXPECT_FLOAT_EQ(tex->v_scale, 4);
  // The file holds radians and the texture degrees: 0.5 * 180 / pi = 28.6479.
  EXPECT_NEAR(tex->angle, 28.6478898f, 1e-4);
  EXPECT_GT(tex->width, 0);
  EXPECT_EQ(mesh->brush->tex[1].get(), nullptr);
  EXPECT_TRUE(log.Contains("missing.png"));
  // Compares pointers: the surface's brush must share the mesh brush's texture object, not hold a
  // second load of the same image.
  EXPECT_EQ(mesh->GetSurface(1)->brush->tex[0].get(), tex);
}

TEST_F(ModelGl, B3DTexturesAreLookedUpInTheModelsFolder) {
  const std::string dir = ScratchDir();
  fs::create_directories(dir + "/with");
  fs::create_directories(dir + "/without");
  fs::copy_file(kDir + "test.png", dir + "/with/wall.png");
  fs::copy_file(kDir + "test.png", dir + "/wall.png");
  b3d::TextureEntry wall;
  wall.file = "wall.png";
  const Bytes model = TexturedQuad({wall});
  WriteFile(dir + "/with/m.b3d", model);
  WriteFile(dir + "/without/m.b3d", model);

  // The current folder now holds a wall.png of its own, so a lookup that fell back to it would
  // wrongly give the second model a texture.
  ASSERT_TRUE(platform::ChangeDir(dir));
  TMesh* found = LoadAnimMesh("with/m.b3d", nullptr);
  TMesh* not_found = LoadAnimMesh("without/m.b3d", nullptr);  // wall.png is only beside us
  const std::string after = platform::CurrentDir();
  // Restored before the checks on the meshes, since a failed ASSERT returns at once and would
  // leave later tests in the scratch folder.
  ASSERT_TRUE(platform::ChangeDir(start_dir_));
  EXPECT_EQ(after, fs::path(dir).generic_string());
  ASSERT_NE(found, nullptr);
  ASSERT_NE(not_found, nullptr);
  EXPECT_NE(found->brush->tex[0].get(), nullptr);
  EXPECT_EQ(not_found->brush->tex[0].get(), nullptr);
}

TEST_F(ModelGl, ThreeDsTextureNamesMatchFilesOfAnotherLetterCase) {
  struct Case {
    const char* model;
    const char* texture;  // the map the last material group paints on every surface
  };
  for (const Case& c : {Case{"cube_with_diffuse_texture.3DS", "test.png"},
                        Case{"test1.3ds", "IMAGE1.jpg"}}) {
    SCOPED_TRACE(c.model);
    LogCapture log;
    ::testing::internal::CaptureStdout();
    TMesh* mesh = LoadAnimMesh(kDir + c.model, nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);
#ifdef _WIN32
    // Windows' file systems ignore letter case: the model's name opens the file as it is.
    const auto name = [](const std::string& file) { return Lower(fs::path(file).filename().string()); };
#else
    EXPECT_TRUE(log.Contains("letter case differs"));
    const auto name = [](const std::string& file) { return fs::path(file).filename().string(); };
#endif
    for (int i = 1; i <= mesh->CountSurfaces(); ++i) {
      TTexture* tex = mesh->GetSurface(i)->brush->tex[0];
      ASSERT_NE(tex, nullptr) << "surface " << i;
      EXPECT_EQ(name(tex->file), name(c.texture));
      EXPECT_EQ(tex->flags & 4, 4);
    }
  }
}

class TexturedDraw : public ModelGl {
 protected:
  static constexpr int kW = 800, kH = 600;

  // Places a camera in front of the mesh's bounds, draws one frame and reads it back.
  static std::vector<std::uint8_t> Draw(TMesh* mesh) {
    mesh->GetBounds();
    const float cx = (mesh->min_x + mesh->max_x) / 2, cy = (mesh->min_y + mesh->max_y) / 2;
    const float r = std::max({mesh->MeshWidth(), mesh->MeshHeight(), mesh->MeshDepth()});
    TCamera* camera = CreateCamera(nullptr);
    CameraClsColor(camera, 0, 0, 64);
    CameraRange(camera, r * 0.01f, r * 10);
    PositionEntity(camera, cx, cy, mesh->min_z - 1.5f * r, 0);
    TLight* light = CreateLight(1, nullptr);
    RotateEntity(light, 30, 20, 0, 0);
    RenderWorld();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kW) * kH * 4);
    gfx::ReadPixels(0, 0, kW, kH, pixels.data());
    FreeEntity(camera);
    FreeEntity(light);
    return pixels;
  }

  static int NotBackground(const std::vector<std::uint8_t>& px) {
    int n = 0;
    for (std::size_t i = 0; i < px.size(); i += 4) {
      // The colour must equal the CameraClsColor set in Draw; alpha is ignored.
      n += (px[i] != 0 || px[i + 1] != 0 || px[i + 2] != 64) ? 1 : 0;
    }
    return n;
  }

  // Counts pixels whose red, green and blue differences add up to more than 24: (10, 10, 4) is not
  // counted, (10, 10, 5) is. Both images must have the same size, as b is indexed by a's length.
  static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
      n += (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) >
            24)
               ? 1
               : 0;
    }
    return n;
  }
};

TEST_F(TexturedDraw, TexturedThreeDsModelsDrawWithTheirTextures) {
  for (const char* model : {"cube_with_diffuse_texture.3DS", "test1.3ds"}) {
    SCOPED_TRACE(model);
    ::testing::internal::CaptureStdout();
    TMesh* mesh = LoadMesh(kDir + model, nullptr);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetSurface(1)->brush->tex[0].get(), nullptr);
    const std::vector<std::uint8_t> textured = Draw(mesh);
    // The model must cover more than 9600 of the 480000 pixels.
    EXPECT_GT(NotBackground(textured), kW * kH / 50);

    // The same model without its texture draws visibly differently.
    for (int i = 1; i <= mesh->CountSurfaces(); ++i) mesh->GetSurface(i)->brush->tex[0] = nullptr;
    const std::vector<std::uint8_t> plain = Draw(mesh);
    // The bar scales with the area covered: a model over 50000 pixels must change in more than
    // 5000 of them.
    EXPECT_GT(Differing(textured, plain), NotBackground(textured) / 10);
    // Freed before the next pass, or this model would still be in the world when the next one is
    // drawn.
    FreeEntity(mesh);
  }
}

}  // namespace
