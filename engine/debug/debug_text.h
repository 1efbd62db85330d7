// The overlay's and the report's lines of text. Internal to engine/debug/.
#pragma once

#include <string>

// Appends one line, formatted as printf formats (at most 255 characters), to s.
__attribute__((format(printf, 2, 3))) void AppendLine(std::string& s, const char* format, ...);
