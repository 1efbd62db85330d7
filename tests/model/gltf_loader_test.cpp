// The glTF reader without a window: real files (counts checked against `assimp info`), the
// engine's left-handed space, materials as brushes, vertex data in its encodings, surfaces
// split at 65536 vertices, skins and animations played through Animate and UpdateWorld,
// malformed files, picking and copies. Textures drawn are checked in tests/model_gl.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>

#include "engine/engine.h"
#include "engine/mesh/brush.h"
// tinygltf as the engine compiles it (gltf_document.cpp), to compare with its own reading.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include "engine/model/gltf_document.h"
#include "platform/files.h"
#include "tests/model/gltf_files.h"

namespace {

using namespace model_test;
using namespace gltf_test;
using GltfLoad = ModelTest;

// The index of the vertex of s at (x, y, z) (engine space), or -1.
int FindVertex(const TSurface* s, float x, float y, float z) {
  for (int v = 0; v < s->CountVertices(); ++v) {
    if (std::fabs(s->VertexX(v) - x) < 1e-4f && std::fabs(s->VertexY(v) - y) < 1e-4f &&
        std::fabs(s->VertexZ(v) - z) < 1e-4f) {
      return v;
    }
  }
  return -1;
}

// Vertex v of a mesh's first surface in world space, as its cached matrix places it after the
// world's matrices are brought up to date.
void ExpectWorldVertex(TMesh* mesh, int v, float x, float y, float z, float tolerance) {
  const TSurface* s = mesh->GetSurface(1);
  ASSERT_NE(s, nullptr);
  TFormPoint(s->VertexX(v), s->VertexY(v), s->VertexZ(v), mesh, nullptr);
  EXPECT_NEAR(TFormedX(), x, tolerance);
  EXPECT_NEAR(TFormedY(), y, tolerance);
  EXPECT_NEAR(TFormedZ(), z, tolerance);
}

void ExpectVertex(const TSurface* s, int v, float x, float y, float z, float tolerance) {
  ASSERT_GE(v, 0);
  EXPECT_NEAR(s->VertexX(v), x, tolerance);
  EXPECT_NEAR(s->VertexY(v), y, tolerance);
  EXPECT_NEAR(s->VertexZ(v), z, tolerance);
}

// ---- real files ----

struct RealFile {
  const char* name;
  const char* file;
  int surfaces, triangles, vertices;  // vertices -1: not compared
};
void PrintTo(const RealFile& c, std::ostream* os) { *os << c.name; }

class GltfFiles : public ModelTest, public ::testing::WithParamInterface<RealFile> {};

// The counts are those of `assimp info` (Debian's assimp-utils) except where noted:
// - points and lines are not drawn by the engine, so those files load as an empty tree;
// - 2CylinderEngine: assimp lists each glTF mesh once (34 primitives, 75 730 triangles, of which
//   it reports the 10 419 degenerate ones, repeated corners or equal positions, as lines and
//   the rest, 65 311, as triangles), while LoadAnimMesh makes a mesh entity for each of the 67
//   nodes that use one of its 29 meshes: 115 surfaces of 121 496 triangles, degenerate ones
//   kept (they draw nothing).
TEST_P(GltfFiles, LoadWithTheirCounts) {
  const RealFile& c = GetParam();
  TMesh* root = LoadAnimMesh(Data(c.file), nullptr);
  ASSERT_NE(root, nullptr);
  const Counts counts = CountTree(root);
  EXPECT_EQ(counts.surfaces, c.surfaces);
  EXPECT_EQ(counts.triangles, c.triangles);
  if (c.vertices >= 0) {
    EXPECT_EQ(counts.vertices, c.vertices);
  }
  EXPECT_EQ(root->class_name, "Mesh");
}

INSTANTIATE_TEST_SUITE_P(
    GltfLoad, GltfFiles,
    ::testing::Values(RealFile{"BoxTexturedSeparate", "BoxTextured.gltf", 1, 12, 24},
                      RealFile{"BoxTexturedBinary", "BoxTextured.glb", 1, 12, 24},
                      RealFile{"BoxTexturedEmbedded", "BoxTexturedEmbedded.gltf", 1, 12, 24},
                      RealFile{"SimpleSkin", "simple_skin.gltf", 1, 8, 10},
                      RealFile{"Engine", "2CylinderEngine.glb", 115, 121496, -1},
                      RealFile{"Points", "modes/Mesh_PrimitiveMode_00.gltf", 0, 0, 0},
                      RealFile{"Lines", "modes/Mesh_PrimitiveMode_01.gltf", 0, 0, 0},
                      RealFile{"Strip", "modes/Mesh_PrimitiveMode_04.gltf", 1, 2, 4},
                      RealFile{"Fan", "modes/Mesh_PrimitiveMode_05.gltf", 1, 2, 4},
                      RealFile{"IndexedStrip", "modes/Mesh_PrimitiveMode_11.gltf", 1, 2, 4},
                      RealFile{"IndexedFan", "modes/Mesh_PrimitiveMode_12.gltf", 1, 2, 4},
                      RealFile{"Indices32", "modes/Mesh_PrimitiveMode_13.gltf", 1, 2, 4},
                      RealFile{"Indices8", "modes/Mesh_PrimitiveMode_14.gltf", 1, 2, 4},
                      RealFile{"Indices16", "modes/Mesh_PrimitiveMode_15.gltf", 1, 2, 4}),
    [](const ::testing::TestParamInfo<RealFile>& info) { return std::string(info.param.name); });

TEST_F(GltfLoad, PointsAndLinesAreSkippedWithOneLogLine) {
  ASSERT_NE(LoadAnimMesh(Data("modes/Mesh_PrimitiveMode_00.gltf"), nullptr), nullptr);
  ASSERT_NE(LoadAnimMesh(Data("modes/Mesh_PrimitiveMode_01.gltf"), nullptr), nullptr);
  EXPECT_EQ(LogCount("points and lines are not drawn"), 2);  // one per load
}

// Every primitive-mode file draws the same square, x and y from -0.5 to 0.5 in the plane z = 0,
// its front towards +z. Without normals in the files the engine builds them; in the engine's
// space that front faces -z, towards a camera looking along +z.
TEST_F(GltfLoad, StripsAndFansKeepTheirFrontsAndGetBuiltNormals) {
  for (const char* file :
       {"Mesh_PrimitiveMode_04.gltf", "Mesh_PrimitiveMode_05.gltf", "Mesh_PrimitiveMode_11.gltf",
        "Mesh_PrimitiveMode_12.gltf", "Mesh_PrimitiveMode_14.gltf"}) {
    SCOPED_TRACE(file);
    TMesh* root = LoadAnimMesh(Data(std::string("modes/") + file), nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->CountChildren(), 1);
    const TSurface* s = root->GetChild(1)->AsMesh()->GetSurface(1);
    ASSERT_NE(s, nullptr);
    for (int t = 0; t < s->CountTriangles(); ++t) {
      EXPECT_NEAR(s->TriangleNX(t), 0, 1e-6);
      EXPECT_LT(s->TriangleNZ(t), 0);
    }
    for (int v = 0; v < s->CountVertices(); ++v) EXPECT_NEAR(s->VertexNZ(v), -1, 1e-6);
    EXPECT_NE(FindVertex(s, 0.5f, 0.5f, 0), -1);
    EXPECT_NE(FindVertex(s, -0.5f, -0.5f, 0), -1);
  }
}

TEST_F(GltfLoad, ExtensionInAnyLetterCaseAndLoadMeshCollapsesTheTree) {
  const std::string path = ScratchDir() + "/BOX.GLB";
  std::filesystem::copy_file(Data("BoxTextured.glb"), path);
  TMesh* mesh = LoadMesh(path, nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(NewEntities(), 1u);
  EXPECT_EQ(mesh->CountTriangles(), 12);
  EXPECT_FLOAT_EQ(mesh->MeshWidth(), 1);
  EXPECT_FLOAT_EQ(mesh->MeshDepth(), 1);
}

// ---- the engine's space ----

// marker.gltf (tests/data/gltf/SOURCE.md): an arrow facing +z at z = 0.5, its red tip pointing
// right (+x) and its green fin up (+y); "turned" is turned 90 degrees about +y and holds "tip"
// at (0, 0, 1). Mirrored into the engine's space, the arrow lies at z = -0.5 and faces -z, a
// camera looking along +z at it sees the tip on its right and the fin above: the picture the
// model's maker saw. The turn carries (0, 0, 1) to (1, 0, 0) in both spaces; in the engine that
// is a yaw of +90 (forward turned to the left, -x, as forward's mirror image -z goes to +x).
TEST_F(GltfLoad, TheModelIsMirroredIntoTheEnginesSpace) {
  TMesh* root = LoadAnimMesh(Data("marker.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "marker");      // the scene's name
  ASSERT_EQ(root->CountChildren(), 2);  // two root nodes under one root mesh
  TEntity* body = FindChild(root, "body");
  TEntity* turned = FindChild(root, "turned");
  TEntity* tip = FindChild(root, "tip");
  ASSERT_TRUE(body && turned && tip);
  EXPECT_EQ(tip->GetParent(), turned);
  EXPECT_NEAR(EntityZ(body, 1), -0.5f, 1e-6);
  EXPECT_NEAR(EntityX(tip, 1), 1, 1e-5);
  EXPECT_NEAR(EntityY(tip, 1), 0, 1e-5);
  EXPECT_NEAR(EntityZ(tip, 1), 0, 1e-5);
  EXPECT_NEAR(EntityYaw(turned, 0), 90, 1e-3);

  TMesh* arrow = body->AsMesh();
  ASSERT_EQ(arrow->CountSurfaces(), 3);  // bar, tip, fin
  const TSurface* bar = arrow->GetSurface(1);
  const TSurface* red = arrow->GetSurface(2);
  const TSurface* fin = arrow->GetSurface(3);
  EXPECT_NE(FindVertex(red, 1.5f, 0, 0), -1);  // the tip, on the right
  EXPECT_NE(FindVertex(fin, 0, 1, 0), -1);     // the fin, above
  for (const TSurface* s : {bar, red, fin}) {
    for (int t = 0; t < s->CountTriangles(); ++t) EXPECT_LT(s->TriangleNZ(t), 0);  // fronts to -z
    for (int v = 0; v < s->CountVertices(); ++v) EXPECT_FLOAT_EQ(s->VertexNZ(v), -1);
  }
  EXPECT_EQ(bar->brush->name, "white");
  EXPECT_EQ(red->brush->name, "red");
  EXPECT_FLOAT_EQ(red->brush->green, 0);
  EXPECT_EQ(fin->brush->fx & kFxVertexColors, kFxVertexColors);
  EXPECT_FLOAT_EQ(fin->VertexGreen(0), 255);
  EXPECT_FLOAT_EQ(fin->VertexRed(0), 0);
}

// ---- materials and vertex data ----

// One triangle (0,0,0) (1,0,0) (0,1,0) as mesh 0 with the primitive's other JSON members given,
// the nodes (node 0 the scene's root; by default one named "tri" holding the mesh) and other
// top-level members.
Bytes Triangle(GlbBuilder& b, const std::string& primitive_members, const std::string& members,
               const std::string& nodes = R"([{"name":"tri","mesh":0}])") {
  const int pos = b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
  return b.Build(R"("scenes":[{"nodes":[0]}],"nodes":)" + nodes +
                 R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(pos) +
                 "}" + primitive_members + "}]}]" + members);
}

// Morph targets are not read: the base shape loads, with one log line.
TEST_F(GltfLoad, MorphTargetsKeepTheBaseShapeWithOneLogLine) {
  GlbBuilder b;
  const int offsets = b.Accessor<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);
  TMesh* root = LoadBytes(Triangle(
      b, R"(,"targets":[{"POSITION":)" + std::to_string(offsets) + "}]", ""));
  ASSERT_NE(root, nullptr);
  const TSurface* s = FindChild(root, "tri")->AsMesh()->GetSurface(1);
  ASSERT_EQ(s->CountVertices(), 3);
  for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(s->VertexZ(v), 0);
  EXPECT_EQ(LogCount("morph targets are not read"), 1);
}

struct MaterialCase {
  const char* name;
  const char* material;
  float red, green, blue, alpha;
  int fx;
};
void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.name; }

class GltfMaterials : public ModelTest, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(GltfMaterials, BecomeBrushes) {
  const MaterialCase& c = GetParam();
  GlbBuilder b;
  TMesh* root = LoadBytes(
      Triangle(b, R"(,"material":0)", std::string(R"(,"materials":[)") + c.material + "]"));
  ASSERT_NE(root, nullptr);
  const TBrush& brush = *FindChild(root, "tri")->AsMesh()->GetSurface(1)->brush;
  EXPECT_FLOAT_EQ(brush.red, c.red);
  EXPECT_FLOAT_EQ(brush.green, c.green);
  EXPECT_FLOAT_EQ(brush.blue, c.blue);
  EXPECT_FLOAT_EQ(brush.alpha, c.alpha);
  EXPECT_EQ(brush.fx, c.fx);
  EXPECT_EQ(brush.name, "m");
}

INSTANTIATE_TEST_SUITE_P(
    GltfLoad, GltfMaterials,
    ::testing::Values(
        // Opaque surfaces ignore the factor's alpha.
        MaterialCase{"Opaque",
                     R"({"name":"m","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,0.5]}})",
                     0.5f, 0.25f, 1, 1, 0},
        MaterialCase{"Blend",
                     R"({"name":"m","alphaMode":"BLEND",)"
                     R"("pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]}})",
                     1, 1, 1, 0.5f, kFxForceAlpha},
        // Without a texture the mask cuts the whole surface or nothing.
        MaterialCase{"MaskBelowCutoff",
                     R"({"name":"m","alphaMode":"MASK","alphaCutoff":0.5,)"
                     R"("pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.3]}})",
                     1, 1, 1, 0, 0},
        MaterialCase{"MaskAboveCutoff",
                     R"({"name":"m","alphaMode":"MASK","alphaCutoff":0.5,)"
                     R"("pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.7]}})",
                     1, 1, 1, 1, 0},
        MaterialCase{"DoubleSided", R"({"name":"m","doubleSided":true})", 1, 1, 1, 1,
                     kFxDoubleSided},
        // Emission shows as full-bright, the colour what the surface shows in full light.
        MaterialCase{"Emissive",
                     R"({"name":"m","emissiveFactor":[0.5,0,0],)"
                     R"("pbrMetallicRoughness":{"baseColorFactor":[0.25,0.25,0.25,1]}})",
                     0.75f, 0.25f, 0.25f, 1, kFxFullBright},
        MaterialCase{"Unlit", R"({"name":"m","extensions":{"KHR_materials_unlit":{}}})", 1, 1, 1, 1,
                     kFxFullBright}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) {
      return std::string(info.param.name);
    });

