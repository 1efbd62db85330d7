// Entity appearance (through the brush), pick and collision properties with their world lists,
// and the collision result readers.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/texture.h"
#include "tests/core/world_fixture.h"

namespace {

// Checks the property setters of an entity by reading back the fields and world lists they change.
// Appearance calls end up in the entity's own brush, while collision type and pick mode also
// decide which g_world lists hold the entity, at most once each. The collision readers are tested
// on records written straight into the entity, so no collision pass has to run. Calls with values
// out of range are expected to leave the state as it was.
class EntityProps : public EntityWorldTest {};

// Counts rather than searches, so an entity listed twice fails a test as surely as one that is
// missing.
int CountIn(const EntityList& list, const TEntity* e) {
  return static_cast<int>(std::count(list.begin(), list.end(), e));
}

TEST_F(EntityProps, AppearanceGoesIntoTheBrush) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  // Colours are given from 0 to 255 and stored from 0 to 1: 127.5 / 255 = 0.5.
  e->EntityColor(255, 127.5f, 0);
  e->EntityAlpha(0.25f);
  e->EntityShininess(0.75f);
  e->EntityBlend(3);
  e->EntityFX(kFxFullBright | kFxNoFog);
  // Auto fade is the one setting here kept on the entity itself, not in its brush.
  e->EntityAutoFade(5, 50);
  EXPECT_FLOAT_EQ(e->brush->red, 1);
  EXPECT_FLOAT_EQ(e->brush->green, 0.5f);
  EXPECT_FLOAT_EQ(e->brush->blue, 0);
  EXPECT_FLOAT_EQ(e->brush->alpha, 0.25f);
  EXPECT_FLOAT_EQ(e->brush->shine, 0.75f);
  EXPECT_EQ(e->brush->blend, 3);
  EXPECT_EQ(e->brush->fx, 9);
  EXPECT_EQ(e->auto_fade, 1);
  EXPECT_FLOAT_EQ(e->fade_near, 5);
  EXPECT_FLOAT_EQ(e->fade_far, 50);
}

TEST_F(EntityProps, EntityTextureSlotsAndFrames) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  Ref<TTexture> tex = new TTexture;
  tex->no_frames = 3;
  // With 3 frames the valid ones are 0 to 2, so 5 becomes 2 and, further down, -4 becomes 0. The
  // brush has one tex_frame for all slots, and the later call on slot 0 overwrites it.
  e->EntityTexture(tex, 5, 1);
  EXPECT_EQ(e->brush->tex[1].get(), tex.get());
  EXPECT_EQ(e->brush->tex_frame, 2);  // clamped to the last frame
  // One past the highest slot in use, not the number of textures set: slot 1 alone gives 2.
  EXPECT_EQ(e->brush->no_texs, 2);
  e->EntityTexture(tex, -4, 0);
  EXPECT_EQ(e->brush->tex_frame, 0);
  EXPECT_EQ(e->brush->no_texs, 2);  // never lowered by a texture

  // A null texture empties the slot. Slot 0 is still filled, so no_texs drops from 2 to 1.
  e->EntityTexture(nullptr, 0, 1);
  EXPECT_EQ(e->brush->tex[1].get(), nullptr);
  EXPECT_EQ(e->brush->no_texs, 1);

  // The values just outside slots 0 to 7. Each is refused with one log line and leaves the brush
  // alone.
  for (int bad : {-1, 8}) {
    log_lines.clear();
    e->EntityTexture(tex, 0, bad);
    EXPECT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(e->brush->no_texs, 1);
  }
}

TEST_F(EntityProps, PaintEntityCopiesAllButTheFrame) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->brush->tex_frame = 4;
  Ref<TBrush> b = new TBrush;
  Ref<TTexture> tex = new TTexture;
  b->name = "paint";
  b->red = 0.1f;
  b->alpha = 0.5f;
  b->blend = 2;
  b->fx = 16;
  b->no_texs = 8;
  // Uses the last slot, so a copy that stopped early would be noticed.
  b->tex[7] = tex;
  b->tex_frame = 1;
  e->PaintEntity(b);
  EXPECT_EQ(e->brush->name, "paint");
  EXPECT_FLOAT_EQ(e->brush->red, 0.1f);
  EXPECT_FLOAT_EQ(e->brush->alpha, 0.5f);
  EXPECT_EQ(e->brush->blend, 2);
  EXPECT_EQ(e->brush->fx, 16);
  EXPECT_EQ(e->brush->no_texs, 8);
  EXPECT_EQ(e->brush->tex[7].get(), tex.get());
  EXPECT_EQ(e->brush->tex_frame, 4);
  // The values are copied into the entity's own brush; b itself is not shared, so later changes to
  // one do not reach the other.
  EXPECT_NE(e->brush.get(), b.get());
}

