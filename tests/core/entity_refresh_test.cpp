// The lazily cached global matrix: which entities a transform marks, when the cache is
// refreshed, and that a refresh computes what the matrix workers compute afresh.
#include <random>
#include <vector>

#include "tests/core/world_fixture.h"

namespace {

class EntityRefresh : public EntityWorldTest {};

TEST_F(EntityRefresh, ATransformMarksTheEntityAndItsDirectChildrenOnly) {
  TEntity* a = TPivot::CreatePivot(nullptr);
  TEntity* b = TPivot::CreatePivot(a);
  TEntity* c = TPivot::CreatePivot(b);
  EXPECT_EQ(a->need_update, 1);  // new entities start marked
  UpdateEntityMatrices();
  for (TEntity* e : {a, b, c}) {
    EXPECT_EQ(e->need_update, 0);
    EXPECT_EQ(e->update_along, 0);
  }
  a->PositionEntity(1, 0, 0, 0);
  EXPECT_EQ(a->need_update, 1);
  EXPECT_EQ(a->update_along, 0);
  EXPECT_EQ(b->need_update, 1);
  EXPECT_EQ(b->update_along, 1);
  EXPECT_EQ(c->need_update, 0);
}

TEST_F(EntityRefresh, AGrandchildStaysStaleUntilAnAncestorIsRefreshed) {
  TPivot* grandparent = TPivot::CreatePivot(nullptr);
  TPivot* child = TPivot::CreatePivot(grandparent);
  TPivot* grandchild = TPivot::CreatePivot(child);
  grandchild->PositionEntity(1, 0, 0, 0);
  UpdateEntityMatrices();

  grandparent->PositionEntity(10, 0, 0, 0);
  EXPECT_FLOAT_EQ(grandchild->EntityX(1), 1);   // still the old position
  EXPECT_FLOAT_EQ(WorldPosition(grandchild).x, 11);  // computed afresh: current
  EXPECT_FLOAT_EQ(child->EntityX(1), 10);       // refreshes child and its subtree
  EXPECT_FLOAT_EQ(grandchild->EntityX(1), 11);
  EXPECT_EQ(grandparent->need_update, 1);       // nothing refreshed upwards

  grandparent->PositionEntity(20, 0, 0, 0);
  UpdateEntityMatrices();
  EXPECT_FLOAT_EQ(grandchild->EntityX(1), 21);
}

// A child marked along with its parent is refreshed by the parent, and one taken from its parent
// while so marked is still reached by the next refresh.
TEST_F(EntityRefresh, ADetachedChildIsStillRefreshed) {
  TPivot* parent = TPivot::CreatePivot(nullptr);
  parent->PositionEntity(10, 0, 0, 0);
  TPivot* child = TPivot::CreatePivot(parent);
  child->PositionEntity(1, 0, 0, 0);
  UpdateEntityMatrices();
  EXPECT_FLOAT_EQ(child->GetMatElement(3, 0), 11);

  parent->TurnEntity(0, 10, 0, 0);
  EXPECT_EQ(child->update_along, 1);
  child->EntityParent(nullptr, 0);  // local values kept: now at world (1, 0, 0)
  UpdateEntityMatrices();
  EXPECT_FLOAT_EQ(child->GetMatElement(3, 0), 1);
  EXPECT_EQ(child->need_update, 0);
}

// Random trees with every kind of transform: after UpdateEntityMatrices each cached matrix is
// what MQ_GetMatrix(1) computes from scratch.
TEST_F(EntityRefresh, RefreshedMatricesEqualFreshlyComputedOnes) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-5, 5), ang(-180, 180), scale(0.5f, 2);
  std::vector<TEntity*> all;
  for (int i = 0; i < 60; ++i) {
    TEntity* parent = all.empty() || i % 7 == 0 ? nullptr : all[rng() % all.size()];
    TEntity* e = TPivot::CreatePivot(parent);
    e->PositionEntity(pos(rng), pos(rng), pos(rng), 0);
    e->RotateEntity(ang(rng), ang(rng), ang(rng), 0);
    e->ScaleEntity(scale(rng), scale(rng), scale(rng), 0);
    all.push_back(e);
  }
  UpdateEntityMatrices();
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 10; ++k) {
      TEntity* e = all[rng() % all.size()];
      switch (rng() % 4) {
        case 0: e->MoveEntity(pos(rng), pos(rng), pos(rng)); break;
        case 1: e->TurnEntity(ang(rng), ang(rng), ang(rng), static_cast<int>(rng() % 2)); break;
        case 2: e->ScaleEntity(scale(rng), scale(rng), scale(rng), 1); break;
        default: e->TranslateEntity(pos(rng), pos(rng), pos(rng), 0); break;
      }
    }
    UpdateEntityMatrices();
    for (TEntity* e : all) {
      EXPECT_EQ(e->need_update, 0);
      ExpectMatrixNear(e->mat, e->MQ_GetMatrix(1), 1e-3f);
    }
  }
}

}  // namespace
