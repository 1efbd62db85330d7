/*
 * Hands out registry slots, the last one given back first, and turns an entity into a slot and
 * generation pair that later resolves to it or to nullptr.
 */
#include "engine/core/entity_link.h"

#include "engine/core/entity.h"
#include "engine/core/world.h"

EntityLink::EntityLink(TEntity* entity) {
  if (entity == nullptr) return;
  slot_ = entity->registry_slot_;
  generation_ = g_world.entity_registry.Generation(slot_);
}

TEntity* EntityLink::get() const { return g_world.entity_registry.Resolve(slot_, generation_); }

// Creates the reserved slot 0, so the first entity gets slot 1 and a default link (0, 0) resolves
// to nullptr.
TEntityRegistry::TEntityRegistry() : slots_(1) {}

std::uint32_t TEntityRegistry::Enter(TEntity* entity) {
  live_.insert(entity);
  if (free_.empty()) {
    slots_.push_back({entity, 0});
    return static_cast<std::uint32_t>(slots_.size() - 1);
  }
  const std::uint32_t slot = free_.back();
  free_.pop_back();
  slots_[slot].entity = entity;
  return slot;
}

void TEntityRegistry::Leave(std::uint32_t slot) {
  Slot& s = slots_[slot];
  live_.erase(s.entity);
  s.entity = nullptr;
  // A link to slot 5 at generation 0 stops matching once this makes it 1, even after Enter reuses
  // the slot.
  s.generation += 1;
  free_.push_back(slot);
}
