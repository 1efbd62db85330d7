// The 3DS reader: real files from another project's exporters (checked against the triangle
// counts an independent reader reports), small files built here for the details, and
// malformed files.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/engine.h"
#include "engine/model/loader_3ds.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using Load3ds = ModelTest;

const std::string kDir = std::string(STAY_ABOARD_TESTDATA_DIR) + "/3ds/";

struct RealFile {
  const char* file;
  // Faces in the scene `assimp info <file>` (assimp-utils 5.2.5) lists: the sum over its node
  // hierarchy of each node's mesh faces. For test1.3ds that is 9 nodes of 12 faces; its
  // "Faces" line says 60 because assimp shares identical boxes between nodes.
  int triangles;
  int surfaces;   // triangle-mesh chunks in the file
};

const RealFile kRealFiles[] = {
    {"CameraRollAnim.3ds", 12, 1},
    {"CameraRollAnimWithChildObject.3ds", 24, 2},
    {"TargetCameraAnim.3ds", 12, 1},
    {"fels.3ds", 768, 1},
    {"test1.3ds", 108, 9},
    {"RotatingCube.3DS", 12, 1},
    {"cube_with_diffuse_texture.3DS", 12, 1},
    {"cube_with_specular_texture.3DS", 12, 1},
    {"cubes_with_alpha.3DS", 60, 5},
};

class RealFiles : public ModelTest, public ::testing::WithParamInterface<RealFile> {};

TEST_P(RealFiles, LoadWithTheTriangleCountsOfAnIndependentReader) {
  const RealFile& f = GetParam();
  ::testing::internal::CaptureStdout();
  TMesh* mesh = LoadAnimMesh(kDir + f.file, nullptr);  // ".3ds" in any letter case
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(mesh, nullptr) << out;
  EXPECT_EQ(mesh->CountTriangles(), f.triangles);
  EXPECT_EQ(mesh->CountSurfaces(), f.surfaces);
  EXPECT_EQ(mesh->class_name, "Mesh");
  EXPECT_EQ(NewEntities(), 1u);
  // Every triangle names a vertex of its surface, and normals were computed.
  for (int i = 1; i <= mesh->CountSurfaces(); ++i) {
    TSurface* s = mesh->GetSurface(i);
    for (int t = 0; t < s->CountTriangles(); ++t) {
      for (int c = 0; c < 3; ++c) ASSERT_LT(s->TriangleVertex(t, c), s->CountVertices());
    }
    if (s->CountTriangles() > 0) {
      const int v = s->TriangleVertex(0, 0);
      const float n2 = s->VertexNX(v) * s->VertexNX(v) + s->VertexNY(v) * s->VertexNY(v) +
                       s->VertexNZ(v) * s->VertexNZ(v);
      EXPECT_NEAR(n2, 1, 1e-3);
    }
  }
  // The closing lines: the last surface's triangle-index capacity and its vertex count.
  TSurface* last = mesh->GetSurface(mesh->CountSurfaces());
  const std::string tail = std::to_string(last->tris.size()) + "\n" +
                           std::to_string(last->CountVertices()) + "\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Load3ds, RealFiles, ::testing::ValuesIn(kRealFiles),
                         [](const ::testing::TestParamInfo<RealFile>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(Load3ds, LoadMeshBakesTheModelInPlace) {
  ::testing::internal::CaptureStdout();
  TMesh* anim = LoadAnimMesh(kDir + "fels.3ds", nullptr);
  TMesh* mesh = LoadMesh(kDir + "fels.3ds", nullptr);
  ::testing::internal::GetCapturedStdout();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountTriangles(), 768);
  EXPECT_GT(mesh->MeshWidth(), 0);
  EXPECT_FLOAT_EQ(mesh->MeshWidth(), anim->MeshWidth());
  EXPECT_FLOAT_EQ(mesh->MeshHeight(), anim->MeshHeight());
  EXPECT_EQ(NewEntities(), 2u);
}

TEST_F(Load3ds, LoadAnimMeshPutsTheModelUnderItsParent) {
  TEntity* pivot = CreatePivot(nullptr);
  PositionEntity(pivot, 10, 0, 0, 0);
  ::testing::internal::CaptureStdout();
  TMesh* anim = LoadAnimMesh(kDir + "fels.3ds", pivot);
  TMesh* mesh = LoadMesh(kDir + "fels.3ds", pivot);
  ::testing::internal::GetCapturedStdout();
  for (TMesh* m : {anim, mesh}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetParent(), pivot);
    EXPECT_FLOAT_EQ(EntityX(m, 1), 10);
  }
  EXPECT_EQ(CountChildren(pivot), 2);
}