// Colours as three floats (multiplied by the base colour factor), texture coordinates as
// normalized bytes and shorts, 8-bit indices, and a sparse accessor moving one position.
TEST_F(GltfLoad, VertexDataInItsEncodings) {
  GlbBuilder b;
  b.Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);  // view 0
  Bytes sparse_index, sparse_value;
  Put<std::uint16_t>(sparse_index, {2});
  Put<float>(sparse_value, {0, 2, 0});
  const int pos = b.Accessor(R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
                             R"("sparse":{"count":1,"indices":{"bufferView":)" +
                             std::to_string(b.View(sparse_index)) +
                             R"(,"componentType":5123},"values":{"bufferView":)" +
                             std::to_string(b.View(sparse_value)) + "}}}");
  const int color =
      b.Accessor<float>({0.5f, 1, 0.25f, 0.5f, 1, 0.25f, 0.5f, 1, 0.25f}, kFloat, "VEC3", 3);
  const int uv0 = b.Accessor<std::uint8_t>({255, 0, 0, 255, 51, 102}, kUnsignedByte, "VEC2", 3,
                                           R"(,"normalized":true)");
  const int uv1 = b.Accessor<std::uint16_t>({0, 65535, 65535, 0, 0, 0}, kUnsignedShort, "VEC2", 3,
                                            R"(,"normalized":true)");
  const int indices = b.Accessor<std::uint8_t>({0, 1, 2}, kUnsignedByte, "SCALAR", 3);
  const Bytes glb =
      b.Build(R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"tri","mesh":0}],)"
              R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.5,1,1,1]}}],)"
              R"("meshes":[{"primitives":[{"material":0,"indices":)" +
              std::to_string(indices) + R"(,"attributes":{"POSITION":)" + std::to_string(pos) +
              R"(,"COLOR_0":)" + std::to_string(color) + R"(,"TEXCOORD_0":)" + std::to_string(uv0) +
              R"(,"TEXCOORD_1":)" + std::to_string(uv1) + "}}]}]");

  TMesh* root = LoadBytes(glb);
  ASSERT_NE(root, nullptr);
  const TSurface* s = FindChild(root, "tri")->AsMesh()->GetSurface(1);
  ASSERT_EQ(s->CountVertices(), 3);
  ExpectVertex(s, 2, 0, 2, 0, 1e-6f);  // moved by the sparse entry
  ExpectVertex(s, 1, 1, 0, 0, 1e-6f);
  EXPECT_FLOAT_EQ(s->VertexRed(0), 0.25f * 255);  // 0.5 x 0.5
  EXPECT_FLOAT_EQ(s->VertexGreen(0), 255);
  EXPECT_FLOAT_EQ(s->VertexBlue(0), 0.25f * 255);
  EXPECT_FLOAT_EQ(s->VertexAlpha(0), 1);
  EXPECT_FLOAT_EQ(s->VertexU(0, 0), 1);
  EXPECT_FLOAT_EQ(s->VertexV(1, 0), 1);
  EXPECT_FLOAT_EQ(s->VertexU(2, 0), 0.2f);
  EXPECT_FLOAT_EQ(s->VertexV(2, 0), 0.4f);
  EXPECT_FLOAT_EQ(s->VertexV(0, 1), 1);
  EXPECT_FLOAT_EQ(s->VertexU(1, 1), 1);
  EXPECT_EQ(s->brush->fx & kFxVertexColors, kFxVertexColors);
}

