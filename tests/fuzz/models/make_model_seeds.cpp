// Writes the seed corpora of the model fuzz targets into <dir>/b3d and <dir>/3ds: small B3D
// models that between them use every chunk kind (textures, brushes, a node tree, meshes with
// several brushes, an animation with bones, weights and keys, an unknown chunk), and the
// 3DS files of the shared test data.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/b3d/b3d_writer.h"

namespace fs = std::filesystem;

namespace {

// Models are written as nested chunks: a Begin call opens a chunk, what follows lands inside it,
// and End closes the innermost open one, so the Ends must balance before Save. Small helpers
// supply quad vertices, their triangle indices and node headers, and two builders combine them
// into a static and a rigged model. The entry point creates both folders, writes the two models
// and then copies the 3DS test files.
b3d::VertexBlock Quads(int count, bool normals, bool colors) {
  b3d::VertexBlock v;
  v.flags = (normals ? b3d::kVertexNormals : 0) | (colors ? b3d::kVertexColors : 0);
  v.tc_sets = 2;
  v.tc_size = 2;
  for (int q = 0; q < count; ++q) {
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& p : xy) {
      // Each quad adds four vertices at its own depth, so quad q begins at vertex 4 * q, which
      // QuadTris relies on.
      v.positions.insert(v.positions.end(), {p[0], p[1], static_cast<float>(q)});
      if (normals) v.normals.insert(v.normals.end(), {0, 0, -1});
      if (colors) v.colors.insert(v.colors.end(), {1, 0.5f, 0.25f, 1});
      // Four floats for two sets of two coordinates, matching tc_sets and tc_size; the second set
      // swaps the axes.
      v.tex_coords.insert(v.tex_coords.end(), {p[0], p[1], p[1], p[0]});
    }
  }
  return v;
}

// Two triangles sharing the diagonal from the first to the third corner: q = 2 gives 8, 9, 10 and
// 8, 10, 11. q must be below the count passed to Quads.
std::vector<std::int32_t> QuadTris(int q) {
  const int a = 4 * q;
  return {a, a + 1, a + 2, a, a + 2, a + 3};
}

b3d::NodeEntry Node(const std::string& name, float y = 0) {
  b3d::NodeEntry n;
  n.name = name;
  n.position = {0, y, 1};
  // Unit length, since 0.64 + 0.36 = 1, so the rotation adds no scale.
  n.rotation = {0.8f, 0.0f, 0.6f, 0.0f};
  return n;
}

void Save(const b3d::ChunkWriter& out, const std::string& path) {
  if (!out.Save(path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The tree is root, holding the unknown chunk, then pivot with part inside it, then sibling. The
// meshes sit in part and sibling, one with vertex colours and the other with normals, so both
// optional vertex fields occur.
void StaticModel(const std::string& path) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::TextureEntry tex;
  tex.file = "wall.png";
  tex.flags = 9 | 0x10000;
  b3d::WriteTexs(out, {tex, tex});
  b3d::BrushEntry a, b;
  a.name = "a";
  a.texture_ids = {0, 1};
  b.name = "b";
  b.texture_ids = {-1, 0};
  // The 2 is the number of texture slots per brush and must match the length of each texture_ids.
  // In brush b, -1 leaves the first slot without a texture.
  b3d::WriteBrus(out, 2, {a, b});
  b3d::BeginNode(out, Node("root"));
  out.Begin("XTRA");
  out.Int(12345);
  out.End();
  b3d::BeginNode(out, Node("pivot", 1));
  b3d::BeginNode(out, Node("part", 2));
  b3d::BeginMesh(out, 0);
  b3d::WriteVrts(out, Quads(3, false, true));
  b3d::WriteTris(out, 0, QuadTris(0));
  // A second triangle chunk with brush 0, so a reader meets a repeated brush before a new one.
  b3d::WriteTris(out, 0, QuadTris(1));
  b3d::WriteTris(out, 1, QuadTris(2));
  out.End();
  out.End();
  out.End();
  b3d::BeginNode(out, Node("sibling", 3));
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quads(1, true, false));
  b3d::WriteTris(out, -1, QuadTris(0));
  out.End();
  out.End();
  out.End();
  out.End();
  Save(out, path);
}

// The mesh sits in the root, and the bones are nested below it: bone1 holds bone2, which holds a
// node with keys but no weights.
void RiggedModel(const std::string& path) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BeginNode(out, Node("root"));
  b3d::BeginMesh(out, -1);
  b3d::WriteVrts(out, Quads(2, true, false));
  b3d::WriteTris(out, -1, QuadTris(0));
  b3d::WriteTris(out, 3, QuadTris(1));
  out.End();
  b3d::WriteAnim(out, 0, 6, 30);
  b3d::BeginNode(out, Node("bone1", 1));
  // Pairs of vertex index and weight; two quads give vertices 0 to 7. Vertex 0 is listed here and
  // in bone2 at 0.5 each, so one vertex is shared between bones.
  b3d::WriteBone(out, {{0, 0.5f}, {1, 1}, {5, 0.25f}});
  b3d::AnimKey k0, k1;
  k1.frame = 6;
  k1.position = {1, 2, 3};
  // The mask selects which parts of a key are stored. k0 keeps its default values, and k1 sits on
  // frame 6, the length given to WriteAnim.
  b3d::WriteKeys(out, b3d::kKeyPosition | b3d::kKeyScale | b3d::kKeyRotation, {k0, k1});
  b3d::BeginNode(out, Node("bone2", 2));
  b3d::WriteBone(out, {{0, 0.5f}, {6, 0.75f}});
  b3d::WriteKeys(out, b3d::kKeyRotation, {k1});
  b3d::BeginNode(out, Node("keys"));
  b3d::WriteKeys(out, b3d::kKeyPosition, {k0});
  out.End();
  out.End();
  out.End();
  out.End();
  out.End();
  Save(out, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_model_seeds <dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  fs::create_directories(dir + "/b3d");
  fs::create_directories(dir + "/3ds");
  StaticModel(dir + "/b3d/static.b3d");
  RiggedModel(dir + "/b3d/rigged.b3d");
  for (const auto& entry : fs::directory_iterator(std::string(STAY_ABOARD_TESTDATA_DIR) + "/3ds")) {
    std::string ext = entry.path().extension().string();
    // The cast matters because tolower is undefined for negative char values. Lowercasing lets
    // files ending in .3DS through as well.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".3ds") {
      // Without overwrite_existing a second run into the same folder would throw on the first file
      // already there.
      fs::copy_file(entry.path(), dir + "/3ds/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing);
    }
  }
  return 0;
}
