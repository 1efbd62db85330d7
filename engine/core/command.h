// Shared by the command definitions: the checks a command makes on the objects it is given.
//
// A missing receiver (or required object argument) ends the program with a clear message
// instead of a crash. While the entity checks are on (EntityChecks), a command also ends it
// when an entity argument has already been freed ("<Command>: entity was freed"); the test looks
// the pointer up in the world's set of live entities and never reads the entity itself. Off,
// the test costs one load and a branch the processor predicts.
#pragma once

#include "engine/core/world.h"

namespace engine_internal {

[[noreturn]] void NoObject(const char* command);
[[noreturn]] void FreedEntity(const char* command);

inline void CheckLive(const TEntity* entity, const char* command) {
  if (g_entity_checks && !g_world.entity_registry.IsLive(entity)) FreedEntity(command);
}

// Surfaces, brushes, textures: only the missing object is caught.
inline void Require(const void* object, const char* command) {
  if (object == nullptr) NoObject(command);
}
inline void Require(const TEntity* entity, const char* command) {
  if (entity == nullptr) NoObject(command);
  CheckLive(entity, command);
}
// An entity argument that may be none (a parent, the space of a conversion).
inline void AllowNone(const TEntity* entity, const char* command) {
  if (entity != nullptr) CheckLive(entity, command);
}

}  // namespace engine_internal

#define ENGINE_REQUIRE(ptr, command) engine_internal::Require((ptr), command)
#define ENGINE_ALLOW_NONE(ptr, command) engine_internal::AllowNone((ptr), command)