// 70 000 separate vertices in one primitive, 23 333 triangles: the first surface takes the
// triangles whose corners fit in 65 536 vertices (21 845 of them), the second the rest.
TEST_F(GltfLoad, PrimitivesAbove65536VerticesAreSplitIntoSurfaces) {
  constexpr int kVertices = 70000;
  std::vector<float> positions;
  positions.reserve(3 * kVertices);
  for (int v = 0; v < kVertices; ++v) {
    const float x = static_cast<float>(v / 3), corner = static_cast<float>(v % 3);
    positions.insert(positions.end(), {x + (corner == 1 ? 0.5f : 0), corner == 2 ? 0.5f : 0, 0});
  }
  GlbBuilder b;
  const int pos = b.Accessor<float>(positions, kFloat, "VEC3", kVertices);
  TMesh* root = LoadBytes(
      b.Build(R"("nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":)" +
              std::to_string(pos) + "}}]}]"));
  ASSERT_NE(root, nullptr);
  TMesh* mesh = root->GetChild(1)->AsMesh();
  ASSERT_EQ(mesh->CountSurfaces(), 2);
  EXPECT_EQ(mesh->GetSurface(1)->CountTriangles(), 21845);
  EXPECT_EQ(mesh->GetSurface(2)->CountTriangles(), 23333 - 21845);
  EXPECT_LE(mesh->GetSurface(1)->CountVertices(), 65536);
  EXPECT_EQ(LogCount("65536"), 0);  // no triangle was dropped by the B3D reader
  // The last triangle drawn is the file's last: x from 23 332 to 23 332.5.
  EXPECT_NE(FindVertex(mesh->GetSurface(2), 23332.5f, 0, 0), -1);
}

