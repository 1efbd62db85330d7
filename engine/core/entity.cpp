// The entity tree: local transforms and their MQ_ workers, the lazily cached global matrix,
// the world lists an entity joins and leaves, hierarchy walks, space conversion and pivots.
//
// Every product here is in row-vector form (A x B: A acts first). Positions and angles that
// come in or go out are engine space; rotmat and mat are matrix space (z negated).
#include "engine/core/entity.h"

#include <cmath>

#include "engine/core/command.h"
#include "engine/core/entity_walk.h"
#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "platform/log.h"

namespace {

// m with its translation row cleared (grid[3][3] stays 1), so it carries directions only.
TMatrix WithoutTranslation(TMatrix m) {
  m.SetTranslate(0, 0, 0);
  return m;
}

// out = a x b, written straight into out (which must alias neither).
void Product(const TMatrix& a, const TMatrix& b, TMatrix& out) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out.grid[i][j] = a.grid[i][0] * b.grid[0][j] + a.grid[i][1] * b.grid[1][j] +
                       a.grid[i][2] * b.grid[2][j] + a.grid[i][3] * b.grid[3][j];
    }
  }
}

// The result of a TForm command, for TFormedX .. TFormedZ.
int KeepTFormed(float x, float y, float z) {
  g_world.tformed_x = x;
  g_world.tformed_y = y;
  g_world.tformed_z = z;
  return 0;
}

float AxisLength(const TMatrix& m, float x, float y, float z) {
  m.TransformVec(x, y, z, 0);
  return VectorLength(x, y, z);
}

}  // namespace

TEntity::TEntity() : registry_slot_(g_world.entity_registry.Enter(this)) { brush = new TBrush; }

TEntity::~TEntity() { g_world.entity_registry.Leave(registry_slot_); }

// ---- creation, copying and freeing ----

void TEntity::AddToWorld(TEntity* parent_entity) {
  AddParent(parent_entity);
  EntityListAdd(g_world.all_entities);
  if (parent_entity) {
    mat = parent_entity->mat;
    UpdateMat(0);
  } else {
    UpdateMat(1);
  }
}

TEntity* TEntity::CopyEntity(TEntity* parent_entity) {
  // Depth first: a copy is made when the walk reaches its source and finished once its
  // children are, as the recursive copy did.
  struct Step {
    const TEntity* source;
    TEntity* copy;
    TEntity* parent;
    EntityList::const_iterator next_child;
    std::size_t bones_below;  // where the bones among the copy's descendants start in bones
  };
  std::vector<Step> stack;
  std::vector<TBone*> bones;  // the bone copies made so far, in the order made
  const auto begin = [&](const TEntity* source, TEntity* parent) {
    TEntity* copy = source->NewCopy();
    if (TBone* bone = copy->AsBone()) bones.push_back(bone);
    stack.push_back({source, copy, parent, source->child_list.begin(), bones.size()});
  };
  begin(this, parent_entity);
  for (;;) {
    Step& step = stack.back();
    if (step.next_child != step.source->child_list.end()) {
      const TEntity* child = *step.next_child++;
      begin(child, step.copy);
      continue;
    }
    step.source->FinishCopy(step.copy, step.parent,
                            {bones.data() + step.bones_below, bones.data() + bones.size()});
    TEntity* done = step.copy;
    stack.pop_back();
    if (stack.empty()) return done;
  }
}

void TEntity::CopyEntityBase(TEntity* copy, TEntity* parent_entity) const {
  copy->AddParent(parent_entity);
  copy->EntityListAdd(g_world.all_entities);
  if (collision_type != 0) {
    EntityList& list = g_world.collision_type_lists[collision_type];
    copy->type_link = list.insert(list.end(), copy);
  }
  if (pick_mode != 0) {
    copy->pick_link = g_world.pick_entities.insert(g_world.pick_entities.end(), copy);
  }
  // Stands until the copy's first refresh (a new entity is always marked for one).
  copy->mat = parent_entity ? parent_entity->mat : TMatrix::Create();
  copy->mat.Multiply(mat);
}

