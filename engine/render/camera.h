// TCamera: an entity that renders the world into a rectangle of the window. Once per frame
// (Update) it sets viewport, scissor, clear, fog, projection and view on the render device,
// records the matrices and viewport for projection and picking, and extracts its frustum planes
// for culling. Every matrix is the camera's own, made from its fields (view_math.h).
// Cameras are kept in g_world.all_cameras in order sequence.
#pragma once

#include "engine/core/entity.h"

class TCamera : public TEntity {
 public:
  TCamera* AsCamera() override { return this; }

  int vx = 0, vy = 0;  // OpenGL window coordinates, y from the bottom
  int vwidth = 0, vheight = 0;
  // Until the program sets a viewport, the camera fills the window and follows its size; a set
  // viewport keeps its size and its distance from the window's top (viewport_top).
  bool viewport_set = false;
  int viewport_top = 0;
  float cls_r = 0, cls_g = 0, cls_b = 0;
  int cls_color = 1;
  int cls_zbuffer = 1;
  float range_near = 1, range_far = 1000;
  float zoom = 1;
  int proj_mode = 1;
  int fog_mode = 0;
  float fog_r = 0, fog_g = 0, fog_b = 0;
  float fog_range_near = 1, fog_range_far = 1000;
  // The projection accFrustum made last (column-major floats, as the device takes it).
  float projection[16] = {};
  double mod_mat[16] = {};
  double proj_mat[16] = {};
  int viewport[4] = {};
  float frustum[6][4] = {};  // right, left, bottom, top, far, near; matrix space

  int Update() override;
  int FreeEntity() override;

  static TCamera* CreateCamera(TEntity* parent);
  // Fits the viewport to a window of the size in g_world: the whole window for a camera that
  // follows it, the same rectangle measured from the top for one with a set viewport.
  void FitWindow();
  int CameraViewport(int x, int y, int width, int height);
  int CameraClsColor(float r, float g, float b);
  int CameraClsMode(int cls_color, int cls_zbuffer);
  int CameraRange(float near_, float far_);
  int CameraZoom(float zoom);
  int CameraProjMode(int mode);
  TEntity* CameraPick(float x, float y);  // collision/pick.cpp
  int CameraFogMode(int mode);
  int CameraFogColor(float r, float g, float b);
  int CameraFogRange(float near_, float far_);
  int CameraProject(float x, float y, float z);
  static float ProjectedX();
  static float ProjectedY();
  static float ProjectedZ();
  float EntityInView(TEntity* entity);
  int ExtractFrustum();
  float EntityInFrustum(TEntity* entity);
  int accPerspective(float fovy, float aspect, float near_, float far_, float pixdx, float pixdy,
                     float eyedx, float eyedy, float focus);
  int accFrustum(float left, float right, float bottom, float top, float near_, float far_,
                 float pixdx, float pixdy, float eyedx, float eyedy, float focus);

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
};
