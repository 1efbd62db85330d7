// Loading a model file as a mesh: LoadAnimMesh keeps the file's hierarchy, LoadMesh bakes it
// into one static mesh. The file's extension, in any letter case, picks the reader: .3ds, .gltf
// and .glb, .obj; anything else is read as B3D.
#include <algorithm>
#include <cctype>

#include "engine/mesh/mesh.h"
#include "engine/model/b3d.h"
#include "engine/model/gltf.h"
#include "engine/model/loader_3ds.h"
#include "engine/model/obj.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

// The extension after the last dot of the file name, in lower case ("" without one).
std::string Extension(const std::string& file) {
  const std::size_t dot = file.find_last_of('.');
  const std::size_t slash = file.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = file.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

TMesh* TMesh::LoadAnimMesh(const std::string& file, TEntity* parent) {
  if (!platform::FileExists(file)) {
    // A cube stands in for the missing model, where the model would have been; the log says
    // why it is there, and for a relative path which folder it was taken from.
    const bool absolute = !file.empty() && (file[0] == '/' || file[0] == '\\' ||
                                            (file.size() > 1 && file[1] == ':'));
    platform::DebugLog("Cannot find model: " + file +
                       (absolute ? "" : " (not in the current folder " + platform::CurrentDir() + ")"));
    return CreateCube(parent);
  }
  const std::string ext = Extension(file);
  if (ext == "3ds") {
    TMesh* mesh = T3DSLoader::Load(file);  // made without a parent
    if (mesh != nullptr && parent != nullptr) mesh->EntityParent(parent, 0);
    return mesh;
  }
  if (ext == "gltf" || ext == "glb") return TModelGltf::LoadAnimGltf(file, parent);
  if (ext == "obj") return TModelObj::LoadObj(file, parent);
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
