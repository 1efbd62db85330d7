// Debug log and fatal errors. Lines go to standard error, whole and flushed, so they interleave
// cleanly with the game's standard output. A mutex keeps lines whole when the audio thread logs.
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/sdl_window.h"
#include "platform/window.h"

namespace platform {
namespace {

std::mutex& LogMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: usable during exit
  return *mutex;
}

std::function<void(const std::string&)>& Sink() {
  static auto* sink = new std::function<void(const std::string&)>;
  return *sink;
}

bool message_box_enabled = true;

constexpr std::size_t kMaxRememberedMessages = 4096;

// The messages DebugLogOnce gave; guarded by the log's mutex.
std::unordered_set<std::string>& LoggedOnce() {
  static auto* logged = new std::unordered_set<std::string>;  // never destroyed, as the mutex
  return *logged;
}

void WriteLine(const std::string& message) {
  std::lock_guard<std::mutex> lock(LogMutex());
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (Sink()) Sink()(message);
}

}  // namespace

void DebugLog(const std::string& message) { WriteLine(message); }

void DebugLogOnce(const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(LogMutex());
    std::unordered_set<std::string>& logged = LoggedOnce();
    if (logged.count(message)) return;
    if (logged.size() < kMaxRememberedMessages) logged.insert(message);
  }
  WriteLine(message);
}

void ForgetLoggedOnce() {
  std::lock_guard<std::mutex> lock(LogMutex());
  LoggedOnce().clear();
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(LogMutex());
  Sink() = std::move(sink);
}

void SetFatalMessageBox(bool on) { message_box_enabled = on; }

bool FatalMessageBox() { return message_box_enabled; }

void Fatal(const std::string& message) {
  WriteLine(message);
  // A message box blocks until dismissed, so unattended runs can turn it off.
  const char* env = std::getenv("STAY_ABOARD_NO_MESSAGE_BOX");
  const bool box_allowed = message_box_enabled && !(env && *env && *env != '0');
#ifdef _WIN32
  // A Windows program started from Explorer has no console: the box is the only place the
  // message shows, with or without a window.
  const bool box_needed = true;
#else
  const bool box_needed = WindowIsOpen();
#endif
  if (box_allowed && box_needed) {
    internal::ShowErrorBox(message);
  }
  std::exit(1);
}

}  // namespace platform