TEST_F(Load3ds, SmallSceneDetails) {
  const std::string path = ScratchDir() + "/models/scene.3ds";
  WriteFile(path, SmallScene3ds("NOWHERE.PNG", true));
  ::testing::internal::CaptureStdout();
  TMesh* mesh = T3DSLoader::Load(path);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->CountSurfaces(), 2);
  for (int i = 1; i <= 2; ++i) {
    TSurface* s = mesh->GetSurface(i);
    EXPECT_EQ(s->CountVertices(), 3);
    EXPECT_EQ(s->CountTriangles(), 1);  // the face naming vertex 7 is dropped
    for (int set = 0; set < 2; ++set) {
      EXPECT_FLOAT_EQ(s->VertexU(0, set), 0.25f);
      EXPECT_FLOAT_EQ(s->VertexV(0, set), -0.75f);
    }
    EXPECT_EQ(s->brush->name, "mat");  // painted by the face material list
  }
  EXPECT_FLOAT_EQ(mesh->GetSurface(2)->VertexX(1), 2);
  // The missing map's name, the material groups, then the closing lines.
  EXPECT_EQ(out, "NOWHERE.PNG\nmat\nmat\n" + std::to_string(mesh->GetSurface(2)->tris.size()) +
                     "\n3\n");
  EXPECT_EQ(LogCount("face naming a vertex beyond the vertex list"), 1);
}

TEST_F(Load3ds, WithoutTriangleMeshesTheMeshIsEmpty) {
  Chunks3ds c;
  c.Begin(0x4D4D);
  c.Begin(0x3D3D);
  c.Begin(0xAFFF);
  c.End();
  c.End();
  c.End();
  const std::string path = ScratchDir() + "/empty.3ds";
  WriteFile(path, c.bytes());
  ::testing::internal::CaptureStdout();
  TMesh* mesh = T3DSLoader::Load(path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountSurfaces(), 0);
}

TEST_F(Load3ds, WrongHeaderSaysNo3dsFile) {
  const std::string dir = ScratchDir();
  Bytes longer = ReadFile(kDir + "RotatingCube.3DS");
  longer.push_back(0);  // the main chunk's length no longer matches the file
  const Bytes cases[] = {QuadModel(), longer, Bytes{0x4D, 0x4D, 0}, Bytes{}};
  for (const Bytes& bytes : cases) {
    WriteFile(dir + "/wrong.3ds", bytes);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LoadAnimMesh(dir + "/wrong.3ds", nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No 3DS File\n");
  }
  EXPECT_EQ(NewEntities(), 0u);
}

// Every prefix of real files, with the main chunk's length set to the prefix so the header
// passes: a mesh, or a TModelError naming the file, and nothing left behind after an error.
TEST_F(Load3ds, EveryTruncationEndsCleanly) {
  const std::string path = ScratchDir() + "/cut.3ds";
  for (const char* name : {"test1.3ds", "cube_with_diffuse_texture.3DS"}) {
    const Bytes full = ReadFile(kDir + name);
    ASSERT_FALSE(full.empty()) << name;
    int errors = 0;
    ::testing::internal::CaptureStdout();
    // Every cut of the small file; every fifth of the larger one (same chunk kinds, repeated).
    const std::size_t step = full.size() > 4000 ? 5 : 1;
    for (std::size_t n = 6; n < full.size(); n += step) {
      SCOPED_TRACE(::testing::Message() << name << " cut to " << n << " bytes");
      Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      FixMainLength(cut);
      WriteFile(path, cut);
      try {
        if (TMesh* m = T3DSLoader::Load(path)) m->FreeEntity();
      } catch (const TModelError& e) {
        ++errors;
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
      ASSERT_EQ(NewEntities(), 0u);
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_GT(errors, 0) << name;
  }
}

TEST_F(Load3ds, ChunkLengthShorterThanItsHeaderIsAnError) {
  Chunks3ds c;
  c.Begin(0x4D4D);
  c.Begin(0x3D3D);
  c.Short(0x1234);  // an unknown chunk claiming 2 bytes: skipping it would step backwards
  c.Int(2);
  c.End();
  c.End();
  const std::string path = ScratchDir() + "/loop.3ds";
  WriteFile(path, c.bytes());
  EXPECT_THROW(T3DSLoader::Load(path), TModelError);
  EXPECT_EQ(NewEntities(), 0u);
}

TEST(Loader3dsChunks, ColourAndPercentSubChunks) {
  T3DSLoader l;
  Chunks3ds c;
  for (float f : {0.5f, 0.25f, 1.0f}) c.Float(f);
  Bytes bytes = c.bytes();
  bytes.insert(bytes.end(), {255, 51, 0, 50, 0});
  l.Stream.OpenMemory(bytes, "chunks");
  float r = 0, g = 0, b = 0;
  l.ReadRGB(0x10, r, g, b);
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  l.ReadRGB(0x11, r, g, b);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 0.2f);
  EXPECT_FLOAT_EQ(l.ReadPercent(0x30), 0.5f);
  EXPECT_TRUE(l.Stream.Eof());
}

}  // namespace
