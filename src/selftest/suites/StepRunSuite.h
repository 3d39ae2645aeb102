#pragma once
// The self-test's "steprun" area: a step that keeps going keeps the mark through its file form and
// does not stop the run; the progress callback hears every step in order; the recent-runs list words
// a run's result and shows its time in this process's zone.

#include "base/Task.h"

#include <string>

namespace varnok {
class MacroCenter;
}

namespace varnok::SelfTest {

class Runner;

// The run-log time the check shows and the hour and minute it must show, "H:mm" of that instant in
// the process's zone.
inline constexpr const char* stepRunLogTime = "2026-12-07T23:40:12+09:00";
std::string expectedRunTime();

// The engine's progress callback is replaced for the run and put back on every path.
Task<void> stepRunTests(Runner& runner, MacroCenter& center);
// Over the core's macro engine; without one the check fails.
Task<void> stepRunTests(Runner& runner);

} // namespace varnok::SelfTest
