// The B3D reader on files built here: the node tree and its pivots, surfaces split by brush,
// vertex data, the entity transforms, LoadMesh and LoadAnimMesh, and the reader's helpers.
// Bones and malformed files have files of their own.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/model/b3d.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using B3DLoad = ModelTest;

// Builds a quaternion in w, x, y, z order from an angle and an axis. The factor pi / 360 turns
// degrees into half the angle in radians: 90 degrees about y gives about (0.707, 0, 0.707, 0). The
// axis may have any length except zero, which would divide by zero.
b3d::Quat Rotation(float degrees, float ax, float ay, float az) {
  const float len = std::sqrt(ax * ax + ay * ay + az * az);
  const float h = degrees * 3.14159265f / 360.0f;
  return {std::cos(h), std::sin(h) * ax / len, std::sin(h) * ay / len, std::sin(h) * az / len};
}

TEST_F(B3DLoad, NodesBecomeMeshesAndPlainNodesBecomeEmptyMeshes) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  // A begun chunk stays open until its End, and whatever is written in between is nested in it.
  // The number and place of the End calls therefore decide the shape of the tree.
  b3d::BeginNode(out, Node("root", 1, 2, 3));
  b3d::BeginNode(out, Node("holder"));  // followed by ANIM: an empty mesh
  b3d::WriteAnim(out, 0, 5, 30);
  // WriteQuadMesh closes the node it opens, so the End that follows it here belongs to holder.
  WriteQuadMesh(out, Node("part", 4, 0, 0));
  out.End();
  WriteQuadMesh(out, Node("sibling", 0, 5, 0));  // after a deeper subtree: found by the walk
  out.End();
  out.End();

  TMesh* root = LoadB3D(out.Bytes());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "root");
  EXPECT_EQ(root->class_name, "Mesh");
  EXPECT_EQ(root->CountSurfaces(), 0);
  ASSERT_EQ(root->CountChildren(), 2);
  // Children are counted from 1, as surfaces are further down, while vertices, triangles and
  // corners are counted from 0.
  TMesh* holder = root->GetChild(1)->AsMesh();
  TMesh* sibling = root->GetChild(2)->AsMesh();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(sibling, nullptr);
  EXPECT_EQ(holder->name, "holder");
  EXPECT_EQ(holder->CountSurfaces(), 0);
  EXPECT_EQ(holder->anim, 0);  // ANIM animates the current mesh only; there is none yet
  EXPECT_EQ(sibling->name, "sibling");
  EXPECT_EQ(sibling->CountSurfaces(), 1);
  ASSERT_EQ(holder->CountChildren(), 1);
  TMesh* part = holder->GetChild(1)->AsMesh();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->CountSurfaces(), 1);
  EXPECT_EQ(part->CountTriangles(), 2);
  EXPECT_EQ(part->CountVertices(), 4);
  // One entity per node: root, holder, part and sibling.
  EXPECT_EQ(NewEntities(), 4u);

  // File positions are engine space, relative to the parent node.
  EXPECT_FLOAT_EQ(part->EntityX(1), 5);
  EXPECT_FLOAT_EQ(part->EntityY(1), 2);
  EXPECT_FLOAT_EQ(part->EntityZ(1), 3);
  // Passing 1 asks for the world position and 0 for the one relative to the parent: root's y of 2
  // plus sibling's 5 gives 7, while its local z stays 0 although root stands at 3.
  EXPECT_FLOAT_EQ(sibling->EntityY(1), 7);
  EXPECT_FLOAT_EQ(sibling->EntityZ(0), 0);
  EXPECT_FLOAT_EQ(root->EntityZ(0), 3);
}