// ---- skins and animation ----

// simple_skin.gltf: a strip x 0..1, y 0..2 on joints at (0, 1, 0); its inverse bind matrices
// put the joints at (0.5, 1, 0), so glTF draws the strip half a unit to the left (x -0.5..0.5),
// and so does the engine. Its animation turns the upper joint about +z: 90 degrees at 1 s,
// frame 60. The top corners, fully on that joint, go round the joint: (-0.5, 2) to (-1, 0.5)
// and (0.5, 2) to (-1, 1.5).
TEST_F(GltfLoad, SimpleSkinAnimatesThroughAnimateAndUpdateWorld) {
  TMesh* root = LoadAnimMesh(Data("simple_skin.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->anim, 1);
  EXPECT_EQ(root->no_bones, 3);  // every node is a bone
  EXPECT_EQ(root->no_seqs, 1);
  EXPECT_EQ(root->anim_seqs_last[1], 330);  // 5.5 s at 60 frames a second
  EXPECT_EQ(LogCount("rest pose differs from the inverse bind matrices"), 1);
  const TSurface* rest = root->GetSurface(1);
  const int left = FindVertex(rest, -0.5f, 2, 0), right = FindVertex(rest, 0.5f, 2, 0);
  ASSERT_NE(left, -1);
  ASSERT_NE(right, -1);

  Animate(root, 1, 1, 1, 0);
  for (int i = 0; i <= 60; ++i) UpdateWorld(1);  // the last one poses frame 60
  const TSurface* posed = root->anim_surf_list.at(0).get();
  ExpectVertex(posed, left, -1, 0.5f, 0, 1e-3f);
  ExpectVertex(posed, right, -1, 1.5f, 0, 1e-3f);
  ExpectVertex(rest, left, -0.5f, 2, 0, 1e-6f);  // the bind pose stays
}

// arm.gltf (SOURCE.md): sequence 1 ("wave", frames 0 .. 60) rolls the shoulder 45 degrees about
// +z at frame 30; sequence 2 ("bend", frames 61 .. 121) turns the elbow 90 degrees about +x at
// its frame 60 and has stepped the shoulder up by 0.5. The top corner (0.2, 2, 0.2), engine
// (0.2, 2, -0.2), goes to (0.2 c - 2 s, 0.2 s + 2 c, 0.2) with c = s = cos 45 in the first, and
// round the elbow to (0.2, 1 - 0.2, 1) + (0, 0.5, 0) in the second; z mirrored in the engine.
TEST_F(GltfLoad, EachAnimationIsASequence) {
  TMesh* root = LoadAnimMesh(Data("arm.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->no_seqs, 2);
  EXPECT_EQ(root->anim_seqs_first[1], 0);
  EXPECT_EQ(root->anim_seqs_last[1], 60);
  EXPECT_EQ(root->anim_seqs_first[2], 61);
  EXPECT_EQ(root->anim_seqs_last[2], 121);
  EXPECT_EQ(root->anim_seqs_last[0], 121);
  const int corner = FindVertex(root->GetSurface(1), 0.2f, 2, -0.2f);
  const TSurface* posed = root->anim_surf_list.at(0).get();
  const float c = std::sqrt(0.5f);

  SetAnimTime(root, 30, 1);
  ExpectVertex(posed, corner, 0.2f * c - 2 * c, 0.2f * c + 2 * c, -0.2f, 1e-3f);
  SetAnimTime(root, 60, 2);
  ExpectVertex(posed, corner, 0.2f, 1.3f, -1, 1e-3f);
  SetAnimTime(root, 0, 2);  // the start of "bend" is the rest pose
  ExpectVertex(posed, corner, 0.2f, 2, -0.2f, 1e-3f);

  // Played with a transition from one into the other.
  Animate(root, 1, 1, 1, 0);
  for (int i = 0; i < 10; ++i) UpdateWorld(1);
  Animate(root, 3, 1, 2, 5);
  for (int i = 0; i < 80; ++i) UpdateWorld(1);
  EXPECT_EQ(AnimSeq(root), 2);
  EXPECT_EQ(Animating(root), 0);  // played once to its end
  ExpectVertex(posed, corner, 0.2f, 1.3f, -1, 1e-3f);
}

// A node moved by a translation channel, keys 0 at 0 s and 10 at 1 s along x, becomes a bone,
// and its mesh, a mesh under it, follows it. At frame 15 (0.25 s): STEP holds 0, LINEAR gives
// 2.5, a cubic spline with flat tangents 10 (3 s^2 - 2 s^3) = 1.5625.
TEST_F(GltfLoad, InterpolationsOfAnimatedNodes) {
  struct Case {
    const char* interpolation;
    std::vector<float> values;
    float x;
  };
  const Case cases[] = {
      {"STEP", {0, 0, 0, 10, 0, 0}, 0},
      {"LINEAR", {0, 0, 0, 10, 0, 0}, 2.5f},
      {"CUBICSPLINE", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0}, 1.5625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpolation);
    GlbBuilder b;
    const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
    const int values = b.Accessor<float>(c.values, kFloat, "VEC3", c.values.size() / 3);
    const std::string anim =
        R"(,"animations":[{"samplers":[{"input":)" + std::to_string(times) +
        ",\"output\":" + std::to_string(values) + ",\"interpolation\":\"" + c.interpolation +
        R"("}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}])";
    TMesh* root = LoadBytes(Triangle(b, "", anim));
    ASSERT_NE(root, nullptr);
    TEntity* tri = FindChild(root, "tri");
    ASSERT_NE(tri->AsBone(), nullptr);
    ASSERT_EQ(CountChildren(tri), 1);
    TMesh* mesh = GetChild(tri, 1)->AsMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(EntityName(mesh), "tri");  // the glTF mesh has no name of its own
    EXPECT_EQ(root->anim_seqs_last[1], 60);
    SetAnimTime(root, 15, 1);
    EXPECT_NEAR(EntityX(tri, 0), c.x, 1e-4);
    ExpectWorldVertex(mesh, FindVertex(mesh->GetSurface(1), 1, 0, 0), 1 + c.x, 0, 0, 1e-4f);
    ClearWorld(1, 0, 0);
  }
}

