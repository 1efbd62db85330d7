// The OBJ reader: real files from another project's test set (counts checked against an
// independent reader), small models written here for materials, groups, spaces, line endings
// and number forms, the ear clipping of polygons, and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/model/obj.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using LoadObj = ModelTest;
using obj_detail::Point3;

const std::string kDir = std::string(STAY_ABOARD_TESTDATA_DIR) + "/obj/";

TMesh* FromText(const std::string& obj, const std::optional<std::string>& mtl = std::nullopt) {
  return TModelObj::LoadObjText(obj, mtl, "memory.obj", nullptr);
}

// Corner k of triangle t of surface s, in engine space.
Point3 Corner(TSurface* s, int t, int k) {
  const int v = s->TriangleVertex(t, k);
  return {s->VertexX(v), s->VertexY(v), s->VertexZ(v)};
}

Point3 Sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 CrossP(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// (b - a) x (c - a) of triangle t: where its front faces, twice its area long.
Point3 FaceNormal(TSurface* s, int t) {
  const Point3 a = Corner(s, t, 0);
  return CrossP(Sub(Corner(s, t, 1), a), Sub(Corner(s, t, 2), a));
}

// ---------------------------------------------------------------------------------------------
// Real files

struct RealFile {
  const char* file;
  int triangles;
  int surfaces;
  int vertices;  // after sharing: one per distinct position / texture coordinate / normal triple
};
void PrintTo(const RealFile& c, std::ostream* os) { *os << c.file; }

// `assimp info` (assimp-utils 5.2.5) lists the same triangles, meshes and vertices (in the meshes
// of triangles) for each file, except where its post-processing changes them:
// - box_longline.obj: its 936-corner face walks one square 234 times. Both readers cut an n-gon
//   into n - 2 triangles (944 in all), but assimp then turns the 466 without area into lines:
//   478 triangles and 466 lines in two meshes.
// - cube_usemtl.obj: the material "mtl" is used by two runs of faces. The raw import
//   (`assimp info -r`) makes a mesh of each, 4 in all; post-processing joins them into 3, as
//   this reader does.
// - spider.obj: 56 triangles of the four teeth groups have two corners at one place. Assimp turns
//   them into 28 lines: 1312 triangles in 19 meshes and 4 meshes of lines. Its raw import has all
//   1368 triangles in the same 19 meshes, with a vertex per face corner (4104); post-processed,
//   1571 vertices. Here the faces that name the same index triple share a vertex: 974.
// box_UTF16BE.obj is refused by both (see MalformedFilesAreRefused).
const RealFile kRealFiles[] = {
    {"box.obj", 12, 1, 8},
    {"box_longline.obj", 944, 1, 8},
    {"box_without_lineending.obj", 12, 1, 8},
    {"box_mat_with_spaces.obj", 12, 1, 8},
    {"concave_polygon.obj", 64, 1, 64},
    {"space_in_material_name.obj", 64, 1, 64},
    {"number_formats.obj", 1, 1, 3},
    {"cube_usemtl.obj", 12, 3, 28},
    {"cube_with_vertexcolors.obj", 12, 1, 24},
    {"regr_3429812.obj", 4, 3, 10},
    {"testmixed.obj", 12, 1, 8},  // its lines and points are not read
    {"spider.obj", 1368, 19, 974},
    {"WusonOBJ.obj", 3732, 1, 2117},
};

class RealObjFiles : public ModelTest, public ::testing::WithParamInterface<RealFile> {};

TEST_P(RealObjFiles, LoadWithTheCountsOfAnIndependentReader) {
  const RealFile& f = GetParam();
  TMesh* mesh = LoadAnimMesh(kDir + f.file, nullptr);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->class_name, "Mesh");
  EXPECT_EQ(NewEntities(), 1u);
  EXPECT_EQ(mesh->CountTriangles(), f.triangles);
  EXPECT_EQ(mesh->CountSurfaces(), f.surfaces);
  EXPECT_EQ(mesh->CountVertices(), f.vertices);
  for (int i = 1; i <= mesh->CountSurfaces(); ++i) {
    TSurface* s = mesh->GetSurface(i);
    for (int t = 0; t < s->CountTriangles(); ++t) {
      for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->CountVertices());
    }
    // Normals have unit length, or none where there is no direction: spider.obj gives one as
    // "vn 0 0 0", and number_formats.obj's only triangle has its corners on a line.
    for (int v = 0; v < s->CountVertices(); ++v) {
      const Point3 n = {s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
      if (Dot(n, n) != 0) {
        ASSERT_NEAR(Dot(n, n), 1, 1e-3) << "surface " << i << " vertex " << v;
      }
    }
  }
}

