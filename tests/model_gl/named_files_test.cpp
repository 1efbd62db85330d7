// The files a model names (textures of B3D, 3DS, OBJ and glTF models, OBJ material libraries,
// glTF buffers), found the same way by every reader: from the model's folder, climbing out of it
// with ".." when the name says so (and saying which file that opened), never at an absolute path
// or a uri, and never from anything but a regular file. Run under xvfb-run: textures need a
// window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/pixmap.h"
#include "tests/model/model_files.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/outside_files.h"

namespace {

using namespace model_test;
namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

const Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kYellow = {255, 255, 0};

void WritePng(const std::string& path, Rgb colour) {
  auto p = platform::Pixmap::Create(4, 4, platform::PixelFormat::kRGBA8888);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* t = p->Row(y) + 4 * x;
      t[0] = static_cast<std::uint8_t>(colour[0]);
      t[1] = static_cast<std::uint8_t>(colour[1]);
      t[2] = static_cast<std::uint8_t>(colour[2]);
      t[3] = 255;
    }
  }
  ASSERT_TRUE(platform::SavePixmapPNG(*p, path)) << path;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

// The first surface in the tree, depth first.
TSurface* FirstSurface(TEntity* e) {
  if (TMesh* m = e->AsMesh(); m != nullptr && m->CountSurfaces() > 0) return m->GetSurface(1);
  for (TEntity* child : e->child_list) {
    if (TSurface* s = FirstSurface(child)) return s;
  }
  return nullptr;
}

// The colour of texel (0, 0) of the first surface's texture; none when it has no texture.
std::optional<Rgb> TextureColour(TEntity* model) {
  TSurface* s = FirstSurface(model);
  if (s == nullptr || s->brush == nullptr || s->brush->tex[0] == nullptr) return std::nullopt;
  const auto& pixmap = s->brush->tex[0]->pixmap;
  if (!pixmap) return std::nullopt;
  const std::uint8_t* t = pixmap->Row(0);
  return Rgb{t[0], t[1], t[2]};
}

const char kObjTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n";

// A JSON string's text.
std::string Json(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  return out;
}

// A triangle with texture coordinates in `buffer` (60 bytes: written by TriangleBuffer), its
// material's base colour texture in `image`.
std::string GltfNaming(const std::string& image, const std::string& buffer) {
  return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + Json(buffer) +
         R"(","byteLength":60}],"bufferViews":[{"buffer":0,"byteLength":36},)"
         R"({"buffer":0,"byteOffset":36,"byteLength":24}],"accessors":[)"
         R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],)"
         R"("max":[1,1,0]},{"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}],)"
         R"("images":[{"uri":")" + Json(image) +
         R"("}],"textures":[{"source":0}],"materials":[{"pbrMetallicRoughness":)"
         R"({"baseColorTexture":{"index":0}}}],"meshes":[{"primitives":[{"attributes":)"
         R"({"POSITION":0,"TEXCOORD_0":1},"material":0}]}],"nodes":[{"mesh":0}],)"
         R"("scenes":[{"nodes":[0]}],"scene":0})";
}

Bytes TriangleBuffer() {
  Bytes bin(60);
  const float values[15] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
  std::memcpy(bin.data(), values, sizeof values);
  return bin;
}

// A scratch tree: root/models holds the models, with red.png, a yellow green.png and a folder
// sub.png; root/shared/blue.png is reached with ".."; root/elsewhere holds a green green.png
// and only.png, named by absolute paths; root/pipe.png is a named pipe.
class NamedFiles : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    start_dir_ = platform::CurrentDir();
    root_ = fs::weakly_canonical(ScratchDir()).generic_string();
    models_ = root_ + "/models";
    fs::create_directories(models_ + "/sub.png");
    fs::create_directories(root_ + "/shared");
    fs::create_directories(root_ + "/elsewhere");
    WritePng(models_ + "/red.png", kRed);
    WritePng(models_ + "/green.png", kYellow);
    WritePng(root_ + "/shared/blue.png", kBlue);
    WritePng(root_ + "/elsewhere/green.png", {0, 255, 0});
    WritePng(root_ + "/elsewhere/only.png", {0, 255, 0});
#ifndef _WIN32
    pipe_ = std::make_unique<test_support::WatchedPipe>(root_ + "/pipe.png");
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    pipe_.reset();
#endif
    EXPECT_EQ(platform::CurrentDir(), start_dir_);
    ClearWorld(1, 0, 1);
  }

  struct Name {
    const char* what;
    std::string name;
    std::optional<Rgb> colour;  // of the texture loaded; none: no texture
    std::string log;            // a line that says so
  };
  std::vector<Name> Names() const {
    return {
        {"beside the model", "red.png", kRed, ""},
        {"climbing out with ..", "../shared/blue.png", kBlue,
         "\"../shared/blue.png\" is outside the model's folder; opening " + root_ +
             "/shared/blue.png"},
        {"absolute, with a file of its bare name beside the model", root_ + "/elsewhere/green.png",
         kYellow, "is an absolute path, which is not opened; green.png is looked for"},
        {"absolute, with nothing of its name beside the model", root_ + "/elsewhere/only.png",
         std::nullopt, "is an absolute path, which is not opened"},
        {"a Windows path", "C:\\textures\\red.png", kRed, "is an absolute path"},
        {"a device", test_support::kEndlessDevice, std::nullopt, "is an absolute path"},
        {"a uri", "http://example.com/red.png", std::nullopt, "is a uri, which is not read"},
        {"a file uri", "file://" + models_ + "/red.png", std::nullopt, "is a uri"},
        {"a folder", "sub.png", std::nullopt, "sub.png is a folder"},
#ifndef _WIN32  // Windows' named pipes are not files of the file system
        {"a named pipe", "../pipe.png", std::nullopt, "is not a regular file"},
#endif
    };
  }

  std::string start_dir_, root_, models_;
