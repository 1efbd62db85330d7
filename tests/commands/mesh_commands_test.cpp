// The mesh commands (TMesh class functions and methods) and the surface commands (TSurface
// methods), each called through its free function and seen to reach its target.
#include <cmath>

#include "tests/commands/command_fixture.h"
#include "engine/model/b3d_writer.h"

namespace {

// Builds meshes from primitives, from a model file written on the spot and vertex by vertex, then
// checks them by counts, extents and single vertex values. The edits within a test act on the same
// mesh one after another, so each expected number rests on the steps before it. Surfaces are
// numbered from 1, while vertices, triangles and triangle corners are numbered from 0.
// WriteTwoNodeModel supplies the file that shows how the two mesh loaders differ.
class MeshCommands : public CommandTest {
 protected:
  // A model of two nodes, each holding a one-quad mesh: "root" at the origin and its child
  // "leaf" three units along x.
  std::string WriteTwoNodeModel() const {
    b3d::VertexBlock quad;
    // Four corners as x, y, z triples, from -1 to 1 in x and y at z = 0, so the quad is 2 wide.
    quad.positions = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
    b3d::ChunkWriter out;
    b3d::BeginFile(out);
    b3d::NodeEntry root;
    root.name = "root";
    b3d::BeginNode(out, root);
    b3d::BeginMesh(out, -1);
    b3d::WriteVrts(out, quad);
    b3d::WriteTris(out, -1, {0, 1, 2, 0, 2, 3});
    // Each End closes the chunk opened last, so the calls must mirror the Begin calls in reverse.
    out.End();  // MESH
    b3d::NodeEntry leaf;
    leaf.name = "leaf";
    leaf.position = {3, 0, 0};
    // The leaf's node is begun while the root's is still open, and this nesting is what makes it a
    // child of the root.
    b3d::BeginNode(out, leaf);
    b3d::BeginMesh(out, -1);
    b3d::WriteVrts(out, quad);
    b3d::WriteTris(out, -1, {0, 1, 2, 0, 2, 3});
    out.End();  // MESH
    out.End();  // leaf
    out.End();  // root
    out.End();  // file
    const std::string path = Path("two_nodes.b3d");
    // EXPECT is used because a fatal ASSERT needs a function returning void, and this one returns
    // the path.
    EXPECT_TRUE(out.Save(path));
    return path;
  }
};

TEST_F(MeshCommands, BuildersAndLoaders) {
  TPivot* parent = CreatePivot(nullptr);
  TMesh* empty = CreateMesh(parent);
  EXPECT_EQ(GetParent(empty), parent);
  EXPECT_EQ(EntityClass(empty), "Mesh");
  EXPECT_EQ(CountSurfaces(empty), 0);

  TMesh* cube = CreateCube(nullptr);
  ASSERT_EQ(CountSurfaces(cube), 1);
  // Six faces with four vertices each give 24, so corners are not shared between faces; two
  // triangles a face give 12.
  EXPECT_EQ(CountVertices(GetSurface(cube, 1)), 24);
  EXPECT_EQ(CountTriangles(GetSurface(cube, 1)), 12);
  EXPECT_FLOAT_EQ(MeshWidth(cube), 2);

  TMesh* sphere = CreateSphere(8, parent);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(GetParent(sphere), parent);
  EXPECT_NEAR(MeshHeight(sphere), 2, 1e-4);
  // A segment count out of range yields no mesh, here 101 and for the cone below 2.
  EXPECT_EQ(CreateSphere(101, nullptr), nullptr);

  TMesh* cone = CreateCone(8, 1, nullptr);
  ASSERT_NE(cone, nullptr);
  ASSERT_EQ(CountSurfaces(cone), 2);
  EXPECT_EQ(CountVertices(GetSurface(cone, 1)), 17);
  EXPECT_EQ(CountVertices(GetSurface(cone, 2)), 9);
  EXPECT_EQ(CreateCone(2, 1, nullptr), nullptr);

  TMesh* tube = CreateCylinder(8, 0, nullptr);
  TMesh* solid = CreateCylinder(8, 1, nullptr);
  ASSERT_NE(tube, nullptr);
  ASSERT_NE(solid, nullptr);
  EXPECT_GT(CountSurfaces(solid), CountSurfaces(tube));
  EXPECT_EQ(CreateCylinder(101, 1, nullptr), nullptr);

  // LoadMesh collapses the model into one mesh; LoadAnimMesh keeps its node tree.
  const std::string file = WriteTwoNodeModel();
  TMesh* flat = LoadMesh(file, parent);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(GetParent(flat), parent);
  EXPECT_EQ(CountChildren(flat), 0);
  // The leaf's quad moves by its node's position from -1..1 to 2..4, and together with the root's
  // -1..1 the single mesh spans 4 - (-1) = 5.
  EXPECT_NEAR(MeshWidth(flat), 5, 1e-4);  // x from -1 to 4
  TMesh* tree = LoadAnimMesh(file, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(CountChildren(tree), 1);
  TEntity* leaf = FindChild(tree, "leaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_NEAR(EntityX(leaf, 0), 3, 1e-5);
  // Only the root's own quad is measured; the leaf three units away does not widen it to 5.
  EXPECT_NEAR(MeshWidth(tree), 2, 1e-4);
}

TEST_F(MeshCommands, GeometryEdits) {
  TMesh* cube = CreateCube(nullptr);
  EXPECT_FLOAT_EQ(MeshWidth(cube), 2);
  EXPECT_FLOAT_EQ(MeshHeight(cube), 2);
  EXPECT_FLOAT_EQ(MeshDepth(cube), 2);

  // The cube starts at 2 on each axis, so width becomes 2 x 2 = 4 and depth 2 x 0.5 = 1, while
  // height stays 2.
  ScaleMesh(cube, 2, 1, 0.5f);
  EXPECT_FLOAT_EQ(MeshWidth(cube), 4);
  EXPECT_FLOAT_EQ(MeshDepth(cube), 1);
  RotateMesh(cube, 0, 90, 0);  // width and depth change places
  EXPECT_NEAR(MeshWidth(cube), 1, 1e-4);
  EXPECT_NEAR(MeshDepth(cube), 4, 1e-4);
  TSurface* s = GetSurface(cube, 1);
  // Read after the rotation and just before the move, so that the differences below come from
  // PositionMesh alone.
  const float x0 = VertexX(s, 0), z0 = VertexZ(s, 0);
  PositionMesh(cube, 10, 0, 5);
  EXPECT_NEAR(VertexX(s, 0), x0 + 10, 1e-4);
  EXPECT_NEAR(VertexZ(s, 0), z0 + 5, 1e-4);
  // Before this call the mesh measures 1 x 2 x 4. All three sides become 1, which takes a separate
  // scale for each axis; one common scale would keep the proportions.
  FitMesh(cube, 0, 0, 0, 1, 1, 1, 0);
  EXPECT_NEAR(MeshWidth(cube), 1, 1e-4);
  EXPECT_NEAR(MeshHeight(cube), 1, 1e-4);
  EXPECT_NEAR(MeshDepth(cube), 1, 1e-4);

  // FlipMesh reverses each triangle and every normal.
  const int a = TriangleVertex(s, 0, 0), c = TriangleVertex(s, 0, 2);
  // Kept by vertex number before the flip. The flip swaps corners 0 and 2 of the triangle, but
  // vertex a stays the same vertex, so its normals can be compared directly.
  const float nx = VertexNX(s, a), ny = VertexNY(s, a), nz = VertexNZ(s, a);
  FlipMesh(cube);
  EXPECT_EQ(TriangleVertex(s, 0, 0), c);
  EXPECT_EQ(TriangleVertex(s, 0, 2), a);
  EXPECT_FLOAT_EQ(VertexNX(s, a), -nx);
  EXPECT_FLOAT_EQ(VertexNY(s, a), -ny);
  EXPECT_FLOAT_EQ(VertexNZ(s, a), -nz);
}

TEST_F(MeshCommands, SurfacesCopiesAndNormals) {
  TMesh* mesh = CreateMesh(nullptr);
  TBrush* red = CreateBrush(255, 0, 0);
  TSurface* s = CreateSurface(mesh, red);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CountSurfaces(mesh), 1);
  EXPECT_EQ(GetSurface(mesh, 1), s);
  EXPECT_EQ(FindSurface(mesh, red), s);
  TBrush* blue = CreateBrush(0, 0, 255);
  // With no matching surface the lookup returns none and does not create one.
  EXPECT_EQ(FindSurface(mesh, blue), nullptr);

  // A flat square in the plane y = 0, with wrong normals for UpdateNormals to rebuild.
  AddVertex(s, 0, 0, 0, 0, 0, 0);
  AddVertex(s, 0, 0, 1, 0, 0, 0);
  AddVertex(s, 1, 0, 1, 0, 0, 0);
  AddVertex(s, 1, 0, 0, 0, 0, 0);
  // Both triangles share the diagonal from vertex 0 to vertex 2 and together cover the square.
  AddTriangle(s, 0, 1, 2);
  AddTriangle(s, 0, 2, 3);
  // The normal (1, 0, 0) lies within the square's plane, so it cannot pass the check below unless
  // UpdateNormals replaces it.
  for (int v = 0; v < 4; ++v) VertexNormal(s, v, 1, 0, 0);
  EXPECT_EQ(UpdateNormals(mesh), 0);
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(VertexNX(s, v), 0, 1e-5);
    // The absolute value accepts a normal pointing up or down; only its being perpendicular to the
    // square is tested.
    EXPECT_NEAR(std::fabs(VertexNY(s, v)), 1, 1e-5);
  }

  PaintMesh(mesh, blue);
  EXPECT_FLOAT_EQ(s->brush->red, 0);
  EXPECT_FLOAT_EQ(s->brush->blue, 1);

  // CopyMesh: geometry of its own.
  TMesh* copy = CopyMesh(mesh, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(CountSurfaces(copy), 1);
  TSurface* cs = GetSurface(copy, 1);
  EXPECT_NE(cs, s);
  EXPECT_EQ(CountVertices(cs), 4);
  // Moving a vertex of the copy while the original's stays at 0 shows that the two do not share
  // vertex data.
  VertexCoords(cs, 0, 9, 9, 9);
  EXPECT_FLOAT_EQ(VertexX(s, 0), 0);

  // AddMesh: the cube's surface goes into the target as a surface of its own (other brush).
  TMesh* cube = CreateCube(nullptr);
  // The source comes first and the target second, so it is mesh that grows.
  AddMesh(cube, mesh);
  EXPECT_EQ(CountSurfaces(mesh), 2);
  EXPECT_EQ(CountVertices(GetSurface(mesh, 2)), 24);
  FreeBrush(red);
  FreeBrush(blue);
}

TEST_F(MeshCommands, VertexAndTriangleData) {
  TMesh* mesh = CreateMesh(nullptr);
  TSurface* s = CreateSurface(mesh, nullptr);
  // AddVertex returns the index of the new vertex, counting from 0, and AddTriangle takes these
  // indices.
  EXPECT_EQ(AddVertex(s, 1, 2, 3, 0.5f, 0.25f, 9), 0);
  EXPECT_EQ(AddVertex(s, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(AddVertex(s, 0, 1, 0, 0, 0, 0), 2);
  EXPECT_EQ(CountVertices(s), 3);
  EXPECT_EQ(AddTriangle(s, 0, 1, 2), 1);  // the new triangle count
  EXPECT_EQ(CountTriangles(s), 1);
  EXPECT_EQ(TriangleVertex(s, 0, 0), 0);
  EXPECT_EQ(TriangleVertex(s, 0, 1), 1);
  EXPECT_EQ(TriangleVertex(s, 0, 2), 2);

  EXPECT_FLOAT_EQ(VertexX(s, 0), 1);
  EXPECT_FLOAT_EQ(VertexY(s, 0), 2);
  EXPECT_FLOAT_EQ(VertexZ(s, 0), 3);
  EXPECT_FLOAT_EQ(VertexU(s, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(VertexV(s, 0, 0), 0.25f);
  EXPECT_FLOAT_EQ(VertexW(s, 0, 0), 0);  // w is not kept

  EXPECT_EQ(VertexCoords(s, 1, -4, 5, -6), 0);
  EXPECT_FLOAT_EQ(VertexX(s, 1), -4);
  EXPECT_FLOAT_EQ(VertexY(s, 1), 5);
  EXPECT_FLOAT_EQ(VertexZ(s, 1), -6);
  EXPECT_EQ(VertexNormal(s, 1, 0, 0, -1), 0);
  EXPECT_FLOAT_EQ(VertexNX(s, 1), 0);
  EXPECT_FLOAT_EQ(VertexNY(s, 1), 0);
  EXPECT_FLOAT_EQ(VertexNZ(s, 1), -1);
  // Red, green and blue go in and come out on the 0 to 255 scale, alpha on 0 to 1.
  EXPECT_EQ(VertexColor(s, 1, 255, 128, 0, 0.5f), 0);
  EXPECT_NEAR(VertexRed(s, 1), 255, 1e-3);
  EXPECT_NEAR(VertexGreen(s, 1), 128, 1e-3);
  EXPECT_NEAR(VertexBlue(s, 1), 0, 1e-3);
  EXPECT_FLOAT_EQ(VertexAlpha(s, 1), 0.5f);
  // The last argument chooses the coordinate set, here the second one, number 1.
  EXPECT_EQ(VertexTexCoords(s, 1, 0.75f, 0.125f, 0, 1), 0);
  EXPECT_FLOAT_EQ(VertexU(s, 1, 1), 0.75f);
  EXPECT_FLOAT_EQ(VertexV(s, 1, 1), 0.125f);
  EXPECT_FLOAT_EQ(VertexU(s, 1, 0), 0);  // set 0 untouched

  TBrush* brush = CreateBrush(0, 255, 0);
  // The shininess has to be set before painting: the surface takes a copy of the settings, so a
  // later change to this brush would not reach it.
  BrushShininess(brush, 0.5f);
  EXPECT_EQ(PaintSurface(s, brush), 0);
  ASSERT_NE(s->brush.get(), nullptr);
  EXPECT_NE(s->brush.get(), brush);  // the settings are copied, not the brush
  EXPECT_FLOAT_EQ(s->brush->green, 1);
  EXPECT_FLOAT_EQ(s->brush->shine, 0.5f);
  FreeBrush(brush);

  // The first flag clears vertices and the second triangles. Triangles go first here, so none is
  // left referring to vertices that the next call removes.
  EXPECT_EQ(ClearSurface(s, 0, 1), 0);
  EXPECT_EQ(CountTriangles(s), 0);
  EXPECT_EQ(CountVertices(s), 3);
  ClearSurface(s, 1, 0);
  EXPECT_EQ(CountVertices(s), 0);
}

}  // namespace