TEST_F(B3DLoad, LoadedMatrixMatchesTheOneRebuiltFromTheEntityFields) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::NodeEntry root_node = Node("root", 1, -2, 3);
  root_node.rotation = Rotation(40, 1, 2, 3);
  // Three different scale factors together with a skewed rotation axis make the order of scaling
  // and rotating matter; a uniform scale would let a swapped order pass.
  root_node.scale = {2, 1, 0.5f};
  b3d::BeginNode(out, root_node);
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quad(0, true));
  b3d::WriteTris(out, -1, QuadTris(0));
  out.End();
  // The root node is still open, so the child inherits its rotation and uneven scale and its
  // matrix depends on both nodes.
  b3d::NodeEntry child_node = Node("child", 0.5f, 4, -6);
  child_node.rotation = Rotation(-75, 0, 1, 0.2f);
  WriteQuadMesh(out, child_node);
  out.End();
  out.End();

  TMesh* root = LoadB3D(out.Bytes());
  ASSERT_NE(root, nullptr);
  TEntity* child = root->GetChild(1);
  ASSERT_NE(child, nullptr);
  // Both matrices are copied before the refresh, which overwrites them in place.
  const TMatrix loaded_root = root->mat, loaded_child = child->mat;
  // The next refresh rebuilds both from position, rotmat and scale: nothing may move.
  root->MQ_Update();
  ExpectMatrixNear(root->mat, loaded_root, 1e-5f);
  ExpectMatrixNear(child->mat, loaded_child, 1e-5f);
  // Row 3 of the loaded matrix is the file position in matrix space.
  EXPECT_FLOAT_EQ(loaded_root.grid[3][2], -3);
  // The file's scale goes unchanged into the entity field, whereas the z position changes sign on
  // its way into the matrix.
  EXPECT_FLOAT_EQ(root->sx, 2);
}

// The brush members are indices into the file's brush list, with -1 for none; surfaces is the
// number the loaded mesh should have.
struct BrushCase {
  const char* name;
  int first_brush, second_brush, master_brush;
  int surfaces;
};

class TrisBrushes : public ModelTest, public ::testing::WithParamInterface<BrushCase> {};

TEST_P(TrisBrushes, ConsecutiveTrisShareASurfaceOnlyWithTheSameBrush) {
  const BrushCase& c = GetParam();
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BrushEntry red, green;
  red.name = "red";
  // Only the other two channels are zeroed and the brush's own one keeps its default of 1, which
  // the check on the green brush relies on.
  red.green = red.blue = 0;
  green.name = "green";
  green.red = green.blue = 0;
  b3d::WriteBrus(out, 0, {red, green});
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, c.master_brush);
  // All eight vertices come in one block used by both triangle lists: the first takes 0 to 3, the
  // second 4 to 7.
  b3d::WriteVrts(out, TwoQuads());
  b3d::WriteTris(out, c.first_brush, QuadTris(0));
  b3d::WriteTris(out, c.second_brush, QuadTris(4));
  out.End();
  out.End();
  out.End();

  TMesh* mesh = LoadB3D(out.Bytes());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->CountSurfaces(), c.surfaces);
  EXPECT_EQ(mesh->CountTriangles(), 4);
  if (c.surfaces == 2) {
    TSurface* first = mesh->GetSurface(1);
    TSurface* second = mesh->GetSurface(2);
    EXPECT_EQ(first->brush->name, "red");
    EXPECT_EQ(second->brush->name, "green");
    EXPECT_FLOAT_EQ(second->brush->green, 1);
    EXPECT_FLOAT_EQ(second->brush->red, 0);
    // Each surface keeps only the vertex range its triangles use, rebased to 0.
    EXPECT_EQ(first->CountVertices(), 4);
    EXPECT_EQ(second->CountVertices(), 4);
    // vmin and vmax still hold the range in the file's numbering after the vertices have been cut
    // down to it.
    EXPECT_EQ(second->vmin, 4);
    EXPECT_EQ(second->vmax, 7);
    for (int t = 0; t < 2; ++t) {
      for (int corner = 0; corner < 3; ++corner) {
        EXPECT_LT(second->TriangleVertex(t, corner), 4);
      }
    }
    // The last corner is 7 in the file, and 7 - 4 gives 3. Without the shift it would name a
    // vertex this surface does not have.
    EXPECT_EQ(second->TriangleVertex(1, 2), 3);
    EXPECT_FLOAT_EQ(second->VertexZ(0), 1);  // vertex 4 of the file
  } else {
    TSurface* only = mesh->GetSurface(1);
    EXPECT_EQ(only->CountVertices(), 8);
    // Triangles 2 and 3 come from the second list. The shared surface uses the whole range from 0,
    // so corner 7 stays 7.
    EXPECT_EQ(only->TriangleVertex(3, 2), 7);
    EXPECT_EQ(only->brush->name, "red");
  }
  // The index in the mesh chunk paints the mesh's own brush only; the surfaces keep the red and
  // green checked above.
  EXPECT_EQ(mesh->brush->name, c.master_brush == 1 ? "green" : "");
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    B3DLoad, TrisBrushes,
    ::testing::Values(BrushCase{"DifferentBrushes", 0, 1, -1, 2},
                      BrushCase{"SameBrush", 0, 0, -1, 1},
                      BrushCase{"MasterBrushPaintsTheMesh", 0, 1, 1, 2}),
    [](const ::testing::TestParamInfo<BrushCase>& info) { return std::string(info.param.name); });

