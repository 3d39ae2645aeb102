#pragma once
// The "trash" area: deleting a macro takes its rules and palette items with it, putting it back
// restores them at their places and twice adds nothing, old entries are purged after a keep of 30
// days, and an entry survives the trash file's form. In memory only.

#include "base/Scheduler.h"

namespace varnok::SelfTest {

class Runner;

// The keep the check purges with, whatever the user chose: the finding is about the rule.
inline constexpr int trashCheckDays = 30;

void macroTrashTests(Runner& runner, TimePoint now);
// At the runner's clock.
void macroTrashTests(Runner& runner);

} // namespace varnok::SelfTest
