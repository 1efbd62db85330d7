// The part of a mesh's draw that comes from its brushes, shared by the surface draw
// (mesh_draw.cpp) and the terrain's (engine/terrain/): the entity brush merged with a surface
// brush becomes the device's state block, material and texture units. Internal to the engine.
#pragma once

#include <vector>

#include "engine/mesh/brush.h"
#include "platform/device/device.h"

class TMesh;
class TTexture;

// The entity brush and the surface brush merged for one draw.
struct MergedBrush {
  float red, green, blue, alpha, shine;
  int blend, fx;
};

// One texture slot as drawn: the texture (from the entity brush when it has one there, else
// from the surface brush) and the frame, or none for an untextured slot.
struct DrawSlot {
  TTexture* tex = nullptr;
  int frame = 0;
};

struct BrushDraw {
  MergedBrush merged{};
  DrawSlot slots[TBrush::kSlots];
  int n = 0;  // slots 0 .. n - 1 are described
};

// mesh's entity brush (its auto-fade included) merged with surface_brush.
BrushDraw CollectBrushes(const TMesh& mesh, const TBrush& surface_brush);
// Fills draw's material and texture units and returns the state block of the draw: blended
// for a transparent one (no depth writes). alpha_test carries the masked flag of the last
// textured slot from one draw of a mesh to the next (false at the start of each mesh).
gfx::State BrushState(const TMesh& mesh, const BrushDraw& brushes, bool blended, bool& alpha_test,
                      gfx::MeshDraw& draw);
// A vertex array as the device reads it: a buffer (vbo), or the array's memory.
gfx::Stream StreamOf(bool vbo, unsigned buffer, const std::vector<float>& array);
// A brush that draws blended: partly transparent, multiply or add, forced by fx 32, or with an
// alpha texture in slot 0.
bool BrushIsTransparent(const TBrush& brush);