TEST_F(B3DLoad, MissingNormalsAreComputedGivenNormalsAreKept) {
  for (bool normals : {false, true}) {
    b3d::ChunkWriter out;
    b3d::BeginFile(out);
    b3d::BeginNode(out, Node("root"));
    b3d::BeginMesh(out, -1);
    b3d::VertexBlock v = TwoQuads();
    if (normals) {
      // A length of about 1.41 and a y part that no face of these quads has make sure that neither
      // normalising nor recomputing could pass for keeping.
      for (std::size_t i = 0; i < v.normals.size(); i += 3) v.normals[i + 1] = 1;  // (0, 1, -1)
    } else {
      // The flags tell the reader which fields each vertex record has, so they must change
      // together with the array, or the records would be read out of step.
      v.flags = 0;
      v.normals.clear();
    }
    b3d::WriteVrts(out, v);
    b3d::WriteTris(out, 0, QuadTris(0));
    // The same brush index as the list before puts both quads into one surface, which is why eight
    // vertices are expected.
    b3d::WriteTris(out, 0, QuadTris(4));
    out.End();
    out.End();
    out.End();

    TMesh* mesh = LoadB3D(out.Bytes());
    ASSERT_NE(mesh, nullptr);
    TSurface* s = mesh->GetSurface(1);
    ASSERT_EQ(s->CountVertices(), 8);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(::testing::Message() << "normals " << normals << " vertex " << i);
      // The quads face -z: (b - a) x (c - a) of their triangles points that way.
      EXPECT_NEAR(s->VertexNX(i), 0, 1e-6);
      EXPECT_NEAR(s->VertexNY(i), normals ? 1 : 0, 1e-6);
      EXPECT_NEAR(s->VertexNZ(i), -1, 1e-6);
    }
  }
}

