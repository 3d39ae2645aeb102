/*
 * Derives a window's size from its frame, and finds the window under a screen point by climbing
 * from the element there through its parents.
 */
#include "window/AXWin.h"

namespace varnok {

using platform::AXElement;
using platform::AXName::parent;

std::optional<platform::Size> AXWin::size(Element window) const {
    auto f = frame(window);
    if (!f) return std::nullopt;
    return platform::Size{f->width, f->height};
}

std::optional<AXElement> AXWin::window(platform::Point at) const {
    ax_.setMessagingTimeout({}, pointTimeout);
    auto element = ax_.elementAt(at);
    // A failed read or an empty parent ends the climb, and the cap bounds a chain that loops.
    for (int examined = 0; element && *element && examined < 30; ++examined) {
        if (role(*element) == platform::AXName::windowRole) return element;
        if (auto w = ax_.get<AXElement>(*element, platform::AXName::window); w && *w) return w;
        element = ax_.get<AXElement>(*element, parent);
    }
    return std::nullopt;
}

} // namespace varnok
