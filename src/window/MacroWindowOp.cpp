/*
 * Reads the focused window of the front application, places windows and computes target rectangles
 * for them. The instance methods work through the accessibility, workspace and screen references
 * they were given; nextScreenFrame and grid are pure arithmetic whose rectangles setFrame can
 * apply.
 */
#include "window/MacroWindowOp.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace varnok {

using platform::AXElement;
using platform::Rect;

MacroWindowOp::MacroWindowOp(const platform::Platform& p) : MacroWindowOp(*p.axWindows, *p.workspace, *p.screens) {}

std::optional<AXElement> MacroWindowOp::frontWindow() const {
    auto app = workspace_.frontmostApplication();
    if (!app) return std::nullopt;
    auto w = ax_.get<AXElement>(ax_.application(app->pid), platform::AXName::focusedWindow);
    if (!w || !*w) return std::nullopt;
    return w;
}

void MacroWindowOp::setFrame(AXElement window, const Rect& f) const {
    ax_.setPosition(window, {f.x, f.y});
    ax_.setSize(window, {f.width, f.height});
    ax_.setPosition(window, {f.x, f.y});
}

std::vector<Rect> MacroWindowOp::screens() const {
    std::vector<Rect> out;
    for (const auto& d : screens_.displays()) out.push_back(d.visibleFrame);
    return out;
}

// The screen holding the window's centre is the current one, or the first if none holds it; the
// next follows in list order and wraps round.
std::optional<Rect> MacroWindowOp::nextScreenFrame(const Rect& f, const std::vector<Rect>& screens) {
    if (screens.size() < 2) return std::nullopt;
    std::size_t current = 0;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].contains(f.center())) {
            current = i;
            break;
        }
    const Rect& from = screens[current];
    const Rect& to = screens[(current + 1) % screens.size()];
    // Offsets become shares of the free room: 500 of 1000 free points gives 0.5, so 300 free
    // points on the next screen put the window 150 in. Without free room the share is 0.
    auto fraction = [](double offset, double room) { return room > 0 ? std::clamp(offset / room, 0.0, 1.0) : 0.0; };
    const double fx = fraction(f.x - from.x, from.width - f.width);
    const double fy = fraction(f.y - from.y, from.height - f.height);
    const double w = std::min(f.width, to.width);
    const double h = std::min(f.height, to.height);
    return Rect{std::round(to.x + fx * (to.width - w)), std::round(to.y + fy * (to.height - h)), w, h};
}

std::vector<Rect> MacroWindowOp::grid(int n, const Rect& r, double gap) {
    if (n < 1) return {};
    // Five cells give 3 columns and 2 rows, the last row one cell short; at width 1000 and gap 8
    // each is floor(984 / 3) = 328 wide.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    const double w = std::floor((r.width - gap * (columns - 1)) / columns);
    const double h = std::floor((r.height - gap * (rows - 1)) / rows);
    std::vector<Rect> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back({r.x + (w + gap) * (i % columns), r.y + (h + gap) * (i / columns), w, h});
    return out;
}

} // namespace varnok
