/*
 * Collects the combinations of the system's enabled symbolic hot keys, bringing each modifier
 * value into one form so that it can be compared with a launcher key.
 */
#include "keyboard/SystemShortcuts.h"

#include "platform/HotKeys.h"

#include <limits>

namespace varnok::SystemShortcuts {

std::unordered_set<KeyCombo> taken(const platform::HotKeys& hotKeys) {
    std::unordered_set<KeyCombo> out;
    auto entries = hotKeys.symbolicHotKeys();
    if (!entries) return out;
    for (const auto& entry : *entries) {
        if (entry.enabled != true || !entry.keyCode || !entry.modifiers) continue;
        // Values outside 32 bits are not key codes or modifier masks of any real shortcut.
        if (*entry.keyCode < 0 || *entry.keyCode > std::numeric_limits<std::uint32_t>::max()) continue;
        if (*entry.modifiers < 0 || *entry.modifiers > std::numeric_limits<std::uint32_t>::max()) continue;
        out.insert(KeyCombo{static_cast<std::uint32_t>(*entry.keyCode), carbonModifiers(*entry.modifiers)});
    }
    return out;
}

std::uint32_t carbonModifiers(std::int64_t value) {
    // Below 0x10000 the value is taken as Carbon bits and only masked; from there on it is read as
    // event flags. For example 0x120000 holds 0x100000 and 0x20000 and gives command and shift,
    // while bits not listed are dropped.
    if (value < 0x10000) return static_cast<std::uint32_t>(value) & KeyCombo::hyper;
    std::uint32_t out = 0;
    if (value & 0x20000) out |= KeyCombo::shift;
    if (value & 0x40000) out |= KeyCombo::control;
    if (value & 0x80000) out |= KeyCombo::option;
    if (value & 0x100000) out |= KeyCombo::command;
    return out;
}

} // namespace varnok::SystemShortcuts
