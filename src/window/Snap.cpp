/*
 * Turns a drag position into a snap zone and a zone into a window frame, and remembers how snapped
 * windows stood before. zone tests the cursor against the full screen frames and returns the
 * screen's index, frame fills part of a visible area, and unsnapped places the old size under the
 * pointer. SnapMemory guards its entries with one mutex that isn't recursive, so its methods must
 * not call each other.
 */
#include "window/Snap.h"

#include <algorithm>
#include <cmath>

namespace varnok {

using platform::Point;
using platform::Rect;

std::string label(SnapZone zone) {
    switch (zone) {
    case SnapZone::leftHalf: return L("左半分");
    case SnapZone::rightHalf: return L("右半分");
    case SnapZone::maximize: return L("いっぱい");
    case SnapZone::topLeft: return L("左上の4分の1");
    case SnapZone::topRight: return L("右上の4分の1");
    case SnapZone::bottomLeft: return L("左下の4分の1");
    case SnapZone::bottomRight: return L("右下の4分の1");
    }
    return std::string(caseName(zone));
}

std::vector<SnapScreen> SnapScreen::current(const platform::Screens& screens) {
    std::vector<SnapScreen> out;
    for (const auto& d : screens.displays()) out.push_back({d.frame, d.visibleFrame});
    return out;
}

namespace SnapGeometry {

namespace {
bool onAny(const std::vector<Rect>& screens, std::size_t except, Point p) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (i != except && screens[i].contains(p)) return true;
    return false;
}
} // namespace

// An edge counts only where no other screen lies just beyond it, so a shared border doesn't snap.
// On a lone screen 1440 wide with d = 6, the left edge reaches to x = 6 and the right one starts
// at x = 1433.
std::optional<Hit> zone(Point p, const std::vector<Rect>& screens, bool wide) {
    const double d = wide ? 12 : 6;
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i];
        if (Rect{s.x - 0.5, s.y - 0.5, s.width + 1, s.height + 1}.contains(p)) {
            index = i;
            break;
        }
    }
    if (!index) return std::nullopt;
    const Rect& s = screens[*index];
    const double minX = s.x, maxX = s.x + s.width, minY = s.y, maxY = s.y + s.height;
    const bool left = p.x - minX <= d && !onAny(screens, *index, {minX - 2, p.y});
    const bool right = maxX - p.x <= d + 1 && !onAny(screens, *index, {maxX + 1, p.y});
    const bool top = p.y - minY <= d && !onAny(screens, *index, {p.x, minY - 2});
    auto hit = [&](SnapZone z) { return Hit{z, *index}; };
    // Corners come before plain edges, since a cursor in a corner also meets an edge test. The
    // upper corners can be entered along the top edge too; the lower ones need a side edge, as the
    // bottom edge has no test of its own.
    if ((left || (top && p.x - minX <= corner)) && p.y - minY <= corner) return hit(SnapZone::topLeft);
    if (left && maxY - p.y <= corner + 1) return hit(SnapZone::bottomLeft);
    if ((right || (top && maxX - p.x <= corner + 1)) && p.y - minY <= corner) return hit(SnapZone::topRight);
    if (right && maxY - p.y <= corner + 1) return hit(SnapZone::bottomRight);
    if (left) return hit(SnapZone::leftHalf);
    if (right) return hit(SnapZone::rightHalf);
    if (top) return hit(SnapZone::maximize);
    return std::nullopt;
}

Rect frame(SnapZone z, const Rect& v) {
    const double w = std::floor(v.width * 0.5);
    const double h = std::floor(v.height * 0.5);
    // Measured from the far edge so the right half stays flush: 1441 points give w = 720 and a
    // start at 721, leaving one point free in the middle.
    const double right = v.x + v.width - w;
    const double bottom = v.y + v.height - h;
    switch (z) {
    case SnapZone::leftHalf: return {v.x, v.y, w, v.height};
    case SnapZone::rightHalf: return {right, v.y, w, v.height};
    case SnapZone::maximize: return v;
    case SnapZone::topLeft: return {v.x, v.y, w, h};
    case SnapZone::topRight: return {right, v.y, w, h};
    case SnapZone::bottomLeft: return {v.x, bottom, w, h};
    case SnapZone::bottomRight: return {right, bottom, w, h};
    }
    return v;
}

// With the pointer 180 into a window 720 wide, rx is 0.25, so an original 400 wide starts 100 left
// of the pointer.
Rect unsnapped(const Rect& c, const Rect& o, Point p) {
    const double rx = c.width > 0 ? (p.x - c.x) / c.width : 0.5;
    const double dy = std::max(p.y - c.y, 0.0);
    const double limit = o.height - 10;
    const double offset = limit > 0 ? std::min(dy, limit) : 0;
    return {std::round(p.x - rx * o.width), std::round(p.y - offset), o.width, o.height};
}

} // namespace SnapGeometry

void SnapMemory::remember(platform::AXElement window, const Rect& original, const Rect& snapped) {
    std::lock_guard g(lock_);
    // Snapping a window that is already remembered must not replace its first original with a
    // later frame.
    Rect kept = original;
    for (const auto& e : entries_)
        if (e.win == window) {
            kept = e.original;
            break;
        }
    std::erase_if(entries_, [&](const Entry& e) { return e.win == window; });
    entries_.push_back({window, ax_.pid(window), kept, snapped});
    const auto running = ax_.runningProcesses();
    // Entries of ended processes go first so that they don't push live ones over the limit; then
    // the oldest are cut from the front, since the newest is appended at the end.
    std::erase_if(entries_, [&](const Entry& e) { return std::find(running.begin(), running.end(), e.pid) == running.end(); });
    if (entries_.size() > limit) entries_.erase(entries_.begin(), entries_.end() - limit);
}

std::optional<Rect> SnapMemory::original(platform::AXElement window) {
    std::lock_guard g(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.win == window; });
    if (it == entries_.end()) return std::nullopt;
    const Rect r = it->original;
    entries_.erase(it);
    return r;
}

std::optional<Rect> SnapMemory::takeIfSnapped(platform::AXElement window, const Rect& now) {
    std::lock_guard g(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.win == window; });
    if (it == entries_.end()) return std::nullopt;
    // Copied because erase invalidates the iterator, and the snapped frame is still compared
    // below.
    const Entry e = *it;
    entries_.erase(it);
    auto near = [](double a, double b) { return std::abs(a - b) <= 2; };
    if (near(now.x, e.snapped.x) && near(now.y, e.snapped.y) && near(now.width, e.snapped.width) &&
        near(now.height, e.snapped.height))
        return e.original;
    return std::nullopt;
}

void SnapMemory::clear() {
    std::lock_guard g(lock_);
    entries_.clear();
}

std::size_t SnapMemory::count() const {
    std::lock_guard g(lock_);
    return entries_.size();
}

} // namespace varnok
