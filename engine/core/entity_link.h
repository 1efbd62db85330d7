// References to entities that do not own them.
//
// An entity can be freed by the program at any time, while records made earlier still name it:
// the contacts of the collision pass, the last pick, a mesh's bone table, the cells of a scene
// graph. Each of those holds a Link instead of a plain pointer. A Link reads as nullptr once its
// entity is freed, so a record can never hand out or follow a dangling pointer, and nothing has
// to find and clear the records when an entity goes.
//
// How: every entity takes a slot in the world's TEntityRegistry when it is constructed and gives
// it back when it is destroyed; a slot counts how often it was given back. A Link keeps the slot
// and that count, and resolves through the table, so a slot reused by a newer entity does not
// revive it.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class TEntity;

class EntityLink {
 public:
  EntityLink() = default;
  EntityLink(TEntity* entity);  // NOLINT(google-explicit-constructor): stands in for a pointer

  // The entity, or nullptr when it was freed (or none was given).
  TEntity* get() const;

 private:
  std::uint32_t slot_ = 0;  // 0: no entity
  std::uint32_t generation_ = 0;
};

// A Link to an entity of a known class (a TBone, say).
template <class T>
class Link : public EntityLink {
 public:
  Link() = default;
  Link(T* entity) : EntityLink(entity) {}  // NOLINT(google-explicit-constructor)
  T* get() const { return static_cast<T*>(EntityLink::get()); }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }  // NOLINT(google-explicit-constructor)
};

// The table behind Links, and the set of live entities that checked builds test a command's
// entity arguments against. One instance lives in g_world.
class TEntityRegistry {
 public:
  TEntityRegistry();
  // Called by the TEntity constructor and destructor.
  std::uint32_t Enter(TEntity* entity);
  void Leave(std::uint32_t slot);

  TEntity* Resolve(std::uint32_t slot, std::uint32_t generation) const {
    const Slot& s = slots_[slot];
    return s.generation == generation ? s.entity : nullptr;
  }
  std::uint32_t Generation(std::uint32_t slot) const { return slots_[slot].generation; }
  // True while entity is constructed and not yet destroyed. Never reads *entity, so any pointer
  // value may be asked about.
  bool IsLive(const TEntity* entity) const { return live_.count(entity) != 0; }
  std::size_t LiveCount() const { return live_.size(); }

 private:
  struct Slot {
    TEntity* entity = nullptr;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;  // slot 0 stays empty: it is the "no entity" link
  std::vector<std::uint32_t> free_;
  std::unordered_set<const TEntity*> live_;
};
