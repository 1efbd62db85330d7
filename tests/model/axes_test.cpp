// How each format's axes become the engine's (docs/conventions.md, "Axes of model files"), with
// one triangle that no mirror or turn maps onto itself: corners (1, 2, 3), (2, 2, 3), (1, 3, 3)
// in the file's numbers, in that order, so that in a right-handed file it faces its +z (its
// corners run counter-clockwise seen from there). B3D and 3DS files are read as the engine's own
// numbers; glTF and OBJ files are mirrored in z, so the point (1, 2, 3) is (1, 2, -3) and the
// triangle faces the engine's -z, towards a camera at the origin looking along +z.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/model/b3d_writer.h"
#include "engine/model/obj.h"
#include "tests/model/gltf_files.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;

const float kCorners[3][3] = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}};

Bytes B3dTriangle() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("tri"));
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock v;
  v.tc_sets = 0;
  for (const auto& c : kCorners) v.positions.insert(v.positions.end(), {c[0], c[1], c[2]});
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, -1, {0, 1, 2});
  out.End();
  out.End();
  out.End();
  return out.Bytes();
}

Bytes ThreeDsTriangle() {
  Chunks3ds c;
  c.Begin(0x4D4D);
  c.Begin(0x3D3D);
  c.Begin(0x4000);
  c.String("tri");
  c.Begin(0x4100);
  c.Begin(0x4110);
  c.Short(3);
  for (const auto& p : kCorners) {
    for (float f : p) c.Float(f);
  }
  c.End();
  c.Begin(0x4120);
  c.Short(1);
  for (std::uint16_t i : {0, 1, 2, 0}) c.Short(i);  // the corners, then the face's flags
  c.End();
  c.End();
  c.End();
  c.End();
  c.End();
  Bytes bytes = c.bytes();
  FixMainLength(bytes);
  return bytes;
}

Bytes GltfTriangle() {
  gltf_test::GlbBuilder b;
  std::vector<float> positions;
  for (const auto& c : kCorners) positions.insert(positions.end(), {c[0], c[1], c[2]});
  const int pos = b.Accessor<float>(positions, gltf_test::kFloat, "VEC3", 3);
  return b.Build(R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"tri","mesh":0}],)"
                 R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                 std::to_string(pos) + "}}]}]");
}

const char kObjTriangle[] = "v 1 2 3\nv 2 2 3\nv 1 3 3\nf 1 2 3\n";

// The one surface of a loaded model's tree.
const TSurface* OnlySurface(TEntity* e) {
  if (TMesh* m = e->AsMesh(); m != nullptr && m->CountSurfaces() > 0) return m->GetSurface(1);
  for (TEntity* child : e->child_list) {
    if (const TSurface* s = OnlySurface(child)) return s;
  }
  return nullptr;
}

struct AxesCase {
  const char* format;
  float z_sign;  // the engine's z of the file's z
};

class Axes : public ModelTest, public ::testing::WithParamInterface<AxesCase> {};

TEST_P(Axes, AFilePointAndATrianglesFrontInTheEngine) {
  const AxesCase& c = GetParam();
  const std::string format = c.format;
  TMesh* root = nullptr;
  if (format == "b3d") {
    root = LoadB3D(B3dTriangle());
  } else if (format == "3ds") {
    const std::string path = ScratchDir() + "/tri.3ds";
    WriteFile(path, ThreeDsTriangle());
    root = LoadAnimMesh(path, nullptr);
  } else if (format == "gltf") {
    root = gltf_test::LoadBytes(GltfTriangle());
  } else {
    root = TModelObj::LoadObjText(kObjTriangle, std::nullopt, "tri.obj", nullptr);
  }
  ASSERT_NE(root, nullptr);
  const TSurface* s = OnlySurface(root);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->CountVertices(), 3);
  ASSERT_EQ(s->CountTriangles(), 1);
  // Each file corner is a vertex at (x, y, z_sign z); the triangle names them in an order that
  // keeps its front on the side its normal points to.
  for (const auto& p : kCorners) {
    bool found = false;
    for (int v = 0; v < 3; ++v) {
      found = found || (s->VertexX(v) == p[0] && s->VertexY(v) == p[1] &&
                        s->VertexZ(v) == c.z_sign * p[2]);
    }
    EXPECT_TRUE(found) << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
  }
  EXPECT_NEAR(s->TriangleNX(0), 0, 1e-6f);
  EXPECT_NEAR(s->TriangleNY(0), 0, 1e-6f);
  EXPECT_GT(c.z_sign * s->TriangleNZ(0), 0);  // faces the engine's +z (B3D, 3DS) or -z
}

INSTANTIATE_TEST_SUITE_P(Formats, Axes,
                         ::testing::Values(AxesCase{"b3d", 1}, AxesCase{"3ds", 1},
                                           AxesCase{"gltf", -1}, AxesCase{"obj", -1}),
                         [](const ::testing::TestParamInfo<AxesCase>& info) {
                           return std::string(info.param.format);
                         });

}  // namespace
