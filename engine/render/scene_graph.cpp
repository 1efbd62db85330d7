// Scene graphs: a square grid of cells over the world's x / z plane holding static meshes. The
// entities moved into a grid leave all_entities, so the per-entity passes (matrices,
// animation, collisions, culling) no longer visit them; each camera pass draws the cells
// around the camera as they are, without culling, sorting or the hidden test. An entity freed
// while in a grid is skipped and dropped from its cell.
#include "engine/render/scene_graph.h"

#include <algorithm>
#include <string>

#include "platform/log.h"
#include "platform/sizes.h"

#include "engine/core/world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"

namespace {

// The cell index of a coordinate: truncation toward zero, held inside the int range so a far
// position cannot overflow the conversion.
long long CellOf(float coordinate, int scale) {
  const double t = static_cast<double>(coordinate) / scale;
  if (!(t > -1e15)) return -1000000000000000LL;  // also NaN
  if (t > 1e15) return 1000000000000000LL;
  return static_cast<long long>(t);
}

}  // namespace

TSceneGraph* TSceneGraph::Create(int size, int cell_scale) {
  if (cell_scale <= 0) {
    platform::DebugLog("TSceneGraph.Create: cell scale " + std::to_string(cell_scale) +
                       " is not positive; the grid has no cells");
    clustermax = 0;
  } else {
    clustermax = size < 0 ? 0 : size / cell_scale + 1;
    // clustermax x clustermax cells, each an empty list.
    if (platform::CheckedProduct({clustermax, clustermax, sizeof(std::list<EntityLink>)}) < 0) {
      platform::DebugLog("TSceneGraph.Create: " + std::to_string(clustermax) + " x " +
                         std::to_string(clustermax) + " cells are too many; the grid has none");
      clustermax = 0;
    }
  }
  cluster.assign(static_cast<std::size_t>(clustermax),
                 std::vector<std::list<EntityLink>>(static_cast<std::size_t>(clustermax)));
  scale = cell_scale;
  g_world.all_scene_graphs.push_back(this);
  return this;
}

int TSceneGraph::Free() {
  g_world.all_scene_graphs.remove(this);
  return 0;
}

int TSceneGraph::AddToSceneGraph(TEntity* entity) {
  entity->MQ_Update();
  if (clustermax <= 0) return 0;
  // Cells count along +x and along -z (matrix space).
  const long long cx = CellOf(entity->EntityX(1), scale);
  const long long cz = CellOf(-entity->EntityZ(1), scale);
  if (cx < 0 || cz < 0 || cx >= clustermax || cz >= clustermax) return 0;
  AddEntity(entity, static_cast<int>(cx), static_cast<int>(cz));
  return static_cast<int>(cx) * clustermax + static_cast<int>(cz);
}

int TSceneGraph::AddEntity(TEntity* entity, int cx, int cz) {
  if (cx < 0 || cz < 0 || cx >= clustermax || cz >= clustermax) return 0;
  entity->LeaveAllEntities();
  if (entity->AsMesh()) cluster[static_cast<std::size_t>(cx)][static_cast<std::size_t>(cz)].push_back(entity);
  for (int i = 1; i <= entity->CountChildren(); ++i) AddEntity(entity->GetChild(i), cx, cz);
  return 0;
}

int TSceneGraph::Render(TCamera* camera, int range) {
  if (range == -1) range = defaultsize;
  if (clustermax <= 0 || range < 0) return 0;
  const long long ccx = CellOf(camera->EntityX(0), scale);
  const long long ccz = CellOf(-camera->EntityZ(0), scale);
  // Only the part of the (2 range + 1)^2 window that lies inside the grid is walked, in the
  // same order as the whole window would be.
  const long long last = clustermax - 1;
  const long long i0 = std::max<long long>(-range, -ccx), i1 = std::min<long long>(range, last - ccx);
  const long long j0 = std::max<long long>(-range, -ccz), j1 = std::min<long long>(range, last - ccz);
  for (long long i = i0; i <= i1; ++i) {
    for (long long j = j0; j <= j1; ++j) {
      auto& cell = cluster[static_cast<std::size_t>(ccx + i)][static_cast<std::size_t>(ccz + j)];
      for (auto it = cell.begin(); it != cell.end();) {
        if (TEntity* entity = it->get()) {
          entity->Update();
          ++it;
        } else {
          it = cell.erase(it);
        }
      }
    }
  }
  return 0;
}
