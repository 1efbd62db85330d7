// Debug log: one line per message on standard error. Tests can capture the lines.
#pragma once

#include <functional>
#include <string>

namespace platform {

void DebugLog(const std::string& message);
// Ends the program with a clear message (standard error, and a message box when a window is open).
[[noreturn]] void Fatal(const std::string& message);

// Test hook: while set, every debug-log line is also passed to the sink.
void SetLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
