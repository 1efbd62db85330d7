// Malformed B3D files: a bad header is rejected with the fixed messages, a truncated file or
// one beyond the reader's limits ends with a TModelError and leaves no entity behind, and an
// out-of-range reference is ignored (logged once) while the rest loads. The fixture checks
// that the current directory is restored in every case.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"
#include "engine/model/b3d.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using B3DMalformed = ModelTest;

// Builds a 12-byte file: the tag, then two little-endian ints. The first, 4, is the size of what
// follows and covers just the version, so the file holds no chunks. Version 250, for example,
// becomes the bytes FA 00 00 00. The tag must have at least four characters, as exactly four are
// copied.
Bytes Header(const char* tag, int version) {
  Bytes b(tag, tag + 4);
  for (int v : {4, version}) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return b;
}

TEST_F(B3DMalformed, BadHeadersAreRejectedWithTheFixedMessages) {
  const std::string path = ScratchDir() + "/sub/bad.b3d";
  struct Case {
    Bytes bytes;
    const char* message;
  };
  // These cases cover a file too short to hold a tag, a tag wrong in its last letter, and a chunk
  // tag where the file tag belongs. Version 100 is the lowest one refused, since 99 loads below.
  const Case cases[] = {
      {{'B', 'B'}, "Invalid b3d file"},
      {Header("BB3X", 1), "Invalid b3d file"},
      {Header("NODE", 1), "Invalid b3d file"},
      {Header("BB3D", 100), "Invalid b3d file version"},
      {Header("BB3D", 250), "Invalid b3d file version"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    try {
      LoadAnimMesh(path, nullptr);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const TModelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Checked after each load, so that a later load cannot hide a directory left changed by an
    // earlier one.
    EXPECT_EQ(platform::CurrentDir(), start_dir_);
  }
  // Version 99 is still accepted; an empty model has no root.
  WriteFile(path, Header("BB3D", 99));
  EXPECT_EQ(LoadAnimMesh(path, nullptr), nullptr);
}

// The chunks nest as file { textures, brushes, root { mesh { vertices, two triangle chunks },
// animation, bone { weights, keys } } }. Each Begin call needs its own End, while the Write calls
// close what they open. The cuts in the truncation test therefore fall in many kinds of chunk.
Bytes TexturedTwoBrushModel() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::TextureEntry tex;
  tex.file = "missing.png";
  b3d::WriteTexs(out, {tex});
  b3d::BrushEntry a, b;
  a.name = "a";
  a.texture_ids = {0};
  b.name = "b";
  b3d::WriteBrus(out, 1, {a, b});
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, 0);
  b3d::WriteVrts(out, TwoQuads());
  b3d::WriteTris(out, 0, QuadTris(0));
  // The second quad starts at vertex 4 and uses brush 1, which gives the second surface counted in
  // the untruncated file.
  b3d::WriteTris(out, 1, QuadTris(4));
  out.End();
  b3d::WriteAnim(out, 0, 4, 30);
  b3d::BeginNode(out, Node("bone"));
  b3d::WriteBone(out, {{0, 1}, {5, 0.5f}});
  b3d::AnimKey key;
  key.frame = 2;
  b3d::WriteKeys(out, b3d::kKeyPosition | b3d::kKeyRotation, {key});
  out.End();
  out.End();
  out.End();
  return out.Bytes();
}

// Every prefix of a valid file: either a model (the cut fell between chunks) or a TModelError
// naming the file, never anything else, and nothing left in the world after a failure.
TEST_F(B3DMalformed, EveryTruncationEndsCleanly) {
  const Bytes full = TexturedTwoBrushModel();
  int errors = 0, loads = 0;
  // Starts at the empty file and stops one byte short of the full one, which is loaded separately
  // after the loop as the control.
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "prefix of " << n << " bytes");
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      // A null result is a file without a root and adds to neither tally. A loaded model is freed
      // at once, because the entity check below runs for every prefix.
      if (TMesh* m = LoadB3D(cut, "cut.b3d")) {
        m->FreeEntity();
        ++loads;
      }
    } catch (const TModelError& e) {
      ++errors;
      const std::string what = e.what();
      // A cut inside the tag gives the fixed header message, which carries no file name. Later
      // errors must name the file.
      EXPECT_TRUE(what == "Invalid b3d file" || what.find("cut.b3d") != std::string::npos)
          << what;
    }
    // Fatal, because entities left by one prefix would make every later prefix fail too.
    ASSERT_EQ(NewEntities(), 0u);
  }
  // Guards against a reader that quietly accepts cut files, while the next check makes sure the
  // loading branch ran as well.
  EXPECT_GT(errors, static_cast<int>(full.size()) / 2);
  EXPECT_GT(loads, 0);
  TMesh* whole = LoadB3D(full, "whole.b3d");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->CountSurfaces(), 2);
}