// Named after the file, "box_obj" for box.obj.
INSTANTIATE_TEST_SUITE_P(LoadObj, RealObjFiles, ::testing::ValuesIn(kRealFiles),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST_F(LoadObj, RealMaterialsBecomeBrushes) {
  struct Case {
    const char* file;
    int surface;
    const char* material;
    float red, shine;
  };
  const Case cases[] = {
      // Kd 0.827451 ..., Ns 0
      {"spider.obj", 2, "Skin", 0.827451f, 0},
      // "usemtl  Hard Shiny Plastic White " names "newmtl Hard Shiny Plastic White"; Ns 400
      {"space_in_material_name.obj", 1, "Hard Shiny Plastic White", 0.141176f, 0.4f},
      // trailing spaces on both lines; Kd 0.2, Ns 0
      {"box_mat_with_spaces.obj", 1, "Material name with many, many spaces", 0.2f, 0},
      // the second surface: "mtl", Ns 200
      {"cube_usemtl.obj", 2, "mtl", 1, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TMesh* mesh = LoadAnimMesh(kDir + c.file, nullptr);
    ASSERT_NE(mesh, nullptr);
    const TBrush& b = *mesh->GetSurface(c.surface)->brush;
    EXPECT_EQ(b.name, c.material);
    EXPECT_NEAR(b.red, c.red, 1e-5);
    EXPECT_NEAR(b.shine, c.shine, 1e-6);
    EXPECT_FLOAT_EQ(b.alpha, 1);
  }
  // cube_usemtl.obj also uses "mtl3", which its library lacks: a plain brush, said once.
  EXPECT_EQ(LogCount("material \"mtl3\" is not in the model's material libraries"), 1);
}

TEST_F(LoadObj, VertexColoursAreReadWhereGiven) {
  TMesh* mesh = LoadAnimMesh(kDir + "cube_with_vertexcolors.obj", nullptr);
  ASSERT_NE(mesh, nullptr);
  TSurface* s = mesh->GetSurface(1);
  EXPECT_EQ(s->brush->fx & 2, 2);  // vertex colours shown
  // "v 1.0 0.0 0.0 0.09412 0.78431 0.09804" is (1, 0, -0) in engine space.
  int found = 0;
  for (int v = 0; v < s->CountVertices(); ++v) {
    if (s->VertexX(v) == 1 && s->VertexY(v) == 0 && s->VertexZ(v) == 0) {
      ++found;
      EXPECT_NEAR(s->VertexRed(v), 0.09412f * 255, 1e-3);
      EXPECT_NEAR(s->VertexGreen(v), 0.78431f * 255, 1e-3);
      EXPECT_NEAR(s->VertexBlue(v), 0.09804f * 255, 1e-3);
    }
  }
  EXPECT_EQ(found, 3);  // one per face normal at that corner
  // A model without colours keeps them white, and the brush does not show them.
  TMesh* plain = FromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(plain->GetSurface(1)->brush->fx & 2, 0);
  EXPECT_FLOAT_EQ(plain->GetSurface(1)->VertexRed(0), 255);
}

TEST_F(LoadObj, LoadMeshAndTheExtensionInAnyLetterCase) {
  const std::string dir = ScratchDir();
  std::filesystem::copy_file(kDir + "regr_3429812.obj", dir + "/Model.OBJ");
  TMesh* mesh = LoadMesh(dir + "/Model.OBJ", nullptr);  // its material library is not copied
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->class_name, "Mesh");
  EXPECT_EQ(mesh->CountTriangles(), 4);
  EXPECT_EQ(NewEntities(), 1u);
  EXPECT_EQ(LogCount("material library regr_3429812.mtl not found"), 1);
  EXPECT_EQ(LogCount("is not in the model's material libraries"), 0);
}

// ---------------------------------------------------------------------------------------------
// Space, texture coordinates and picking

// A lopsided tetrahedron in OBJ space: the corner on +x is 2 out, on +y 3 up, on +z 4 towards the
// viewer; faces wind counter-clockwise seen from outside, as OBJ has it. Relative indices.
const char kTetra[] =
    "v 0 0 0\nv 2 0 0\nv 0 3 0\nv 0 0 4\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n"
    "f -4/1 -2/2 -3/3\n"  // on z = 0, the back
    "f -4/1 -3/2 -1/3\n"  // on y = 0
    "f -4/1 -1/2 -2/3\n"  // on x = 0
    "f 2/1 3/2 4/3\n";    // the slanted front

TEST_F(LoadObj, HandednessMirrorsZAndKeepsFrontsOutside) {
  TMesh* mesh = FromText(kTetra);
  ASSERT_NE(mesh, nullptr);
  TSurface* s = mesh->GetSurface(1);
  ASSERT_EQ(s->CountTriangles(), 4);
  // The +z corner comes out at -z: it stays the one nearest a viewer in front (at -z, looking +z).
  mesh->GetBounds();
  EXPECT_FLOAT_EQ(mesh->max_x, 2);
  EXPECT_FLOAT_EQ(mesh->max_y, 3);
  EXPECT_FLOAT_EQ(mesh->min_z, -4);
  EXPECT_FLOAT_EQ(mesh->max_z, 0);
  // Every face points away from the inside.
  const Point3 inside = {0.25, 0.25, -0.25};
  for (int t = 0; t < 4; ++t) {
    EXPECT_GT(Dot(FaceNormal(s, t), Sub(Corner(s, t, 0), inside)), 0) << "triangle " << t;
  }
  // Texture v counts from the image's top row: vt (0, 1) is v = 0.
  EXPECT_FLOAT_EQ(s->VertexV(s->TriangleVertex(0, 0), 0), 1);

  // Picks hit the outside only: the front face from in front, the back face from behind, and
  // nothing on the way out from inside.
  EntityPickMode(mesh, 2, 1);
  ASSERT_EQ(LinePick(0.3f, 0.3f, -10, 0, 0, 10, 0), mesh);
  EXPECT_LT(PickedNZ(), 0);
  EXPECT_NEAR(PickedX(), 0.3f, 1e-4);
  ASSERT_EQ(LinePick(0.3f, 0.3f, 10, 0, 0, -10, 0), mesh);  // the back face, at z = 0
  EXPECT_NEAR(PickedZ(), 0, 1e-4);
  EXPECT_GT(PickedNZ(), 0);
  EXPECT_EQ(LinePick(0.3f, 0.3f, -0.1f, 0, 0, 10, 0), nullptr);
}

TEST_F(LoadObj, NormalsFromTheFileAreMirroredAndOthersComputed) {
  TMesh* given = FromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0.6 0 0.8\nf 1//1 2//1 3//1\n");
  TSurface* s = given->GetSurface(1);
  EXPECT_FLOAT_EQ(s->VertexNX(0), 0.6f);
  EXPECT_FLOAT_EQ(s->VertexNZ(0), -0.8f);
  // Without normals the engine's builder gives the face's: towards -z after the mirror.
  TMesh* computed = FromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_FLOAT_EQ(computed->GetSurface(1)->VertexNZ(0), -1);
}

// ---------------------------------------------------------------------------------------------
// Groups, materials and vertex sharing

TEST_F(LoadObj, GroupsAndMaterialsBecomeSurfacesAndBrushes) {
  const std::string mtl =
      "newmtl red\nKd 1 0 0\nNs 250\n"
      "newmtl glass\nKd 0 0.5 1\nd 0.25\n"
      "newmtl tinted\nTr 0.75\n"
      "newmtl textured\nmap_Kd -s 2 2 1 wood.png\n";
  const std::string obj =
      "mtllib m.mtl\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 1 0 0\n"
      "f 1 2 3\n"                         // 1: no group, no material
      "g a\nusemtl red\nf 1 2 3 4\n"      // 2: quad, 4 vertices shared by its two triangles
      "usemtl glass\nf 1//1 2//1 3//1\n"  // 3
      "f 1//2 2//1 3//1\n"                // 3 again: vertex 1 with another normal is a new vertex
      "g b\nf 1 2 3\n"                    // 4: group b keeps the material
      "g a\nusemtl red\nf 1 3 4\n"        // 2 again
      "o second\nusemtl red\nf 1 2 3\n"   // 5: another object, no group
      "usemtl tinted\nf 1 2 3\nusemtl textured\nf 1 2 3\nusemtl nowhere\nf 1 2 3\n";  // 6, 7, 8
  TMesh* mesh = FromText(obj, mtl);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->CountSurfaces(), 8);
  struct Expect {
    int triangles, vertices;
    const char* brush;
    float red, green, blue, alpha, shine;
    int blend;
  };
  const Expect expect[] = {
      {1, 3, "", 1, 1, 1, 1, 0, 0},
      {3, 4, "red", 1, 0, 0, 1, 0.25f, 0},
      {2, 4, "glass", 0, 0.5f, 1, 0.25f, 0.001f, 1},  // Ns absent: the parser's 1 of 1000
      {1, 3, "glass", 0, 0.5f, 1, 0.25f, 0.001f, 1},
      {1, 3, "red", 1, 0, 0, 1, 0.25f, 0},
      {1, 3, "tinted", 0, 0, 0, 0.25f, 0.001f, 1},         // Tr is 1 - d; Kd absent is black
      {1, 3, "textured", 0.6f, 0.6f, 0.6f, 1, 0.001f, 0},  // the parser's Kd for a lone map
      {1, 3, "nowhere", 1, 1, 1, 1, 0, 0},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("surface " + std::to_string(i + 1));
    TSurface* s = mesh->GetSurface(i + 1);
    const Expect& e = expect[i];
    EXPECT_EQ(s->CountTriangles(), e.triangles);
    EXPECT_EQ(s->CountVertices(), e.vertices);
    EXPECT_EQ(s->brush->name, e.brush);
    EXPECT_NEAR(s->brush->red, e.red, 1e-6);
    EXPECT_NEAR(s->brush->green, e.green, 1e-6);
    EXPECT_NEAR(s->brush->blue, e.blue, 1e-6);
    EXPECT_NEAR(s->brush->alpha, e.alpha, 1e-6);
    EXPECT_NEAR(s->brush->shine, e.shine, 1e-6);
    EXPECT_EQ(s->brush->blend, e.blend);
  }
  // Without a window no texture loads, but the options were seen and said to be ignored.
  EXPECT_EQ(LogCount("texture options (as for wood.png) are ignored"), 1);
  EXPECT_EQ(LogCount("material \"nowhere\" is not in the model's material libraries"), 1);
}

