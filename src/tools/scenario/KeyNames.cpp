/*
 * Turns one modifier name into its KeyCombo bits by exact, case-sensitive comparison.
 */
#include "tools/scenario/KeyNames.h"

#include "settings/KeyCombo.h"

namespace varnok::scenario {

// An unknown or empty name gives nullopt, so the caller words the error; the compact-rule parser
// throws a RuleError then.
std::optional<std::uint32_t> comboModifier(std::string_view name) {
    if (name == "ctrl") return KeyCombo::control;
    if (name == "opt") return KeyCombo::option;
    if (name == "shift") return KeyCombo::shift;
    if (name == "cmd") return KeyCombo::command;
    if (name == "fn") return KeyCombo::fn;
    if (name == "hyper") return KeyCombo::hyper;
    return std::nullopt;
}

} // namespace varnok::scenario
