// File names compared as the file system sees them: Windows' ignore letter case and take either
// separator.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The name as Windows tells files apart: letter case and the kind of separator do not count.
inline std::string WindowsName(std::string s) {
  s = Lower(std::move(s));
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}
