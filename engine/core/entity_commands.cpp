// The entity commands: each checks its receiver (and any object argument the target cannot do
// without), then forwards to the TEntity method or class function of the same name.
#include "engine/core/command.h"
#include "engine/engine.h"

TEntity* CopyEntity(TEntity* entity, TEntity* parent) {
  ENGINE_REQUIRE(entity, "CopyEntity");
  ENGINE_ALLOW_NONE(parent, "CopyEntity");
  return entity->CopyEntity(parent);
}
int FreeEntity(TEntity* entity) {
  ENGINE_REQUIRE(entity, "FreeEntity");
  return entity->FreeEntity();
}
int PositionEntity(TEntity* entity, float x, float y, float z, int glob) {
  ENGINE_REQUIRE(entity, "PositionEntity");
  return entity->PositionEntity(x, y, z, glob);
}
int MoveEntity(TEntity* entity, float x, float y, float z) {
  ENGINE_REQUIRE(entity, "MoveEntity");
  return entity->MoveEntity(x, y, z);
}
int TranslateEntity(TEntity* entity, float x, float y, float z, int glob) {
  ENGINE_REQUIRE(entity, "TranslateEntity");
  return entity->TranslateEntity(x, y, z, glob);
}
int ScaleEntity(TEntity* entity, float x, float y, float z, int glob) {
  ENGINE_REQUIRE(entity, "ScaleEntity");
  return entity->ScaleEntity(x, y, z, glob);
}
int RotateEntity(TEntity* entity, float pitch, float yaw, float roll, int glob) {
  ENGINE_REQUIRE(entity, "RotateEntity");
  return entity->RotateEntity(pitch, yaw, roll, glob);
}
int TurnEntity(TEntity* entity, float pitch, float yaw, float roll, int glob) {
  ENGINE_REQUIRE(entity, "TurnEntity");
  return entity->TurnEntity(pitch, yaw, roll, glob);
}
int PointEntity(TEntity* entity, TEntity* target, float roll) {
  ENGINE_REQUIRE(entity, "PointEntity");
  ENGINE_REQUIRE(target, "PointEntity");
  return entity->PointEntity(target, roll);
}
int EntityParent(TEntity* entity, TEntity* parent, int glob) {
  ENGINE_REQUIRE(entity, "EntityParent");
  ENGINE_ALLOW_NONE(parent, "EntityParent");
  return entity->EntityParent(parent, glob);
}
int EntityOrder(TEntity* entity, int order) {
  ENGINE_REQUIRE(entity, "EntityOrder");
  return entity->EntityOrder(order);
}
int ShowEntity(TEntity* entity) {
  ENGINE_REQUIRE(entity, "ShowEntity");
  return entity->ShowEntity();
}
int HideEntity(TEntity* entity) {
  ENGINE_REQUIRE(entity, "HideEntity");
  return entity->HideEntity();
}
int NameEntity(TEntity* entity, const std::string& name) {
  ENGINE_REQUIRE(entity, "NameEntity");
  return entity->NameEntity(name);
}
TEntity* GetParent(TEntity* entity) {
  ENGINE_REQUIRE(entity, "GetParent");
  return entity->GetParent();
}
float EntityX(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityX");
  return entity->EntityX(glob);
}
float EntityY(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityY");
  return entity->EntityY(glob);
}
float EntityZ(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityZ");
  return entity->EntityZ(glob);
}
float EntityPitch(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityPitch");
  return entity->EntityPitch(glob);
}
float EntityYaw(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityYaw");
  return entity->EntityYaw(glob);
}
float EntityRoll(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityRoll");
  return entity->EntityRoll(glob);
}
float EntityScaleX(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityScaleX");
  return entity->EntityScaleX(glob);
}
float EntityScaleY(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityScaleY");
  return entity->EntityScaleY(glob);
}
float EntityScaleZ(TEntity* entity, int glob) {
  ENGINE_REQUIRE(entity, "EntityScaleZ");
  return entity->EntityScaleZ(glob);
}
std::string EntityClass(TEntity* entity) {
  ENGINE_REQUIRE(entity, "EntityClass");
  return entity->EntityClass();
}
std::string EntityName(TEntity* entity) {
  ENGINE_REQUIRE(entity, "EntityName");
  return entity->EntityName();
}
int CountChildren(TEntity* entity) {
  ENGINE_REQUIRE(entity, "CountChildren");
  return entity->CountChildren();
}
TEntity* GetChild(TEntity* entity, int n) {
  ENGINE_REQUIRE(entity, "GetChild");
  return entity->GetChild(n);
}
TEntity* FindChild(TEntity* entity, const std::string& name) {
  ENGINE_REQUIRE(entity, "FindChild");
  return entity->FindChild(name);
}
float EntityDistance(TEntity* entity, TEntity* other) {
  ENGINE_REQUIRE(entity, "EntityDistance");
  ENGINE_REQUIRE(other, "EntityDistance");
  return entity->EntityDistance(other);
}
float DeltaYaw(TEntity* entity, TEntity* target) {
  ENGINE_REQUIRE(entity, "DeltaYaw");
  ENGINE_REQUIRE(target, "DeltaYaw");
  return entity->DeltaYaw(target);
}
float DeltaPitch(TEntity* entity, TEntity* target) {
  ENGINE_REQUIRE(entity, "DeltaPitch");
  ENGINE_REQUIRE(target, "DeltaPitch");
  return entity->DeltaPitch(target);
}
float GetMatElement(TEntity* entity, int row, int col) {
  ENGINE_REQUIRE(entity, "GetMatElement");
  return entity->GetMatElement(row, col);
}
int GetEntityType(TEntity* entity) {
  ENGINE_REQUIRE(entity, "GetEntityType");
  return entity->GetEntityType();
}
int EntityColor(TEntity* entity, float red, float green, float blue) {
  ENGINE_REQUIRE(entity, "EntityColor");
  return entity->EntityColor(red, green, blue);
}
int EntityAlpha(TEntity* entity, float alpha) {
  ENGINE_REQUIRE(entity, "EntityAlpha");
  return entity->EntityAlpha(alpha);
}
int EntityShininess(TEntity* entity, float shine) {
  ENGINE_REQUIRE(entity, "EntityShininess");
  return entity->EntityShininess(shine);
}
int EntityTexture(TEntity* entity, TTexture* texture, int frame, int index) {
  ENGINE_REQUIRE(entity, "EntityTexture");
  return entity->EntityTexture(texture, frame, index);
}
int EntityBlend(TEntity* entity, int blend) {
  ENGINE_REQUIRE(entity, "EntityBlend");
  return entity->EntityBlend(blend);
}
int EntityFX(TEntity* entity, int fx) {
  ENGINE_REQUIRE(entity, "EntityFX");
  return entity->EntityFX(fx);
}
int EntityAutoFade(TEntity* entity, float near_, float far_) {
  ENGINE_REQUIRE(entity, "EntityAutoFade");
  return entity->EntityAutoFade(near_, far_);
}
int PaintEntity(TEntity* entity, TBrush* brush) {
  ENGINE_REQUIRE(entity, "PaintEntity");
  ENGINE_REQUIRE(brush, "PaintEntity");
  return entity->PaintEntity(brush);
}
int ResetEntity(TEntity* entity) {
  ENGINE_REQUIRE(entity, "ResetEntity");
  return entity->ResetEntity();
}
int EntityRadius(TEntity* entity, float rx, float ry) {
  ENGINE_REQUIRE(entity, "EntityRadius");
  return entity->EntityRadius(rx, ry);
}
int EntityBox(TEntity* entity, float x, float y, float z, float w, float h, float d) {
  ENGINE_REQUIRE(entity, "EntityBox");
  return entity->EntityBox(x, y, z, w, h, d);
}
int EntityType(TEntity* entity, int type, int recursive) {
  ENGINE_REQUIRE(entity, "EntityType");
  return entity->EntityType(type, recursive);
}
int EntityPickMode(TEntity* entity, int mode, int obscurer) {
  ENGINE_REQUIRE(entity, "EntityPickMode");
  return entity->EntityPickMode(mode, obscurer);
}
int EntityTwoSided(TEntity* entity, int enable) {
  ENGINE_REQUIRE(entity, "EntityTwoSided");
  return entity->EntityTwoSided(enable);
}
int MeshCullRadius(TEntity* entity, float radius) {
  ENGINE_REQUIRE(entity, "MeshCullRadius");
  return entity->MeshCullRadius(radius);
}
TEntity* EntityCollided(TEntity* entity, int type) {
  ENGINE_REQUIRE(entity, "EntityCollided");
  return entity->EntityCollided(type);
}
int CountCollisions(TEntity* entity) {
  ENGINE_REQUIRE(entity, "CountCollisions");
  return entity->CountCollisions();
}
float CollisionX(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionX");
  return entity->CollisionX(index);
}
float CollisionY(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionY");
  return entity->CollisionY(index);
}
float CollisionZ(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionZ");
  return entity->CollisionZ(index);
}
float CollisionNX(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionNX");
  return entity->CollisionNX(index);
}
float CollisionNY(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionNY");
  return entity->CollisionNY(index);
}
float CollisionNZ(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionNZ");
  return entity->CollisionNZ(index);
}
float CollisionTime(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionTime");
  return entity->CollisionTime(index);
}
TEntity* CollisionEntity(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionEntity");
  return entity->CollisionEntity(index);
}
TSurface* CollisionSurface(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionSurface");
  return entity->CollisionSurface(index);
}
int CollisionTriangle(TEntity* entity, int index) {
  ENGINE_REQUIRE(entity, "CollisionTriangle");
  return entity->CollisionTriangle(index);
}