TEST_F(B3DLoad, VertexColoursAndCoordinateSets) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  b3d::VertexBlock v;
  v.flags = b3d::kVertexColors;
  v.tc_sets = 3;  // the third set is read and dropped
  v.tc_size = 3;
  v.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Four floats per vertex, red to alpha, each from 0 to 1. Public colours are 255 times that, so
  // the first vertex reads 127.5 for red and 63.75 for green, with alpha left at 0.75.
  v.colors = {0.5f, 0.25f, 1, 0.75f, 1, 0, 0, 1, 0, 0, 1, 0.5f};
  for (int i = 0; i < 3; ++i) {
    const float f = static_cast<float>(i);
    // Three sets of three numbers per vertex. The 9s are third components and the 99s the third
    // set, so neither may turn up in a result; vertex 1 has (11, 21) in set 1.
    v.tex_coords.insert(v.tex_coords.end(), {f, f + 0.5f, 9, 10 + f, 20 + f, 9, 99, 99, 99});
  }
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, -1, {0, 1, 2});
  out.End();
  // A second mesh without colours: its vertices take the colour read last.
  WriteQuadMesh(out, Node("plain"));
  out.End();
  out.End();

  TMesh* mesh = LoadB3D(out.Bytes());
  ASSERT_NE(mesh, nullptr);
  TSurface* s = mesh->GetSurface(1);
  ASSERT_EQ(s->CountVertices(), 3);
  EXPECT_NEAR(s->VertexRed(0), 127.5f, 1e-3);
  EXPECT_NEAR(s->VertexGreen(0), 63.75f, 1e-3);
  EXPECT_NEAR(s->VertexAlpha(0), 0.75f, 1e-6);
  EXPECT_FLOAT_EQ(s->VertexX(1), 1);
  EXPECT_FLOAT_EQ(s->VertexY(2), 1);
  EXPECT_FLOAT_EQ(s->VertexU(2, 0), 2);
  EXPECT_FLOAT_EQ(s->VertexV(2, 0), 2.5f);
  EXPECT_FLOAT_EQ(s->VertexU(1, 1), 11);
  EXPECT_FLOAT_EQ(s->VertexV(1, 1), 21);

  TSurface* plain = mesh->GetChild(1)->AsMesh()->GetSurface(1);
  // The last colour in the first mesh was (0, 0, 1, 0.5). The reader carries it across meshes, so
  // a mesh without colours depends on what was read before it.
  EXPECT_NEAR(plain->VertexBlue(3), 255, 1e-3);
  EXPECT_NEAR(plain->VertexAlpha(3), 0.5f, 1e-6);
}

// Every vertex layout after a chunk that set every attribute: what a chunk lacks, its vertices
// take from the last vertex read before (the colour; a one-component coordinate set its v), and
// a set the chunk lacks is 0. The reader decodes vertices of up to 64 floats in place and
// larger ones value by value (25 sets of 3); both follow the same rules.
TEST_F(B3DLoad, EveryVertexLayoutKeepsWhatItLacksFromTheVertexBefore) {
  for (int flags = 0; flags < 4; ++flags) {
    for (int sets : {0, 1, 2, 3, 25}) {
      for (int size = 1; size <= 3; ++size) {
        SCOPED_TRACE("flags " + std::to_string(flags) + ", " + std::to_string(sets) + " sets of " +
                     std::to_string(size));
        b3d::ChunkWriter out;
        b3d::BeginFile(out);
        b3d::BeginNode(out, Node("root"));
        b3d::BeginMesh(out, -1);
        b3d::VertexBlock full;
        full.flags = 3;
        full.tc_sets = 2;
        full.tc_size = 3;
        full.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        full.normals = {0, 0, 1, 0, 0, 1, 0.6f, 0.8f, 0};
        full.colors = {1, 1, 1, 1, 1, 1, 1, 1, 0.2f, 0.4f, 0.6f, 0.8f};
        full.tex_coords.assign(18, 0.0f);
        for (int k = 0; k < 6; ++k) full.tex_coords[12 + k] = 0.5f + k;  // last vertex: 0.5 .. 5.5
        b3d::WriteVrts(out, full);
        b3d::WriteTris(out, -1, {0, 1, 2});
        out.End();
        b3d::BeginNode(out, Node("tested"));
        b3d::BeginMesh(out, -1);
        b3d::VertexBlock v;
        v.flags = flags;
        v.tc_sets = sets;
        v.tc_size = size;
        for (int i = 0; i < 3; ++i) {
          const float f = 10.0f * (i + 1);
          v.positions.insert(v.positions.end(), {f, 0, 0});
          if (flags & 1) v.normals.insert(v.normals.end(), {1, 0, 0});
          if (flags & 2) v.colors.insert(v.colors.end(), {0.5f, 0.5f, 0.5f, 0.5f});
          for (int set = 0; set < sets; ++set) {
            for (int k = 0; k < size; ++k) v.tex_coords.push_back(f + 100 * set + k + 1);
          }
        }
        b3d::WriteVrts(out, v);
        b3d::WriteTris(out, -1, {0, 1, 2});
        out.End();  // MESH
        out.End();  // tested
        out.End();  // root
        out.End();  // file
        TMesh* root = LoadB3D(out.Bytes());
        ASSERT_NE(root, nullptr);
        const TSurface* s = root->GetChild(1)->AsMesh()->GetSurface(1);
        ASSERT_EQ(s->CountVertices(), 3);
        for (int i = 0; i < 3; ++i) {
          const float f = 10.0f * (i + 1);
          EXPECT_FLOAT_EQ(s->VertexX(i), f);
          if (flags & 1) {
            EXPECT_FLOAT_EQ(s->VertexNX(i), 1);  // without normals they are computed
          }
          EXPECT_NEAR(s->VertexAlpha(i), (flags & 2) ? 0.5f : 0.8f, 1e-6);
          for (int set = 0; set < 2; ++set) {
            float u = 0, tv = 0;
            if (set < sets) {
              u = f + 100 * set + 1;
              tv = size >= 2 ? f + 100 * set + 2 : 4.5f;  // the v of the first mesh's last set
            }
            EXPECT_FLOAT_EQ(s->VertexU(i, set), u) << "vertex " << i << " set " << set;
            EXPECT_FLOAT_EQ(s->VertexV(i, set), tv) << "vertex " << i << " set " << set;
          }
        }
        ClearWorld(1, 0, 0);
      }
    }
  }
}

