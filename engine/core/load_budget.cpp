#include "engine/core/load_budget.h"

#include "engine/core/world.h"

TLoadBudget::TLoadBudget(std::int64_t limit)
    : own_(limit), budget_(g_world.load_budget), opened_(budget_ == nullptr) {
  if (opened_) {
    budget_ = &own_;
    g_world.load_budget = budget_;
  }
}

TLoadBudget::~TLoadBudget() {
  if (opened_) g_world.load_budget = nullptr;
}

platform::SizeBudget* TLoadBudget::Active() { return g_world.load_budget; }
