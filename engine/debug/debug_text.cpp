// The overlay's and the report's lines of text (debug_text.h): one formatted call a line, which
// keeps their code small (it goes into every program that draws the overlay).
#include "engine/debug/debug_text.h"

#include <cstdarg>
#include <cstdio>

void AppendLine(std::string& s, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  s += text;
  s += '\n';
}
