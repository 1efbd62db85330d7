// Loading a model file as a mesh: LoadAnimMesh keeps the file's hierarchy, LoadMesh bakes it
// into one static mesh. The file's extension picks the reader (3DS or B3D).
#include <algorithm>
#include <cctype>

#include "engine/mesh/mesh.h"
#include "engine/model/b3d.h"
#include "engine/model/loader_3ds.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

bool Is3dsPath(const std::string& file) {
  if (file.size() < 4) return false;
  std::string ext = file.substr(file.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".3ds";
}

}  // namespace

TMesh* TMesh::LoadAnimMesh(const std::string& file, TEntity* parent) {
  if (!platform::FileExists(file)) {
    // A cube stands in for the missing model, as it always has; the log says why it is there.
    platform::DebugLog("Cannot find model: " + file);
    return CreateCube(nullptr);
  }
  if (Is3dsPath(file)) return T3DSLoader::Load(file);
  return TModel::LoadAnimB3D(file, parent);
}

TMesh* TMesh::LoadMesh(const std::string& file, TEntity* parent) {
  TMesh* root = LoadAnimMesh(file, nullptr);
  if (root == nullptr) return nullptr;
  root->HideEntity();
  // The collapse bakes each mesh's cached global matrix into its vertices; a mesh made by a
  // create function has none until its first refresh, so the tree is brought up to date.
  root->MQ_Update();
  TMesh* mesh = root->CollapseAnimMesh(nullptr);
  root->FreeEntity();
  mesh->class_name = "Mesh";
  mesh->AddToWorld(parent);
  return mesh;
}