// Bones carry their scale: "big" (scale 2), above the animated "tri", is a bone, so tri sits
// at 2 x (1, 0, 0) and its vertex (1, 0, 0) at 2 + 2 = 4; turned 90 degrees about +z at frame
// 60, that vertex goes to (2, 2, 0).
TEST_F(GltfLoad, ScaleAboveAnimatedNodesScalesThem) {
  GlbBuilder b;
  const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
  const float h = std::sqrt(0.5f);
  const int turns = b.Accessor<float>({0, 0, 0, 1, 0, 0, h, h}, kFloat, "VEC4", 2);
  TMesh* root = LoadBytes(
      Triangle(b, "",
               R"(,"animations":[{"samplers":[{"input":)" + std::to_string(times) +
                   R"(,"output":)" + std::to_string(turns) +
                   R"(}],"channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}}]}])",
               R"([{"name":"big","scale":[2,2,2],"children":[1]},)"
               R"({"name":"tri","mesh":0,"translation":[1,0,0]}])"));
  ASSERT_NE(root, nullptr);
  TEntity* big = FindChild(root, "big");
  ASSERT_NE(big->AsBone(), nullptr);
  EXPECT_FLOAT_EQ(EntityScaleX(big, 0), 2);
  TEntity* tri = FindChild(root, "tri");
  EXPECT_NEAR(EntityX(tri, 1), 2, 1e-5);
  TMesh* mesh = GetChild(tri, 1)->AsMesh();
  const int v = FindVertex(mesh->GetSurface(1), 1, 0, 0);
  ExpectWorldVertex(mesh, v, 4, 0, 0, 1e-5f);
  SetAnimTime(root, 60, 1);
  ExpectWorldVertex(mesh, v, 2, 2, 0, 1e-4f);
}

