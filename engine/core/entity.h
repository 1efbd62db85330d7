// TEntity: the base of every scene object (pivots, meshes, sprites, cameras, lights, bones).
//
// Ownership: an entity belongs to the world from its create function (or CopyEntity) until
// FreeEntity. It is held by g_world.all_entities and by its parent's child_list; FreeEntity
// removes it from every world list, frees its children first-to-last and then deletes it, so
// the pointer is invalid afterwards. The entity holds a Ref to its brush (shared with copies
// where a subclass says so). Nothing else owns entities; collision records and the last pick
// result refer to them through Links (engine/core/entity_link.h), which read as none once the
// entity is freed.
//
// Transform: local position (px, py, pz, engine space), rotation rotmat (matrix space) and scale
// (sx, sy, sz) relative to the parent. In row-vector form the global matrix is
//   global = S(sx, sy, sz) x rotmat x T(px, py, -pz) x parent's global
// and is cached in mat, refreshed lazily (need_update / update_along, MQ_Update).
//
// Where the methods live:
//   engine/core/entity.cpp        transforms, hierarchy, lists, readers, MQ_ workers, pivots
//   engine/core/entity_props.cpp  appearance, pick and collision properties, collision readers
//   engine/model/animation.cpp    sequences, Animate .. Animating
//   engine/model/recorded_frames.cpp  recorded frames, AngDiff2
//   engine/collision/pick.cpp     EntityPick, LinePick, EntityVisible (forwarding to TPick)
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/entity_link.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/mesh/surface.h"  // complete type for the Ref in TCollisionImpact

class TEntity;
class TBrush;
class TTexture;
class TSurface;
class TMesh;
class TSprite;
class TCamera;
class TLight;
class TBone;
class TPivot;
class TTerrain;

using EntityList = std::list<TEntity*>;

// Recorded frame indexes run below this (77 hours at 60 frames a second); a larger one is
// refused with a log line. The table holds a pointer per index; only frames set are made.
constexpr int kMaxRecordedFrames = 1 << 24;

// One recorded snapshot of world position, rotation and scale (recorded frames).
class TAnimationFrame {
 public:
  float x = 0, y = 0, z = 0;
  float rx = 0, ry = 0, rz = 0;
  float sx = 0, sy = 0, sz = 0;
  std::unique_ptr<TAnimationFrame> Copy() const;
};

// One contact recorded on a moving entity by the collision pass.
class TCollisionImpact {
 public:
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float time = 0;
  Link<TEntity> ent;  // none once the entity that was hit is freed
  Ref<TSurface> surf;  // held, so it stays readable after its mesh is freed
  int tri = 0;
};

class TEntity {
 public:
  TEntity();
  virtual ~TEntity();
  TEntity(const TEntity&) = delete;
  TEntity& operator=(const TEntity&) = delete;

  // Subclass tests (cheaper than dynamic_cast on the per-frame paths).
  virtual TMesh* AsMesh() { return nullptr; }
  virtual TSprite* AsSprite() { return nullptr; }
  virtual TCamera* AsCamera() { return nullptr; }
  virtual TLight* AsLight() { return nullptr; }
  virtual TBone* AsBone() { return nullptr; }
  virtual TTerrain* AsTerrain() { return nullptr; }

