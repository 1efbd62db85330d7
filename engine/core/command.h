// Shared by the command definitions: the check that a command was given its receiver.
#pragma once

#include "platform/log.h"

// Ends the program with a clear message when a command's receiver (or a required object
// argument) is missing, instead of crashing on it.
#define ENGINE_REQUIRE(ptr, command)                                                   \
  do {                                                                                 \
    if ((ptr) == nullptr) platform::Fatal(std::string(command) + ": no object given"); \
  } while (0)
