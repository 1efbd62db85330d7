// The steps of the per-camera pass (TGlobal::RenderCamera), exposed so that benchmarks can
// time culling and drawing apart. A program calls RenderWorld, not these.
#pragma once

#include <list>

class TCamera;
class TMesh;

// Culls every mesh of all_entities against the camera's last frustum and inserts the
// survivors into list in draw order (auto-fade and transparency depth included).
int CullMeshes(TCamera* camera, std::list<TMesh*>& list);
// Turns the listed sprites to the camera and draws the list, then the scene graphs.
int DrawRenderList(TCamera* camera, std::list<TMesh*>& list);