  // ---- fields, in declaration order ----
  int need_update = 1;
  int update_along = 0;
  EntityList child_list;
  TEntity* parent = nullptr;
  TMatrix rotmat = TMatrix::Create();
  TMatrix mat;
  float px = 0, py = 0, pz = 0;
  float sx = 1, sy = 1, sz = 1;
  float rx = 0, ry = 0, rz = 0;
  float qw = 0, qx = 0, qy = 0, qz = 0;
  std::vector<std::unique_ptr<TAnimationFrame>> Animation;
  int MaxFrames = 0;
  float CurrentFrame = 0;
  std::string name;
  std::string class_name;  // the "class" field (a C++ keyword)
  int hide = 0;
  int order = 0;
  float alpha_order = 0;
  int auto_fade = 0;
  float fade_near = 0, fade_far = 0;
  float fade_alpha = 0;
  Ref<TBrush> brush;
  float cull_radius = 0;
  float radius_x = 1, radius_y = 1;
  float radiusx = 1, radiusy = 1;
  float box_x = -1, box_y = -1, box_z = -1;
  float box_w = 2, box_h = 2, box_d = 2;
  int collision_type = 0;
  int no_collisions = 0;
  std::vector<TCollisionImpact> collision;
  int pick_mode = 0;
  int obscurer = 0;
  int two_sided = 0;  // EntityTwoSided: picks and collisions see both sides of its triangles
  int anim = 0;
  int anim_render = 0;
  int anim_mode = 0;
  float anim_time = 0;
  float anim_speed = 0;
  int anim_seq = 0;
  int anim_trans = 0;
  int anim_dir = 1;
  std::vector<int> anim_seqs_first{0};
  std::vector<int> anim_seqs_last{0};
  std::vector<std::string> anim_seqs_name{std::string()};  // "" for sequence 0 and unnamed ones
  int no_seqs = 0;
  int anim_update = 0;
  float old_x = 0, old_y = 0, old_z = 0;
  // Where the collision pass last found this entity touching a mesh's tree (a ColTreeHint).
  std::uint64_t col_hint_tree = 0;
  int col_hint_place = -1;
  // Position in g_world.all_entities (valid while in_all_entities).
  EntityList::iterator link;
  bool in_all_entities = false;
  // Positions in g_world.collision_type_lists[collision_type] and g_world.pick_entities, valid
  // while collision_type and pick_mode are not 0: an entity leaves either list in constant time.
  EntityList::iterator type_link, pick_link;

  // The copy of this entity and its whole subtree, under parent (none: a root). Each class
  // copies its own part (NewCopy, FinishCopy); the walk makes each copy before its children's
  // and puts it in the world after them, so a copy's entities join all_entities children first.
  TEntity* CopyEntity(TEntity* parent);

  // ---- overridden by every concrete subclass ----
  virtual int Update() = 0;
  // Leaves every list, frees the children, then deletes this object. Subclass overrides do
  // their own part first and end with TEntity::FreeEntity().
  virtual int FreeEntity();

  // ---- transforms (entity.cpp) ----
  int PositionEntity(float x, float y, float z, int glob);
  int MoveEntity(float x, float y, float z);
  int TranslateEntity(float x, float y, float z, int glob);
  int ScaleEntity(float x, float y, float z, int glob);
  int RotateEntity(float pitch, float yaw, float roll, int glob);
  int TurnEntity(float pitch, float yaw, float roll, int glob);
  int PointEntity(TEntity* target, float roll);

  // ---- animation (engine/model/animation.cpp) ----
  int LoadAnimSeq(const std::string& file);
  int ExtractAnimSeq(int first, int last, int seq);
  int Animate(int mode, float speed, int seq, int trans);
  int SetAnimTime(float time, int seq);
  int AnimSeq();
  int AnimLength();
  float AnimTime();
  int Animating();
  int CountAnimSeqs();
  int FindAnimSeq(const std::string& name);
  std::string AnimSeqName(int seq);

  // ---- appearance (entity_props.cpp) ----
  int EntityColor(float red, float green, float blue);
  int EntityAlpha(float alpha);
  int EntityShininess(float shine);
  int EntityTexture(TTexture* texture, int frame, int index);
  int EntityBlend(int blend);
  int EntityFX(int fx);
  int EntityAutoFade(float near_, float far_);
  int PaintEntity(TBrush* brush);

