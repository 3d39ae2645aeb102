#pragma once
// The key combinations the system's own enabled shortcuts use, so that a launcher key that clashes
// with one can be pointed out.

#include "settings/KeyCombo.h"

#include <cstdint>
#include <unordered_set>

namespace varnok {

namespace platform { class HotKeys; }

namespace SystemShortcuts {

// Entries that are disabled, incomplete or hold values of another type are skipped; an unreadable
// list gives the empty set.
std::unordered_set<KeyCombo> taken(const platform::HotKeys& hotKeys);

// The system list holds either Carbon bits or event flags; both become Carbon bits.
std::uint32_t carbonModifiers(std::int64_t value);

} // namespace SystemShortcuts

} // namespace varnok
