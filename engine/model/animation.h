// Skeletal posing and skinning. UpdateWorld advances animating entities and calls AnimateMesh
// (or AnimateMesh2 during a transition); both pose every bone and then deform the mesh's
// animated surfaces from its bind-pose surfaces (VertexDeform).
#pragma once

class TEntity;
class TMesh;

class TAnimation {
 public:
  static int AnimateMesh(TEntity* entity, float time, int first, int last);
  static int AnimateMesh2(TEntity* entity, float weight, int first, int last);
  static int VertexDeform(TMesh* mesh);
};
