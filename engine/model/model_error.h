// The error a model load ends with: a malformed or unreadable model file ("Invalid b3d file",
// "Invalid b3d file version", or a message naming the file and the fault). LoadMesh and
// LoadAnimMesh pass it on to the program.
#pragma once

#include <stdexcept>

class TModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
