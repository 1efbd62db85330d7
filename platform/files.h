// File system helpers.
#pragma once

#include <string>

namespace platform {

enum FileKind { kNoFile = 0, kRegularFile = 1, kDirectory = 2 };

int FileType(const std::string& path);  // FileKind
bool FileExists(const std::string& path);  // file or directory
std::string CurrentDir();                  // absolute, forward slashes, no trailing slash
bool ChangeDir(const std::string& path);  // false when it cannot (the current directory stays)

// Restores the current directory when it goes out of scope (loaders change into a model's folder).
class DirGuard {
 public:
  DirGuard();
  ~DirGuard();
  DirGuard(const DirGuard&) = delete;
  DirGuard& operator=(const DirGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace platform
