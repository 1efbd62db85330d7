// Counts the heap memory a piece of code asks for, for the tests that hold loads to their
// memory bounds. Linked only into those suites (tests/CMakeLists.txt): it replaces operator new
// and delete, and, outside sanitizer builds, malloc and free too, so that what C libraries
// (libpng, libjpeg, the OpenGL driver) allocate for a load counts as well.
#pragma once

#include <cstdint>
#include <functional>

namespace test_support {

// The most heap memory in use while f ran, above what was in use when it started.
std::int64_t PeakDuring(const std::function<void()>& f);

// Whether malloc itself is counted (false in sanitizer builds, whose runtime owns malloc, and on
// Windows: there only operator new is).
bool CountsMalloc();

}  // namespace test_support
