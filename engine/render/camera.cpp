// Cameras: creation and copying, the per-frame set-up on the render device (viewport, clear,
// fog, jittered projection, view matrix), the recorded matrices, frustum extraction and
// culling, and projecting world points to viewport pixels.
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "platform/device/view_math.h"
#include "platform/device/device.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

}  // namespace

TCamera* TCamera::CreateCamera(TEntity* parent_entity) {
  auto* camera = new TCamera;
  camera->FitWindow();
  camera->class_name = "Camera";
  camera->AddToWorld(parent_entity);
  camera->EntityListAdd(g_world.all_cameras);
  return camera;
}

TEntity* TCamera::NewCopy() const { return new TCamera; }

void TCamera::FinishCopy(TEntity* entity_copy, TEntity* parent_entity, CopiedBones) const {
  auto* copy = static_cast<TCamera*>(entity_copy);
  CopyEntityBase(copy, parent_entity);
  CopyEntityFields(copy);
  copy->EntityListAdd(g_world.all_cameras);
  copy->vx = vx;
  copy->vy = vy;
  copy->vwidth = vwidth;
  copy->vheight = vheight;
  copy->viewport_set = viewport_set;
  copy->viewport_top = viewport_top;
  copy->cls_r = cls_r;
  copy->cls_g = cls_g;
  copy->cls_b = cls_b;
  copy->cls_color = cls_color;
  copy->cls_zbuffer = cls_zbuffer;
  copy->range_near = range_near;
  copy->range_far = range_far;
  copy->zoom = zoom;
  copy->proj_mode = proj_mode;
  copy->fog_mode = fog_mode;
  copy->fog_r = fog_r;
  copy->fog_g = fog_g;
  copy->fog_b = fog_b;
  copy->fog_range_near = fog_range_near;
  copy->fog_range_far = fog_range_far;
  // mod_mat, proj_mat, viewport and frustum start at zero until the copy's first render.
}

int TCamera::FreeEntity() {
  // The entity part deletes this object, so the camera list goes first.
  g_world.all_cameras.remove(this);
  return TEntity::FreeEntity();
}

// ---- settings ----

int TCamera::CameraViewport(int x, int y, int width, int height) {
  // Given with y from the top of the window; OpenGL counts from the bottom.
  vx = x;
  vy = g_world.screen_height - height - y;
  vwidth = width;
  vheight = height;
  viewport_set = true;
  viewport_top = y;
  return 0;
}

void TCamera::FitWindow() {
  if (!viewport_set) {
    vx = 0;
    vwidth = g_world.screen_width;
    vheight = g_world.screen_height;
  }
  vy = g_world.screen_height - vheight - (viewport_set ? viewport_top : 0);
}

int TCamera::CameraClsColor(float r, float g, float b) {
  cls_r = r / 255.0f;
  cls_g = g / 255.0f;
  cls_b = b / 255.0f;
  return 0;
}

int TCamera::CameraClsMode(int color, int zbuffer) {
  cls_color = color;
  cls_zbuffer = zbuffer;
  return 0;
}

int TCamera::CameraRange(float near_, float far_) {
  range_near = near_;
  range_far = far_;
  return 0;
}

int TCamera::CameraZoom(float new_zoom) {
  zoom = new_zoom;
  return 0;
}

int TCamera::CameraProjMode(int mode) {
  proj_mode = mode;
  return 0;
}

int TCamera::CameraFogMode(int mode) {
  fog_mode = mode;
  return 0;
}

int TCamera::CameraFogColor(float r, float g, float b) {
  fog_r = r / 255.0f;
  fog_g = g / 255.0f;
  fog_b = b / 255.0f;
  return 0;
}

int TCamera::CameraFogRange(float near_, float far_) {
  fog_range_near = near_;
  fog_range_far = far_;
  return 0;
}

// ---- per-frame set-up ----

