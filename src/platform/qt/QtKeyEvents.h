#pragma once
// Qt's key events in the program's own terms, the one mapping every window uses: the physical key's
// virtual key code from the XKB key code where the desktop reports one (X11 and Wayland, JIS keys
// included), else from the Qt key; Ctrl is ⌘, Super is ⌃ and Alt is ⌥, as in the menus. The side
// bits come from the modifier keys' own presses, the function flag goes with the keys that always
// carry it, and modifier keys and Caps Lock make flags-changed events.

#include "platform/Events.h"

#include <cstdint>
#include <optional>
#include <string_view>

class QKeyEvent;

namespace varnok::platform {

class QtKeyEvents {
public:
    // A Qt key event as the program's event; none for keys it has no code for.
    std::optional<Event> translate(const QKeyEvent& key);
    // The keyboard type the events carry (ANSI 40, JIS 42).
    std::int64_t keyboardType = 40;

    static std::optional<std::int64_t> keyCodeForXkb(std::uint32_t xkb);
    static std::optional<std::int64_t> keyCodeForQtKey(int qtKey);
    // The side bit and the modifier flag of a modifier key's code; 0 for other keys.
    static std::uint64_t sideBit(std::int64_t keyCode);
    static std::uint64_t modifierFlag(std::int64_t keyCode);
    // JIS (42) when the XKB model or layout is Japanese ("jp106", "jp"), else ANSI (40).
    static std::int64_t keyboardTypeForXkb(std::string_view model, std::string_view layout);

private:
    std::uint64_t sides_ = 0;   // side bits of the modifier keys held now
    bool capsLock_ = false;
};

} // namespace varnok::platform