TEST_F(EntityProps, RadiusFollowsTheLargestScale) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  // A second radius of 0 means the same as the first.
  e->EntityRadius(2, 0);
  EXPECT_FLOAT_EQ(e->radius_x, 2);
  EXPECT_FLOAT_EQ(e->radius_y, 2);
  e->ScaleEntity(1, 3, 2, 0);
  // radius_x and radius_y are the given radii times the largest scale factor: 2 * 3 = 6. The given
  // value stays apart, as radiusy shows below with 0.5 against a scaled 1.5.
  EXPECT_FLOAT_EQ(e->radius_x, 6);
  EXPECT_FLOAT_EQ(e->radius_y, 6);
  e->EntityRadius(1, 0.5f);  // radii set after scaling are scaled too
  EXPECT_FLOAT_EQ(e->radius_x, 3);
  EXPECT_FLOAT_EQ(e->radius_y, 1.5f);
  EXPECT_FLOAT_EQ(e->radiusy, 0.5f);
}

TEST_F(EntityProps, EntityTypeKeepsTheTypeLists) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->PositionEntity(1, 2, 3, 0);
  e->EntityType(2, 0);
  // Changing the type must take the entity off list 2 as well as put it on list 3.
  e->EntityType(3, 0);
  EXPECT_EQ(CountIn(g_world.collision_type_lists[2], e), 0);
  EXPECT_EQ(CountIn(g_world.collision_type_lists[3], e), 1);
  e->EntityType(3, 0);  // the same type again: still once
  EXPECT_EQ(CountIn(g_world.collision_type_lists[3], e), 1);
  EXPECT_EQ(e->GetEntityType(), 3);
  EXPECT_FLOAT_EQ(e->old_z, 3);  // the move starts from here

  // Type 0 means no collision type: the entity is on none of the lists, list 0 included.
  e->EntityType(0, 0);
  for (const EntityList& list : g_world.collision_type_lists) EXPECT_EQ(CountIn(list, e), 0);
  e->FreeEntity();
}

TEST_F(EntityProps, EntityTypeRecursionAndRange) {
  TPivot* root = TPivot::CreatePivot(nullptr);
  TPivot* child = TPivot::CreatePivot(root);
  TPivot* grandchild = TPivot::CreatePivot(child);
  root->EntityType(4, 2);  // only exactly 1 recurses
  EXPECT_EQ(child->collision_type, 0);
  root->EntityType(5, 1);
  EXPECT_EQ(grandchild->collision_type, 5);
  // root, child and grandchild.
  EXPECT_EQ(g_world.collision_type_lists[5].size(), 3u);

  // Types run from 0 to 99. A bad one is refused before the recursion starts, so three entities
  // still give a single log line and keep type 5.
  for (int bad : {-1, 100}) {
    log_lines.clear();
    root->EntityType(bad, 1);
    EXPECT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(root->collision_type, 5);
    EXPECT_EQ(grandchild->collision_type, 5);
  }
}

TEST_F(EntityProps, PickModeKeepsThePickList) {
  TPivot* pivot = TPivot::CreatePivot(nullptr);
  // The whole call is dropped, so the obscurer flag is not taken over either.
  pivot->EntityPickMode(2, 1);  // polygon picks need a mesh: ignored
  EXPECT_EQ(pivot->pick_mode, 0);
  EXPECT_EQ(pivot->obscurer, 0);
  EXPECT_TRUE(g_world.pick_entities.empty());
  pivot->EntityPickMode(1, 1);
  // Going from one mode to another must not list the pivot twice, and the obscurer flag is
  // replaced along with the mode.
  pivot->EntityPickMode(3, 0);
  EXPECT_EQ(CountIn(g_world.pick_entities, pivot), 1);
  EXPECT_EQ(pivot->pick_mode, 3);
  EXPECT_EQ(pivot->obscurer, 0);
  pivot->EntityPickMode(0, 0);
  EXPECT_TRUE(g_world.pick_entities.empty());
}

