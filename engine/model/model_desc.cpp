// The model description's charges to the load budget (model_desc.h).
#include "engine/model/model_desc.h"

#include "engine/core/load_budget.h"
#include "engine/model/model_error.h"

void TModelDesc::Charge(std::string_view what, std::int64_t count, std::int64_t bytes) const {
  platform::SizeBudget* budget = TLoadBudget::Active();
  if (budget == nullptr || budget->Charge(count, bytes)) return;
  Fail(std::string(what) + " need more memory than a model of " + std::to_string(file_bytes) +
       " bytes may use (" + std::to_string(budget->Limit() >> 20) + " MiB)");
}

void TModelDesc::Fail(const std::string& what) const { throw TModelError(file + ": " + what); }
