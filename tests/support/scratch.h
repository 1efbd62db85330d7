// Scratch files and folders of tests. The tests of a build run side by side (ctest -j), and so do
// those of other builds and clones on the same machine, all in one temporary folder: every name
// made here carries the process's id, so two processes never share a file, and whatever it names
// is removed when the test that made it ends (at exit, for names made outside a test, in a suite's
// set-up say).
#pragma once

#include <string>

namespace test_scratch {

// "<temporary folder>/stay_aboard_<stem>_<process id>[.ext]" (the stem's extension kept last),
// nothing there yet (an earlier one of the same name in this process is removed). Within a process the stem tells names apart: the
// test's name, say, for a fixture's folder. Characters a file name cannot hold become '_'.
std::string Path(const std::string& stem);
// The same, made as an empty folder.
std::string Folder(const std::string& stem);
// The running test's suite and name, as a stem ("Suite_Name"; "no_test" outside a test).
std::string TestStem();

}  // namespace test_scratch