// Every state the camera sets before anything is drawn through it, in order.
int TCamera::Update() {
  gfx::SetViewport(vx, vy, vwidth, vheight);
  gfx::SetScissor(vx, vy, vwidth, vheight);  // keeps the clears inside the viewport
  gfx::State state = gfx::CurrentState();
  state.bits |= gfx::kScissor;

  // Fog is part of the state the camera's draws start from (TMesh::Update reads camera_fog).
  g_world.camera_fog = fog_mode > 0;
  if (g_world.camera_fog) {
    state.bits |= gfx::kFog;
    gfx::SetFog(fog_range_near, fog_range_far, fog_r, fog_g, fog_b);
  } else {
    state.bits &= ~gfx::kFog;
  }
  gfx::SetState(state);
  gfx::Clear(cls_color == 1, cls_zbuffer == 1, cls_r, cls_g, cls_b, 1.0f);

  const float aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
  float pixdx = 0, pixdy = 0;
  if (g_world.antialias_on) {
    const int pass = g_world.antialias_pass;
    if (pass >= 0 && pass < 16) {
      pixdx = g_world.jitter_table[pass][0];
      pixdy = g_world.jitter_table[pass][1];
    }
  }
  // zoom fixes the horizontal field of view (2 atan(1 / zoom)); OpenGL wants the vertical one.
  const float fovy = static_cast<float>(2.0 * std::atan(1.0 / (zoom * aspect)) / kDegToRad);
  accPerspective(fovy, aspect, range_near, range_far, pixdx, pixdy, 0, 0, 1.0f);

  // The view: world matrix space into eye space.
  const TMatrix view = mat.Inverse();
  std::copy(view.Data(), view.Data() + 16, g_world.camera_view);
  gfx::SetCamera(projection, g_world.camera_view);

  for (int i = 0; i < 16; ++i) {
    mod_mat[i] = g_world.camera_view[i];
    proj_mat[i] = projection[i];
  }
  viewport[0] = vx;
  viewport[1] = vy;
  viewport[2] = vwidth;
  viewport[3] = vheight;
  return ExtractFrustum();
}

// Symmetric perspective frustum with a sub-pixel shift, after the accumulation-buffer
// antialiasing scheme of Haeberli and Akeley ("The accumulation buffer", SIGGRAPH 1990).
int TCamera::accPerspective(float fovy, float aspect, float near_, float far_, float pixdx,
                            float pixdy, float eyedx, float eyedy, float focus) {
  const double half = fovy * 0.5 * kDegToRad;
  const float top = static_cast<float>(near_ / (std::cos(half) / std::sin(half)));
  const float bottom = -top;
  const float right = top * aspect;
  const float left = -right;
  return accFrustum(left, right, bottom, top, near_, far_, pixdx, pixdy, eyedx, eyedy, focus);
}

// Makes the projection; the eye shift (eyedx, eyedy) is a translation of the view, which the
// camera's own view replaces in Update (it passes 0).
int TCamera::accFrustum(float left, float right, float bottom, float top, float near_, float far_,
                        float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  // The pixel shift is measured in the viewport recorded by the previous Update. Before the
  // first one that size is zero: the camera's own size stands in, and with no size at all the
  // pixel term is dropped so the projection stays finite.
  const int w = viewport[2] != 0 ? viewport[2] : vwidth;
  const int h = viewport[3] != 0 ? viewport[3] : vheight;
  const float pix_x = w != 0 ? pixdx * (right - left) / static_cast<float>(w) : 0.0f;
  const float pix_y = h != 0 ? pixdy * (top - bottom) / static_cast<float>(h) : 0.0f;
  const float dx = -(pix_x + eyedx * near_ / focus);
  const float dy = -(pix_y + eyedy * near_ / focus);

  view_math::Mat4 p;  // identity for modes other than 1 and 2
  if (proj_mode == 1) {
    p = view_math::Frustum(left + dx, right + dx, bottom + dy, top + dy, near_, far_);
  } else if (proj_mode == 2) {
    // An orthographic box as large as the perspective frustum's near rectangle.
    p = view_math::Ortho(left + dx, right + dx, bottom + dy, top + dy, near_, far_);
  }
  std::copy(p.m, p.m + 16, projection);
  return 0;
}

