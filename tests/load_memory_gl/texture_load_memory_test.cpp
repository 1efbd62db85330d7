// Models that name images: everything their load makes (decoded pixels, prepared copies,
// texture frames and their OpenGL objects) is charged to the load's one budget, so a file of a
// few kilobytes that asks for gigabytes of pixels or a million textures loads within the bound
// of docs/conventions.md (the model's textures left out, with a log line). Every allocation is
// counted (tests/support/alloc_count), the OpenGL driver's included.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/mesh/texture.h"
#include "engine/model/gltf_accessor.h"
#include "tests/model/gltf_files.h"
#include "tests/model/model_files.h"
#include "tests/support/alloc_count/alloc_count.h"
#include "tests/support/gl_fixture.h"

namespace {

using model_test::Bytes;

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

// A PNG of width x height, all black (grey, or with alpha when rgba), compressed row by row (so
// building a large one costs little memory).
Bytes BlackPng(int width, int height, bool rgba = false) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(rgba ? 6 : 0), 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  Bytes row(static_cast<std::size_t>(width) * (rgba ? 4 : 1) + 1, 0), idat;
  std::uint8_t buffer[1 << 16];
  for (int y = 0; y <= height; ++y) {
    z.next_in = row.data();
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
      idat.insert(idat.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  Chunk(out, "IDAT", idat);
  Chunk(out, "IEND", {});
  return out;
}

// A glb with one triangle per image entry, each entry naming the same PNG in one buffer view.
Bytes GlbWithSharedImage(const Bytes& png, int entries) {
  gltf_test::GlbBuilder b;
  const int positions = b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, gltf_test::kFloat, "VEC3", 3,
                                          ",\"min\":[0,0,0],\"max\":[1,1,0]");
  const int uvs = b.Accessor<float>({0, 0, 1, 0, 0, 1}, gltf_test::kFloat, "VEC2", 3);
  const int view = b.View(png);
  std::string images, textures, materials, primitives;
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    const std::string sep = i ? "," : "";
    images += sep + "{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"image/png\"}";
    textures += sep + "{\"source\":" + n + "}";
    materials += sep + "{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + n + "}}}";
    primitives += sep + "{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
                  ",\"TEXCOORD_0\":" + std::to_string(uvs) + "},\"material\":" + n + "}";
  }
  return b.Build("\"images\":[" + images + "],\"textures\":[" + textures + "],\"materials\":[" +
                 materials + "],\"meshes\":[{\"primitives\":[" + primitives +
                 "]}],\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}]");
}

class TextureLoadMemory : public GlTest {
 protected:
  void TearDown() override { ClearWorld(1, 1, 1); }
};

TEST_F(TextureLoadMemory, AGlbImageOfGigabytesOfPixelsStaysWithinTheBudget) {
  // An 8192 x 8192 image (256 MiB of RGBA pixels) in 66 KB, named by two image entries.
  const Bytes file = GlbWithSharedImage(BlackPng(8192, 8192), 2);
  ASSERT_LT(file.size(), 80u * 1024);
  const std::string path = model_test::ScratchDir() + "/huge_image.glb";
  model_test::WriteFile(path, file);
  const std::int64_t bound = gltf::LoadBudgetFor(static_cast<std::int64_t>(file.size()));
  LogCapture log;
  TMesh* mesh = nullptr;
  const std::int64_t peak = test_support::PeakDuring([&] { mesh = LoadAnimMesh(path, nullptr); });
  ASSERT_NE(mesh, nullptr);
  EXPECT_LE(peak, bound) << (peak >> 20) << " MiB against " << (bound >> 20) << " MiB";
  EXPECT_TRUE(log.Contains("image too large")) << "no line says why the image was left out";
}

TEST_F(TextureLoadMemory, ImageEntriesNamingOneSourceShareOneDecodedImage) {
  // RGBA, so that each texture keeps the decoded image itself as its pixel map.
  const Bytes file = GlbWithSharedImage(BlackPng(256, 256, true), 16);
  const std::string path = model_test::ScratchDir() + "/shared_image.glb";
  model_test::WriteFile(path, file);
  TMesh* root = LoadAnimMesh(path, nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(CountChildren(root), 1);
  TMesh* mesh = GetChild(root, 1)->AsMesh();
  ASSERT_NE(mesh, nullptr);
  std::vector<TTexture*> textures;
  for (int i = 1; i <= CountSurfaces(mesh); ++i) {
    TBrush* brush = GetSurfaceBrush(GetSurface(mesh, i));
    if (TTexture* t = brush ? GetBrushTexture(brush, 0) : nullptr) textures.push_back(t);
  }
  ASSERT_EQ(textures.size(), 16u);
  for (TTexture* t : textures) {
    ASSERT_NE(t->pixmap, nullptr);
    EXPECT_EQ(t->pixmap->Pixels(), textures[0]->pixmap->Pixels()) << "decoded again";
  }
}

TEST_F(TextureLoadMemory, AStripNameInAMaterialFileIsCappedAndCharged) {
  // A 1000 x 100 image beside a small OBJ whose material names it as 100 000 frames of one
  // texel (each frame a texture of its own: past the frame cap), and as 16 384 (within the
  // cap, past what the load's budget allows for the frames).
  const std::string dir = model_test::ScratchDir();
  const Bytes png = BlackPng(1000, 100);
  const std::string names[] = {"grey.png[1,1,0,100000]", "grey.png[1,1,0,16384]"};
  for (const std::string& name : names) {
    model_test::WriteFile(dir + "/" + name, png);
    const std::string obj = "mtllib strip.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl m\n"
                            "f 1/1 2/1 3/1\n";
    const std::string mtl = "newmtl m\nmap_Kd " + name + "\n";
    model_test::WriteFile(dir + "/strip.obj", Bytes(obj.begin(), obj.end()));
    model_test::WriteFile(dir + "/strip.mtl", Bytes(mtl.begin(), mtl.end()));
    const std::int64_t files = static_cast<std::int64_t>(obj.size() + mtl.size() + png.size());
    const std::int64_t bound = 16 * files +
                               kBudgetPerImageFileByte * static_cast<std::int64_t>(png.size()) +
                               (std::int64_t{16} << 20);
    LogCapture log;
    TMesh* mesh = nullptr;
    const std::int64_t peak =
        test_support::PeakDuring([&] { mesh = LoadAnimMesh(dir + "/strip.obj", nullptr); });
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_LE(peak, bound) << name << ": " << (peak >> 20) << " MiB";
    EXPECT_TRUE(log.Contains("ERROR: Cannot load texture: " + name)) << name;
    FreeEntity(mesh);
  }
}

}  // namespace
