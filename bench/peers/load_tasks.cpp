// Loading the same model files on every side, one load and free per item:
//   ours      LoadMesh (the hierarchy baked into one mesh), then FreeEntity; for the B3D files
//             also LoadAnimMesh (the hierarchy kept, as both peers keep it)
//   Irrlicht  ISceneManager::getMesh, then removing the mesh from the mesh cache (which frees
//             it), so every item reads the file again
//   assimp    Importer::ReadFile with no post-processing steps, then FreeScene
// Geometry only: our loaders run before Graphics3D, so they skip textures (with a debug-log
// line each, sent to /dev/null while timed); Irrlicht's null driver decodes each texture on the
// first load and keeps it in its texture cache after that; assimp never opens textures.
//
// The files: the game's level, a 200 000-triangle B3D file written here (eight meshes, each a
// 100 x 125 quad grid with normals and one coordinate set, so every mesh fits Irrlicht's 16-bit
// mesh buffers), and every .3ds file of a folder (all of them per item).
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/glb_file.h"
#include "bench/obj_file.h"
#include "bench/peers/peer_irrlicht.h"
#include "bench/peers/tasks.h"
#include "engine/engine.h"
#include "engine/model/b3d_writer.h"

namespace peers {

namespace {

constexpr int kGridMeshes = 8;
constexpr int kGridX = 100, kGridY = 125;

// One grid mesh: (kGridX + 1) x (kGridY + 1) vertices on a gentle wave, two triangles a quad.
struct Grid {
  std::vector<float> positions, normals, tex_coords;
  std::vector<std::int32_t> tris;
};

Grid MakeGrid(int which) {
  Grid g;
  for (int j = 0; j <= kGridY; ++j) {
    for (int i = 0; i <= kGridX; ++i) {
      const float u = static_cast<float>(i) / kGridX, w = static_cast<float>(j) / kGridY;
      const float height = 0.3f * std::sin(11 * u + static_cast<float>(which)) * std::cos(7 * w);
      g.positions.insert(g.positions.end(), {10 * u, height, 12 * w});
      g.normals.insert(g.normals.end(), {0, 1, 0});
      g.tex_coords.insert(g.tex_coords.end(), {u, w});
    }
  }
  for (int j = 0; j < kGridY; ++j) {
    for (int i = 0; i < kGridX; ++i) {
      const int a = j * (kGridX + 1) + i, b = a + 1, c = a + kGridX + 1, d = c + 1;
      g.tris.insert(g.tris.end(), {a, c, b, b, c, d});
    }
  }
  return g;
}

void WriteGridMesh(b3d::ChunkWriter& out, int which) {
  b3d::NodeEntry node;
  node.name = "grid" + std::to_string(which);
  node.position = {0, 0, 3.0f * static_cast<float>(which)};
  b3d::BeginNode(out, node);
  b3d::BeginMesh(out, 0);
  Grid g = MakeGrid(which);
  b3d::VertexBlock v;
  v.flags = b3d::kVertexNormals;
  v.tc_sets = 1;
  v.positions = std::move(g.positions);
  v.normals = std::move(g.normals);
  v.tex_coords = std::move(g.tex_coords);
  b3d::WriteVrts(out, v);
  b3d::WriteTris(out, 0, g.tris);
  out.End();  // MESH
  out.End();  // NODE
}

// The same grids as a binary glTF file (bench/glb_file.h).
std::string WriteBigGlb() {
  std::vector<bench_glb::Mesh> meshes;
  for (int m = 0; m < kGridMeshes; ++m) {
    Grid g = MakeGrid(m);
    meshes.push_back({"grid" + std::to_string(m), std::move(g.positions), std::move(g.normals),
                      std::move(g.tex_coords), std::move(g.tris), 3.0f * static_cast<float>(m)});
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "bench_peers_200k.glb").string();
  if (!bench_glb::WriteGlb(meshes, path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

std::string WriteBigB3D() {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  b3d::BrushEntry brush;
  brush.name = "grey";
  brush.red = brush.green = brush.blue = 0.7f;
  b3d::WriteBrus(out, 0, {brush});
  b3d::NodeEntry root;
  root.name = "root";
  b3d::BeginNode(out, root);
  for (int m = 0; m < kGridMeshes; ++m) WriteGridMesh(out, m);
  out.End();  // root NODE
  out.End();  // BB3D
  const std::string path =
      (std::filesystem::temp_directory_path() / "bench_peers_200k.b3d").string();
  if (!out.Save(path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

// The generated OBJ grid's quads per side: 500 000 triangles, 12 MB of text.
constexpr int kObjGridQuads = 500;

// Triangles of a mesh and of the meshes below it.
long OurTriangles(TEntity* entity) {
  if (entity == nullptr) return 0;
  long n = 0;
  if (TMesh* mesh = entity->AsMesh()) {
    for (int i = 1; i <= CountSurfaces(mesh); ++i) n += CountTriangles(GetSurface(mesh, i));
  }
  for (int i = 1; i <= CountChildren(entity); ++i) n += OurTriangles(GetChild(entity, i));
  return n;
}

// Triangles of every mesh instance in the node tree (a mesh shared by two nodes counts twice, as
// our LoadMesh bakes it twice). Without post-processing assimp keeps an OBJ face of n corners
// as one polygon: it counts as the n - 2 triangles our reader cuts it into; lines and points
// count for none.
long AssimpTriangles(const aiScene* scene, const aiNode* node) {
  if (scene == nullptr || node == nullptr) return 0;
  long n = 0;
  for (unsigned i = 0; i < node->mNumMeshes; ++i) {
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      n += std::max(0L, static_cast<long>(mesh->mFaces[f].mNumIndices) - 2);
    }
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i) n += AssimpTriangles(scene, node->mChildren[i]);
  return n;
}

// The three loaders, each loading a list of files per item.
struct Loaders {
  Silence quiet{2};
  Silence quiet_stdout{1};
  irr::scene::ISceneManager* smgr = NullDevice()->getSceneManager();
  Assimp::Importer importer;

  // hierarchy: LoadAnimMesh (the node tree kept, as the peers keep it) instead of LoadMesh.
  long Ours(const std::vector<std::string>& files, bool hierarchy) {
    long triangles = 0;
    for (const std::string& f : files) {
      TMesh* mesh = hierarchy ? LoadAnimMesh(f, nullptr) : LoadMesh(f, nullptr);
      triangles += OurTriangles(mesh);
      if (mesh != nullptr) FreeEntity(mesh);
    }
    return triangles;
  }
  long Irrlicht(const std::vector<std::string>& files) {
    long triangles = 0;
    for (const std::string& f : files) {
      irr::scene::IAnimatedMesh* mesh = smgr->getMesh(f.c_str());
      if (mesh == nullptr) continue;
      triangles += CountTriangles(mesh->getMesh(0));
      smgr->getMeshCache()->removeMesh(mesh);
    }
    return triangles;
  }
  long Assimp(const std::vector<std::string>& files) {
    long triangles = 0;
    for (const std::string& f : files) {
      const aiScene* scene = importer.ReadFile(f, 0);
      triangles += AssimpTriangles(scene, scene != nullptr ? scene->mRootNode : nullptr);
      importer.FreeScene();
    }
    return triangles;
  }

  Side OurSide(const std::vector<std::string>& files, bool hierarchy) {
    // Our 3DS reader also prints each material name and the last surface's sizes on standard
    // output; silenced too.
    return {hierarchy ? "LoadAnimMesh" : "LoadMesh", [this, files, hierarchy] { Ours(files, hierarchy); },
            [this] {
              quiet.Begin();
              quiet_stdout.Begin();
            },
            [this] {
              quiet_stdout.End();
              quiet.End();
            }};
  }
  Side IrrlichtSide(const std::vector<std::string>& files) {
    return {"Irrlicht getMesh", [this, files] { Irrlicht(files); },
            [this] { quiet_stdout.Begin(); }, [this] { quiet_stdout.End(); }};
  }
  Side AssimpSide(const std::vector<std::string>& files) {
    return {"assimp ReadFile, no post-processing", [this, files] { Assimp(files); },
            [this] { quiet_stdout.Begin(); }, [this] { quiet_stdout.End(); }};
  }

  // The rows for one set of files: ours against each peer that reads as many triangles as we
  // do (the counts are printed; a peer that reads a different number does other work). With
  // hierarchy, one more row: our LoadAnimMesh against assimp, neither baking the node tree.
  void Compare(const Settings& settings, const std::string& task,
               const std::vector<std::string>& files, bool hierarchy, std::vector<Row>& rows) {
    const Side sides[3] = {OurSide(files, false), IrrlichtSide(files), AssimpSide(files)};
    long triangles[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      sides[i].begin();
      triangles[i] = i == 0 ? Ours(files, false) : i == 1 ? Irrlicht(files) : Assimp(files);
      sides[i].end();
    }
    std::fprintf(stderr, "  check: %s: triangles ours %ld, Irrlicht %ld, assimp %ld\n",
                 task.c_str(), triangles[0], triangles[1], triangles[2]);
    for (int i = 1; i < 3 && triangles[0] > 0; ++i) {
      if (triangles[i] != triangles[0]) {
        std::fprintf(stderr, "  %s left out of this row: it reads other triangles\n",
                     sides[i].label.c_str());
        continue;
      }
      rows.push_back(peers::Compare(settings, task, "ms", sides[0], sides[i]));
    }
    if (hierarchy && triangles[2] == triangles[0]) {
      const Side anim = OurSide(files, true);
      anim.begin();
      const long kept = Ours(files, true);
      anim.end();
      std::fprintf(stderr, "  check: %s: triangles ours with the hierarchy kept %ld\n",
                   task.c_str(), kept);
      if (kept == triangles[0]) {
        rows.push_back(peers::Compare(settings, task, "ms", anim, sides[2]));
      }
    }
  }
};

std::vector<std::string> Files3ds(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".3ds") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void RunLoadTasks(const Settings& settings, const Paths& paths, std::vector<Row>& rows) {
  if (NullDevice() == nullptr) {
    std::fprintf(stderr, "no Irrlicht device: loading skipped\n");
    return;
  }
  Loaders loaders;
  if (std::filesystem::exists(paths.level)) {
    loaders.Compare(settings, "load the game's level (B3D, " +
                                  std::to_string(std::filesystem::file_size(paths.level) / 1024) +
                                  " KB)",
                    {paths.level}, true, rows);
  } else {
    std::fprintf(stderr, "no level at %s: its row skipped\n", paths.level.c_str());
  }
  const std::string big = WriteBigB3D();
  loaders.Compare(settings, "load a 200 000-triangle B3D file (" +
                                std::to_string(std::filesystem::file_size(big) / 1024) + " KB)",
                  {big}, true, rows);
  std::filesystem::remove(big);

  // Today's formats against assimp (Irrlicht reads no glTF; its OBJ reader is compared too).
  const std::string glb = WriteBigGlb();
  loaders.Compare(settings, "load the 200 000 triangles as binary glTF (" +
                                std::to_string(std::filesystem::file_size(glb) / 1024) + " KB)",
                  {glb}, true, rows);
  std::filesystem::remove(glb);
  const std::string data = STAY_ABOARD_TESTDATA_DIR;
  loaders.Compare(settings, "load glTF 2CylinderEngine.glb (29 meshes used by 67 nodes)",
                  {data + "/gltf/2CylinderEngine.glb"}, true, rows);
  loaders.Compare(settings, "load OBJ WusonOBJ.obj and spider.obj",
                  {data + "/obj/WusonOBJ.obj", data + "/obj/spider.obj"}, false, rows);
  const std::string obj = (std::filesystem::temp_directory_path() / "bench_peers_grid.obj").string();
  if (bench_obj::WriteGrid(kObjGridQuads, obj)) {
    loaders.Compare(settings, "load a generated OBJ grid of " +
                                  std::to_string(2 * kObjGridQuads * kObjGridQuads) +
                                  " triangles (" +
                                  std::to_string(std::filesystem::file_size(obj) / 1024) + " KB)",
                    {obj}, false, rows);
  } else {
    std::fprintf(stderr, "cannot write %s: its row skipped\n", obj.c_str());
  }
  std::filesystem::remove(obj);

  const std::vector<std::string> files = Files3ds(paths.dir_3ds);
  if (files.empty()) {
    std::fprintf(stderr, "no .3ds files in %s: their rows skipped\n", paths.dir_3ds.c_str());
    return;
  }
  loaders.Compare(settings, "load the " + std::to_string(files.size()) + " 3DS test files, all",
                  files, false, rows);
}

}  // namespace peers
