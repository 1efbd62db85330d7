// Files that no loader may read whole or wait on: a named pipe that reports whether anyone
// opened it for reading, a sparse file far over every limit, and a device that never ends.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

#ifndef _WIN32  // Windows' named pipes live outside the file system
// A named pipe at path. A watcher tries to open its writing end (without waiting) every few
// milliseconds; that succeeds only while someone has the reading end open, so Opened() tells
// whether a reader opened it. The watcher then closes it at once, which also ends the read of
// a reader that would otherwise wait forever.
class WatchedPipe {
 public:
  explicit WatchedPipe(const std::string& path);
  ~WatchedPipe();
  WatchedPipe(const WatchedPipe&) = delete;
  WatchedPipe& operator=(const WatchedPipe&) = delete;
  const std::string& Path() const { return path_; }
  bool Opened() const { return opened_; }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> opened_{false};
  std::thread watcher_;
};
#endif

// A file of `bytes` bytes that takes no space on disk (holes only).
void MakeSparseFile(const std::string& path, long long bytes);

// A device that reads as zeros without end. Windows has none such: its null device, which is a
// character device all the same.
#ifdef _WIN32
constexpr const char* kEndlessDevice = R"(\\.\NUL)";  // NUL by its full name
#else
constexpr const char* kEndlessDevice = "/dev/zero";
#endif

}  // namespace test_support