void TEntity::CopyEntityFields(TEntity* copy) const {
  copy->px = px;
  copy->py = py;
  copy->pz = pz;
  copy->sx = sx;
  copy->sy = sy;
  copy->sz = sz;
  copy->rotmat = rotmat;
  copy->rx = rx;
  copy->ry = ry;
  copy->rz = rz;
  copy->qw = qw;
  copy->qx = qx;
  copy->qy = qy;
  copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  copy->cull_radius = cull_radius;
  copy->radius_x = radius_x;
  copy->radius_y = radius_y;
  copy->box_x = box_x;
  copy->box_y = box_y;
  copy->box_z = box_z;
  copy->box_w = box_w;
  copy->box_h = box_h;
  copy->box_d = box_d;
  copy->collision_type = collision_type;
  copy->pick_mode = pick_mode;
  copy->obscurer = obscurer;
  copy->two_sided = two_sided;
  copy->hide = 0;
}

int TEntity::FreeEntity() {
  LeaveAllEntities();
  if (collision_type != 0) g_world.collision_type_lists[collision_type].erase(type_link);
  if (pick_mode != 0) g_world.pick_entities.erase(pick_link);
  if (parent) {
    // The walk below frees each parent's first child.
    if (parent->child_list.front() == this) {
      parent->child_list.pop_front();
    } else {
      parent->child_list.remove(this);
    }
  }
  parent = nullptr;
  brush = nullptr;
  // The children are freed first to last, each with its own subtree, before this entity is
  // deleted: a child's FreeEntity, called from the walk, does its own part and joins the
  // stack, and the walk deletes each entity once its children are gone.
  std::vector<TEntity*>& freeing = g_world.entities_being_freed;
  freeing.push_back(this);
  if (freeing.size() > 1) return 0;  // a walk under way goes on with this entity's children
  while (!freeing.empty()) {
    TEntity* e = freeing.back();
    if (!e->child_list.empty()) {
      e->child_list.front()->FreeEntity();
    } else {
      freeing.pop_back();
      delete e;
    }
  }
  return 0;
}

TPivot* TPivot::CreatePivot(TEntity* parent_entity) {
  auto* pivot = new TPivot;
  pivot->class_name = "Pivot";
  pivot->AddToWorld(parent_entity);
  return pivot;
}

TEntity* TPivot::NewCopy() const { return new TPivot; }

void TPivot::FinishCopy(TEntity* copy, TEntity* parent_entity, CopiedBones) const {
  CopyEntityBase(copy, parent_entity);
  CopyEntityFields(copy);
}

// ---- transform commands ----

int TEntity::PositionEntity(float x, float y, float z, int glob) {
  MQ_Position(x, y, z, glob);
  return SetUpdateFlag();
}

int TEntity::MoveEntity(float x, float y, float z) {
  MQ_Move(x, y, z);
  return SetUpdateFlag();
}

// Moves along the world axes: the world vector is taken into this entity's own (unscaled)
// frame, and MQ_Move carries it back out through rotmat into the parent's frame.
int TEntity::TranslateEntity(float x, float y, float z, int /*glob*/) {
  const TMatrix m = WithoutTranslation(MQ_GetInvMatrix(0));
  m.TransformVec(x, y, z, 1);
  MQ_Move(x, y, z);
  return SetUpdateFlag();
}

int TEntity::ScaleEntity(float x, float y, float z, int glob) {
  MQ_Scale(x, y, z, glob);
  UpdateRadius(x, y, z);
  return SetUpdateFlag();
}

int TEntity::RotateEntity(float pitch, float yaw, float roll, int glob) {
  MQ_Rotate(pitch, yaw, roll, glob);
  return SetUpdateFlag();
}

int TEntity::TurnEntity(float pitch, float yaw, float roll, int glob) {
  MQ_Turn2(pitch, yaw, roll, glob);
  return SetUpdateFlag();
}

int TEntity::PointEntity(TEntity* target, float roll) {
  const float tx = target->EntityX(1), ty = target->EntityY(1), tz = target->EntityZ(1);
  const float ex = EntityX(1), ey = EntityY(1), ez = EntityZ(1);
  const double xdiff = ex - tx, ydiff = ty - ey, zdiff = tz - ez;
  const double to_deg = 180.0 / 3.14159265358979323846;
  const float pitch = static_cast<float>(
      std::atan2(ydiff, std::sqrt(xdiff * xdiff + zdiff * zdiff)) * to_deg);
  const float yaw = static_cast<float>(std::atan2(xdiff, zdiff) * to_deg);
  return RotateEntity(pitch, yaw, roll, 1);
}

// ---- visibility, names and hierarchy ----