#ifndef _WIN32
  std::unique_ptr<test_support::WatchedPipe> pipe_;
#endif
  // Whether a reader opened the named pipe (there is none on Windows).
  bool PipeOpened() const {
#ifdef _WIN32
    return false;
#else
    return pipe_->Opened();
#endif
  }
};

TEST_F(NamedFiles, TexturesOfEveryFormatAreFoundTheSameWay) {
  const struct Format {
    const char* ext;
    std::function<void(const std::string& model, const std::string& texture)> write;
  } formats[] = {
      {"b3d",
       [](const std::string& m, const std::string& t) {
         b3d::TextureEntry texture;
         texture.file = t;
         WriteFile(m, TexturedQuad({texture}));
       }},
      {"3ds",
       [](const std::string& m, const std::string& t) { WriteFile(m, SmallScene3ds(t, false)); }},
      {"obj",
       [](const std::string& m, const std::string& t) {
         WriteText(m, std::string("mtllib m.mtl\n") + kObjTriangle);
         WriteText(fs::path(m).parent_path().string() + "/m.mtl", "newmtl a\nmap_Kd " + t + "\n");
       }},
      {"gltf",
       [](const std::string& m, const std::string& t) {
         WriteText(m, GltfNaming(t, "m.bin"));
         WriteFile(fs::path(m).parent_path().string() + "/m.bin", TriangleBuffer());
       }},
  };
  for (const Format& format : formats) {
    for (const Name& n : Names()) {
      SCOPED_TRACE(std::string(format.ext) + ": " + n.what);
      const std::string model = models_ + "/m." + format.ext;
      format.write(model, n.name);
      LogCapture log;
      ::testing::internal::CaptureStdout();  // the 3DS reader writes what it reads there
      TMesh* mesh = LoadAnimMesh(model, nullptr);
      ::testing::internal::GetCapturedStdout();
      ASSERT_NE(mesh, nullptr);
      const std::optional<Rgb> colour = TextureColour(mesh);
      EXPECT_TRUE(colour == n.colour) << (colour ? "a texture of another colour" : "no texture");
      EXPECT_TRUE(n.log.empty() || log.Contains("m." + std::string(format.ext) + ": "))
          << "the model is not named";
      EXPECT_TRUE(n.log.empty() || log.Contains(n.log)) << "no line with: " << n.log;
      FreeEntity(mesh);
    }
  }
  EXPECT_FALSE(PipeOpened()) << "a reader opened the pipe";
}

TEST_F(NamedFiles, MaterialLibrariesAndBuffersAreFoundTheSameWay) {
  // The library gives material "a" a green diffuse colour; a surface without it is white.
  WriteText(models_ + "/lib.mtl", "newmtl a\nKd 0 1 0\n");
  WriteText(root_ + "/shared/lib.mtl", "newmtl a\nKd 0 1 0\n");
  WriteText(root_ + "/elsewhere/lib.mtl", "newmtl a\nKd 0 1 0\n");
  WriteFile(models_ + "/tri.bin", TriangleBuffer());
  WriteFile(root_ + "/shared/tri.bin", TriangleBuffer());
  WriteFile(root_ + "/elsewhere/only.bin", TriangleBuffer());
  const struct Case {
    const char* what;
    std::string library, buffer;
    bool found;
    std::string log;
  } cases[] = {
      {"beside the model", "lib.mtl", "tri.bin", true, ""},
      {"climbing out with ..", "../shared/lib.mtl", "../shared/tri.bin", true,
       "is outside the model's folder; opening " + root_ + "/shared/"},
      {"absolute, with its bare name beside the model", root_ + "/elsewhere/lib.mtl",
       root_ + "/elsewhere/tri.bin", true, "is an absolute path, which is not opened"},
      {"absolute, with nothing of its name beside the model", root_ + "/elsewhere/only.mtl",
       root_ + "/elsewhere/only.bin", false, "is an absolute path, which is not opened"},
      {"a uri", "https://example.com/lib.mtl", "https://example.com/tri.bin", false,
       "is a uri, which is not read"},
#ifndef _WIN32
      {"a named pipe", "../pipe.png", "../pipe.png", false, "is not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      LogCapture log;
      WriteText(models_ + "/m.obj", "mtllib " + c.library + "\n" + kObjTriangle);
      TMesh* mesh = LoadAnimMesh(models_ + "/m.obj", nullptr);
      ASSERT_NE(mesh, nullptr);
      EXPECT_FLOAT_EQ(mesh->GetSurface(1)->brush->red, c.found ? 0 : 1) << "library";
      EXPECT_TRUE(c.log.empty() || log.Contains(c.log)) << "obj: no line with: " << c.log;
      FreeEntity(mesh);
    }
    LogCapture log;
    WriteText(models_ + "/m.gltf", GltfNaming("red.png", c.buffer));
    if (c.found) {
      TMesh* mesh = LoadAnimMesh(models_ + "/m.gltf", nullptr);
      ASSERT_NE(mesh, nullptr);
      EXPECT_NE(FirstSurface(mesh), nullptr);
      FreeEntity(mesh);
    } else {
      EXPECT_THROW(LoadAnimMesh(models_ + "/m.gltf", nullptr), TModelError) << "buffer";
    }
    EXPECT_TRUE(c.log.empty() || log.Contains(c.log)) << "gltf: no line with: " << c.log;
  }
  EXPECT_FALSE(PipeOpened()) << "a reader opened the pipe";
}

}  // namespace
