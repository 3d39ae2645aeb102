#pragma once
// The "trash" area: deleting a macro takes its rules and palette items with it, putting it back
// restores them at their places and twice adds nothing, old entries are purged after a keep of 30
// days, and an entry survives the trash file's form. In memory only.

#include "base/Scheduler.h"
#include "macro/MacroTrash.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varnok::SelfTest {

class Runner;

// The keep the check purges with, whatever the user chose: the finding is about the rule.
inline constexpr int trashCheckDays = 30;

// The put-back the check judges; the trash's own unless a test hands it another.
using PutBack = std::function<void(const TrashedMacro&, std::vector<Macro>&, std::vector<RemapRule>&,
                                   std::vector<KeyPalette>&, std::optional<std::int64_t>)>;

void macroTrashTests(Runner& runner, TimePoint now, const PutBack& putBack = MacroTrash::putBack);
// At the runner's clock.
void macroTrashTests(Runner& runner);

} // namespace varnok::SelfTest