int TEntity::EntityOrder(int new_order) {
  order = new_order;
  if (AsCamera()) {
    g_world.all_cameras.remove(this);
    EntityListAdd(g_world.all_cameras);
  }
  return 0;
}

int TEntity::ShowEntity() {
  hide = 0;
  return 0;
}

int TEntity::HideEntity() {
  hide = 1;
  return 0;
}

int TEntity::Hidden() const {
  for (const TEntity* e = this; e; e = e->parent) {
    if (e->hide == 1) return 1;
  }
  return 0;
}

int TEntity::NameEntity(const std::string& new_name) {
  name = new_name;
  return 0;
}

int TEntity::EntityParent(TEntity* new_parent, int glob) {
  if (!AcceptsParent(new_parent)) return 0;
  MQ_SetParent(new_parent, glob);
  // The old parent no longer refreshes this entity, and the new one has not been marked: take
  // the entity off "refreshed along" so the next UpdateEntityMatrices reaches it directly.
  update_along = 0;
  return SetUpdateFlag();
}

bool TEntity::AcceptsParent(const TEntity* new_parent) const {
  for (const TEntity* e = new_parent; e; e = e->parent) {
    if (e == this) {
      platform::DebugLogOnce(
          "EntityParent: refused, the new parent is the entity itself or one of its descendants");
      return false;
    }
  }
  return true;
}

TEntity* TEntity::GetParent() const { return parent; }

std::string TEntity::EntityClass() const { return class_name; }
std::string TEntity::EntityName() const { return name; }

int TEntity::CountChildren() const { return static_cast<int>(child_list.size()); }

TEntity* TEntity::GetChild(int n) const {
  if (n < 1 || n > CountChildren()) return nullptr;
  for (TEntity* child : child_list) {
    if (--n == 0) return child;
  }
  return nullptr;
}

TEntity* TEntity::FindChild(const std::string& wanted) const {
  TEntity* found = nullptr;
  VisitDescendants(this, [&](TEntity* e) {
    if (e->EntityName() == wanted) found = e;
    return found == nullptr;
  });
  return found;
}

int TEntity::CountAllChildren(TEntity* ent, int start) {
  if (!ent) return start;
  VisitDescendants(ent, [&](TEntity*) {
    ++start;
    return true;
  });
  return start;
}

TEntity* TEntity::GetChildFromAll(int n, int& count, TEntity* ent) {
  TEntity* found = nullptr;
  VisitDescendants(ent ? ent : this, [&](TEntity* e) {
    if (++count == n) found = e;
    return found == nullptr;
  });
  return found;
}

int TEntity::UpdateMat(int /*load_identity*/) { return SetUpdateFlag(); }

int TEntity::AddParent(TEntity* parent_entity) {
  parent = parent_entity;
  if (parent_entity) {
    mat = parent_entity->mat;
    parent_entity->child_list.push_back(this);
  }
  return 0;
}

int TEntity::UpdateChildren(TEntity* ent) {
  VisitDescendants(ent, [](TEntity* e) {
    e->mat = e->parent->mat;
    e->UpdateMat(0);
    return true;
  });
  return 0;
}

// Descending order. A positive order goes in front of its equals, 0 or less behind them, so
// with every order at 0 the list keeps creation order.
int TEntity::EntityListAdd(EntityList& list) {
  // The list runs from the highest order to the lowest. A positive order goes in front of the
  // others of its order (searched from the head, where positive orders are); an order of 0 or
  // less goes behind the others of its order (searched from the tail, so adding entities of
  // the usual order 0 takes constant time).
  auto it = list.begin();
  if (order > 0) {
    while (it != list.end() && (*it)->order > order) ++it;
  } else {
    it = list.end();
    while (it != list.begin() && (*std::prev(it))->order < order) --it;
  }
  auto inserted = list.insert(it, this);
  // link tracks all_entities only, the one list FreeEntity unlinks by position.
  if (&list == &g_world.all_entities) {
    link = inserted;
    in_all_entities = true;
  }
  return 0;
}

void TEntity::LeaveAllEntities() {
  if (!in_all_entities) return;
  g_world.all_entities.erase(link);
  in_all_entities = false;
}

// ---- readers ----

float TEntity::EntityX(int glob) {
  if (glob == 0) return px;
  if (need_update) MQ_Update();
  return mat.grid[3][0];
}

