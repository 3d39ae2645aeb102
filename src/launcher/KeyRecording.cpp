/*
 * Turns one key press into a recorder's decision, testing in order for Escape, a function key and
 * a missing modifier.
 */
#include "launcher/KeyRecording.h"

#include "base/L10n.h"
#include "platform/KeyCodes.h"

#include <algorithm>

namespace varnok::KeyRecording {

bool isFunctionKey(std::uint32_t keyCode) {
    const auto& keys = KeyCode::fKeys;
    return std::find(keys.begin(), keys.end(), static_cast<std::int64_t>(keyCode)) != keys.end();
}

Decision decide(std::int64_t keyCode, std::uint64_t flags, bool requireModifier) {
    // Tested before the modifiers are looked at, so Escape held with Command cancels too.
    if (keyCode == KeyCode::escape) return {Outcome::cancel, {}};
    const KeyCombo candidate = KeyCombo::fromEvent(static_cast<std::uint16_t>(keyCode), flags & flagMask);
    // Has to precede the refusal, which would otherwise turn away a function key with modifiers 0.
    if (isFunctionKey(candidate.keyCode)) return {Outcome::accept, candidate};
    if (requireModifier && candidate.modifiers == 0) return {Outcome::refuse, candidate};
    return {Outcome::accept, candidate};
}

std::string refusalHint() { return L("fn ⌃⌥⇧⌘ のどれかと一緒に押してください"); }

} // namespace varnok::KeyRecording