TEST_F(B3DMalformed, TruncatedFileInAFolderRestoresTheDirectory) {
  const std::string path = ScratchDir() + "/models/cut.b3d";
  const Bytes full = QuadModel();
  // The start of the file stays whole, so the header passes and the load fails further on, with an
  // error that holds the full path.
  WriteFile(path, Bytes(full.begin(), full.end() - 7));
  try {
    LoadAnimMesh(path, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const TModelError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(NewEntities(), 0u);
}

// Builds a chain of nodes, each the child of the one before, with the mesh in the innermost.
Bytes NestedNodes(int levels) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  for (int i = 0; i < levels; ++i) b3d::BeginNode(out, Node("n" + std::to_string(i)));
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quad(0, true));
  b3d::WriteTris(out, -1, QuadTris(0));
  // Runs levels + 1 times: once for the mesh and once for each node. The End after it closes the
  // file.
  for (int i = 0; i <= levels; ++i) out.End();
  out.End();
  return out.Bytes();
}

TEST_F(B3DMalformed, NestingIsLimitedToOneHundredLevels) {
  TMesh* deep = LoadB3D(NestedNodes(100));
  ASSERT_NE(deep, nullptr);
  // One entity per node; the mesh belongs to the innermost node and adds none.
  EXPECT_EQ(NewEntities(), 100u);
  // Frees the whole chain, so that the final count of zero speaks for the failed load alone.
  deep->FreeEntity();

  try {
    LoadB3D(NestedNodes(101), "deep.b3d");
    ADD_FAILURE() << "no error";
  } catch (const TModelError& e) {
    EXPECT_NE(std::string(e.what()).find("nested more than 100 levels"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("deep.b3d"), std::string::npos);
  }
  EXPECT_EQ(NewEntities(), 0u);
}

TEST_F(B3DMalformed, FrameCountsOutOfRangeAreRejectedAndKeysFollowTheFile) {
  for (int frames : {-1, 1 << 30}) {
    b3d::ChunkWriter out;
    b3d::BeginFile(out);
    b3d::BeginNode(out, Node("root"));
    b3d::BeginMesh(out, -1);
    out.End();
    b3d::WriteAnim(out, 0, frames, 30);
    out.End();
    out.End();
    EXPECT_THROW(LoadB3D(out.Bytes()), TModelError) << frames;
    EXPECT_EQ(NewEntities(), 0u);
  }
  // Keys are kept where the file has them, not for every frame: eight bones over 65 536 frames
  // load and hold none.
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  out.End();
  b3d::WriteAnim(out, 0, 1 << 16, 30);
  for (int i = 0; i < 8; ++i) {
    b3d::BeginNode(out, Node("bone"));
    b3d::WriteBone(out, {});
    out.End();
  }
  out.End();
  out.End();
  TMesh* root = LoadB3D(out.Bytes());
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->bones.size(), 8u);
  EXPECT_EQ(root->bones[7]->keys->frames, 1 << 16);
  EXPECT_EQ(root->bones[7]->keys->position.Count() + root->bones[7]->keys->rotation.Count(), 0);
}

// Key flags are added per frame as read, so two keys of a frame make the kinds their sum has:
// two position keys make a scale key (with no values read: zero), and sums beyond the known
// bits (or past the int range) make no key at all, and still load.
TEST_F(B3DMalformed, KeyFlagsOfAFrameAddUp) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  out.End();
  b3d::WriteAnim(out, 0, 2, 30);
  b3d::BeginNode(out, Node("bone"));
  b3d::WriteBone(out, {});
  b3d::AnimKey key;
  key.frame = 1;
  key.position = {1, 2, 3};
  b3d::WriteKeys(out, 0x40000000, {key, key});
  b3d::WriteKeys(out, b3d::kKeyPosition, {key});
  key.frame = 2;
  b3d::WriteKeys(out, b3d::kKeyPosition, {key, key});
  out.End();
  out.End();
  out.End();
  TMesh* root = LoadB3D(out.Bytes());
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->bones.size(), 1u);
  const TAnimationKeys& k = *root->bones[0]->keys;
  // Frame 1: 0x80000001, a position key; frame 2: 1 + 1 = 2, a scale key.
  EXPECT_EQ(k.position.frames, std::vector<float>{1});
  EXPECT_EQ(k.position.values, (std::vector<float>{1, 2, -3}));
  EXPECT_EQ(k.scale.frames, std::vector<float>{2});
  EXPECT_EQ(k.scale.values, (std::vector<float>{0, 0, 0}));
  EXPECT_TRUE(k.rotation.frames.empty());
}