TEST_F(LoadObj, MissingMaterialLibraryLeavesPlainSurfacesWithOneLogLine) {
  TMesh* mesh = FromText(
      "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"
      "usemtl b\nf 1 2 3\n");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountSurfaces(), 2);
  EXPECT_EQ(mesh->GetSurface(2)->brush->name, "b");
  EXPECT_FLOAT_EQ(mesh->GetSurface(2)->brush->red, 1);
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(LogCount("material library gone.mtl not found"), 1);
}

TEST_F(LoadObj, ASurfaceHoldsAtMost65536Vertices) {
  // 22 000 separate triangles in one group and material: 66 000 vertices.
  std::string obj;
  const int triangles = 22000;
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      obj += "v " + std::to_string(t) + " " + std::to_string(k) + " 0\n";
    }
    obj += "f -3 -2 -1\n";
  }
  TMesh* mesh = FromText(obj);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->CountSurfaces(), 2);
  EXPECT_EQ(mesh->GetSurface(1)->CountVertices(), 65535);  // the next triangle would pass it
  EXPECT_EQ(mesh->CountTriangles(), triangles);
  EXPECT_EQ(mesh->CountVertices(), 3 * triangles);
  TSurface* last = mesh->GetSurface(2);
  const int t = last->CountTriangles() - 1;
  EXPECT_FLOAT_EQ(Corner(last, t, 0)[0], triangles - 1);  // the last triangle kept its place
}

