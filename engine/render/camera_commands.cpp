// The camera commands: each checks its receiver, then forwards to the TCamera method or class
// function of the same name.
#include <cmath>
#include <limits>

#include "engine/core/command.h"
#include "engine/engine.h"

TCamera* CreateCamera(TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateCamera");
  return TCamera::CreateCamera(parent);
}
int CameraClsColor(TCamera* camera, float red, float green, float blue) {
  ENGINE_REQUIRE(camera, "CameraClsColor");
  return camera->CameraClsColor(red, green, blue);
}
int CameraClsMode(TCamera* camera, int cls_color, int cls_zbuffer) {
  ENGINE_REQUIRE(camera, "CameraClsMode");
  return camera->CameraClsMode(cls_color, cls_zbuffer);
}
int CameraFogColor(TCamera* camera, float red, float green, float blue) {
  ENGINE_REQUIRE(camera, "CameraFogColor");
  return camera->CameraFogColor(red, green, blue);
}
int CameraFogMode(TCamera* camera, int mode) {
  ENGINE_REQUIRE(camera, "CameraFogMode");
  return camera->CameraFogMode(mode);
}
int CameraFogRange(TCamera* camera, float near_, float far_) {
  ENGINE_REQUIRE(camera, "CameraFogRange");
  return camera->CameraFogRange(near_, far_);
}
int CameraProject(TCamera* camera, float x, float y, float z) {
  ENGINE_REQUIRE(camera, "CameraProject");
  return camera->CameraProject(x, y, z);
}
int CameraProjMode(TCamera* camera, int mode) {
  ENGINE_REQUIRE(camera, "CameraProjMode");
  return camera->CameraProjMode(mode);
}
int CameraRange(TCamera* camera, float near_, float far_) {
  ENGINE_REQUIRE(camera, "CameraRange");
  return camera->CameraRange(near_, far_);
}
int CameraViewport(TCamera* camera, int x, int y, int width, int height) {
  ENGINE_REQUIRE(camera, "CameraViewport");
  return camera->CameraViewport(x, y, width, height);
}
int CameraZoom(TCamera* camera, float zoom) {
  ENGINE_REQUIRE(camera, "CameraZoom");
  return camera->CameraZoom(zoom);
}
// The method answers a distance; the command hands back its integer part (truncated towards
// zero). A distance beyond the range of int (an enormous cull radius) saturates, and one that
// is not a number (an entity at a non-finite position) counts as out of view, where a plain
// conversion would be undefined.
int EntityInView(TEntity* entity, TCamera* camera) {
  ENGINE_REQUIRE(entity, "EntityInView");
  ENGINE_REQUIRE(camera, "EntityInView");
  const float distance = camera->EntityInView(entity);
  if (std::isnan(distance)) return 0;
  if (distance >= 2147483648.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(distance);
}
float ProjectedX() { return TCamera::ProjectedX(); }
float ProjectedY() { return TCamera::ProjectedY(); }
float ProjectedZ() { return TCamera::ProjectedZ(); }
