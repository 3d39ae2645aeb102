#pragma once
// The "applescript" area: a placeholder goes into a script as a string literal, the script runs
// through the macro engine's AppleScript and its output comes back, and a script that raises an
// error fails. A desktop that cannot run AppleScript gets one not-applicable line instead.

#include "base/Scheduler.h"
#include "base/Task.h"

namespace varnok {
class MacroRunner;
}

namespace varnok::SelfTest {

class Runner;

struct AppleScriptLinks {
    MacroRunner* runner = nullptr;
    // False where the platform offers no AppleScript host (a Linux desktop).
    bool available = false;
    TimePoint now = 0;
};

Task<void> appleScriptTests(Runner& runner, AppleScriptLinks links);
// Over the runner's core: its macro engine, and whether its platform runs AppleScript.
Task<void> appleScriptTests(Runner& runner);

} // namespace varnok::SelfTest