// Each bone weight is offered to every animated surface of its mesh. 4 000 one-triangle surfaces
// and 20 000 weights would be 80 million offers from 270 KB (the reader once spent minutes on
// such files): past a bound set by the file's size the load ends with an error instead.
TEST_F(B3DMalformed, BoneWeightsOfferedToTooManySurfacesEndTheLoad) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::WriteBrus(out, 0, {b3d::BrushEntry{}, b3d::BrushEntry{}});
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock v;
  v.tc_sets = 0;
  v.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  b3d::WriteVrts(out, v);
  for (int i = 0; i < 4000; ++i) b3d::WriteTris(out, i % 2, {0, 1, 2});
  out.End();
  b3d::WriteAnim(out, 0, 10, 30);
  b3d::BeginNode(out, Node("bone"));
  b3d::WriteBone(out, std::vector<b3d::BoneWeight>(20000, b3d::BoneWeight{0, 0.5f}));
  out.End();
  out.End();
  out.End();
  try {
    LoadB3D(out.Bytes(), "weights.b3d");
    ADD_FAILURE() << "loaded";
  } catch (const TModelError& e) {
    EXPECT_NE(std::string(e.what()).find("weights.b3d: bone weights for more surfaces than a model"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(NewEntities(), 0u);
}

// A file with one fault the reader ignores, and what must still have loaded.
struct IgnoredCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<Bytes()> build;
  // A fatal failure in here leaves only this function; the test's log counts still run.
  std::function<void(TMesh*)> check;
  const char* log_text;
};

// Writes a root node with one mesh and, in the order given, one triangle chunk per pair of brush
// id and indices. It closes the node and the mesh but not the file, so Finish must follow.
void MeshWith(b3d::ChunkWriter& out, int master, const b3d::VertexBlock& v,
              const std::vector<std::pair<int, std::vector<std::int32_t>>>& tris) {
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, master);
  b3d::WriteVrts(out, v);
  for (const auto& t : tris) b3d::WriteTris(out, t.first, t.second);
  out.End();
  out.End();
}

Bytes Finish(b3d::ChunkWriter& out) {
  out.End();
  return out.Bytes();
}

