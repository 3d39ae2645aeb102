#include "remap/RemapKeyboardMath.h"

#include "base/L10n.h"
#include "settings/KeyCombo.h"

namespace varnok::RemapKeyboardMath {

std::string label(std::uint32_t mask) {
    std::string text = KeyCombo{0, mask}.modifierText();
    return text.empty() ? L("なし") : text;
}

std::optional<std::uint32_t> carbon(std::uint64_t m) {
    if (m & SideMod::layers) return std::nullopt;
    std::uint32_t mask = 0;
    if (m & (SideMod::lctrl | SideMod::rctrl)) mask |= KeyCombo::control;
    if (m & (SideMod::lopt | SideMod::ropt)) mask |= KeyCombo::option;
    if (m & (SideMod::lshift | SideMod::rshift)) mask |= KeyCombo::shift;
    if (m & (SideMod::lcmd | SideMod::rcmd)) mask |= KeyCombo::command;
    if (m & SideMod::fn) mask |= KeyCombo::fn;
    return mask;
}

std::uint64_t sideMods(std::uint32_t mask) {
    std::uint64_t m = 0;
    if (mask & KeyCombo::control) m |= SideMod::lctrl;
    if (mask & KeyCombo::option) m |= SideMod::lopt;
    if (mask & KeyCombo::shift) m |= SideMod::lshift;
    if (mask & KeyCombo::command) m |= SideMod::lcmd;
    if (mask & KeyCombo::fn) m |= SideMod::fn;
    return m;
}

bool onMap(const RemapRule& rule, const std::set<std::uint32_t>& drawn) {
    return carbon(rule.requiredMods).has_value() && drawn.contains(rule.fromCode);
}

} // namespace varnok::RemapKeyboardMath
