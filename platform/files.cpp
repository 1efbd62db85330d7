// File system helpers over std::filesystem. Paths are returned with forward slashes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/log.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // the C++ library may have defined it
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace platform {

int FileType(const std::string& path) {
  if (path.empty()) return kNoFile;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return kNoFile;
  if (fs::is_directory(status)) return kDirectory;
  if (fs::is_regular_file(status)) return kRegularFile;
  if (fs::exists(status)) return kOtherFile;
  return kNoFile;
}

bool FileExists(const std::string& path) { return FileType(path) != kNoFile; }

namespace {

// What a stat mode is, for a refusal message.
const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
#ifdef S_ISFIFO
  if (S_ISFIFO(mode)) return "a named pipe";
#endif
#ifdef S_ISSOCK
  if (S_ISSOCK(mode)) return "a socket";
#endif
  if (S_ISCHR(mode)) return "a character device";
#ifdef S_ISBLK
  if (S_ISBLK(mode)) return "a block device";
#endif
  return "not a regular file";
}

// stat and fstat with 64-bit sizes: Windows' plain ones report sizes in 32 bits, so a file of
// 4 GiB and 10 bytes would pass as 10 bytes. Windows' stat also finds no folder named with a
// separator at its end ("C:\games\"): the separators go, but for a drive's root.
#ifdef _WIN32
using FileStatus = struct _stat64;
int StatPath(std::string path, FileStatus* status) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
         path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return _stat64(path.c_str(), status);
}
int StatOpen(int fd, FileStatus* status) { return _fstat64(fd, status); }
#else
using FileStatus = struct stat;
int StatPath(const std::string& path, FileStatus* status) { return stat(path.c_str(), status); }
int StatOpen(int fd, FileStatus* status) { return fstat(fd, status); }
#endif

}  // namespace

FileReader::~FileReader() {
  if (fd_ >= 0) close(fd_);
}

bool FileReader::Open(const std::string& path, std::int64_t limit, std::string* error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = 0;
  path_ = path;
  const auto refuse = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The kind is asked before opening: opening a named pipe waits for a writer, and a device
  // never ends.
  FileStatus before {};
  if (path.empty() || StatPath(path, &before) != 0) return refuse("file not found: " + path);
  if (!S_ISREG(before.st_mode)) {
    return refuse(std::string("not a regular file (") + KindName(before.st_mode) + "): " + path);
  }
  int flags = O_RDONLY;
#ifdef O_BINARY
  flags |= O_BINARY;
#endif
#ifdef O_NONBLOCK
  flags |= O_NONBLOCK;  // should the path have become a pipe since the stat
#endif
#ifdef O_NOCTTY
  flags |= O_NOCTTY;
#endif
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return refuse("cannot open " + path + ": " + std::strerror(errno));
  FileStatus opened {};
  if (StatOpen(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return refuse("not a regular file: " + path);
  }
  const std::int64_t size = static_cast<std::int64_t>(opened.st_size);
  if (size < 0 || size > limit) {
    close(fd);
    return refuse("file too large (" + std::to_string(size) + " bytes, the limit is " +
                  std::to_string(limit) + "): " + path);
  }
  fd_ = fd;
  size_ = size;
  return true;
}

std::int64_t FileReader::ReadAt(std::int64_t offset, void* dst, std::size_t count,
                                std::string* error) {
  const auto fail = [&](const std::string& why) -> std::int64_t {
    if (error) *error = "cannot read " + path_ + ": " + why;
    return -1;
  };
  if (fd_ < 0) return fail("not open");
  if (offset < 0 || lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != offset) {
    return fail("cannot seek to byte " + std::to_string(offset));
  }
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t want = std::min<std::size_t>(count - done, std::size_t{1} << 30);
    const auto got = read(fd_, out + done, static_cast<unsigned>(want));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(std::strerror(errno));
    if (got == 0) break;  // the file shrank while being read: what it now holds
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

namespace {

template <class Bytes>
std::optional<Bytes> ReadInto(const std::string& path, std::int64_t limit, std::string* error) {
  FileReader file;
  if (!file.Open(path, limit, error)) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(file.Size()));
  const std::int64_t done = file.ReadAt(0, bytes.data(), bytes.size(), error);
  if (done < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(done));
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::int64_t limit,
                                                       std::string* error) {
  return ReadInto<std::vector<std::uint8_t>>(path, limit, error);
}

std::optional<FileBuffer> ReadFileBuffer(const std::string& path, std::int64_t limit,
                                         std::string* error) {
  return ReadInto<FileBuffer>(path, limit, error);
}

std::string CurrentDir() {
  std::error_code error;
  std::string dir = fs::current_path(error).generic_string();
  // The empty result marks failure; DirGuard then has nothing to return to.
  if (error) return std::string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string ProgramDir() {
#if defined(__EMSCRIPTEN__)
  return std::string();
#else
#if defined(_WIN32)
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::string();
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);  // cut short: try a larger buffer
  }
  const fs::path program(name);
#else
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
#endif
  return program.parent_path().generic_u8string();
#endif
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