TEST_F(EntityProps, CullRadiusAndBoundingSphereOfAPivot) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->PositionEntity(0, 10, 0, 0);
  TPivot* e = TPivot::CreatePivot(parent);
  e->PositionEntity(1, 2, 3, 0);
  e->MeshCullRadius(5);
  // Stored with its sign turned; BoundingSphereNew gives it back as a positive 5.
  EXPECT_FLOAT_EQ(e->cull_radius, -5);
  float x, y, z, r;
  e->BoundingSphereNew(x, y, z, r);
  // The centre is the pivot's world position: the parent adds 10 to y, 2 + 10 = 12.
  ExpectVec({x, y, z}, {1, 12, 3});
  EXPECT_FLOAT_EQ(r, 5);
}

TEST_F(EntityProps, ResetEntityForgetsCollisions) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  e->collision.resize(2);
  e->no_collisions = 2;
  e->PositionEntity(4, 5, 6, 0);
  e->ResetEntity();
  EXPECT_EQ(e->CountCollisions(), 0);
  EXPECT_TRUE(e->collision.empty());
  // The old position becomes the current one, so the next move does not start from where the
  // entity was before.
  ExpectVec({e->old_x, e->old_y, e->old_z}, {4, 5, 6});
}

TEST_F(EntityProps, CollisionReadersCountFromOne) {
  TPivot* e = TPivot::CreatePivot(nullptr);
  TPivot* wall = TPivot::CreatePivot(nullptr);
  // The numbers differ from field to field, so a reader that returns the wrong one is caught.
  TCollisionImpact hit;
  hit.x = 1;
  hit.y = 2;
  hit.z = 3;
  hit.nx = 0.5f;
  hit.ny = 0.25f;
  hit.nz = -1;
  hit.time = 0.75f;
  hit.ent = wall;
  hit.tri = 9;
  e->collision.push_back(hit);
  e->no_collisions = 1;

  EXPECT_EQ(e->CountCollisions(), 1);
  EXPECT_FLOAT_EQ(e->CollisionX(1), 1);
  EXPECT_FLOAT_EQ(e->CollisionY(1), 2);
  EXPECT_FLOAT_EQ(e->CollisionZ(1), 3);
  EXPECT_FLOAT_EQ(e->CollisionNX(1), 0.5f);
  EXPECT_FLOAT_EQ(e->CollisionNY(1), 0.25f);
  EXPECT_FLOAT_EQ(e->CollisionNZ(1), -1);
  EXPECT_FLOAT_EQ(e->CollisionTime(1), 0.75f);
  EXPECT_EQ(e->CollisionEntity(1), wall);
  // The record's surface was left unset and reads as null.
  EXPECT_EQ(e->CollisionSurface(1), nullptr);
  EXPECT_EQ(e->CollisionTriangle(1), 9);

  // With one record only index 1 is valid; others give 0 or null instead of reading outside the
  // vector.
  for (int bad : {0, 2, -5}) {
    EXPECT_EQ(e->CollisionX(bad), 0.0f);
    EXPECT_EQ(e->CollisionEntity(bad), nullptr);
    EXPECT_EQ(e->CollisionTriangle(bad), 0);
  }
  e->no_collisions = 3;  // a count beyond the records held still reads nothing past them
  EXPECT_EQ(e->CollisionX(3), 0.0f);
}

TEST_F(EntityProps, EntityCollidedLooksBothWays) {
  TPivot* mover = TPivot::CreatePivot(nullptr);
  TPivot* wall = TPivot::CreatePivot(nullptr);
  TPivot* ball = TPivot::CreatePivot(nullptr);
  wall->EntityType(2, 0);
  ball->EntityType(4, 0);
  TCollisionImpact hit;
  hit.ent = wall;
  mover->collision.push_back(hit);
  mover->no_collisions = 1;
  // push_back stored a copy, so hit can be reused without changing the mover's record.
  hit.ent = mover;
  ball->collision.push_back(hit);  // the ball ran into the mover
  ball->no_collisions = 1;

  EXPECT_EQ(mover->EntityCollided(2), wall);  // its own record
  EXPECT_EQ(mover->EntityCollided(4), ball);  // the ball's record names it
  EXPECT_EQ(mover->EntityCollided(3), nullptr);
  // A type past the last list gives null and must not be used as an index.
  EXPECT_EQ(mover->EntityCollided(100), nullptr);
  // The wall has no record of its own, and the ball's record names the mover, not the wall.
  EXPECT_EQ(wall->EntityCollided(4), nullptr);
}

}  // namespace