// ---------------------------------------------------------------------------------------------
// Text forms

TEST_F(LoadObj, LineEndingsCommentsAndLongLinesReadAlike) {
  const std::string lf =
      "# a comment\nv 0 0 0\nv 1 0 0  \nv 1 1 0\nv 0 1 0\n\n"
      "vt 0 0\nvt 1 1\ng one two\nf 1/1 2/2 3/1 4/2\n";
  const TMesh* reference = FromText(lf);
  ASSERT_NE(reference, nullptr);
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos;
         at = s.find(from, at + to.size())) {
      s.replace(at, from.size(), to);
    }
    return s;
  };
  std::string long_face = "f";
  for (int i = 0; i < 24999; ++i) long_face += " 1/1 2/2 3/1 4/2";
  long_face += " 1/";
  const struct Variant {
    const char* what;
    std::string text;
  } variants[] = {
      {"CR LF", replace(lf, "\n", "\r\n")},
      {"CR", replace(lf, "\n", "\r")},
      {"no final line break", lf.substr(0, lf.size() - 1)},
      {"tabs and spaces", replace(replace(lf, "v ", "v\t "), "f ", " \tf  ")},
      {"UTF-8 mark", "\xEF\xBB\xBF" + lf},
      {"a 200 000 character comment", "#" + std::string(200000, 'x') + "\n" + lf},
      {"a face of 100 000 corners, the square 25 000 times round", replace(lf, "f 1/", long_face)},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    TMesh* mesh = FromText(v.text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->CountSurfaces(), 1);
    TSurface* s = mesh->GetSurface(1);
    TSurface* r = reference->GetSurface(1);
    ASSERT_EQ(s->CountVertices(), r->CountVertices());
    for (int i = 0; i < s->CountVertices(); ++i) {
      EXPECT_EQ(s->VertexX(i), r->VertexX(i));
      EXPECT_EQ(s->VertexY(i), r->VertexY(i));
      EXPECT_EQ(s->VertexV(i, 0), r->VertexV(i, 0));
    }
    if (s->CountTriangles() == r->CountTriangles()) {
      for (int t = 0; t < s->CountTriangles(); ++t) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s->TriangleVertex(t, k), r->TriangleVertex(t, k));
      }
    } else {
      EXPECT_EQ(s->CountTriangles(), 99998);  // the long face: n - 2 triangles
    }
  }
}