// A chain of 100 000 nodes, each one unit above its parent, with the triangle at its tip: as
// plain nodes, and as bones when a channel moves the tip (every node above a moving one is a
// bone). Loaded, collapsed, posed, copied and freed without a walk that recurses per level.
TEST_F(GltfLoad, NodeChainsOfAnyDepthLoad) {
  constexpr int kDepth = 100000;
  std::string nodes = "[";
  for (int i = 0; i + 1 < kDepth; ++i) {
    nodes += R"({"translation":[0,1,0],"children":[)" + std::to_string(i + 1) + "]},";
  }
  nodes += R"({"name":"tip","translation":[0,1,0],"mesh":0}])";
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "static");
    GlbBuilder b;
    std::string anim;
    if (animated) {
      const int times = b.Accessor<float>({0, 1}, kFloat, "SCALAR", 2);
      const int moves = b.Accessor<float>({0, 1, 0, 10, 1, 0}, kFloat, "VEC3", 2);
      anim = R"(,"animations":[{"samplers":[{"input":)" + std::to_string(times) +
             ",\"output\":" + std::to_string(moves) + R"(}],"channels":[{"sampler":0,)" +
             R"("target":{"node":)" + std::to_string(kDepth - 1) + R"(,"path":"translation"}}]}])";
    }
    const std::string file = ScratchDir() + (animated ? "/animated.glb" : "/static.glb");
    WriteFile(file, Triangle(b, "", anim, nodes));
    TMesh* root = LoadAnimMesh(file, nullptr);
    ASSERT_NE(root, nullptr);
    TEntity* tip = FindChild(root, "tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->AsBone() != nullptr, animated);
    EXPECT_EQ(static_cast<int>(root->bones.size()), animated ? kDepth : 0);
    EXPECT_FLOAT_EQ(EntityY(tip, 1), kDepth);
    if (animated) {
      SetAnimTime(root, 30, 1);
      EXPECT_NEAR(EntityX(tip, 1), 5, 1e-4f);
      EXPECT_FLOAT_EQ(EntityY(tip, 1), kDepth);
    }
    TEntity* copy = CopyEntity(root, nullptr);
    EXPECT_EQ(TEntity::CountAllChildren(copy, 0), TEntity::CountAllChildren(root, 0));
    FreeEntity(copy);
    FreeEntity(root);

    // Collapsed, the triangle's corner (1, 0, 0) sits at the tip, kDepth units up.
    TMesh* flat = LoadMesh(file, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->CountTriangles(), 1);
    EXPECT_GE(FindVertex(flat->GetSurface(1), 1, kDepth, 0), 0);
    FreeEntity(flat);
  }
}

// BoxTextured's first node turns by a matrix, its y axis onto glTF's -z, the engine's +z.
TEST_F(GltfLoad, NodeMatricesAreDecomposed) {
  TMesh* root = LoadAnimMesh(Data("BoxTextured.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  TFormPoint(0, 1, 0, root->GetChild(1), nullptr);
  EXPECT_NEAR(TFormedX(), 0, 1e-5);
  EXPECT_NEAR(TFormedY(), 0, 1e-5);
  EXPECT_NEAR(TFormedZ(), 1, 1e-5);
}

// ---- malformed files ----

struct Broken {
  const char* name;
  const char* file;  // under tests/data/gltf/broken
  const char* error;
};
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class BrokenGltfFiles : public ModelTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenGltfFiles, EndWithAnErrorNamingTheFileAndLeaveNothing) {
  const Broken& c = GetParam();
  const std::string path = Data(std::string("broken/") + c.file);
  try {
    LoadAnimMesh(path, nullptr);
    ADD_FAILURE() << "loaded";
  } catch (const TModelError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(c.error), std::string::npos) << what;
  }
  EXPECT_EQ(NewEntities(), 0u);
}