TEST_F(B3DLoad, UnknownChunksAreSkippedByteByByte) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  out.Begin("XTRA");
  const char junk[] = "TRI\0NOD\0MES...KEY";  // near misses of known tags at every offset
  // sizeof counts the zero bytes inside the text and the one at its end, 18 in all; a length taken
  // with strlen would stop after the first three letters.
  out.Raw(junk, sizeof junk);
  out.End();
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quad(0, true));
  b3d::WriteTris(out, -1, QuadTris(0));
  out.End();
  out.End();
  out.End();

  TMesh* mesh = LoadB3D(out.Bytes());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->CountSurfaces(), 1);
  EXPECT_EQ(mesh->CountTriangles(), 2);
}

TEST_F(B3DLoad, LoadMeshCollapsesTheTreeIntoOneMeshInWorldSpace) {
  const std::string dir = ScratchDir();
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root", 0, 0, 2));
  WriteQuadMesh(out, Node("left", -10, 0, 0));
  WriteQuadMesh(out, Node("right", 10, 0, 0));
  out.End();
  out.End();
  WriteFile(dir + "/two.b3d", out.Bytes());

  TEntity* pivot = CreatePivot(nullptr);
  PositionEntity(pivot, 0, 100, 0, 0);
  // The nodes' offsets are baked into the vertices and only the link to the parent is left to the
  // entity, so the mesh follows the pivot to y 100 with no offset of its own.
  TMesh* mesh = LoadMesh(dir + "/two.b3d", pivot);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->class_name, "Mesh");
  EXPECT_EQ(mesh->GetParent(), pivot);
  EXPECT_EQ(NewEntities(), 2u);  // the pivot and the collapsed mesh; the tree is gone
  EXPECT_EQ(mesh->CountTriangles(), 4);
  // The nodes lie 20 apart and each quad is 2 wide, which makes 22.
  EXPECT_FLOAT_EQ(mesh->MeshWidth(), 22);
  mesh->GetBounds();
  // Root's z of 2 now lies in the vertices themselves. GetBounds is called first because min_z is
  // a plain field that has to be up to date when read.
  EXPECT_FLOAT_EQ(mesh->min_z, 2);
  EXPECT_FLOAT_EQ(mesh->EntityY(1), 100);
}

TEST_F(B3DLoad, MissingPathGivesACube) {
  TEntity* pivot = CreatePivot(nullptr);
  PositionEntity(pivot, 10, 0, 0, 0);
  TMesh* anim = LoadAnimMesh("no/such/model.b3d", pivot);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->CountVertices(), 24);
  EXPECT_EQ(anim->GetParent(), pivot);  // where the model would have been
  EXPECT_FLOAT_EQ(EntityX(anim, 1), 10);

  TMesh* collapsed = LoadMesh("no/such/model.b3d", nullptr);
  ASSERT_NE(collapsed, nullptr);
  EXPECT_EQ(collapsed->CountTriangles(), 12);
  EXPECT_FLOAT_EQ(collapsed->MeshWidth(), 2);
  EXPECT_FLOAT_EQ(collapsed->MeshDepth(), 2);
  // Each load says why a cube came back.
  EXPECT_EQ(LogCount("Cannot find model: no/such/model.b3d (not in the current folder " +
                     platform::CurrentDir() + ")"),
            2);
}

