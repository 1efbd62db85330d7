// TSceneGraph: an optional grid of static meshes drawn around each camera after its render
// list. Entities moved into a grid leave g_world.all_entities.
#pragma once

#include <list>
#include <vector>

#include "engine/core/entity_link.h"

class TCamera;

class TSceneGraph {
 public:
  std::vector<std::vector<std::list<EntityLink>>> cluster;  // a freed entity reads as none
  int scale = 0;
  int clustermax = 0;
  int defaultsize = 8;

  TSceneGraph* Create(int size, int scale);
  int Free();
  int AddToSceneGraph(TEntity* entity);
  int AddEntity(TEntity* entity, int cx, int cz);
  int Render(TCamera* camera, int range);
};
