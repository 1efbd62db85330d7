// Debug log: one line per message on standard error. Tests can capture the lines.
#pragma once

#include <functional>
#include <string>

namespace platform {

void DebugLog(const std::string& message);  // one line on standard error
// Logs the message the first time it is given and never again: for a mistake a program makes
// every frame (a command refused before Graphics3D, an index out of range), one line rather than
// sixty a second. The engine logs its refusals this way. At most 4096 different messages are
// remembered; past that, new ones are logged every time.
void DebugLogOnce(const std::string& message);
// Ends the program with a clear message (standard error, and a message box when a window is open;
// on Windows always, since a program started from Explorer shows no standard error).
[[noreturn]] void Fatal(const std::string& message);
// The message box waits for a click; unattended runs (tests) turn it off here or by setting the
// environment variable STAY_ABOARD_NO_MESSAGE_BOX=1. On by default; RunScript::Start turns it off
// for a run with a replay or a frame limit, which nobody may be watching.
void SetFatalMessageBox(bool on);
bool FatalMessageBox();  // the setting above (the environment variable aside)

// Test hook: while set, every debug-log line is also passed to the sink.
void SetLogSink(std::function<void(const std::string&)> sink);
// Test hook: DebugLogOnce forgets the messages it gave, so a test that checks a message is said
// once sees the same whichever tests ran before it in the process.
void ForgetLoggedOnce();

}  // namespace platform