TEST_F(LoadObj, NumberForms) {
  // number_formats.obj: its face uses "v 0 0 0", "v 1 2. 3.0" and "v -1 -2. -3.0".
  TMesh* file = LoadAnimMesh(kDir + "number_formats.obj", nullptr);
  ASSERT_NE(file, nullptr);
  file->GetBounds();
  EXPECT_FLOAT_EQ(file->min_x, -1);
  EXPECT_FLOAT_EQ(file->max_y, 2);
  EXPECT_FLOAT_EQ(file->min_z, -3);
  EXPECT_FLOAT_EQ(file->max_z, 3);
  // Exponents, signs and leading or trailing points.
  TMesh* mesh = FromText("v +1e2 -2.e-1 .5\nv 0 0 0\nv 1E+1 -.25 3.\nf 1 2 3\n");
  ASSERT_NE(mesh, nullptr);
  TSurface* s = mesh->GetSurface(1);
  // The triangle's corners come reversed: 1, 3, 2.
  const Point3 first = Corner(s, 0, 0), third = Corner(s, 0, 1);
  EXPECT_FLOAT_EQ(first[0], 100);
  EXPECT_FLOAT_EQ(first[1], -0.2f);
  EXPECT_FLOAT_EQ(first[2], -0.5f);
  EXPECT_FLOAT_EQ(third[0], 10);
  EXPECT_FLOAT_EQ(third[1], -0.25f);
  EXPECT_FLOAT_EQ(third[2], -3);
}

TEST_F(LoadObj, NumbersAreTheNearestFloatAndOtherWordsTheDefault) {
  // The x of "v X 0 0": the nearest float to the decimal value (by way of the nearest double),
  // whether the digits fit the exact fast path or not; a word that does not start with a
  // number leaves the default 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.1", 0.1},
      {"-0.3", -0.3},
      {"123456.789", 123456.789},
      // The edges of the plain-decimal path: 15 digits, 16, a bare point, a plus sign.
      {"123456789.012345", 123456789.012345},
      {"1234567890.123457", 1234567890.123457},
      {"5.", 5},
      {"+2.5", 2.5},
      {"-0.000", 0},
      {"0.000001234", 0.000001234},
      {"1.5e-30", 1.5e-30},
      {"3.4e38", 3.4e38},
      {"1e-45", 1e-45},
      {"0.33333333333333333333333333", 0.33333333333333333333333333},
      {"12345678901234567890123", 12345678901234567890123.0},
      {"000000000000000000000000007.25", 7.25},
      {"1e-400", 0},
      {"2.5x", 2.5},
      {"7e", 0},
      {"7e+", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TMesh* mesh = FromText(std::string("v ") + c.text + " 0 0\nv 0 1 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Corner(mesh->GetSurface(1), 0, 0)[0], static_cast<float>(c.value));
  }
}

// ---------------------------------------------------------------------------------------------
// Polygons

// Twice the signed area of a polygon in the plane (x, y).
double Area2(const std::vector<Point3>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point3& u = p[i];
    const Point3& w = p[(i + 1) % p.size()];
    a += u[0] * w[1] - w[0] * u[1];
  }
  return a;
}

// Whether a point is inside a polygon in the plane (x, y), by the even-odd rule (a seam walked
// both ways cancels out).
bool Inside(const std::vector<Point3>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i][1] > y) != (p[j][1] > y) &&
        x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0]) {
      in = !in;
    }
  }
  return in;
}

// The triangles of a simple polygon in the plane (x, y) cover exactly its area: each turns the
// polygon's way, lies inside it, and together they have its area.
void ExpectCovers(const std::vector<Point3>& polygon, const std::vector<int>& tris) {
  ASSERT_EQ(tris.size(), 3 * (polygon.size() - 2));
  const double area = Area2(polygon);
  const double sign = area > 0 ? 1 : -1;
  double sum = 0;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    const std::vector<Point3> tri = {polygon[tris[t]], polygon[tris[t + 1]], polygon[tris[t + 2]]};
    const double a = Area2(tri) * sign;
    EXPECT_GE(a, -1e-12 * std::fabs(area)) << "triangle " << t / 3 << " turns the wrong way";
    sum += a;
    if (a > 1e-9 * std::fabs(area)) {
      const double cx = (tri[0][0] + tri[1][0] + tri[2][0]) / 3;
      const double cy = (tri[0][1] + tri[1][1] + tri[2][1]) / 3;
      EXPECT_TRUE(Inside(polygon, cx, cy)) << "triangle " << t / 3 << " lies outside";
    }
  }
  EXPECT_NEAR(sum, std::fabs(area), 1e-9 * std::fabs(area));
}

std::vector<Point3> Flat(const std::vector<std::array<double, 2>>& xy) {
  std::vector<Point3> p;
  for (const auto& q : xy) p.push_back({q[0], q[1], 0});
  return p;
}

