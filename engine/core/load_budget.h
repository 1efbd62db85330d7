// The memory budget of the model load under way. A model reader opens one for its load, worked
// out from the bytes it read; the readers and texture loads inside the same load (a glTF file's
// B3D form, the textures a model names) find it open and charge it, so one load has one budget
// however its work is split (docs/conventions.md gives the figures).
#pragma once

#include <cstdint>

#include "platform/sizes.h"

class TLoadBudget {
 public:
  // Opens a budget of limit bytes, unless one is open already: then this one charges that.
  explicit TLoadBudget(std::int64_t limit);
  ~TLoadBudget();
  TLoadBudget(const TLoadBudget&) = delete;
  TLoadBudget& operator=(const TLoadBudget&) = delete;

  // As platform::SizeBudget: false (and nothing added) past the limit.
  bool Charge(std::int64_t count, std::int64_t bytes_each) { return budget_->Charge(count, bytes_each); }
  std::int64_t Used() const { return budget_->Used(); }
  std::int64_t Limit() const { return budget_->Limit(); }
  std::int64_t Left() const { return budget_->Limit() - budget_->Used(); }

  // The open budget; none outside a load (a program's own LoadTexture, say).
  static platform::SizeBudget* Active();

 private:
  platform::SizeBudget own_;
  platform::SizeBudget* budget_;
  bool opened_;
};
