// What an entity looks like (written into its brush), how picks and the collision pass see it
// (radii, box, collision type, pick mode) and the collision results it can read back.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/entity.h"
#include "engine/core/entity_walk.h"
#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "platform/log.h"

namespace {

constexpr int kCollisionTypes = 100;

bool IsCollisionType(int type) { return type >= 0 && type < kCollisionTypes; }

}  // namespace

// ---- appearance ----

int TEntity::EntityColor(float red, float green, float blue) {
  brush->red = red / 255.0f;
  brush->green = green / 255.0f;
  brush->blue = blue / 255.0f;
  return 0;
}

int TEntity::EntityAlpha(float alpha) {
  brush->alpha = alpha;
  return 0;
}

int TEntity::EntityShininess(float shine) {
  brush->shine = shine;
  return 0;
}

int TEntity::EntityTexture(TTexture* texture, int frame, int index) {
  if (index < 0 || index >= TBrush::kSlots) {
    platform::DebugLogOnce("EntityTexture: texture index " + std::to_string(index) +
                           " is outside 0..7, ignored");
    return 0;
  }
  brush->tex[index] = texture;
  if (texture) {
    brush->no_texs = std::max(brush->no_texs, index + 1);
    brush->tex_frame = std::clamp(frame, 0, std::max(texture->no_frames - 1, 0));
  } else {
    brush->no_texs = index;
  }
  return 0;
}

int TEntity::EntityBlend(int blend) {
  brush->blend = blend;
  if (TMesh* mesh = AsMesh()) {
    if (mesh->surf_list) {
      for (const Ref<TSurface>& surf : *mesh->surf_list) {
        if (surf && surf->brush) surf->brush->blend = blend;
      }
    }
  }
  return 0;
}

int TEntity::EntityFX(int fx) {
  brush->fx = fx;
  return 0;
}

int TEntity::EntityAutoFade(float near_, float far_) {
  auto_fade = 1;
  fade_near = near_;
  fade_far = far_;
  return 0;
}

// Copies everything but the frame number.
int TEntity::PaintEntity(TBrush* source) {
  brush->TakeSettings(*source);
  return 0;
}

// ---- pick and collision properties ----

int TEntity::ResetEntity() {
  no_collisions = 0;
  collision.clear();
  old_x = EntityX(1);
  old_y = EntityY(1);
  old_z = EntityZ(1);
  return 0;
}

int TEntity::EntityRadius(float rx, float ry) {
  radiusx = rx;
  radiusy = ry == 0 ? rx : ry;
  return UpdateRadius(EntityScaleX(0), EntityScaleY(0), EntityScaleZ(0));
}

// The ellipsoid follows the largest of the scale factors.
int TEntity::UpdateRadius(float x, float y, float z) {
  const float m = std::max({x, y, z});
  radius_x = radiusx * m;
  radius_y = radiusy * m;
  return 0;
}

int TEntity::EntityBox(float x, float y, float z, float w, float h, float d) {
  box_x = x;
  box_y = y;
  box_z = z;
  box_w = w;
  box_h = h;
  box_d = d;
  return 0;
}

int TEntity::EntityType(int type, int recursive) {
  if (!IsCollisionType(type)) {
    platform::DebugLogOnce("EntityType: collision type " + std::to_string(type) +
                           " is outside 0..99, ignored");
    return 0;
  }
  if (collision_type != type) {
    if (collision_type != 0) g_world.collision_type_lists[collision_type].erase(type_link);
    if (type != 0) {
      EntityList& list = g_world.collision_type_lists[type];
      type_link = list.insert(list.end(), this);
    }
  }
  collision_type = type;
  old_x = EntityX(1);
  old_y = EntityY(1);
  old_z = EntityZ(1);
  if (recursive == 1) {
    VisitDescendants(this, [type](TEntity* e) {
      e->EntityType(type, 0);
      return true;
    });
  }
  return 0;
}

