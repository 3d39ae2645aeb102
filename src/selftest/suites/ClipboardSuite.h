#pragma once
// The self-test's "clipboard" area: the history's four rules on sample entries in memory (what is
// not recorded, a repeated copy moving up, pruning by age and count, the picker's search). It reads
// neither the pasteboard nor the history file.

#include "base/Scheduler.h"

namespace varnok::SelfTest {

class Runner;

// now: the moment the sample entries count from.
void clipboardTests(Runner& runner, TimePoint now);
// Now from the runner's clock.
void clipboardTests(Runner& runner);

} // namespace varnok::SelfTest