// ---- class functions (no receiver) ----

int TFormPoint(float x, float y, float z, TEntity* source, TEntity* dest) {
  // Null stands for world space: BoundingSphereNew passes a null dest to get a world position. The
  // result is left in g_world.tformed_x, tformed_y and tformed_z.
  ENGINE_ALLOW_NONE(source, "TFormPoint");
  ENGINE_ALLOW_NONE(dest, "TFormPoint");
  return TEntity::TFormPoint(x, y, z, source, dest);
}
int TFormVector(float x, float y, float z, TEntity* source, TEntity* dest) {
  ENGINE_ALLOW_NONE(source, "TFormVector");
  ENGINE_ALLOW_NONE(dest, "TFormVector");
  return TEntity::TFormVector(x, y, z, source, dest);
}
int TFormNormal(float x, float y, float z, TEntity* source, TEntity* dest) {
  ENGINE_ALLOW_NONE(source, "TFormNormal");
  ENGINE_ALLOW_NONE(dest, "TFormNormal");
  return TEntity::TFormNormal(x, y, z, source, dest);
}
// There is one set of results for the whole world, so read all three before the next transform.
// BoundingSphereNew on a mesh overwrites them too.
float TFormedX() { return TEntity::TFormedX(); }
float TFormedY() { return TEntity::TFormedY(); }
float TFormedZ() { return TEntity::TFormedZ(); }

// A null parent is legal and creates a pivot at the top level. The world owns the pivot until
// FreeEntity.
TPivot* CreatePivot(TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreatePivot");
  return TPivot::CreatePivot(parent);
}

float VectorPitch(float x, float y, float z) { return TVector::VectorPitch(x, y, z); }
float VectorYaw(float x, float y, float z) { return TVector::VectorYaw(x, y, z); }