// Polygon picking (mode 2) needs triangles, so it is ignored on anything but a mesh.
int TEntity::EntityPickMode(int mode, int obscurer_flag) {
  if (mode == 2 && !AsMesh()) return 0;
  if (pick_mode == 0 && mode != 0) {
    pick_link = g_world.pick_entities.insert(g_world.pick_entities.end(), this);
  }
  if (pick_mode != 0 && mode == 0) g_world.pick_entities.erase(pick_link);
  pick_mode = mode;
  obscurer = obscurer_flag;
  return 0;
}

int TEntity::MeshCullRadius(float radius) {
  cull_radius = -radius;  // negative marks a radius fixed by the program
  return 0;
}

int TEntity::EntityTwoSided(int enable) {
  two_sided = enable != 0 ? 1 : 0;
  return 0;
}

int TEntity::GetEntityType() const { return collision_type; }

int TEntity::BoundingSphereNew(float& x, float& y, float& z, float& radius) {
  const float ex = EntityX(1), ey = EntityY(1), ez = EntityZ(1);
  const float r = std::fabs(cull_radius);
  TMesh* mesh = AsMesh();
  if (!mesh) {
    x = ex;
    y = ey;
    z = ez;
    radius = r;
    return 0;
  }
  // Bounds are the mesh's as they stand; callers refresh them (GetBounds) first.
  x = mesh->min_x + (mesh->max_x - mesh->min_x) / 2;
  y = mesh->min_y + (mesh->max_y - mesh->min_y) / 2;
  z = mesh->min_z + (mesh->max_z - mesh->min_z) / 2;
  TransformPoint(x, y, z, this, nullptr);
  radius = std::fabs(std::max({r * EntityScaleX(1), r * EntityScaleY(1), r * EntityScaleZ(1)}));
  return 0;
}

// ---- collision results (indices count from 1) ----

namespace {

// A field of the record at a 1-based index, or `none` outside 1 .. no_collisions (and the
// records actually held).
template <class T, class F>
T ImpactField(const TEntity& e, int index, F TCollisionImpact::*field, T none) {
  if (index < 1 || index > e.no_collisions || index > static_cast<int>(e.collision.size())) {
    return none;
  }
  return e.collision[index - 1].*field;
}

}  // namespace

int TEntity::CountCollisions() const { return no_collisions; }

float TEntity::CollisionX(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::x, 0.0f);
}
float TEntity::CollisionY(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::y, 0.0f);
}
float TEntity::CollisionZ(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::z, 0.0f);
}
float TEntity::CollisionNX(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::nx, 0.0f);
}
float TEntity::CollisionNY(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::ny, 0.0f);
}
float TEntity::CollisionNZ(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::nz, 0.0f);
}
float TEntity::CollisionTime(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::time, 0.0f);
}
TEntity* TEntity::CollisionEntity(int i) const {
  return ImpactField<TEntity*>(*this, i, &TCollisionImpact::ent, nullptr);
}
TSurface* TEntity::CollisionSurface(int i) const {
  return ImpactField<TSurface*>(*this, i, &TCollisionImpact::surf, nullptr);
}
int TEntity::CollisionTriangle(int i) const {
  return ImpactField(*this, i, &TCollisionImpact::tri, 0);
}

// First an entity of the type among this entity's own records, then an entity of the type
// whose records name this one.
TEntity* TEntity::EntityCollided(int type) {
  for (int i = 1; i <= CountCollisions(); ++i) {
    TEntity* other = CollisionEntity(i);
    if (other && other->collision_type == type) return other;
  }
  if (!IsCollisionType(type)) return nullptr;
  for (TEntity* e : g_world.collision_type_lists[type]) {
    for (int j = 1; j <= e->CountCollisions(); ++j) {
      if (e->CollisionEntity(j) == this) return e;
    }
  }
  return nullptr;
}