  // ---- visibility, names, hierarchy (entity.cpp) ----
  int EntityOrder(int order);
  int ShowEntity();
  int HideEntity();
  int Hidden() const;
  int NameEntity(const std::string& name);
  int EntityParent(TEntity* parent, int glob);
  TEntity* GetParent() const;
  float EntityX(int glob);
  float EntityY(int glob);
  float EntityZ(int glob);
  float EntityPitch(int glob);
  float EntityYaw(int glob);
  float EntityRoll(int glob);
  std::string EntityClass() const;
  std::string EntityName() const;
  int CountChildren() const;
  TEntity* GetChild(int n) const;
  TEntity* FindChild(const std::string& name) const;

  // ---- picking (engine/collision/pick.cpp) ----
  TEntity* EntityPick(float range);
  TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  int EntityVisible(TEntity* source, TEntity* dest);

  // ---- distances and space conversion (entity.cpp) ----
  float EntityDistance(TEntity* other);
  float DeltaYaw(TEntity* target);
  float DeltaPitch(TEntity* target);
  // The program's conversions: each keeps its result for TFormedX .. TFormedZ, which nothing
  // else changes.
  static int TFormPoint(float x, float y, float z, TEntity* source, TEntity* dest);
  static int TFormVector(float x, float y, float z, TEntity* source, TEntity* dest);
  static int TFormNormal(float x, float y, float z, TEntity* source, TEntity* dest);
  // The same conversions in place, for the engine's own use: (x, y, z) from source's space to
  // dest's (none: the world), as a point, a direction, or a direction of length 1.
  static void TransformPoint(float& x, float& y, float& z, const TEntity* source,
                             const TEntity* dest);
  static void TransformVector(float& x, float& y, float& z, const TEntity* source,
                              const TEntity* dest);
  static void TransformNormal(float& x, float& y, float& z, const TEntity* source,
                              const TEntity* dest);
  static float TFormedX();
  static float TFormedY();
  static float TFormedZ();
  float GetMatElement(int row, int col) const;

  // ---- pick and collision properties, collision readers (entity_props.cpp) ----
  int ResetEntity();
  int EntityRadius(float rx, float ry);
  int UpdateRadius(float x, float y, float z);
  int EntityBox(float x, float y, float z, float w, float h, float d);
  int EntityType(int type, int recursive);
  int EntityPickMode(int mode, int obscurer);
  int EntityTwoSided(int enable);
  TEntity* EntityCollided(int type);
  int CountCollisions() const;
  float CollisionX(int index) const;
  float CollisionY(int index) const;
  float CollisionZ(int index) const;
  float CollisionNX(int index) const;
  float CollisionNY(int index) const;
  float CollisionNZ(int index) const;
  float CollisionTime(int index) const;
  TEntity* CollisionEntity(int index) const;
  TSurface* CollisionSurface(int index) const;
  int CollisionTriangle(int index) const;
  int GetEntityType() const;
  int MeshCullRadius(float radius);
  float EntityScaleX(int glob);
  float EntityScaleY(int glob);
  float EntityScaleZ(int glob);
  int BoundingSphereNew(float& x, float& y, float& z, float& radius);

  // ---- tree walks and list helpers (entity.cpp) ----
  static int CountAllChildren(TEntity* ent, int start);
  TEntity* GetChildFromAll(int n, int& count, TEntity* ent);
  int UpdateMat(int load_identity);
  int AddParent(TEntity* parent);
  static int UpdateChildren(TEntity* ent);
  float EntityDistanceSquared0(TEntity* other);
  float EntityDistanceSquared(TEntity* other);
  int EntityListAdd(EntityList& list);
  // Takes the entity out of g_world.all_entities (FreeEntity, scene graphs).
  void LeaveAllEntities();

