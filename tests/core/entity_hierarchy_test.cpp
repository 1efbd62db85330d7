// The entity tree and the world lists: re-parenting, list order, tree walks, freeing and
// copying whole subtrees.
#include <algorithm>

#include "engine/core/world.h"
#include "tests/core/world_fixture.h"

namespace {

// Checks that the entity tree and the global lists stay in step, using bare pivots. The tests
// build small trees, re-parent, free or copy them, then compare parent links, child lists,
// transforms and world lists with results worked out by hand. The re-parenting tests share one
// scene and differ in the glob argument, which picks whether world or local values survive. The
// lists live in g_world, so the exact sizes hold only if a test starts from an empty world.
class EntityHierarchy : public EntityWorldTest {};

bool Contains(const EntityList& list, const TEntity* e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}

// A parent that is moved, turned and scaled, and an entity with its own transform.
struct ReparentScene {
  TPivot* old_parent;
  TPivot* new_parent;
  TPivot* e;
};

// Every transform here is local (last argument 0). Both parents are scaled evenly on all axes, so
// world scale is a plain product: e has 0.5 * 2 = 1 under old_parent and would have 3 * 2 = 6
// under new_parent if its local scale were kept.
ReparentScene MakeReparentScene() {
  ReparentScene s;
  s.old_parent = TPivot::CreatePivot(nullptr);
  s.old_parent->PositionEntity(-3, 1, 4, 0);
  s.old_parent->RotateEntity(10, 50, -20, 0);
  s.old_parent->ScaleEntity(0.5f, 0.5f, 0.5f, 0);
  s.new_parent = TPivot::CreatePivot(nullptr);
  s.new_parent->PositionEntity(7, -2, 5, 0);
  s.new_parent->RotateEntity(-30, 120, 15, 0);
  s.new_parent->ScaleEntity(3, 3, 3, 0);
  s.e = TPivot::CreatePivot(s.old_parent);
  s.e->PositionEntity(1, 2, 3, 0);
  s.e->RotateEntity(5, 15, 25, 0);
  s.e->ScaleEntity(2, 2, 2, 0);
  return s;
}

TEST_F(EntityHierarchy, ParentingWithGlobKeepsTheWorldState) {
  ReparentScene s = MakeReparentScene();
  const Vec3 pos = WorldPosition(s.e);
  const TMatrix rot = s.e->MQ_GetMatrix(0);
  const float scale = s.e->EntityScaleX(1);

  s.e->EntityParent(s.new_parent, 1);
  EXPECT_EQ(s.e->GetParent(), s.new_parent);
  EXPECT_TRUE(Contains(s.new_parent->child_list, s.e));
  EXPECT_FALSE(Contains(s.old_parent->child_list, s.e));
  ExpectVec(WorldPosition(s.e), pos, 1e-3f);
  // Read through the cached matrix, where the line above computes afresh: a re-parent that left
  // the cache stale would fail here.
  ExpectVec(CachedPosition(s.e), pos, 1e-3f);
  TMatrix rot_after = s.e->MQ_GetMatrix(0);
  // Translation is cleared on both sides because position was already compared, with a looser
  // tolerance than the 1e-4 used for the rotation.
  rot_after.SetTranslate(0, 0, 0);
  TMatrix rot_before = rot;
  rot_before.SetTranslate(0, 0, 0);
  ExpectMatrixNear(rot_after, rot_before, 1e-4f);
  EXPECT_NEAR(s.e->EntityScaleX(1), scale, 1e-4);
  // World scale 1 under a parent of scale 3 needs a local scale of 1/3.
  EXPECT_NEAR(s.e->EntityScaleX(0), scale / 3, 1e-4);
}

TEST_F(EntityHierarchy, ParentingWithoutGlobKeepsTheLocalState) {
  ReparentScene s = MakeReparentScene();
  const TMatrix local_rot = s.e->rotmat;
  s.e->EntityParent(s.new_parent, 0);
  // Tolerance 0: the local values must not be recomputed, not even with a rounding error.
  ExpectVec({s.e->EntityX(0), s.e->EntityY(0), s.e->EntityZ(0)}, {1, 2, 3}, 0);
  ExpectMatrixNear(s.e->rotmat, local_rot, 0);
  EXPECT_FLOAT_EQ(s.e->EntityScaleX(0), 2);
  // The local position (1, 2, 3), taken from new_parent's space to the world (nullptr), is where e
  // must now be. The result is held in static state and read back through the TFormed functions.
  TEntity::TFormPoint(1, 2, 3, s.new_parent, nullptr);  // it moves with the new parent
  ExpectVec(WorldPosition(s.e), {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()},
            1e-3f);
}

TEST_F(EntityHierarchy, DetachingWithGlobKeepsWorldPositionAndRotationAndLocalScale) {
  ReparentScene s = MakeReparentScene();
  const Vec3 pos = WorldPosition(s.e);
  const float pitch = s.e->EntityPitch(1), yaw = s.e->EntityYaw(1), roll = s.e->EntityRoll(1);
  s.e->EntityParent(nullptr, 1);
  EXPECT_EQ(s.e->GetParent(), nullptr);
  EXPECT_EQ(s.old_parent->CountChildren(), 0);
  // Without a parent, local and world values are the same, so the local readers must return what
  // the world readers gave before.
  ExpectVec({s.e->EntityX(0), s.e->EntityY(0), s.e->EntityZ(0)}, pos, 1e-3f);
  EXPECT_NEAR(s.e->EntityPitch(0), pitch, 1e-3);
  EXPECT_NEAR(s.e->EntityYaw(0), yaw, 1e-3);
  EXPECT_NEAR(s.e->EntityRoll(0), roll, 1e-3);
  // Scale is the exception: the local 2 is kept, so the world scale goes from 0.5 * 2 = 1 to 2.
  EXPECT_FLOAT_EQ(s.e->EntityScaleX(1), 2);
}

TEST_F(EntityHierarchy, ParentingToItselfOrADescendantIsRefused) {
  TEntity* a = TPivot::CreatePivot(nullptr);
  TEntity* b = TPivot::CreatePivot(a);
  TEntity* c = TPivot::CreatePivot(b);
  UpdateEntityMatrices();
  log_lines.clear();
  for (TEntity* new_parent : {a, c, c}) {
    a->EntityParent(new_parent, 1);
    EXPECT_EQ(a->GetParent(), nullptr);
  }
  EXPECT_EQ(log_lines.size(), 1u);  // the same refusal again is not logged again
  EXPECT_EQ(a->CountChildren(), 1);
  EXPECT_EQ(c->CountChildren(), 0);
  EXPECT_EQ(a->need_update, 0);  // nothing changed, not even the marks

  log_lines.clear();
  c->EntityParent(a, 0);  // moving a descendant up the tree is fine
  EXPECT_EQ(c->GetParent(), a);
  EXPECT_TRUE(log_lines.empty());
}

TEST_F(EntityHierarchy, ListOrderFollowsTheOrderField) {
  EntityList& list = g_world.all_cameras;  // a list kept in order sequence
  auto add = [&](int order) {
    TPivot* e = TPivot::CreatePivot(nullptr);
    // Set after creation, so the pivot entered all_entities with order 0 and the new value decides
    // only its place in this list.
    e->order = order;
    e->EntityListAdd(list);
    return e;
  };
  TPivot* zero_a = add(0);
  TPivot* five_a = add(5);
  TPivot* neg = add(-2);
  TPivot* zero_b = add(0);
  TPivot* five_b = add(5);  // positive: in front of its equals
  TPivot* nine = add(9);
  // Higher orders come first. Among equals, a positive order goes in front of the earlier entry,
  // while order 0 goes behind it but ahead of the negatives: zero_b lands between zero_a and neg.
  const EntityList want{nine, five_b, five_a, zero_a, zero_b, neg};
  EXPECT_EQ(list, want);

  // all_entities keeps creation order at order 0, and its link survives the other list.
  EXPECT_EQ(g_world.all_entities.size(), 6u);
  five_a->FreeEntity();
  // The pivot was put on the camera list by hand, so it is taken off by hand too.
  list.remove(five_a);
  EXPECT_EQ(g_world.all_entities.size(), 5u);
  EXPECT_FALSE(Contains(g_world.all_entities, five_a));
}

TEST_F(EntityHierarchy, ChildLookups) {
  TPivot* root = TPivot::CreatePivot(nullptr);
  TPivot* a = TPivot::CreatePivot(root);
  TPivot* a1 = TPivot::CreatePivot(a);
  TPivot* b = TPivot::CreatePivot(root);
  a->NameEntity("A");
  a1->NameEntity("A1");
  b->NameEntity("B");

  // Child numbers start at 1; 0 and one past the last child give null.
  EXPECT_EQ(root->GetChild(0), nullptr);
  EXPECT_EQ(root->GetChild(1), a);
  EXPECT_EQ(root->GetChild(2), b);
  EXPECT_EQ(root->GetChild(3), nullptr);
  EXPECT_EQ(root->FindChild("A1"), a1);
  EXPECT_EQ(root->FindChild("a1"), nullptr);  // case-sensitive
  EXPECT_EQ(TEntity::CountAllChildren(root, 0), 3);
  // The second argument is a starting count to which the descendants are added: 10 + 3.
  EXPECT_EQ(TEntity::CountAllChildren(root, 10), 13);

  // Depth-first order, a parent before its children: a1 is number 2, and b is number 3 although it
  // is a direct child of root.
  const TEntity* numbered[] = {a, a1, b};
  for (int n = 1; n <= 3; ++n) {
    int count = 0;
    EXPECT_EQ(root->GetChildFromAll(n, count, nullptr), numbered[n - 1]);
  }
  int count = 0;
  EXPECT_EQ(root->GetChildFromAll(4, count, nullptr), nullptr);
}

TEST_F(EntityHierarchy, HiddenLooksAtTheAncestors) {
  TPivot* root = TPivot::CreatePivot(nullptr);
  TPivot* child = TPivot::CreatePivot(root);
  root->HideEntity();
  EXPECT_EQ(child->Hidden(), 1);
  // The child's own flag stays 0, so showing the root again is enough to bring the child back.
  EXPECT_EQ(child->hide, 0);
  root->ShowEntity();
  EXPECT_EQ(child->Hidden(), 0);
}

TEST_F(EntityHierarchy, FreeEntityTakesTheSubtreeOutOfEveryList) {
  TPivot* outer = TPivot::CreatePivot(nullptr);
  TPivot* p = TPivot::CreatePivot(outer);
  TPivot* c1 = TPivot::CreatePivot(p);
  TPivot* c2 = TPivot::CreatePivot(p);
  TPivot* other = TPivot::CreatePivot(nullptr);
  // The last argument 1 carries the type down to c1 and c2, so list 3 holds them as well as p when
  // the free begins.
  p->EntityType(3, 1);
  p->EntityPickMode(1, 0);
  c1->EntityPickMode(3, 0);
  other->EntityType(3, 0);
  // The last pick points into the subtree about to be freed and would dangle if FreeEntity did not
  // clear it.
  g_world.picked.entity = c2;

  p->FreeEntity();
  EXPECT_EQ(g_world.all_entities, (EntityList{outer, other}));
  EXPECT_TRUE(g_world.pick_entities.empty());
  EXPECT_EQ(g_world.collision_type_lists[3], EntityList{other});
  EXPECT_EQ(outer->CountChildren(), 0);
  EXPECT_EQ(g_world.picked.entity, nullptr);
}

TEST_F(EntityHierarchy, CopyEntityCopiesTheSubtree) {
  TPivot* src = TPivot::CreatePivot(nullptr);
  src->PositionEntity(1, 2, 3, 0);
  src->RotateEntity(10, 20, 30, 0);
  src->ScaleEntity(2, 3, 4, 0);
  src->NameEntity("src");
  // Set without recursion and before the children exist, so src alone joins list 7.
  src->EntityType(7, 0);
  src->EntityPickMode(1, 1);
  src->HideEntity();
  TPivot* c1 = TPivot::CreatePivot(src);
  TPivot* c2 = TPivot::CreatePivot(src);
  c1->NameEntity("one");
  c2->NameEntity("two");
  c2->PositionEntity(0, 0, 9, 0);
  TPivot* holder = TPivot::CreatePivot(nullptr);

  TEntity* copy = src->CopyEntity(holder);
  EXPECT_EQ(copy->GetParent(), holder);
  EXPECT_EQ(copy->EntityClass(), "Pivot");
  EXPECT_EQ(copy->EntityName(), "src");
  // The hidden state is not copied: src is hidden, its copy is not.
  EXPECT_EQ(copy->hide, 0);
  ExpectVec({copy->EntityX(0), copy->EntityY(0), copy->EntityZ(0)}, {1, 2, 3}, 0);
  ExpectMatrixNear(copy->rotmat, src->rotmat, 0);
  EXPECT_FLOAT_EQ(copy->EntityScaleZ(0), 4);
  ASSERT_EQ(copy->CountChildren(), 2);
  EXPECT_EQ(copy->GetChild(1)->EntityName(), "one");
  EXPECT_EQ(copy->GetChild(2)->EntityName(), "two");
  EXPECT_FLOAT_EQ(copy->GetChild(2)->EntityZ(0), 9);
  EXPECT_EQ(copy->GetChild(1)->GetParent(), copy);

  // src, c1, c2 and holder, plus the three copies.
  EXPECT_EQ(g_world.all_entities.size(), 7u);
  EXPECT_TRUE(Contains(g_world.collision_type_lists[7], copy));
  EXPECT_EQ(copy->collision_type, 7);
  EXPECT_TRUE(Contains(g_world.pick_entities, copy));
  EXPECT_NE(copy->brush.get(), src->brush.get());  // its own new brush

  copy->FreeEntity();  // the source is untouched by freeing the copy
  EXPECT_EQ(src->CountChildren(), 2);
  EXPECT_EQ(g_world.all_entities.size(), 4u);
  EXPECT_EQ(g_world.collision_type_lists[7], EntityList{src});
}

TEST_F(EntityHierarchy, AThousandCreateFreeCyclesLeaveTheWorldEmpty) {
  for (int i = 0; i < 1000; ++i) {
    TPivot* root = TPivot::CreatePivot(nullptr);
    TPivot* child = TPivot::CreatePivot(root);
    // Types run from 1 to 99 and start over: i = 98 gives 99, i = 99 gives 1. In 1000 rounds each
    // of these lists is used at least ten times.
    TPivot::CreatePivot(child)->EntityType(1 + i % 99, 0);
    child->EntityPickMode(1, 0);
    TEntity* copy = root->CopyEntity(nullptr);
    // The source goes first, so the copy must stand without it and take its own entries out of the
    // type and pick lists.
    root->FreeEntity();
    copy->FreeEntity();
  }
  EXPECT_TRUE(g_world.all_entities.empty());
  EXPECT_TRUE(g_world.pick_entities.empty());
  for (const EntityList& list : g_world.collision_type_lists) EXPECT_TRUE(list.empty());
}

}  // namespace
