// TDebugOverlay: tools for looking inside a running program. DebugOverlay draws an inspection
// panel over the frame (frame time with a graph of the last frames, the device's counts of the
// last frame, and the settings of one entity) and, on request, every entity's bounds and
// collision ellipsoid in 3D; HardwareReport describes the graphics driver, the render device
// and the sound output as text. Neither changes the scene, the last pick or any setting.
// State: the frame-time history in g_world (engine/core/world.h).
#pragma once

#include <string>

class TCamera;
class TEntity;

// DebugOverlay's shapes bits.
enum DebugShapes { kDebugBounds = 1, kDebugEllipsoids = 2 };

class TDebugOverlay {
 public:
  // Draws the overlay over the frame, in the camera's view, for entity (none: the one under
  // the mouse pointer). Call after RenderWorld and before the frame is shown.
  static int DebugOverlay(TCamera* camera, TEntity* entity, int shapes);
  static std::string HardwareReport();

  // The entity under window pixel (x, y) in the camera's last view: the nearest shown mesh
  // whose bounds the line through the pixel crosses (a terrain where the line meets its
  // surface); none when there is none. The last pick stays as it was.
  static TEntity* EntityUnder(TCamera* camera, int x, int y);
  // The panel's lines for an entity, as DebugOverlay draws them.
  static std::string Describe(TEntity* entity);
};