float TEntity::EntityY(int glob) {
  if (glob == 0) return py;
  if (need_update) MQ_Update();
  return mat.grid[3][1];
}

float TEntity::EntityZ(int glob) {
  if (glob == 0) return pz;
  if (need_update) MQ_Update();
  return -mat.grid[3][2];
}

float TEntity::EntityPitch(int glob) {
  return glob == 0 ? rotmat.GetPitch() : MQ_GetMatrix(0).GetPitch();
}

float TEntity::EntityYaw(int glob) {
  return glob == 0 ? rotmat.GetYaw() : MQ_GetMatrix(0).GetYaw();
}

float TEntity::EntityRoll(int glob) {
  return glob == 0 ? rotmat.GetRoll() : MQ_GetMatrix(0).GetRoll();
}

float TEntity::EntityScaleX(int glob) {
  float x, y, z;
  MQ_GetScaleXYZ(x, y, z, glob);
  return x;
}

float TEntity::EntityScaleY(int glob) {
  float x, y, z;
  MQ_GetScaleXYZ(x, y, z, glob);
  return y;
}

float TEntity::EntityScaleZ(int glob) {
  float x, y, z;
  MQ_GetScaleXYZ(x, y, z, glob);
  return z;
}

// Reads the cached matrix as it stands; rows and columns outside 0..3 answer 0.
float TEntity::GetMatElement(int row, int col) const {
  if (row < 0 || row > 3 || col < 0 || col > 3) return 0;
  return mat.grid[row][col];
}

float TEntity::EntityDistanceSquared(TEntity* other) {
  if (need_update) MQ_Update();
  if (other->need_update) other->MQ_Update();
  const float dx = mat.grid[3][0] - other->mat.grid[3][0];
  const float dy = mat.grid[3][1] - other->mat.grid[3][1];
  const float dz = mat.grid[3][2] - other->mat.grid[3][2];
  return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistanceSquared0(TEntity* other) {
  const float dx = EntityX(1) - other->EntityX(1);
  const float dy = EntityY(1) - other->EntityY(1);
  const float dz = EntityZ(1) - other->EntityZ(1);
  return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistance(TEntity* other) { return std::sqrt(EntityDistanceSquared(other)); }

float TEntity::DeltaYaw(TEntity* target) {
  const float dx = target->EntityX(1) - EntityX(1);
  const float dz = target->EntityZ(1) - EntityZ(1);
  return TVector::VectorYaw(dx, 0, dz);
}

float TEntity::DeltaPitch(TEntity* target) {
  const double dx = target->EntityX(1) - EntityX(1);
  const double dy = target->EntityY(1) - EntityY(1);
  const double dz = target->EntityZ(1) - EntityZ(1);
  return static_cast<float>(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 180.0 /
                            3.14159265358979323846);
}

// ---- space conversion ----

void TEntity::TransformPoint(float& x, float& y, float& z, const TEntity* source,
                             const TEntity* dest) {
  if (source) source->MQ_GetMatrix(1).TransformVec(x, y, z, 1);
  if (dest) dest->MQ_GetInvMatrix(1).TransformVec(x, y, z, 1);
}

void TEntity::TransformVector(float& x, float& y, float& z, const TEntity* source,
                              const TEntity* dest) {
  if (source) WithoutTranslation(source->MQ_GetMatrix(1)).TransformVec(x, y, z, 1);
  if (dest) WithoutTranslation(dest->MQ_GetInvMatrix(1)).TransformVec(x, y, z, 1);
}

void TEntity::TransformNormal(float& x, float& y, float& z, const TEntity* source,
                              const TEntity* dest) {
  TransformVector(x, y, z, source, dest);
  const float len = VectorLength(x, y, z);
  if (len != 0) {
    x /= len;
    y /= len;
    z /= len;
  }
}

int TEntity::TFormPoint(float x, float y, float z, TEntity* source, TEntity* dest) {
  TransformPoint(x, y, z, source, dest);
  return KeepTFormed(x, y, z);
}

int TEntity::TFormVector(float x, float y, float z, TEntity* source, TEntity* dest) {
  TransformVector(x, y, z, source, dest);
  return KeepTFormed(x, y, z);
}

int TEntity::TFormNormal(float x, float y, float z, TEntity* source, TEntity* dest) {
  TransformNormal(x, y, z, source, dest);
  return KeepTFormed(x, y, z);
}

float TEntity::TFormedX() { return g_world.tformed_x; }
float TEntity::TFormedY() { return g_world.tformed_y; }
float TEntity::TFormedZ() { return g_world.tformed_z; }

// ---- matrix workers ----

TMatrix TEntity::MQ_CopyMat() const { return rotmat; }

int TEntity::MQ_Rotate(float pitch, float yaw, float roll, int glob) {
  rotmat.LoadIdentity();
  rotmat.Rotate(pitch, yaw, roll);
  if (glob && parent) rotmat.Multiply2(WithoutTranslation(parent->MQ_GetInvMatrix(0)));
  return 0;
}

int TEntity::MQ_Turn(float angle, float ax, float ay, float az, int glob) {
  float qx, qy, qz, qw;
  AxisAngleToQuat(angle, ax, ay, az, qx, qy, qz, qw);
  TMatrix m;
  m.FromQuaternion(qx, qy, qz, qw);
  if (glob) {
    rotmat.Multiply2(m);  // about the parent's axes
  } else {
    rotmat.Multiply(m);  // about the entity's own axes
  }
  return 0;
}

// Pitch about X, then yaw about Y, then roll about Z; zero angles are skipped.
int TEntity::MQ_Turn2(float pitch, float yaw, float roll, int glob) {
  if (pitch != 0) MQ_Turn(pitch, 1, 0, 0, glob);
  if (yaw != 0) MQ_Turn(yaw, 0, 1, 0, glob);
  if (roll != 0) MQ_Turn(roll, 0, 0, 1, glob);
  return 0;
}

int TEntity::MQ_TransformPoint(float& x, float& y, float& z) const {
  return rotmat.TransformVec(x, y, z, 0);
}

int TEntity::MQ_Position(float x, float y, float z, int glob) {
  if (glob && parent) TransformPoint(x, y, z, nullptr, parent);
  px = x;
  py = y;
  pz = z;
  return 0;
}

int TEntity::MQ_Move(float x, float y, float z) {
  MQ_TransformPoint(x, y, z);
  px += x;
  py += y;
  pz += z;
  return 0;
}

TMatrix TEntity::LocalMatrix(int glob) const {
  TMatrix m;
  const float s[3] = {glob ? sx : 1.0f, glob ? sy : 1.0f, glob ? sz : 1.0f};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 3; ++i) m.grid[i][j] = rotmat.grid[i][j] * s[i];
    m.grid[3][j] = rotmat.grid[3][j];
  }
  // x T(px, py, -pz): only the translation column sums change.
  for (int i = 0; i < 4; ++i) {
    const float w = m.grid[i][3];
    m.grid[i][0] += w * px;
    m.grid[i][1] += w * py;
    m.grid[i][2] += w * -pz;
  }
  return m;
}

