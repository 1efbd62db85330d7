#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace test_scratch {
namespace {

void Remove(const std::string& path) {
  std::error_code ignored;  // a folder still open (Windows) stays; its name is this process's
  std::filesystem::remove_all(path, ignored);
}

// Names made during a test go at its end; the rest at exit.
class Made : public ::testing::EmptyTestEventListener {
 public:
  void Add(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool in_test = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
    (in_test ? test_paths_ : run_paths_).insert(path);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RemoveEach(test_paths_);
  }
  void RemoveAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    RemoveEach(test_paths_);
    RemoveEach(run_paths_);
  }

 private:
  static void RemoveEach(std::set<std::string>& paths) {
    for (const std::string& path : paths) Remove(path);
    paths.clear();
  }
  std::mutex mutex_;
  std::set<std::string> test_paths_;  // made in a test: gone at its end
  std::set<std::string> run_paths_;   // made outside one (a suite's set-up): gone at exit
};

// Kept for the program's whole run: the listener list owns it once it is appended.
Made& TheMade() {
  static Made* made = [] {
    auto* m = new Made;
    ::testing::UnitTest::GetInstance()->listeners().Append(m);
    return m;
  }();
  return *made;
}

struct AtExit {
  ~AtExit() { TheMade().RemoveAll(); }
};

std::string Clean(const std::string& stem) {
  std::string out = stem;
  for (char& c : out) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (!plain) c = '_';
  }
  return out;
}

}  // namespace

std::string Path(const std::string& stem) {
  static AtExit at_exit;
  // The id goes before an extension, which tells loaders the file's kind.
  const std::string clean = Clean(stem);
  const std::size_t dot = clean.find_last_of('.');
  const std::string base = dot == std::string::npos || dot == 0 ? clean : clean.substr(0, dot);
  const std::string ext = base.size() == clean.size() ? "" : clean.substr(dot);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("stay_aboard_" + base + "_" + std::to_string(getpid()) + ext))
                               .string();
  Remove(path);
  TheMade().Add(path);
  return path;
}

std::string Folder(const std::string& stem) {
  const std::string path = Path(stem);
  std::filesystem::create_directories(path);
  return path;
}

std::string TestStem() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "no_test";
  return std::string(info->test_suite_name()) + "_" + info->name();
}

}  // namespace test_scratch
