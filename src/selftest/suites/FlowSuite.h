#pragma once
// The "flow" area: the macro engine's rules without a window, key or screen, in eleven checks:
// conditions, repeats and branches, waiting, file steps, stored steps, image search, the window
// grid, trigger times and Macs, folders, abbreviations and search, stored triggers and old forms,
// the next screen and the browser's quoting.

#include "base/Task.h"

namespace varnok {
class MacroRunner;
class Scheduler;
namespace platform {
class Images;
}
} // namespace varnok

namespace varnok::SelfTest {

class Runner;

struct FlowLinks {
    // The core's one step interpreter; runs go through it with the suite's own MacroRun.
    MacroRunner* runner = nullptr;
    // Whose clock the waits are timed on.
    Scheduler* scheduler = nullptr;
    const platform::Images* images = nullptr;
};

Task<void> flowTests(Runner& runner, FlowLinks links);
// Over the runner's core and clock.
FlowLinks flowLinksOf(Runner& runner);
Task<void> flowTests(Runner& runner);

} // namespace varnok::SelfTest