TMatrix TEntity::LocalInverse(int glob) const {
  TMatrix m = rotmat;
  m.Transpose();
  // T(-px, -py, pz) x m: only row 3 changes.
  const float t[4] = {-px, -py, pz, 1.0f};
  float row3[4];
  for (int j = 0; j < 4; ++j) {
    row3[j] = t[0] * m.grid[0][j] + t[1] * m.grid[1][j] + t[2] * m.grid[2][j] + t[3] * m.grid[3][j];
  }
  for (int j = 0; j < 4; ++j) m.grid[3][j] = row3[j];
  // x S(1/sx, 1/sy, 1/sz), left out when a scale is 0.
  if (glob && sx != 0 && sy != 0 && sz != 0) {
    const float inv[3] = {1.0f / sx, 1.0f / sy, 1.0f / sz};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) m.grid[i][j] *= inv[j];
    }
  }
  return m;
}

// Computed afresh from the local fields up to the root; mat is not read. Built from the root
// down, each entity's own part times its parent's result, as the recursive form does.
TMatrix TEntity::MQ_GetMatrix(int glob) const {
  // A root entity's matrix is its own part: no walk (every pick and sweep asks this).
  if (parent == nullptr) return LocalMatrix(glob);
  TMatrix m;
  bool root = true;
  VisitFromRoot(this, [&](const TEntity* e) {
    if (root) {
      m = e->LocalMatrix(glob);
      root = false;
    } else {
      m.Multiply(e->LocalMatrix(glob));  // its own part x its parent's result
    }
  });
  return m;
}

