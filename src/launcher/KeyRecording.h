#pragma once
// What a key recorder makes of one key press: Escape cancels, F1–F20 are taken alone, and a key
// without fn ⌃⌥⇧⌘ is refused where a modifier is required. Caps Lock and the keypad and help flags
// never count.

#include "settings/KeyCombo.h"

#include <cstdint>
#include <string>

namespace varnok::KeyRecording {

// Shift, control, option, command and function of the event flags.
inline constexpr std::uint64_t flagMask = 0x9E0000;

enum class Outcome { cancel, accept, refuse };

struct Decision {
    Outcome outcome = Outcome::cancel;
    KeyCombo combo;
};

bool isFunctionKey(std::uint32_t keyCode);
Decision decide(std::int64_t keyCode, std::uint64_t flags, bool requireModifier);
// "fn ⌃⌥⇧⌘ のどれかと一緒に押してください".
std::string refusalHint();

} // namespace varnok::KeyRecording
