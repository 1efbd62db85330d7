/*
 * Ends the program through platform::Fatal, with a message naming the command that was given a
 * null or freed object.
 */
#include "engine/core/command.h"

#include <string>

#include "platform/log.h"

namespace engine_internal {

void NoObject(const char* command) { platform::Fatal(std::string(command) + ": no object given"); }

void FreedEntity(const char* command) {
  platform::Fatal(std::string(command) + ": entity was freed");
}

}  // namespace engine_internal