// The six clip planes of projection x view (Gribb and Hartmann, "Fast extraction of viewing
// frustum planes from the world-view-projection matrix", 2001), from the matrices Update
// recorded, so they are in world matrix space; each (a, b, c) is normalised so a point's plane
// value is its signed distance, positive inside.
int TCamera::ExtractFrustum() {
  float proj[16], modl[16], clip[16];
  for (int i = 0; i < 16; ++i) {
    proj[i] = static_cast<float>(proj_mat[i]);
    modl[i] = static_cast<float>(mod_mat[i]);
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      clip[4 * i + j] = modl[4 * i + 0] * proj[0 + j] + modl[4 * i + 1] * proj[4 + j] +
                        modl[4 * i + 2] * proj[8 + j] + modl[4 * i + 3] * proj[12 + j];
    }
  }
  // Row r of the table: clip column 3 plus or minus clip column k.
  struct PlaneSource {
    int column;
    float sign;
  };
  const PlaneSource sources[6] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
  for (int r = 0; r < 6; ++r) {
    const int k = sources[r].column;
    const float s = sources[r].sign;
    float* plane = frustum[r];
    for (int n = 0; n < 4; ++n) plane[n] = clip[4 * n + 3] + s * clip[4 * n + k];
    const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (len > 0) {
      for (float& v : frustum[r]) v /= len;
    }
  }
  return 0;
}

// ---- culling and projection ----

float TCamera::EntityInFrustum(TEntity* entity) {
  float x = 0, y = 0, z = 0;
  float radius = std::fabs(entity->cull_radius);

  if (TMesh* mesh = entity->AsMesh()) {
    // The middle of the bounds, carried from the mesh's space to the world.
    x = mesh->min_x + (mesh->max_x - mesh->min_x) / 2.0f;
    y = mesh->min_y + (mesh->max_y - mesh->min_y) / 2.0f;
    z = mesh->min_z + (mesh->max_z - mesh->min_z) / 2.0f;
    TEntity::TransformPoint(x, y, z, mesh, nullptr);
    // The sphere grows with the largest global scale factor.
    float gx = 1, gy = 1, gz = 1;
    mesh->MQ_GetScaleXYZ(gx, gy, gz, 1);
    const float rx = radius * gx, ry = radius * gy, rz = radius * gz;
    if (rx >= ry && rx >= rz) {
      radius = std::fabs(rx);
    } else if (ry >= rx && ry >= rz) {
      radius = std::fabs(ry);
    } else {
      radius = std::fabs(rz);
    }
  } else {
    x = entity->EntityX(1);
    y = entity->EntityY(1);
    z = entity->EntityZ(1);
  }

  // The planes are in matrix space: engine z is negated.
  float d = 0;
  for (const float* plane : frustum) {
    d = plane[0] * x + plane[1] * y + plane[2] * -z + plane[3];
    if (d <= -radius) return 0.0f;
  }
  return d + radius;  // how far the sphere reaches past the near plane
}

float TCamera::EntityInView(TEntity* entity) {
  if (TMesh* mesh = entity->AsMesh()) mesh->GetBounds();
  return EntityInFrustum(entity);
}

int TCamera::CameraProject(float x, float y, float z) {
  // Window coordinates stay 0 when the projection fails (a camera that has never rendered has
  // zero matrices), so the result is then (-vx, vy + vheight, 0).
  double win[3] = {0, 0, 0};
  const double point[3] = {x, y, -z};
  view_math::Project(point, mod_mat, proj_mat, viewport, win);
  g_world.projected_x = static_cast<float>(win[0] - vx);
  g_world.projected_y = static_cast<float>((vy + vheight) - win[1]);
  g_world.projected_z = static_cast<float>(win[2]);
  return 0;
}

float TCamera::ProjectedX() { return g_world.projected_x; }
float TCamera::ProjectedY() { return g_world.projected_y; }
float TCamera::ProjectedZ() { return g_world.projected_z; }