// assimp's test files that are broken on purpose. wrongTypes and SchemaFailures are BoxTextured
// with one property of the wrong type, which tinygltf would pass over.
INSTANTIATE_TEST_SUITE_P(
    GltfLoad, BrokenGltfFiles,
    ::testing::Values(
        Broken{"IndexOutOfRange", "IndexOutOfRange.gltf",
               "mesh 0 primitive 0: index 255 past the 24 vertices"},
        Broken{"MissingBin", "MissingBin.gltf", "BoxTextured0.bin"},
        Broken{"RecursiveNodes", "RecursiveNodes.gltf", "is its own ancestor"},
        Broken{"BoxWithInfinites", "BoxWithInfinites.glb", "not finite"},
        Broken{"SceneWrongType", "sceneWrongType.gltf", "scene should be an unsigned integer"},
        Broken{"BadArray", "badArray.gltf", "meshes[0].primitives should be an array"},
        Broken{"BadExtension", "badExtension.gltf", "KHR_texture_transform should be an object"},
        Broken{"BadNumber", "badNumber.gltf", "normalTexture.scale should be a number"},
        Broken{"BadObject", "badObject.gltf", "pbrMetallicRoughness should be an object"},
        Broken{"BadString", "badString.gltf", "scenes[0].name should be a string"},
        Broken{"BadUint", "badUint.gltf", "baseColorTexture.index should be an unsigned integer"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

struct BrokenBytes {
  const char* name;
  std::function<Bytes()> make;
  const char* error;
};

// A node holding one triangle whose accessors and other members are given as JSON text, and
// whose BIN chunk holds the triangle's 36 bytes of positions.
Bytes Json(const std::string& accessors, const std::string& members) {
  Bytes bin;
  Put<float>(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  return Glb(
      R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36}],)"
      R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[)" +
          accessors + "]" +
          R"(,"scenes":[{"nodes":[0]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])" +
          members + "}",
      bin);
}

const char* const kPositions = R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})";

TEST_F(GltfLoad, MalformedDataEndsTheLoad) {
  const std::string one_node = R"(,"nodes":[{"mesh":0}])";
  const BrokenBytes cases[] = {
      {"bad JSON", [] { return Text(R"({"asset": {"version": "2.0"},)"); },
       "JSON parse error at line 1, column 30: syntax error"},
      {"deep nesting",
       [] {
         return Text(R"({"asset":{"version":"2.0"},"extras":)" + std::string(100, '[') +
                     std::string(100, ']') + "}");
       },
       "nested more than 64 levels"},
      {"accessor past its view",
       [&] {
         return Json(R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"})", one_node);
       },
       "run past the end"},
      {"huge accessor without data",
       [&] { return Json(R"({"componentType":5126,"count":4000000000,"type":"VEC3"})", one_node); },
       "need more memory"},
      {"two parents",
       [&] {
         return Json(kPositions, R"(,"nodes":[{"children":[2]},{"children":[2]},{"mesh":0}])");
       },
       "node 2 has more than one parent"},
      {"number too large",
       [&] { return Json(kPositions, R"(,"nodes":[{"mesh":0,"translation":[0,1e999,0]}])"); },
       "JSON number overflow"},
      {"keys going backwards",
       [&] {
         return Json(std::string(kPositions) +
                         R"(,{"bufferView":0,"componentType":5126,"count":3,"type":"SCALAR",)"
                         R"("byteOffset":12})",
                     R"(,"nodes":[{"mesh":0}],"animations":[{"samplers":[{"input":1,"output":0}],)"
                     R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}])");
       },
       "key times go backwards"},
      {"required extension",
       [&] {
         return Json(
             kPositions,
             R"(,"nodes":[{"mesh":0}],"extensionsRequired":["KHR_draco_mesh_compression"])");
       },
       "needs extension KHR_draco_mesh_compression"},
      {"BIN chunk past the end",
       [&] {
         Bytes glb = Json(kPositions, one_node);
         glb[glb.size() - 36 - 8] += 8;  // the BIN chunk's length
         return glb;
       },
       "chunk runs past the end"},
      {"image view past its buffer",
       [] {
         return Text(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36}],)"
                     R"("bufferViews":[{"buffer":0,"byteLength":36},)"
                     R"({"buffer":0,"byteOffset":30,"byteLength":8}],)"
                     R"("images":[{"bufferView":1}]})");
       },
       "image 0: buffer view 1 runs past the end of buffer 0"},
      {"buffer naming the BIN chunk's own uri",
       [] {
         Bytes bin(36, 0);
         return Glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36},)"
                    R"({"byteLength":99999,"uri":"\u0001bin:99999"}]})",
                    bin);
       },
       "buffer of 99999 bytes in a BIN chunk of 36"},
      {"external buffer read from memory",
       [] {
         return Text(
             R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"model.bin"}]})");
       },
       "model.bin"},
  };
  for (const BrokenBytes& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      LoadBytes(c.make(), "memory.glb");
      ADD_FAILURE() << "loaded";
    } catch (const TModelError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("memory.glb: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(NewEntities(), 0u);
  }
}