TEST(EarClipper, SimplePolygonsAreCoveredExactly) {
  struct Case {
    const char* what;
    std::vector<Point3> polygon;
  };
  constexpr double kPi = 3.14159265358979323846;
  // A bar 41 long with 20 teeth up from it.
  std::vector<Point3> comb = {{0, 0, 0}, {41, 0, 0}, {41, 1, 0}};
  for (int i = 19; i >= 0; --i) {
    const double right = 2.0 * i + 2, left = right - 1;
    comb.insert(comb.end(), {{right, 1, 0}, {right, 5, 0}, {left, 5, 0}, {left, 1, 0}});
  }
  comb.push_back({0, 1, 0});
  // A spiral strip: out along one arm, back along the other.
  std::vector<Point3> spiral;
  for (int i = 0; i < 60; ++i) {
    spiral.push_back({(1 + i * 0.2) * std::cos(i * 0.3), (1 + i * 0.2) * std::sin(i * 0.3), 0});
  }
  for (int i = 59; i >= 0; --i) {
    spiral.push_back(
        {(1.15 + i * 0.2) * std::cos(i * 0.3), (1.15 + i * 0.2) * std::sin(i * 0.3), 0});
  }
  // A ring as one outline: round the outside, in along a seam, round the hole the other way and
  // back out along the seam, both seam ends visited twice.
  std::vector<Point3> ring;
  for (int i = 0; i <= 16; ++i) {
    ring.push_back({3 * std::cos(i % 16 * kPi / 8), 3 * std::sin(i % 16 * kPi / 8), 0});
  }
  for (int i = 16; i >= 0; --i) {
    ring.push_back({std::cos(i % 16 * kPi / 8), std::sin(i % 16 * kPi / 8), 0});
  }
  const Case cases[] = {
      {"L", Flat({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})},
      {"L clockwise", Flat({{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}})},
      {"concave quad (arrow head)", Flat({{0, 0}, {2, 1}, {0, 2}, {0.5, 1}})},
      // Convex quads take a shorter way through the clipper.
      {"convex quad", Flat({{0, 0}, {3, 0}, {2, 2}, {0, 1}})},
      {"convex quad clockwise", Flat({{0, 1}, {2, 2}, {3, 0}, {0, 0}})},
      {"star",
       [] {
         std::vector<Point3> s;
         for (int i = 0; i < 10; ++i) {
           const double r = i % 2 == 0 ? 5 : 2, a = i * kPi / 5;
           s.push_back({r * std::cos(a), r * std::sin(a), 0});
         }
         return s;
       }()},
      {"comb", comb},
      {"spiral strip", spiral},
      {"points on a line along the edges",
       Flat({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 1}, {0, 2}, {0, 1}})},
      {"repeated points", Flat({{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 2}, {1, 1}, {1, 1}, {0, 2}})},
      {"ring with a seam", ring},
      {"square with a square hole, seam from a corner",
       Flat({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}})},
      {"triangle with a triangular hole",
       Flat({{0, 0}, {10, 0}, {5, 8}, {0, 0}, {4, 2}, {5, 4}, {6, 2}, {4, 2}})},
      {"two holes on one seam", Flat({{0, 0},
                                      {9, 0},
                                      {9, 3},
                                      {0, 3},
                                      {0, 0},
                                      {1, 1},
                                      {1, 2},
                                      {3, 2},
                                      {3, 1},
                                      {6, 1},
                                      {6, 2},
                                      {8, 2},
                                      {8, 1},
                                      {6, 1},
                                      {3, 1},
                                      {1, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj_detail::EarClipper clipper(1 << 20);
    ExpectCovers(c.polygon, clipper.Triangulate(c.polygon));
    EXPECT_FALSE(clipper.GaveUp());
  }
}

TEST(EarClipper, DegenerateAndTangledPolygonsStillGiveNMinusTwoTriangles) {
  const std::vector<Point3> cases[] = {
      Flat({{0, 0}, {1, 0}, {2, 0}, {3, 0}}),  // all on a line: a fan
      Flat({{0, 0}, {0, 0}, {0, 0}}),          // one point
      Flat({{0, 0}, {2, 2}, {2, 0}, {0, 2}}),  // a bow tie, crossing itself
      Flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}),  // wound twice
  };
  for (const std::vector<Point3>& polygon : cases) {
    obj_detail::EarClipper clipper(1 << 20);
    const std::vector<int>& tris = clipper.Triangulate(polygon);
    ASSERT_EQ(tris.size(), 3 * (polygon.size() - 2));
    for (std::size_t t = 0; t < tris.size(); t += 3) {
      EXPECT_NE(tris[t], tris[t + 1]);
      EXPECT_NE(tris[t + 1], tris[t + 2]);
      EXPECT_NE(tris[t], tris[t + 2]);
      for (int k = 0; k < 3; ++k) EXPECT_LT(tris[t + k], static_cast<int>(polygon.size()));
    }
  }
  obj_detail::EarClipper clipper(1 << 20);
  EXPECT_TRUE(clipper.Triangulate(Flat({{0, 0}, {1, 0}})).empty());
}

