// The two loading commands, in a file of their own so that a program using only the other
// mesh commands does not pull in the model loaders.
#include "engine/engine.h"

TMesh* LoadMesh(const std::string& file, TEntity* parent) { return TMesh::LoadMesh(file, parent); }
TMesh* LoadAnimMesh(const std::string& file, TEntity* parent) {
  return TMesh::LoadAnimMesh(file, parent);
}