TEST_F(B3DLoad, PathThatCannotBeOpenedGivesNone) {
  const std::string dir = ScratchDir();
  // Unlike a missing path, this gives a null pointer and no cube, so callers have to be ready for
  // both outcomes.
  EXPECT_EQ(LoadAnimMesh(dir, nullptr), nullptr);  // a directory exists but is no stream
  EXPECT_EQ(LoadMesh(dir, nullptr), nullptr);
  EXPECT_EQ(NewEntities(), 0u);
}

TEST_F(B3DLoad, RootTakesTheParentArgument) {
  TEntity* pivot = CreatePivot(nullptr);
  PositionEntity(pivot, 3, 0, 0, 0);
  // The pivot's own matrix must be current before the load, since the root's matrix is built on it
  // and is read below without another refresh.
  pivot->MQ_Update();
  TMesh* root = LoadB3D(QuadModel(), "memory.b3d", pivot);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetParent(), pivot);
  EXPECT_FLOAT_EQ(root->mat.grid[3][0], 3);
  // Freeing the pivot frees the loaded root with it, so root must not be used after this.
  FreeEntity(pivot);
  EXPECT_EQ(NewEntities(), 0u);
}

TEST(B3DHelpers, TrimVertsKeepsTheUsedRange) {
  Ref<TSurface> s(new TSurface);
  for (int i = 0; i < 6; ++i) s->AddVertex(static_cast<float>(i), 0, 0, 0, 0, 0);
  TModel::TrimVerts(s);  // no triangles: unchanged
  EXPECT_EQ(s->CountVertices(), 6);

  s->AddTriangle(2, 4, 3);
  // TrimVerts takes the range from these two fields, so they have to span the triangle's corners
  // before the call.
  s->vmin = 2;
  s->vmax = 4;
  TModel::TrimVerts(s);
  EXPECT_EQ(s->CountVertices(), 3);
  EXPECT_FLOAT_EQ(s->VertexX(0), 2);
  EXPECT_FLOAT_EQ(s->VertexX(2), 4);
  // Vertices 2, 3 and 4 become 0, 1 and 2, so (2, 4, 3) turns into (0, 2, 1).
  EXPECT_EQ(s->TriangleVertex(0, 0), 0);
  EXPECT_EQ(s->TriangleVertex(0, 1), 2);
  EXPECT_EQ(s->TriangleVertex(0, 2), 1);
}

TEST(B3DHelpers, TagsAndStrings) {
  platform::ReadStream s;
  s.OpenMemory({'N', 'O', 'D', 'E', 'a', 'b', 0, 'T', 'R'}, "tags");
  EXPECT_EQ(TModel::ReadTag(s), "NODE");
  // ReadTag only looks ahead and leaves the position alone, so a caller must move past the tag
  // itself, as the Seek does here.
  EXPECT_EQ(s.Pos(), 0);
  s.Seek(4);
  // The closing zero is consumed but not returned, which takes the position from 4 to 7.
  EXPECT_EQ(TModel::b3dReadString(s), "ab");
  EXPECT_EQ(TModel::ReadTag(s), "TR");  // only what is left
  EXPECT_EQ(s.Pos(), 7);
  EXPECT_THROW(TModel::b3dReadString(s), platform::StreamError);  // no zero byte

  for (const char* known : {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"}) {
    EXPECT_EQ(TModel::NewTag(known), 1) << known;
  }
  // A match needs the whole tag in upper case; the file's opening tag BB3D does not count as one
  // either.
  for (const char* other : {"BB3D", "NOD", "NODES", "node", ""}) {
    EXPECT_EQ(TModel::NewTag(other), 0) << other;
  }
}

}  // namespace
