// File names compared as the file system sees them: Windows' ignore letter case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
