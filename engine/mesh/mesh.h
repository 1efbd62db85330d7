// TMesh: the entity that carries geometry. An ordered list of surfaces, lazily computed
// bounds, the animated copies of the surfaces, the bones of an animated model and the
// triangle-tree holder for picks and collisions.
//
// Ownership: the mesh holds its surfaces through surf_list. CopyEntity makes the copy share
// surf_list (the list object itself), col_tree and the entity brush with its source;
// CopyMesh duplicates the geometry. FreeEntity leaves surf_list alone (a copy may use it);
// surfaces go when the last mesh holding the list goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/entity.h"

class TBrush;
class TSurface;
class TColTree;
class TBone;

using SurfaceList = std::vector<Ref<TSurface>>;

// Smooth normals for one surface, as UpdateNormals gives every surface (mesh_normals.cpp).
void SmoothSurfaceNormals(TSurface& surface);

class TMesh : public TEntity {
 public:
  TMesh();
  ~TMesh() override;
  TMesh* AsMesh() override { return this; }

  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
  int no_surfs = 0;
  std::shared_ptr<SurfaceList> surf_list;  // shared with copies made by CopyEntity
  SurfaceList anim_surf_list;
  int no_bones = 0;
  std::vector<Link<TBone>> bones;  // by bone number - 1; a freed bone reads as none
  TMatrix mat_sp;
  Ref<TColTree> col_tree;
  int reset_bounds = 1;

  int Update() override;  // the draw (render/render.cpp)
  int FreeEntity() override;

  static TMesh* CreateMesh(TEntity* parent);
  static TMesh* LoadMesh(const std::string& file, TEntity* parent);      // model/b3d.cpp
  static TMesh* LoadAnimMesh(const std::string& file, TEntity* parent);  // model/b3d.cpp
  static TMesh* CreateCube(TEntity* parent);
  static TMesh* CreateSphere(int segments, TEntity* parent);
  static TMesh* CreateCylinder(int segments, int solid, TEntity* parent);
  static TMesh* CreateCone(int segments, int solid, TEntity* parent);
  TMesh* CopyMesh(TEntity* parent);
  int AddMesh(TMesh* target);
  int FlipMesh();
  int PaintMesh(TBrush* brush);
  int FitMesh(float x, float y, float z, float width, float height, float depth, int uniform);
  int ScaleMesh(float sx, float sy, float sz);
  int RotateMesh(float pitch, float yaw, float roll);
  int PositionMesh(float px, float py, float pz);
  int UpdateNormals();
  TSurface* CreateSurface(TBrush* brush);
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  int CountSurfaces() const;
  TSurface* GetSurface(int index) const;
  TSurface* FindSurface(TBrush* brush) const;
  int CountVertices() const;
  int CountTriangles() const;
  static int CopyBonesList(TEntity* entity, std::vector<Link<TBone>>& bones, int& count);
  // Bakes this mesh and every mesh under it, each in its global place, into target (a new
  // bare mesh when none) and returns it. mesh_edit.cpp.
  TMesh* CollapseAnimMesh(TMesh* target);
  int TransformMesh(const TMatrix& matrix);
  int GetBounds();
  virtual int Alpha();  // render/render.cpp

  // Marks bounds and the collision tree stale.
  void MarkGeometryChanged();

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
  // GetBounds' measure of min_x .. max_z, from every vertex of the surfaces (a terrain: its grid).
  virtual void MeasureBounds();
};
