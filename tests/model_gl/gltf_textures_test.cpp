// glTF models drawn (run under xvfb-run): the base colour texture of BoxTextured in its three
// forms (an image file beside the model, a data URI, a buffer view of a binary file), the
// alpha modes and double-sided surfaces, and the handedness model seen the way its maker saw it.
// Full white ambient light and no other light, so a surface shows its colour times its texture.
#include "platform/device/device.h"
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/model/b3d.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "tests/model/gltf_files.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace gltf_test;
using Rgb = std::array<int, 3>;

constexpr int kHeight = 600;
const Rgb kBackground{0, 0, 64};

class GltfDraw : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    start_dir_ = platform::CurrentDir();
    ambient_ = {g_world.ambient_red, g_world.ambient_green, g_world.ambient_blue};
    AmbientLight(255, 255, 255);
    // Without the default texture filter (colour and mipmaps for every texture, set by
    // Graphics3D) a texture's flags are the sampler's.
    ClearTextureFilters();
    camera_ = CreateCamera(nullptr);
    CameraClsColor(camera_, kBackground[0], kBackground[1], kBackground[2]);
    PositionEntity(camera_, 0, 0, -3, 0);
  }
  void TearDown() override {
    EXPECT_EQ(platform::CurrentDir(), start_dir_);
    ClearWorld(1, 0, 1);
    AmbientLight(ambient_[0] * 255, ambient_[1] * 255, ambient_[2] * 255);
    TextureFilter("", kTexColor | kTexMipmapped);
  }

  // The colours drawn where world points land, from one frame.
  std::vector<Rgb> Draw(const std::vector<std::array<float, 3>>& points) {
    RenderWorld();
    std::vector<Rgb> colors;
    for (const auto& p : points) {
      CameraProject(camera_, p[0], p[1], p[2]);
      std::uint8_t px[4];
      gfx::ReadPixels(static_cast<int>(ProjectedX()), kHeight - 1 - static_cast<int>(ProjectedY()), 1,
                      1, px);
      colors.push_back({px[0], px[1], px[2]});
    }
    return colors;
  }

  static bool Near(const Rgb& a, const Rgb& b, int tolerance = 40) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
  }

  TCamera* camera_ = nullptr;
  std::string start_dir_;
  std::array<float, 3> ambient_{};
};

// The samplers: minification with mipmaps; in the separate form S mirrored (drawn repeated) and
// T clamped, in the other two both repeated.
TEST_F(GltfDraw, BoxTexturedShowsItsTextureInEveryForm) {
  struct Form {
    const char* file;
    int flags;
  };
  std::vector<std::array<float, 3>> grid;  // the face towards the camera, at z = -0.5
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) grid.push_back({-0.4f + 0.1f * i, -0.4f + 0.1f * j, -0.5f});
  }
  std::vector<std::vector<Rgb>> drawn;
  for (const Form& form : {Form{"BoxTextured.gltf", kTexColor | kTexMipmapped | kTexClampV},
                           Form{"BoxTexturedEmbedded.gltf", kTexColor | kTexMipmapped},
                           Form{"BoxTextured.glb", kTexColor | kTexMipmapped}}) {
    SCOPED_TRACE(form.file);
    TMesh* box = LoadMesh(Data(form.file), nullptr);
    ASSERT_NE(box, nullptr);
    TTexture* texture = box->GetSurface(1)->brush->tex[0];
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->flags, form.flags);
    EXPECT_EQ(texture->width, 256);
    drawn.push_back(Draw(grid));
    std::set<Rgb> colors(drawn.back().begin(), drawn.back().end());
    EXPECT_GE(colors.size(), 4u);  // the logo's colours, not one flat face

    box->GetSurface(1)->brush->tex[0] = nullptr;
    const std::vector<Rgb> plain = Draw(grid);
    EXPECT_EQ(std::set<Rgb>(plain.begin(), plain.end()).size(), 1u);
    FreeEntity(box);
  }
  EXPECT_EQ(drawn[1], drawn[0]);
  EXPECT_EQ(drawn[2], drawn[0]);
}

