#pragma once
// The child process that the window self-tests start: the process entry hands it the value of
// VARNOK_TESTWINDOW. The window management installs the real helper; without one the entry says so.

#include <string>

namespace varnok::TestWindowHelper {

inline constexpr const char* envKey = "VARNOK_TESTWINDOW";

// Runs the helper and gives the process's exit status.
using Runner = int (*)(const std::string& value);
void install(Runner runner);
Runner installed();

// The installed helper's status, or 1 after one line on standard error when there is none.
int run(const std::string& value);

} // namespace varnok::TestWindowHelper
