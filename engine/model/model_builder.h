// TModelBuilder: the one place a loaded model becomes entities. It takes the description a
// reader filled (model_desc.h) and makes its textures, brushes, meshes with their surfaces and
// animated partners, bones with their keys, and sequences; what it makes is charged to the
// load's budget (core/load_budget.h) before it is made, and on any failure everything made so
// far is freed before the error goes on.
//
// Entity set-up, for every model format alike: a mesh node becomes a TMesh (class "Mesh", an
// empty one for a plain node), a bone node a TBone (class "Bone"), each with the node's name,
// position, scale, Euler angles and quaternion; the root takes the caller's parent, other nodes
// their node's parent (a node without one stays at the top level). A mesh's cached matrix is
// its parent's times its own; a bone's is its bind pose in the space of the bone tree's root
// (only bone parents compose), whose inverse is inv_mat.
#pragma once

#include <string>

#include "engine/model/model_desc.h"
#include "platform/files.h"

class TEntity;
class TMesh;

class TModelBuilder {
 public:
  // The root of the built model, or none when the description has no node or its root is a
  // bone (a tree the caller would have no handle on; the debug log says so). The description's
  // arrays move into the surfaces; it is left without them.
  static TMesh* Build(TModelDesc& desc, TEntity* parent);
};

// The current directory set to a model's folder while the model loads, so that the names it
// holds (textures, material libraries) resolve against that folder; restored on every exit.
class TModelFolder {
 public:
  explicit TModelFolder(const std::string& file);

 private:
  platform::DirGuard restore_;
};
