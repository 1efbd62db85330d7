// The Irrlicht device the windowless tasks share: a null video driver (no window), its log
// silenced. Created on first use; dropped before the render tasks open their own windows.
#pragma once

#include <irrlicht.h>

namespace peers {

irr::IrrlichtDevice* NullDevice();
void DropNullDevice();

// Triangles of every mesh buffer of an Irrlicht mesh.
long CountTriangles(irr::scene::IMesh* mesh);

}  // namespace peers