const IgnoredCase kIgnoredCases[] = {
    {"MasterBrushId",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       // There is no brush chunk, so brush 0 of the second triangle chunk is out of range too, yet
       // the file must still log a single line.
       MeshWith(out, 3, TwoQuads(), {{-1, QuadTris(0)}, {0, QuadTris(4)}});
       return Finish(out);
     },
     [](TMesh* m) {
       EXPECT_EQ(m->CountSurfaces(), 2);
       EXPECT_EQ(m->brush->name, "");
     },
     "brush id 3 out of range"},
    {"TriangleBrushId",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       b3d::BrushEntry only;
       only.name = "only";
       b3d::WriteBrus(out, 0, {only});
       // Only brush 0 exists. The bad id comes first, which shows that the chunk after it still
       // gets its own brush.
       MeshWith(out, -1, TwoQuads(), {{5, QuadTris(0)}, {0, QuadTris(4)}});
       return Finish(out);
     },
     [](TMesh* m) {
       ASSERT_EQ(m->CountSurfaces(), 2);
       EXPECT_EQ(m->GetSurface(1)->brush->name, "");
       EXPECT_EQ(m->GetSurface(2)->brush->name, "only");
     },
     "brush id 5 out of range"},
    {"TextureId",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       b3d::BrushEntry brush;
       brush.name = "b";
       // No texture is defined, so id 2 is out of range, while -1 means no texture and is no
       // fault. The bad id leaves slot 0 empty but the brush keeps its count of 2.
       brush.texture_ids = {2, -1};
       b3d::WriteBrus(out, 2, {brush});
       MeshWith(out, 0, Quad(0, true), {{0, QuadTris(0)}});
       return Finish(out);
     },
     [](TMesh* m) {
       EXPECT_EQ(m->brush->name, "b");
       EXPECT_EQ(m->brush->tex[0].get(), nullptr);
       EXPECT_EQ(m->GetSurface(1)->brush->no_texs, 2);
     },
     "texture id 2 out of range"},
    {"MoreTextureIdsThanSlots",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       b3d::BrushEntry first, second;
       first.name = "first";
       second.name = "second";
       second.red = 0.25f;
       // Ten ids per brush against eight slots. The two surplus ids must still be read past, or
       // the second brush would start 8 bytes too early and lose its name and colour.
       b3d::WriteBrus(out, 10, {first, second});
       MeshWith(out, 1, Quad(0, true), {{0, QuadTris(0)}});
       return Finish(out);
     },
     [](TMesh* m) {
       EXPECT_EQ(m->brush->name, "second");
       EXPECT_FLOAT_EQ(m->brush->red, 0.25f);
       EXPECT_EQ(m->brush->no_texs, TBrush::kSlots);
       EXPECT_EQ(m->GetSurface(1)->brush->name, "first");
     },
     "texture ids beyond the 8 brush slots (10 per brush)"},
    {"VertexIndex",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       // Five triangles on vertices 0 to 3. Those with 9, -1 and 4 are dropped, 4 being the first
       // index past the end. (0, 1, 2) and (0, 2, 3) remain, so the last corner of triangle 1 is
       // vertex 3.
       MeshWith(out, -1, Quad(0, true), {{-1, {0, 1, 2, 0, 2, 9, -1, 0, 1, 0, 2, 3, 4, 0, 1}}});
       return Finish(out);
     },
     [](TMesh* m) {
       EXPECT_EQ(m->CountTriangles(), 2);
       EXPECT_EQ(m->GetSurface(1)->TriangleVertex(1, 2), 3);
     },
     "vertex index"},
    {"MoreThanThreeTextureComponents",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       b3d::VertexBlock v = Quad(0, true);
       v.tc_size = 4;
       v.tex_coords.clear();
       for (int i = 0; i < 4; ++i) {
         // Four components for each vertex; vertex 3 gets u = 0.5 x 3 = 1.5 and v = 1.
         v.tex_coords.insert(v.tex_coords.end(), {0.5f * i, 1, 2, 3});
       }
       MeshWith(out, -1, v, {{-1, QuadTris(0)}});
       return Finish(out);
     },
     [](TMesh* m) {
       TSurface* s = m->GetSurface(1);
       ASSERT_EQ(s->CountVertices(), 4);
       EXPECT_FLOAT_EQ(s->VertexX(3), 1);  // the fourth components did not shift the vertices
       EXPECT_FLOAT_EQ(s->VertexY(3), -1);
       EXPECT_FLOAT_EQ(s->VertexU(3, 0), 1.5f);
       EXPECT_FLOAT_EQ(s->VertexV(3, 0), 1);
     },
     "texture-coordinate components beyond the third (4 per set)"},
    {"TrianglesOutsideAMesh",
     [] {
       b3d::ChunkWriter out;
       b3d::BeginFile(out);
       // Vertices and triangles directly under the file, with no node or mesh to take them. The
       // two stray triangle chunks share one log line, and the proper mesh after them must not
       // pick up their triangles.
       b3d::WriteVrts(out, Quad(0, true));
       b3d::WriteTris(out, -1, QuadTris(0));
       b3d::WriteTris(out, 2, QuadTris(0));
       MeshWith(out, -1, Quad(0, true), {{-1, QuadTris(0)}});
       return Finish(out);
     },
     [](TMesh* m) {
       EXPECT_EQ(m->CountSurfaces(), 1);
       EXPECT_EQ(m->CountTriangles(), 2);
     },
     "triangles outside a mesh"},
};

class IgnoredReference : public ModelTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredReference, IsLoggedOnceAndTheRestLoads) {
  TMesh* mesh = LoadB3D(GetParam().build(), "faulty.b3d");
  ASSERT_NE(mesh, nullptr);
  GetParam().check(mesh);
  EXPECT_EQ(LogCount(GetParam().log_text), 1);
  // Counts every line naming the file, so a second complaint with a different text also fails the
  // test.
  EXPECT_EQ(LogCount("faulty.b3d"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    B3DMalformed, IgnoredReference, ::testing::ValuesIn(kIgnoredCases),
    [](const ::testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

}  // namespace
