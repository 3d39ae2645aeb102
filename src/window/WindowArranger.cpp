/*
 * Finds an application's focused window, waits for it to appear or change its title, and places
 * it. The window is looked up again by bundle identifier at each poll and each placement, so none
 * is held across a wait. Spots that map to a window action go to perform_; the others are computed
 * from the visible area and written directly.
 */
#include "window/WindowArranger.h"
#include "platform/AppID.h"

#include <algorithm>
#include <cmath>

namespace varnok {

using platform::AXElement;
using platform::Point;
using platform::Rect;
using platform::Size;

std::optional<AXElement> WindowArranger::focusedWindow(const std::string& bundleID) const {
    for (const platform::RunningApp& app : workspace_.runningApplications()) {
        if (!platform::sameApp(app.bundleID, bundleID)) continue;
        auto w = ax_.get<AXElement>(ax_.application(app.pid), platform::AXName::focusedWindow);
        // The first running match decides; a second instance is not tried.
        if (!w || !*w) return std::nullopt;
        return w;
    }
    return std::nullopt;
}

std::optional<std::string> WindowArranger::focusedTitle(const std::string& bundleID) const {
    auto w = focusedWindow(bundleID);
    if (!w) return std::nullopt;
    return ax_.get<std::string>(*w, platform::AXName::title);
}

Task<void> WindowArranger::waitForChange(std::string bundleID, std::optional<std::string> from) const {
    for (int poll = 0; poll < changePolls; ++poll) {
        co_await sleep(scheduler_, pollSeconds);
        if (from) {
            // An unreadable title is no change, so polling goes on.
            if (auto title = focusedTitle(bundleID); title && *title != *from) co_return;
        } else if (focusedWindow(bundleID)) {
            co_await sleep(scheduler_, settleSeconds);
            co_return;
        }
    }
}

Task<void> WindowArranger::waitForTitle(std::string bundleID, std::string title) const {
    for (int poll = 0; poll < titlePolls; ++poll) {
        co_await sleep(scheduler_, pollSeconds);
        if (focusedTitle(bundleID) == title) co_return;
    }
}

Rect WindowArranger::visible() const {
    const auto displays = screens_.displays();
    if (displays.empty()) return {};
    return displays.front().visibleFrame;
}

Rect WindowArranger::browserFrame(const Rect& v) {
    const double width = std::round(0.8 * v.width);
    const double height = std::round(0.8 * v.height);
    // At 1000 wide from x 0 the width is 800; the right edge allows 200 and the offset from the
    // middle 400, so x is 200.
    const double x = std::min(v.x + v.width - width, v.x + v.width / 2 - 100);
    return {x, v.y, width, height};
}

Point WindowArranger::topLeftOrigin(const Rect& v, Size w, int dx, int dy) {
    // In an area 1000 wide, a 900 wide window has an offset of 150 cut to 100; one 1200 wide
    // starts at v.x instead.
    const double x = std::min(v.x + dx, std::max(v.x, v.x + v.width - w.width));
    const double y = std::min(v.y + dy, std::max(v.y, v.y + v.height - w.height));
    return {x, y};
}

Point WindowArranger::centerOrigin(const Rect& v, Size w) {
    // y stops at the area's top, so a window 1000 high in 800 overlaps the bottom only; x has no
    // such limit, and an overwide window sticks out on both sides.
    return {std::round(v.x + v.width / 2 - w.width / 2), std::max(v.y, std::round(v.y + v.height / 2 - w.height / 2))};
}

void WindowArranger::placeBrowser(const std::string& bundleID) const {
    auto w = focusedWindow(bundleID);
    if (!w) return;
    const Rect f = browserFrame(visible());
    ax_.setPosition(*w, {f.x, f.y});
    ax_.setSize(*w, {f.width, f.height});
}

void WindowArranger::place(const std::string& bundleID, WindowSpot spot, int dx, int dy) const {
    auto w = focusedWindow(bundleID);
    if (!w) return;
    if (auto a = action(spot)) {
        if (perform_) perform_(*a, *w, false);
        return;
    }
    if (spot == WindowSpot::browser) {
        placeBrowser(bundleID);
        return;
    }
    const Size size = ax_.get<Size>(*w, platform::AXName::size).value_or(Size{});
    const Rect v = visible();
    ax_.setPosition(*w, spot == WindowSpot::center ? centerOrigin(v, size) : topLeftOrigin(v, size, dx, dy));
}

} // namespace varnok
