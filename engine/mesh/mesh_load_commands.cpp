// The two loading commands, in a file of their own so that a program using only the other
// mesh commands does not pull in the model loaders.
#include "engine/core/command.h"
#include "engine/engine.h"

TMesh* LoadMesh(const std::string& file, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "LoadMesh");
  return TMesh::LoadMesh(file, parent);
}
TMesh* LoadAnimMesh(const std::string& file, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "LoadAnimMesh");
  return TMesh::LoadAnimMesh(file, parent);
}
