// File system helpers over std::filesystem. Paths are returned with forward slashes.
#include "platform/files.h"

#include <filesystem>
#include <system_error>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace platform {

int FileType(const std::string& path) {
  if (path.empty()) return kNoFile;
  std::error_code error;
  // Follows symbolic links, so a link to a folder reports kDirectory and a dangling link kNoFile.
  const fs::file_status status = fs::status(path, error);
  if (error) return kNoFile;
  if (fs::is_directory(status)) return kDirectory;
  // Anything else that exists, a device or pipe included, also counts as kRegularFile.
  if (fs::exists(status)) return kRegularFile;
  return kNoFile;
}

bool FileExists(const std::string& path) { return FileType(path) != kNoFile; }

std::string CurrentDir() {
  std::error_code error;
  std::string dir = fs::current_path(error).generic_string();
  // The empty result marks failure; DirGuard then has nothing to return to.
  if (error) return std::string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool ChangeDir(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::current_path(path, error);
  return !error;
}

// The current directory is shared by the whole process, so other threads' relative paths shift too
// until the guard ends.
DirGuard::DirGuard() : saved_(CurrentDir()) {}

DirGuard::~DirGuard() {
  if (!saved_.empty() && !ChangeDir(saved_)) DebugLog("Cannot return to directory " + saved_);
}

}  // namespace platform