  // ---- matrix workers (entity.cpp) ----
  TMatrix MQ_CopyMat() const;
  int MQ_Rotate(float pitch, float yaw, float roll, int glob);
  int MQ_Turn(float angle, float ax, float ay, float az, int glob);
  int MQ_Turn2(float pitch, float yaw, float roll, int glob);
  int MQ_TransformPoint(float& x, float& y, float& z) const;
  int MQ_Position(float x, float y, float z, int glob);
  int MQ_Move(float x, float y, float z);
  TMatrix MQ_GetInvMatrix(int glob) const;
  TMatrix MQ_GetMatrix(int glob) const;
  int MQ_Update();
  int MQ_Scale(float x, float y, float z, int glob);
  int MQ_SetParent(TEntity* parent, int glob);
  int MQ_GetScaleXYZ(float& x, float& y, float& z, int glob) const;
  int SetUpdateFlag();

  // ---- recorded frames (engine/model/recorded_frames.cpp) ----
  TAnimationFrame* GetFrame(int index);
  int DeleteFrame(int index);
  int InsertFrame(int index);
  int SetAnimationFrame(int index, float x, float y, float z, float pitch, float yaw, float roll,
                        float sx, float sy, float sz);
  int RecordFrame(int index);
  int PlayFrame(int index);
  int TweenFrame(float frame);
  int ApplyAnimationTo(TEntity* other);
  static float AngDiff2(float a, float b);

 protected:
  // The copies of the bones among the descendants of a copy being finished, depth first.
  struct CopiedBones {
    TBone* const* begin;
    TBone* const* end;
  };
  // CopyEntity's two steps, overridden by every concrete subclass. NewCopy: a new, empty
  // entity of this class. FinishCopy: once the copies of the children hang under copy, fills it
  // from this entity and puts it in the world under parent.
  virtual TEntity* NewCopy() const = 0;
  virtual void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const = 0;
  // Steps shared by the FinishCopy of most subclasses: AddParent, EntityListAdd(all_entities),
  // the collision-type and pick lists, and the matrix (steps 1 to 5 of the pivot copy, after
  // the children).
  void CopyEntityBase(TEntity* copy, TEntity* parent) const;
  // The field copy of the pivot copy (position, scale, rotmat, rx..qz, name, class, order,
  // cull radius, radii, box, collision type, pick mode, obscurer; hide = 0).
  void CopyEntityFields(TEntity* copy) const;
  // Creation steps shared by every create function: AddParent, EntityListAdd(all_entities),
  // then mat from the parent and UpdateMat(0), or UpdateMat(1) without a parent.
  void AddToWorld(TEntity* parent);

 private:
  friend class EntityLink;
  std::uint32_t registry_slot_ = 0;  // this entity's slot in g_world.entity_registry

  // S x rotmat x T(px, py, -pz): this entity's own part of MQ_GetMatrix (scale left out with
  // glob 0), and T(-px, -py, pz) x rotmat^T x S^-1, its own part of MQ_GetInvMatrix.
  TMatrix LocalMatrix(int glob) const;
  TMatrix LocalInverse(int glob) const;
  // The body of MQ_Update once this entity's global matrix is known. RefreshChildren builds
  // each child's matrix on its parent's fresh one instead of walking up to the root again (the
  // same value MQ_GetMatrix(1) gives), so a subtree refresh costs one product per entity.
  void RefreshFrom(const TMatrix& global);
  void RefreshChildren();
  // False (with one debug-log line) when new_parent is this entity or one of its descendants.
  bool AcceptsParent(const TEntity* new_parent) const;
};

// An invisible entity that only carries a transform.
class TPivot : public TEntity {
 public:
  static TPivot* CreatePivot(TEntity* parent);
  int Update() override { return 0; }

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
};

// Turns entity so that its local axis (1 = X, 2 = Y, 3 = Z) points along the world vector
// (vx, vy, vz): completely when rate >= 1, by the fraction rate otherwise.
int AlignAxisToVector(TEntity* entity, float vx, float vy, float vz, int axis, float rate);

// Brings every stale global matrix up to date (start of RenderWorld).
void UpdateEntityMatrices();
