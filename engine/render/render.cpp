// Temporary: the mesh draw, the alpha test and the per-camera pass land with the renderer,
// which replaces this file. Until then meshes draw nothing.
#include "engine/core/world.h"
#include "engine/mesh/mesh.h"

int TMesh::Update() { return 0; }
int TMesh::Alpha() { return 0; }
int TGlobal::RenderCamera(TCamera*) { return 0; }