// A binary file's BIN chunk is read from the file straight into the buffers that lie in it. The
// file gives what the same bytes in memory give, whichever way the container is laid out, its
// faults and their messages included, and the buffers hold what tinygltf's own reading of the
// container gives them.
TEST_F(GltfLoad, BinaryFilesLoadAsTheirBytesInMemoryDo) {
  const std::string triangle =
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
      R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])";
  Bytes positions;
  Put<float>(positions, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  auto with = [&](const std::string& buffers, const std::string& views) {
    return Glb(R"({"asset":{"version":"2.0"},"buffers":)" + buffers + R"(,"bufferViews":)" +
                   views + "," + triangle + "}",
               positions);
  };
  const std::string view = R"([{"buffer":0,"byteLength":36}])";
  const BrokenBytes cases[] = {
      {"one buffer", [&] { return with(R"([{"byteLength":36}])", view); }, nullptr},
      {"named buffer", [&] { return with(R"([{"byteLength":36,"name":"geometry"}])", view); },
       nullptr},
      {"two buffers in the chunk",
       [&] {
         return with(R"([{"byteLength":12},{"byteLength":36}])",
                     R"([{"buffer":1,"byteLength":36}])");
       },
       nullptr},
      {"buffers given twice",
       [&] { return with(R"([{"byteLength":999}],"buffers":[{"byteLength":36}])", view); },
       nullptr},
      {"buffer past the chunk", [&] { return with(R"([{"byteLength":40}])", view); },
       "Invalid `byteLength'"},
      {"buffer without a length", [&] { return with(R"([{}])", view); }, "byteLength"},
      {"chunk of another type",
       [&] {
         Bytes glb = with(R"([{"byteLength":36}])", view);
         glb[glb.size() - 36 - 4] = 'X';
         return glb;
       },
       "Invalid type for chunk1 data"},
      {"JSON chunk not ending on 4 bytes",
       [&] {
         Bytes glb = with(R"([{"byteLength":36}])", view);
         // The JSON chunk one byte longer (a space), unpadded.
         glb.insert(glb.begin() + 20, ' ');
         for (int at : {8, 12}) glb[at] += 1;
         return glb;
       },
       "JSON Chunk end does not aligned"},
  };
  const std::string dir = ScratchDir();
  for (const BrokenBytes& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const std::string path = dir + "/model.glb";
    WriteFile(path, bytes);
    std::string from_memory, from_file;
    int memory_vertices = -1, file_vertices = -1;
    try {
      TMesh* root = TModelGltf::LoadAnimGltfFromMemory(bytes, path, nullptr, false);
      memory_vertices = CountTree(root).vertices;
      FreeEntity(root);
    } catch (const TModelError& e) {
      from_memory = e.what();
    }
    try {
      TMesh* root = LoadAnimMesh(path, nullptr);
      file_vertices = CountTree(root).vertices;
      const int v = FindVertex(root->GetChild(1)->AsMesh()->GetSurface(1), 0, 1, 0);
      EXPECT_GE(v, 0);
      FreeEntity(root);
    } catch (const TModelError& e) {
      from_file = e.what();
    }
    EXPECT_EQ(from_file, from_memory);
    EXPECT_EQ(file_vertices, memory_vertices);
    tinygltf::TinyGLTF own;
    tinygltf::Model expected;
    std::string err, warn;
    const bool own_ok = own.LoadBinaryFromMemory(&expected, &err, &warn, bytes.data(),
                                                 static_cast<unsigned>(bytes.size()), "") &&
                        err.empty();
    EXPECT_EQ(own_ok, c.error == nullptr) << err;
    if (own_ok) {
      platform::FileReader file;
      ASSERT_TRUE(file.Open(path, 1 << 20, nullptr));
      // The container's head in memory, the BIN chunk from the file.
      const auto head = static_cast<std::size_t>(
          gltf::HeadSize(bytes.data(), bytes.size(), bytes.size()));
      ASSERT_LT(head, bytes.size());
      const gltf::Document doc =
          gltf::ReadDocument({bytes.data(), head, bytes.size(), &file}, path, dir, false);
      ASSERT_EQ(doc.model.buffers.size(), expected.buffers.size());
      for (std::size_t b = 0; b < expected.buffers.size(); ++b) {
        EXPECT_EQ(doc.model.buffers[b].data, expected.buffers[b].data) << "buffer " << b;
      }
    } else {
      EXPECT_NE(from_file.find(err.substr(0, err.find('\n'))), std::string::npos) << err;
    }
    if (c.error == nullptr) {
      EXPECT_EQ(file_vertices, 3) << from_file;
    } else {
      EXPECT_NE(from_file.find(c.error), std::string::npos) << from_file;
    }
  }
}

// ---- picking and copies ----

TEST_F(GltfLoad, LoadedModelsArePickedAndCopied) {
  TMesh* root = LoadAnimMesh(Data("BoxTextured.gltf"), nullptr);
  ASSERT_NE(root, nullptr);
  TEntity* box = root->GetChild(1)->GetChild(1);  // node 0 turns node 1, which holds the box
  ASSERT_NE(box->AsMesh(), nullptr);
  EntityPickMode(box, 2, 1);
  EXPECT_EQ(LinePick(0, 0, -5, 0, 0, 10, 0), box);
  EXPECT_NEAR(PickedZ(), -0.5f, 1e-4);
  EXPECT_NEAR(PickedNZ(), -1, 1e-4);

  TEntity* copy = CopyEntity(root, nullptr);
  PositionEntity(copy, 10, 0, 0, 0);
  TEntity* copied_box = copy->GetChild(1)->GetChild(1);
  EntityPickMode(copied_box, 2, 1);
  EXPECT_EQ(LinePick(10, 0, -5, 0, 0, 10, 0), copied_box);
  EXPECT_EQ(CountTree(copy).triangles, 12);

  // An animated copy poses by itself.
  TMesh* skin = LoadAnimMesh(Data("simple_skin.gltf"), nullptr);
  ASSERT_NE(skin, nullptr);
  TMesh* skin_copy = CopyEntity(skin, nullptr)->AsMesh();
  ASSERT_NE(skin_copy, nullptr);
  const int top = FindVertex(skin->GetSurface(1), -0.5f, 2, 0);
  SetAnimTime(skin_copy, 60, 1);
  ExpectVertex(skin_copy->anim_surf_list.at(0).get(), top, -1, 0.5f, 0, 1e-3f);
  ExpectVertex(skin->anim_surf_list.at(0).get(), top, -0.5f, 2, 0, 1e-6f);
}

}  // namespace
