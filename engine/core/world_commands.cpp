// Commands of the world and frame cycle (class functions: no receiver to check).
#include "engine/collision/col_pass.h"
#include "engine/engine.h"

int AmbientLight(float red, float green, float blue) { return TGlobal::AmbientLight(red, green, blue); }
int AntiAlias(int samples) { return TGlobal::AntiAlias(samples); }
int ClearCollisions() { return TGlobal::ClearCollisions(); }
int ClearWorld(int entities, int brushes, int textures) { return TGlobal::ClearWorld(entities, brushes, textures); }
int Collisions(int src_type, int dest_type, int method, int response) {
  return TGlobal::Collisions(src_type, dest_type, method, response);
}
int EntityChecks(int enable) { return TGlobal::EntityChecks(enable); }
int GraphicsBackend(const std::string& name) { return TGlobal::GraphicsBackend(name); }
int CollisionThreads(int count) { return TCollisionPass::CollisionThreads(count); }
int Graphics3D(int width, int height, int depth, int mode, int rate) {
  return TGlobal::Graphics3D(width, height, depth, mode, rate);
}
int RenderWorld() { return TGlobal::RenderWorld(); }
int UpdateWorld(float anim_speed) { return TGlobal::UpdateWorld(anim_speed); }
int Wireframe(int enable) { return TGlobal::Wireframe(enable); }
int Text(int x, int y, const std::string& text) { return TGlint2D::Text(x, y, text); }
int BeginFlat2D() { return TGlint2D::BeginFlat2D(); }
int EndFlat2D() { return TGlint2D::EndFlat2D(); }
