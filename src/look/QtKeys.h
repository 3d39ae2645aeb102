#pragma once
// Qt's key events in the program's own terms: the virtual key code of the physical key (letters by
// their position where the desktop reports it, as the program's key tables match them) and the
// event flags of its modifiers (⌘ is Ctrl and ⌃ is Meta, as the menus have it).

#include "platform/Events.h"

#include <optional>

class QKeyEvent;

namespace varnok::QtKeys {

std::optional<platform::Event> event(const QKeyEvent& key);
// From the Qt key alone, for desktops that give no scan code.
std::optional<std::int64_t> keyCode(int qtKey);
// From an XKB key code (evdev + 8, as X11 and Wayland report them).
std::optional<std::int64_t> keyCodeForXkb(std::uint32_t xkb);

} // namespace varnok::QtKeys