TMatrix TEntity::MQ_GetInvMatrix(int glob) const {
  TMatrix inv = TMatrix::Create();
  VisitFromRoot(this, [&](const TEntity* e) { inv.Multiply2(e->LocalInverse(glob)); });
  return inv;
}

int TEntity::MQ_Update() {
  RefreshFrom(MQ_GetMatrix(1));
  return 0;
}

void TEntity::RefreshFrom(const TMatrix& global) {
  mat = global;
  need_update = 0;
  RefreshChildren();
}

void TEntity::RefreshChildren() {
  VisitDescendants(this, [](TEntity* e) {
    Product(e->LocalMatrix(1), e->parent->mat, e->mat);
    e->need_update = 0;
    e->update_along = 0;
    return true;
  });
}

int TEntity::MQ_Scale(float x, float y, float z, int glob) {
  if (glob && parent) {
    const TMatrix q = parent->MQ_GetInvMatrix(1);
    x *= AxisLength(q, 1, 0, 0);
    y *= AxisLength(q, 0, 1, 0);
    z *= AxisLength(q, 0, 0, 1);
  }
  sx = x;
  sy = y;
  sz = z;
  return 0;
}

int TEntity::MQ_SetParent(TEntity* new_parent, int glob) {
  if (!AcceptsParent(new_parent)) return 0;

  float wx = 0, wy = 0, wz = 0, gx = 0, gy = 0, gz = 0;
  TMatrix world_rot;
  if (glob) {
    TransformPoint(wx, wy, wz, this, nullptr);
    world_rot = WithoutTranslation(MQ_GetMatrix(0));
    MQ_GetScaleXYZ(gx, gy, gz, 1);
  }

  if (parent) {
    parent->child_list.remove(this);
    parent = nullptr;
  }

  if (glob) {
    if (new_parent) {
      TransformPoint(wx, wy, wz, nullptr, new_parent);
      world_rot.Multiply2(WithoutTranslation(new_parent->MQ_GetInvMatrix(0)));
    }
    px = wx;
    py = wy;
    pz = wz;
    rotmat = world_rot;
  }

  if (!new_parent) return 0;
  parent = new_parent;
  new_parent->child_list.push_back(this);

  if (glob) {
    // Keep the world scale: divide out what the new parent adds.
    float nx, ny, nz;
    MQ_GetScaleXYZ(nx, ny, nz, 1);
    if (nx != 0) sx = sx * gx / nx;
    if (ny != 0) sy = sy * gy / ny;
    if (nz != 0) sz = sz * gz / nz;
  }
  return 0;
}

int TEntity::MQ_GetScaleXYZ(float& x, float& y, float& z, int glob) const {
  TMatrix m = TMatrix::Create();
  if (glob) {
    m = MQ_GetMatrix(1);
  } else {
    m.Scale(sx, sy, sz);
  }
  x = AxisLength(m, 1, 0, 0);
  y = AxisLength(m, 0, 1, 0);
  z = AxisLength(m, 0, 0, 1);
  return 0;
}

// Marks this entity and its direct children; grandchildren stay as they are until a refresh
// of an ancestor reaches them.
int TEntity::SetUpdateFlag() {
  need_update = 1;
  for (TEntity* child : child_list) {
    child->need_update = 1;
    child->update_along = 1;
  }
  return 0;
}

// ---- world-wide ----

void UpdateEntityMatrices() {
  for (TEntity* e : g_world.all_entities) {
    if (e->need_update == 1 && e->update_along == 0) e->MQ_Update();
  }
}

int AlignAxisToVector(TEntity* entity, float vx, float vy, float vz, int axis, float rate) {
  ENGINE_REQUIRE(entity, "AlignAxisToVector");
  if (axis < 1 || axis > 3) return 0;
  const float len = VectorLength(vx, vy, vz);
  if (len < 0.000001f) return 0;
  vx /= len;
  vy /= len;
  vz /= len;

  // The axis in world space.
  float ax = axis == 1 ? 1.0f : 0.0f, ay = axis == 2 ? 1.0f : 0.0f, az = axis == 3 ? 1.0f : 0.0f;
  TEntity::TransformNormal(ax, ay, az, entity, nullptr);

  // Both vectors into matrix space.
  TMatrix m = TMatrix::Create();
  m.FromToRotation(ax, ay, -az, vx, vy, -vz);
  if (rate < 1) m = ScaleRotation(m, rate);
  entity->rotmat.Multiply2(m);
  return entity->SetUpdateFlag();
}
