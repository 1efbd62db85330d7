// Resolving the names of files inside model files (named_file.h says the rules).
#include "engine/model/named_file.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace {

// What separates folders in a path the system opens. A backslash is part of a file name
// elsewhere: a Windows name like "maps\wall.png" is then looked up by its bare name.
#ifdef _WIN32
const char kSeparators[] = "/\\";
#else
const char kSeparators[] = "/";
#endif

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// "scheme:..." with a scheme of two characters or more: one letter before a colon is a drive.
bool HasScheme(const std::string& name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon < 2 || !IsLetter(name[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = name[i];
    if (!IsLetter(c) && !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
        c != '.') {
      return false;
    }
  }
  return true;
}

// Absolute on any system the model may have been made on.
bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 2 && IsLetter(name[0]) && name[1] == ':';
}

std::string BareName(const std::string& name) {
  const std::size_t sep = name.find_last_of("/\\");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

// Whether a relative name leads out of its folder: a ".." that the names before it do not
// undo.
bool ClimbsOut(const std::string& name) {
  int depth = 0;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find_first_of(kSeparators, start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

// The name for a message: a data uri may be megabytes long.
std::string Quoted(const std::string& name) {
  constexpr std::size_t kShown = 100;
  return "\"" + (name.size() <= kShown ? name : name.substr(0, kShown) + "...") + "\"";
}

}  // namespace

std::optional<std::string> ResolveNamedFile(const std::string& model, const std::string& folder,
                                            const std::string& name) {
  if (name.empty()) return name;
  const std::string quoted = Quoted(name);
  if (HasScheme(name)) {
    platform::DebugLog(model + ": " + quoted +
                       " is a uri, which is not read: a model names files beside it");
    return std::nullopt;
  }
  std::string relative = name;
  if (IsAbsolute(name)) {
    relative = BareName(name);
    platform::DebugLog(model + ": " + quoted + " is an absolute path, which is not opened; " +
                       (relative.empty() ? std::string("it names no file")
                                         : relative + " is looked for in the model's folder"));
    if (relative.empty()) return std::nullopt;
  }
  const std::string path = folder.empty() ? relative : folder + "/" + relative;
  const int kind = platform::FileType(path);
  if (kind == platform::kNoFile) return path;
  if (kind != platform::kRegularFile) {
    platform::DebugLog(model + ": " + quoted + " is not read: " + path +
                       (kind == platform::kDirectory ? " is a folder" : " is not a regular file"));
    return std::nullopt;
  }
  if (ClimbsOut(relative)) {
    std::error_code error;
    const std::filesystem::path opened = std::filesystem::canonical(path, error);
    platform::DebugLog(model + ": " + quoted + " is outside the model's folder; opening " +
                       (error ? path : opened.generic_string()));
  }
  return path;
}
