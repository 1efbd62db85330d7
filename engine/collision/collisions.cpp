// The collision pass, first step of UpdateWorld: every visible entity of a collision type that
// moved since the last pass is swept, as an ellipsoid, from where it was to where the program
// put it, against the entities its rules name. It stops or slides on contact, and each contact
// is recorded on the moving entity. Also the rule table (Collisions, ClearCollisions).
#include "engine/collision/col_entity.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/mesh/mesh.h"

int TGlobal::Collisions(int src_type, int dest_type, int method, int response) {
  for (TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type == src_type && pair.des_type == dest_type) {
      pair.col_method = method;
      pair.response = response;
      return 0;
    }
  }
  TCollisionPair pair;
  pair.src_type = src_type;
  pair.des_type = dest_type;
  pair.col_method = method;
  pair.response = response;
  g_world.collision_pairs.push_back(pair);
  return 0;
}

int TGlobal::ClearCollisions() {
  g_world.collision_pairs.clear();
  return 0;
}

namespace {

constexpr int kCollisionTypes =
    static_cast<int>(sizeof g_world.collision_type_lists / sizeof g_world.collision_type_lists[0]);

// The nearest contact of the sweep's current segment over every rule of the entity's type;
// the winner (none when nothing was hit) and the winning rule's response.
TEntity* DetectNearest(ColSweep& sweep, ColHit& hit, TEntity* mover, int type, int& response) {
  TEntity* winner = nullptr;
  for (const TCollisionPair& pair : g_world.collision_pairs) {
    if (pair.src_type != type || pair.des_type < 0 || pair.des_type >= kCollisionTypes) continue;
    for (TEntity* dest : g_world.collision_type_lists[pair.des_type]) {
      if (dest == nullptr || dest == mover || dest->Hidden() == 1) continue;
      ColTransform t = EntityTransform(dest);
      if (pair.col_method != kColPolygon) {
        ColBox box = EntityBox(dest);
        SetSweepDestination(sweep, dest->radius_x, box.a.x, box.a.y, box.a.z, box.b.x, box.b.y,
                            box.b.z);
      }
      if (SweepDetect(sweep, hit, t, EntityTree(dest), pair.col_method)) {
        winner = dest;
        response = pair.response;
      }
    }
  }
  return winner;
}

void SweepEntity(TEntity* mover, int type) {
  ColVec now{mover->EntityX(1), mover->EntityY(1), mover->EntityZ(1)};
  ColVec before{mover->old_x, mover->old_y, mover->old_z};
  // An entity that did not move is never tested.
  if (now.x == before.x && now.y == before.y && now.z == before.z) return;

  ColSweep sweep = NewSweep(now, before, {mover->radius_x, mover->radius_y, mover->radius_x});
  sweep.hint = {mover->col_hint_tree, mover->col_hint_leaf};
  for (;;) {
    ColHit hit;
    int response = 0;
    TEntity* winner = DetectNearest(sweep, hit, mover, type, response);
    if (winner == nullptr) break;
    bool more = SweepRespond(sweep, hit, response);

    TCollisionImpact record;
    record.x = sweep.contact_point.x;
    record.y = sweep.contact_point.y;
    record.z = sweep.contact_point.z;
    record.nx = sweep.contact_normal.x;
    record.ny = sweep.contact_normal.y;
    record.nz = sweep.contact_normal.z;
    record.time = sweep.contact_time;
    record.ent = winner;
    TMesh* mesh = winner->AsMesh();
    record.surf = mesh != nullptr ? mesh->GetSurface(hit.surface) : nullptr;
    record.tri = hit.triangle;
    mover->collision.push_back(record);
    mover->no_collisions++;
    if (!more) break;
  }
  mover->col_hint_tree = sweep.hint.tree;
  mover->col_hint_leaf = sweep.hint.leaf;
  ColVec final_position;
  if (SweepFinal(sweep, final_position)) {
    mover->PositionEntity(final_position.x, final_position.y, final_position.z, 1);
  }
}

}  // namespace

int UpdateCollisions() {
  for (int type = 0; type < kCollisionTypes; ++type) {
    for (TEntity* mover : g_world.collision_type_lists[type]) {
      mover->no_collisions = 0;
      mover->collision.clear();
      // A hidden entity keeps its previous position, so it is swept from there once shown.
      if (mover->Hidden() == 1) continue;
      SweepEntity(mover, type);
      mover->old_x = mover->EntityX(1);
      mover->old_y = mover->EntityY(1);
      mover->old_z = mover->EntityZ(1);
    }
  }
  return 0;
}