TEST(EarClipper, PolygonsInAnyPlaneFacingEitherWay) {
  // The L in the planes x = 1, y = -2 and a slanted one, each wound both ways: the triangles
  // turn the way the polygon does, seen along its normal.
  const std::vector<Point3> l = Flat({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  for (int plane = 0; plane < 3; ++plane) {
    for (bool reversed : {false, true}) {
      std::vector<Point3> p;
      for (const Point3& q : l) {
        p.push_back(plane == 0   ? Point3{1, q[0], q[1]}
                    : plane == 1 ? Point3{q[1], -2, q[0]}
                                 : Point3{q[0], q[1], 0.5 * q[0] + 0.25 * q[1]});
      }
      if (reversed) std::reverse(p.begin(), p.end());
      // Newell's normal of the outline, and the sum of the triangles' normals, agree.
      Point3 outline = {0, 0, 0}, sum = {0, 0, 0};
      for (std::size_t i = 0; i < p.size(); ++i) {
        const Point3 c = CrossP(p[i], p[(i + 1) % p.size()]);
        for (int k = 0; k < 3; ++k) outline[k] += c[k];
      }
      obj_detail::EarClipper clipper(1 << 20);
      const std::vector<int>& tris = clipper.Triangulate(p);
      ASSERT_EQ(tris.size(), 12u);
      for (std::size_t t = 0; t < tris.size(); t += 3) {
        const Point3 n = CrossP(Sub(p[tris[t + 1]], p[tris[t]]), Sub(p[tris[t + 2]], p[tris[t]]));
        EXPECT_GT(Dot(n, outline), 0) << "plane " << plane << " triangle " << t / 3;
        for (int k = 0; k < 3; ++k) sum[k] += n[k];
      }
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k], outline[k], 1e-9);
    }
  }
}

TEST(EarClipper, ASpentBudgetCutsTheRestAsAFan) {
  std::vector<Point3> comb;
  for (int i = 0; i < 50; ++i) {
    comb.push_back({2.0 * i, 0, 0});
    comb.push_back({2.0 * i + 1, 3, 0});
  }
  comb.push_back({100, -1, 0});
  comb.push_back({0, -1, 0});
  obj_detail::EarClipper clipper(10);
  EXPECT_EQ(clipper.Triangulate(comb).size(), 3 * (comb.size() - 2));
  EXPECT_TRUE(clipper.GaveUp());
}

TEST(EarClipper, AMillionCornersAreCutInLinearTime) {
  // Faces a few bytes a corner long that once took minutes: every cut of a corner of no area
  // scanned every corner that is not convex. A budget of 128 steps a corner that is never spent
  // shows the work is linear; bench_obj_faces times it against a convex face.
  constexpr int kCorners = 1000000;
  const Point3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
  const struct Case {
    const char* what;
    std::vector<Point3> pattern;  // repeated to kCorners after the first three corners
  } cases[] = {
      {"one corner repeated", {c}},
      {"the triangle walked round and round", {a, b, c}},
      {"back and forth along an edge", {b, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Point3> polygon = {a, b, c};
    while (polygon.size() < kCorners) {
      polygon.push_back(k.pattern[polygon.size() % k.pattern.size()]);
    }
    obj_detail::EarClipper clipper(std::int64_t{64} * 2 * kCorners);
    std::size_t triangles = 0;
    triangles = clipper.Triangulate(polygon).size() / 3;
    EXPECT_EQ(triangles, polygon.size() - 2);
    EXPECT_FALSE(clipper.GaveUp());
  }
}

TEST_F(LoadObj, ConcavePolygonIsCutIntoExactlyItsArea) {
  // concave_polygon.obj: one face of 66 corners in the plane x = -1.146, a ring whose outline
  // runs round the outside, along a seam in, round the hole and back out along the seam.
  TMesh* mesh = LoadAnimMesh(kDir + "concave_polygon.obj", nullptr);
  ASSERT_NE(mesh, nullptr);
  TSurface* s = mesh->GetSurface(1);
  ASSERT_EQ(s->CountTriangles(), 64);
  // The outline again, in the plane's (y, z) coordinates, from the file.
  std::vector<Point3> positions, outline;
  const Bytes bytes = ReadFile(kDir + "concave_polygon.obj");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v") {
      double x, y, z;
      words >> x >> y >> z;
      positions.push_back({y, z, 0});
    } else if (key == "f") {
      for (std::string corner; words >> corner;) {
        outline.push_back(positions[std::stoi(corner) - 1]);
      }
    }
  }
  ASSERT_EQ(outline.size(), 66u);
  const double area = std::fabs(Area2(outline));
  double sum = 0;
  Point3 first_normal{};
  for (int t = 0; t < 64; ++t) {
    std::vector<Point3> tri;
    for (int k = 0; k < 3; ++k) {
      const Point3 c = Corner(s, t, k);
      EXPECT_FLOAT_EQ(c[0], -1.146f);
      tri.push_back({c[1], -c[2], 0});  // back to the file's z
    }
    const Point3 n = FaceNormal(s, t);
    if (t == 0) first_normal = n;
    EXPECT_GE(Dot(n, first_normal), 0) << "triangle " << t << " faces the other way";
    const double a = std::fabs(Area2(tri));
    sum += a;
    if (a > 1e-9) {
      EXPECT_TRUE(Inside(outline, (tri[0][0] + tri[1][0] + tri[2][0]) / 3,
                         (tri[0][1] + tri[1][1] + tri[2][1]) / 3))
          << "triangle " << t << " lies outside the ring";
    }
  }
  EXPECT_NEAR(sum, area, 1e-5 * area);
  // The file's normal is +x; the triangles face it.
  EXPECT_GT(first_normal[0], 0);
}

