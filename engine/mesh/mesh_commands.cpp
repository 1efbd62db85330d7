// Commands of meshes (TMesh). Each checks its receiver and forwards.
#include "engine/core/command.h"
#include "engine/engine.h"

// Exposes TMesh to the program as free functions. The creating commands call static TMesh builders
// and pass the parent through ENGINE_ALLOW_NONE, since it may be absent; the others put the mesh
// they act on through ENGINE_REQUIRE before calling its method. Most editing commands drop the
// method's int result, while queries and UpdateNormals hand it back.
TMesh* CreateMesh(TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateMesh");
  return TMesh::CreateMesh(parent);
}
TMesh* CreateCube(TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateCube");
  return TMesh::CreateCube(parent);
}
TMesh* CreateSphere(int segments, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateSphere");
  return TMesh::CreateSphere(segments, parent);
}
TMesh* CreateCylinder(int segments, int solid, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateCylinder");
  return TMesh::CreateCylinder(segments, solid, parent);
}
TMesh* CreateCone(int segments, int solid, TEntity* parent) {
  ENGINE_ALLOW_NONE(parent, "CreateCone");
  return TMesh::CreateCone(segments, solid, parent);
}
void AddMesh(TMesh* mesh, TMesh* target) {
  ENGINE_REQUIRE(mesh, "AddMesh");
  mesh->AddMesh(target);
}
TMesh* CopyMesh(TMesh* mesh, TEntity* parent) {
  ENGINE_REQUIRE(mesh, "CopyMesh");
  ENGINE_ALLOW_NONE(parent, "CopyMesh");
  // The new mesh gets geometry of its own, unlike a CopyEntity copy, which shares the source's
  // surface list.
  return mesh->CopyMesh(parent);
}
int CountSurfaces(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "CountSurfaces");
  return mesh->CountSurfaces();
}
TSurface* CreateSurface(TMesh* mesh, TBrush* brush) {
  ENGINE_REQUIRE(mesh, "CreateSurface");
  // brush may be none; otherwise the surface takes a copy of it, so the caller's brush stays
  // independent.
  return mesh->CreateSurface(brush);
}
TSurface* FindSurface(TMesh* mesh, TBrush* brush) {
  ENGINE_REQUIRE(mesh, "FindSurface");
  // Gives none when no surface has matching brush settings.
  return mesh->FindSurface(brush);
}
void FitMesh(TMesh* mesh, float x, float y, float z, float width, float height, float depth,
             int uniform) {
  ENGINE_REQUIRE(mesh, "FitMesh");
  mesh->FitMesh(x, y, z, width, height, depth, uniform);
}
void FlipMesh(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "FlipMesh");
  mesh->FlipMesh();
}
TSurface* GetSurface(TMesh* mesh, int index) {
  ENGINE_REQUIRE(mesh, "GetSurface");
  // Counts from 1; an index outside the list gives none.
  return mesh->GetSurface(index);
}
float MeshDepth(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "MeshDepth");
  // Not a plain read: after a geometry change, this or either of the next two size queries rescans
  // the vertices and updates the stored bounds.
  return mesh->MeshDepth();
}
float MeshHeight(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "MeshHeight");
  return mesh->MeshHeight();
}
float MeshWidth(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "MeshWidth");
  return mesh->MeshWidth();
}
void PaintMesh(TMesh* mesh, TBrush* brush) {
  ENGINE_REQUIRE(mesh, "PaintMesh");
  mesh->PaintMesh(brush);
}
void PositionMesh(TMesh* mesh, float x, float y, float z) {
  ENGINE_REQUIRE(mesh, "PositionMesh");
  mesh->PositionMesh(x, y, z);
}
void RotateMesh(TMesh* mesh, float pitch, float yaw, float roll) {
  ENGINE_REQUIRE(mesh, "RotateMesh");
  mesh->RotateMesh(pitch, yaw, roll);
}
void ScaleMesh(TMesh* mesh, float x, float y, float z) {
  ENGINE_REQUIRE(mesh, "ScaleMesh");
  mesh->ScaleMesh(x, y, z);
}
int UpdateNormals(TMesh* mesh) {
  ENGINE_REQUIRE(mesh, "UpdateNormals");
  return mesh->UpdateNormals();
}
