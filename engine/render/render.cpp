// The per-camera pass: set up the camera and the lights, cull the meshes against the frustum,
// sort the survivors into a render list, turn the sprites to the camera and draw the list.
// Also the mesh's transparency test (TMesh::Alpha) and auto-fade. The draw of one mesh is in
// mesh_draw.cpp.
#include <iterator>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/render_pass.h"
#include "engine/render/scene_graph.h"
#include "platform/device/device.h"

bool BrushIsTransparent(const TBrush& b) {
  if (b.alpha < 1 || b.blend == 2 || b.blend == 3 || (b.fx & kFxForceAlpha) != 0) return true;
  const TTexture* t = b.tex[0];
  return t != nullptr && (t->flags & kTexAlpha) != 0;
}

int CullMeshes(TCamera* camera, std::list<TMesh*>& list) {
  for (TEntity* entity : g_world.all_entities) {
    TMesh* mesh = entity->AsMesh();
    if (mesh == nullptr) continue;
    if (mesh->Hidden() || mesh->brush->alpha == 0) continue;
    mesh->GetBounds();
    if (camera->EntityInFrustum(mesh) == 0) continue;
    if (mesh->auto_fade == 1) TGlobal::AutoFade(camera, mesh);
    mesh->alpha_order = mesh->Alpha() != 0 ? camera->EntityDistanceSquared(mesh) : 0.0f;
    TGlobal::RenderListAdd(mesh, list);
  }
  return 0;
}

int DrawRenderList(TCamera* camera, std::list<TMesh*>& list) {
  TGlobal::UpdateSprites(camera, list);
  g_world.render_camera = camera;
  for (TMesh* mesh : list) mesh->Update();
  for (TSceneGraph* graph : g_world.all_scene_graphs) graph->Render(camera, -1);
  g_world.render_camera = nullptr;
  gfx::Flush();  // the camera's picture is complete when RenderWorld returns
  return 0;
}

int TGlobal::RenderCamera(TCamera* camera) {
  camera->Update();
  for (TLight* light : g_world.all_lights) light->Update();
  std::list<TMesh*> render_list;
  CullMeshes(camera, render_list);
  return DrawRenderList(camera, render_list);
}

// fade_alpha is subtracted from the mesh's alpha when it is drawn: 0 up to fade_near, rising
// to 1 at fade_far. Exactly at fade_near the mesh is already fully faded.
int TGlobal::AutoFade(TCamera* camera, TMesh* mesh) {
  const float d = camera->EntityDistance(mesh);
  if (d > mesh->fade_near && d < mesh->fade_far) {
    mesh->fade_alpha = (d - mesh->fade_near) / (mesh->fade_far - mesh->fade_near);
  } else {
    mesh->fade_alpha = d >= mesh->fade_near ? 1.0f : 0.0f;
  }
  return 0;
}

// The insertion point decides the draw order: positive orders first (highest first), then the
// opaque order-0 meshes, then the transparent order-0 meshes from far to near, then the
// negative orders (most negative last).
int TGlobal::RenderListAdd(TMesh* mesh, std::list<TMesh*>& list) {
  const int order = mesh->order;
  if (order > 0) {
    auto it = list.begin();
    while (it != list.end() && (*it)->order > order) ++it;
    list.insert(it, mesh);
  } else if (order < 0) {
    // Backwards from the tail to the first entry of the same or a higher order.
    auto it = list.end();
    while (it != list.begin() && (*std::prev(it))->order < order) --it;
    list.insert(it, mesh);
  } else if (mesh->alpha_order > 0) {
    // Backwards past the negative orders and the nearer transparent meshes; never in front of a
    // positive order. Equal distances keep insertion order.
    const float depth = mesh->alpha_order;
    auto it = list.end();
    while (it != list.begin()) {
      const TMesh* prev = *std::prev(it);
      const bool passes =
          prev->order < 0 || (prev->order == 0 && prev->alpha_order != 0 && prev->alpha_order < depth);
      if (!passes) break;
      --it;
    }
    list.insert(it, mesh);
  } else {
    // Opaque: right after the positive orders, in front of the opaque meshes added before it.
    auto it = list.begin();
    while (it != list.end() && (*it)->order > 0) ++it;
    list.insert(it, mesh);
  }
  return 0;
}

// 1 when any part of the mesh draws blended. The flag is never cleared inside the loop, so
// once one surface is transparent every later surface of the list is too.
int TMesh::Alpha() {
  int flag = BrushIsTransparent(*brush) ? 1 : 0;
  for (const Ref<TSurface>& surf : *surf_list) {
    if (!surf) continue;
    surf->alpha_enable = 0;
    if (surf->brush && BrushIsTransparent(*surf->brush)) flag = 1;
    if (fade_alpha != 0) flag = 1;
    if (flag == 1) surf->alpha_enable = 1;
  }
  return flag;
}