// ---------------------------------------------------------------------------------------------
// Malformed files

TEST_F(LoadObj, MalformedFilesAreRefused) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  std::string many_materials;  // each a large record: 1.8 MB of text asks for hundreds of MB
  for (int i = 0; i < 200000; ++i) many_materials += "newmtl a\n";
  const struct Case {
    const char* what;
    std::string obj;
    std::optional<std::string> mtl;
    const char* message;
  } cases[] = {
      {"vertex past the end", tri + "f 1 2 4\n", {}, "face 1 names vertex 4 of 3"},
      {"relative vertex before the first", tri + "f -1 -2 -4\n", {}, "names vertex -4 of 3"},
      {"vertex index 0", tri + "f 1 0 2\n", {}, "names vertex 0 of 3"},
      {"garbage index", tri + "f 1 two 3\n", {}, "names vertex 0 of 3"},
      {"face before vertices", "f 1 2 3\n" + tri, {}, "names vertex 1 of 0"},
      {"texture coordinate", tri + "vt 0 0\nf 1/1 2/2 3/1\n", {}, "texture coordinate 2 of 1"},
      {"normal", tri + "f 1//1 2//1 3//1\n", {}, "names normal 1 of 0"},
      {"number beyond float", "v 0 1e39 0\n", {}, "a vertex with a number beyond the float range"},
      {"normal beyond float", "vn 0 0 -1e300\n", {}, "a normal with a number beyond"},
      {"ten-digit exponent", "v 1e2147483648 0 0\n", {}, "exponent has ten or more digits"},
      {"ten-digit exponent in a library", "mtllib m.mtl\n" + tri,
       "newmtl a\nKd 1e-0000000001 0 0\n", "material library m.mtl: a number whose exponent"},
      {"zero byte", tri + std::string(1, '\0'), {}, "byte 24 is zero"},
      {"many materials", tri + "mtllib m.mtl\n", many_materials, "materials need more memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      TModelObj::LoadObjText(c.obj, c.mtl, "bad.obj", nullptr);
      ADD_FAILURE() << "loaded";
    } catch (const TModelError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("bad.obj: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(NewEntities(), 0u);
  }
  // A UTF-16 file (assimp finds no mesh in it either), through LoadMesh.
  EXPECT_THROW(LoadMesh(kDir + "box_UTF16BE.obj", nullptr), TModelError);
  EXPECT_EQ(NewEntities(), 0u);
}

TEST_F(LoadObj, ShortFacesAreSkippedAndFacelessFilesAreEmpty) {
  TMesh* mesh = FromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 1\nf 1 2 3\nl 1 2\n");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountTriangles(), 1);
  EXPECT_EQ(LogCount("faces with fewer than three corners are skipped"), 1);
  TMesh* empty = FromText("# nothing but words\nhello world\n");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->CountSurfaces(), 0);
  EXPECT_EQ(LogCount("no faces; the mesh is empty"), 1);
}

TEST_F(LoadObj, FacesOfMoreThan131072CornersAreSkippedAtOnce) {
  // 2 MB: one face that names its third corner a million times (it once took minutes), then a
  // face at the cap, which is cut whole.
  std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2";
  for (int i = 0; i < 1000000; ++i) obj += " 3";
  obj += "\nf 1 2";
  for (int i = 2; i < 131072; ++i) obj += " 3";
  obj += "\n";
  TMesh* mesh = FromText(obj);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountTriangles(), 131070);
  EXPECT_EQ(LogCount("faces of more than 131072 corners are skipped (face 1 has 1000002)"), 1);
}

// Every prefix of a real file with materials and relative indices loads or is refused cleanly.
TEST_F(LoadObj, EveryTruncationEndsCleanly) {
  const std::string dir = ScratchDir();
  std::filesystem::copy_file(kDir + "cube_usemtl.mtl", dir + "/cube_usemtl.mtl");
  const Bytes full = ReadFile(kDir + "cube_usemtl.obj");
  ASSERT_FALSE(full.empty());
  int loaded = 0;
  for (std::size_t n = 0; n <= full.size(); ++n) {
    WriteFile(dir + "/cube_usemtl.obj", Bytes(full.begin(), full.begin() + n));
    try {
      if (TMesh* m = LoadAnimMesh(dir + "/cube_usemtl.obj", nullptr)) {
        ++loaded;
        m->FreeEntity();
      }
    } catch (const TModelError& e) {
      EXPECT_NE(std::string(e.what()).find("cube_usemtl.obj"), std::string::npos);
    }
    ASSERT_EQ(NewEntities(), 0u) << n;
  }
  EXPECT_EQ(loaded, static_cast<int>(full.size()) + 1);  // cuts give fewer faces, never bad ones
}

}  // namespace
