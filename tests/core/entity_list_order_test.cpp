// Insertion into all_entities by order, including entities whose order became negative.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"

namespace {

std::vector<TEntity*> AllEntities() {
  return {g_world.all_entities.begin(), g_world.all_entities.end()};
}

}  // namespace

TEST(EntityListOrder, NewOrderZeroEntitiesGoInFrontOfNegativeOrders) {
  ClearWorld(1, 0, 0);
  TPivot* a = CreatePivot(nullptr);
  EntityOrder(a, -1);
  // A copy joins the list before it takes its source's order, so it goes in front of a.
  TEntity* b = CopyEntity(a, nullptr);
  EXPECT_EQ(b->order, -1);
  TPivot* c = CreatePivot(nullptr);  // order 0 goes in front of the negative ones
  EXPECT_EQ(AllEntities(), (std::vector<TEntity*>{c, b, a}));

  EntityOrder(a, 0);
  EntityOrder(b, 0);
  TPivot* d = CreatePivot(nullptr);  // no negative orders left: appended
  EXPECT_EQ(AllEntities(), (std::vector<TEntity*>{c, b, a, d}));

  EntityOrder(d, -3);
  FreeEntity(d);
  TPivot* e = CreatePivot(nullptr);
  EXPECT_EQ(AllEntities(), (std::vector<TEntity*>{c, b, a, e}));
  ClearWorld(1, 0, 0);
}
