// Debug log: one line per message on standard error. Tests can capture the lines.
#pragma once

#include <functional>
#include <string>

namespace platform {

void DebugLog(const std::string& message);  // one line on standard error
// Ends the program with a clear message (standard error, and a message box when a window is open).
[[noreturn]] void Fatal(const std::string& message);
// The message box waits for a click; unattended runs (tests) turn it off here or by setting the
// environment variable STAY_ABOARD_NO_MESSAGE_BOX=1. On by default.
void SetFatalMessageBox(bool on);

// Test hook: while set, every debug-log line is also passed to the sink.
void SetLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