// marker.gltf drawn by a camera looking along +z: the red tip on the right of the window, the
// green fin above the white bar, nothing where their mirror images would be. The material is
// single-sided, so the arrow shows only because its fronts face the camera.
TEST_F(GltfDraw, MarkerLooksTheWayItsMakerSawIt) {
  ASSERT_NE(LoadAnimMesh(Data("marker.gltf"), nullptr), nullptr);
  const std::vector<Rgb> c = Draw(
      {{1.2f, 0, -0.5f}, {0, 0.6f, -0.5f}, {0, 0, -0.5f}, {-1.2f, 0, -0.5f}, {0, -0.6f, -0.5f}});
  EXPECT_TRUE(Near(c[0], {255, 0, 0})) << c[0][0] << " " << c[0][1] << " " << c[0][2];
  EXPECT_TRUE(Near(c[1], {0, 255, 0})) << c[1][0] << " " << c[1][1] << " " << c[1][2];
  EXPECT_TRUE(Near(c[2], {255, 255, 255}));
  EXPECT_EQ(c[3], kBackground);
  EXPECT_EQ(c[4], kBackground);
  CameraProject(camera_, 1.2f, 0, -0.5f);
  EXPECT_GT(ProjectedX(), 400);  // right of the window's centre
  CameraProject(camera_, 0, 0.6f, -0.5f);
  EXPECT_LT(ProjectedY(), 300);  // above it
}

// A square from -1 to 1 facing +z (the engine's -z) with a 2 x 2 texture: top row red and white,
// bottom row blue and green, the left column clear (alpha 0). The points are the four texel
// centres on the square.
struct AlphaCase {
  const char* name;
  const char* material;
  bool from_behind;
  Rgb top_left, top_right, bottom_left, bottom_right;
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class AlphaModes : public GltfDraw, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaModes, DrawAsGltfMeansThem) {
  const AlphaCase& c = GetParam();
  auto image = platform::Pixmap::Create(2, 2, platform::PixelFormat::kRGBA8888);
  const std::uint8_t texels[2][8] = {{255, 0, 0, 0, 255, 255, 255, 255},
                                     {0, 0, 255, 0, 0, 255, 0, 255}};
  for (int y = 0; y < 2; ++y) std::copy(texels[y], texels[y] + 8, image->Row(y));
  const std::string png = model_test::ScratchDir() + "/texels.png";
  ASSERT_TRUE(platform::SavePixmapPNG(*image, png));

  GlbBuilder b;
  const int pos = b.Accessor<float>({-1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0}, kFloat, "VEC3", 4);
  const int uv = b.Accessor<float>({0, 0, 0, 1, 1, 1, 1, 0}, kFloat, "VEC2", 4);
  const int indices = b.Accessor<std::uint16_t>({0, 1, 2, 0, 2, 3}, kUnsignedShort, "SCALAR", 6);
  const int view = b.View(model_test::ReadFile(png));
  TMesh* root = LoadBytes(
      b.Build(R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"material":0,"indices":)" +
              std::to_string(indices) + R"(,"attributes":{"POSITION":)" + std::to_string(pos) +
              R"(,"TEXCOORD_0":)" + std::to_string(uv) + R"(}}]}],"materials":[)" + c.material +
              R"(],"textures":[{"source":0,"sampler":0}],)"
              R"("samplers":[{"minFilter":9728,"wrapS":33071,"wrapT":33071}],)"
              R"("images":[{"mimeType":"image/png","bufferView":)" +
              std::to_string(view) + "}]"));
  ASSERT_NE(root, nullptr);
  // The sampler: no mipmaps (NEAREST), clamped both ways; the mode adds the alpha or mask flag.
  const TTexture* texture = root->GetChild(1)->AsMesh()->GetSurface(1)->brush->tex[0];
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->flags & ~(kTexAlpha | kTexMasked), kTexColor | kTexClampU | kTexClampV);
  if (c.from_behind) {
    PositionEntity(camera_, 0, 0, 3, 0);
    RotateEntity(camera_, 0, 180, 0, 0);
  }
  const std::vector<Rgb> got =
      Draw({{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}});
  const Rgb want[] = {c.top_left, c.top_right, c.bottom_left, c.bottom_right};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Near(got[i], want[i]))
        << "point " << i << ": " << got[i][0] << " " << got[i][1] << " " << got[i][2];
  }
}

const Rgb kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

INSTANTIATE_TEST_SUITE_P(
    GltfDraw, AlphaModes,
    ::testing::Values(
        AlphaCase{"Opaque", R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})", false,
                  kRed, kWhite, kBlue, kGreen},
        AlphaCase{"Mask",
                  R"({"alphaMode":"MASK","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})",
                  false, kBackground, kWhite, kBackground, kGreen},
        AlphaCase{
            "Blend",
            R"({"alphaMode":"BLEND","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})",
            false, kBackground, kWhite, kBackground, kGreen},
        AlphaCase{"BackCulled", R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})",
                  true, kBackground, kBackground, kBackground, kBackground},
        AlphaCase{"BackOfDoubleSided",
                  R"({"doubleSided":true,"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})",
                  true, kRed, kWhite, kBlue, kGreen}),
    [](const ::testing::TestParamInfo<AlphaCase>& info) { return std::string(info.param.name); });

}  // namespace
