#include "tests/support/outside_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace test_support {

#ifndef _WIN32
WatchedPipe::WatchedPipe(const std::string& path) : path_(path) {
  std::remove(path.c_str());
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make pipe " + path);
  watcher_ = std::thread([this] {
    while (!stop_) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened_ = true;
        close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

WatchedPipe::~WatchedPipe() {
  stop_ = true;
  watcher_.join();
  std::remove(path_.c_str());
}
#endif

void MakeSparseFile(const std::string& path, long long bytes) {
  { std::FILE* f = std::fopen(path.c_str(), "wb"); if (f) std::fclose(f); }
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes));
}

}  // namespace test_support
