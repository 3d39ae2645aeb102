/*
 * Turns input events into short strings that a test can compare, with no string for the types it
 * does not record.
 */
#include "selftest/EventString.h"

#include <cmath>

namespace varnok::SelfTest {

using platform::EventFlags::command;
using platform::EventFlags::control;
using platform::EventFlags::option;
using platform::EventFlags::shift;

// 2.5 gives "scroll3"; -0.4 gives "scroll0", as the integer cast drops the sign of zero.
std::string scrollString(double delta) {
    return "scroll" + std::to_string(static_cast<long long>(std::round(delta)));
}

std::optional<std::string> eventString(const platform::Event& event) {
    switch (event.type) {
    case platform::EventType::keyDown: {
        std::string s = "↓";
        // The fixed order of the signs gives each combination one spelling: control and shift with
        // "a" on code 0 is "↓⌃⇧a#0".
        if (event.flags & control) s += "⌃";
        if (event.flags & option) s += "⌥";
        if (event.flags & shift) s += "⇧";
        if (event.flags & command) s += "⌘";
        if (event.keyCode == 36) s += "⏎";
        else s += event.characters.empty() ? std::string("?") : event.characters;
        return s + "#" + std::to_string(event.keyCode);
    }
    case platform::EventType::leftMouseDown: return "click";
    case platform::EventType::mouseMoved: return "move";
    case platform::EventType::scrollWheel: return scrollString(event.scrollLines);
    default: return std::nullopt;
    }
}

} // namespace varnok::SelfTest
