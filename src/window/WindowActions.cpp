/*
 * Moves a window to the place an action names and can undo that. A placement works out a target,
 * records the window's earlier frame beside it and then writes the frame; restore reads the record
 * back. Without a window, a readable frame or a target, nothing changes.
 */
#include "window/WindowActions.h"

#include "window/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace varnok {

using platform::AXElement;
using platform::Rect;

void WindowActions::perform(WindowAction action, std::optional<AXElement> window, bool cycle) {
    const std::optional<AXElement> win = window ? window : ops_.frontWindow();
    if (!win || !*win) return;
    const auto current = ops_.frame(*win);
    if (!current) return;

    if (action == WindowAction::restore) {
        if (auto original = snaps_.original(*win)) return ops_.setFrame(*win, *original);
        for (auto it = history_.rbegin(); it != history_.rend(); ++it)
            if (it->win == *win) {
                const Rect frame = it->frame;
                // next(it).base() is the forward iterator to the element found. The entry is used
                // up, so a repeated restore finds none here.
                history_.erase(std::next(it).base());
                return ops_.setFrame(*win, frame);
            }
        return;
    }

    const auto screens = ops_.screens();
    std::optional<Rect> target;
    bool advanced = false;
    if (cycle) {
        if (auto c = WindowGeometry::cycled(action, *current, screens)) {
            target = c->frame;
            advanced = c->advanced;
        }
    } else {
        target = WindowGeometry::frame(action, *current, screens);
    }
    if (!target) return;

    // Applications round sizes, so "still where we put it" allows a little.
    Rect remembered = *current;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (it->win == *win) {
            // Placed 800 wide and read back as 790 still counts as untouched, so the older frame
            // is carried on; a window since shifted by 3 gets its current frame remembered, unless
            // the cycle advanced.
            const Rect& p = it->placed;
            const bool untouched = std::abs(p.x - current->x) <= 2 && std::abs(p.y - current->y) <= 2 &&
                                   std::abs(p.width - current->width) <= 12 &&
                                   std::abs(p.height - current->height) <= 20;
            if (untouched || advanced) remembered = it->frame;
            break;
        }
    // At 50 entries a known window goes 50, 49, 50 and drops nobody; a new one makes 51 and pushes
    // out the oldest.
    const bool full = history_.size() >= limit;
    std::erase_if(history_, [&](const Entry& e) { return e.win == *win; });
    history_.push_back({*win, remembered, *target});
    if (full && history_.size() > limit) history_.erase(history_.begin(), history_.end() - limit);
    ops_.setFrame(*win, *target);
}

} // namespace varnok
