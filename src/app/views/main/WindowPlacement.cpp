/*
 * Keeps one frame per arrangement of screens in the defaults and puts the window back when that
 * arrangement returns. layoutKey() turns the displays into a key, and currentLayout_ holds the key
 * the window's frame belongs to; save() writes only while the two agree. Until restore() or
 * screensChanged() has set that key, save() does nothing. A stored frame passes through
 * parseFrame(), fitted() and isOnScreen() before it moves the window, and keepOnScreen() then
 * pulls in what still sticks out.
 */
#include "app/views/main/WindowPlacement.h"

#include "app/Snapshot.h"
#include "base/Json.h"
#include "platform/UserDefaults.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace varnok {

using platform::Display;
using platform::Rect;

namespace {

// Cuts towards zero: 1440.9 becomes 1440 and -10.7 becomes -10.
std::string integer(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both sides are tested before multiplying, since two negative gaps would give a positive area
    // for rectangles that lie apart diagonally. Touching edges count as no overlap.
    return (w > 0 && h > 0) ? w * h : 0;
}

bool intersects(const Rect& a, const Rect& b) { return overlapArea(a, b) > 0; }

// A stored value of another type reads as an empty dictionary.
Json storedFrames(const platform::UserDefaults& defaults) {
    auto d = defaults.dictionary(WindowPlacement::defaultsKey);
    return (d && d->is_object()) ? *d : Json::object();
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, std::string legacyAutosaveName, platform::UserDefaults& defaults,
                                 const platform::Screens& screens, const platform::Environment* env)
    : window_(window), legacyName_(std::move(legacyAutosaveName)), defaults_(defaults), screens_(screens), env_(env) {}

std::string WindowPlacement::legacyKey(const std::string& autosaveName) { return "NSWindow Frame " + autosaveName; }

std::string WindowPlacement::layoutKey(const std::vector<Display>& displays) {
    std::vector<std::string> parts;
    for (const Display& d : displays)
        parts.push_back(integer(d.frame.x) + "," + integer(d.frame.y) + "," + integer(d.frame.width) + "x" +
                        integer(d.frame.height));
    // Sorting makes the key independent of the order the displays are listed in: screens at 0,0
    // and 1920,0 give 0,0,1920x1080|1920,0,1280x1024 either way. No displays give an empty key,
    // which save() refuses.
    std::sort(parts.begin(), parts.end());
    std::string key;
    for (const std::string& p : parts) key += (key.empty() ? "" : "|") + p;
    return key;
}

std::string WindowPlacement::frameText(const Rect& f) {
    return integer(f.x) + "," + integer(f.y) + "," + integer(f.width) + "," + integer(f.height);
}

std::optional<Rect> WindowPlacement::parseFrame(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream in(text);
    std::string field;
    // Empty fields and fields that do not start with a number are skipped, so 10,,20,300,200 still
    // gives four numbers. A fifth number makes the text unusable.
    while (std::getline(in, field, ',')) {
        if (field.empty()) continue;
        char* end = nullptr;
        const double v = std::strtod(field.c_str(), &end);
        if (end == field.c_str()) continue;
        // NaN and infinities would place the window nowhere: the whole entry is unusable.
        if (!std::isfinite(v)) return std::nullopt;
        numbers.push_back(v);
    }
    if (numbers.size() != 4) return std::nullopt;
    return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool WindowPlacement::isOnScreen(const Rect& frame, const std::vector<Display>& displays) {
    // Only the top 28 units count, as the window is dragged by them. With a visible frame starting
    // at 0, a top of -28 merely touches it and fails, while -27 passes.
    const Rect strip{frame.x, frame.y, frame.width, titleBarHeight};
    return std::any_of(displays.begin(), displays.end(),
                       [&](const Display& d) { return intersects(strip, d.visibleFrame); });
}

Rect WindowPlacement::frame() const {
    // geometry() leaves out the system's window frame, and so does setGeometry(), so a saved frame
    // comes back without drifting.
    const QRect g = window_.geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

void WindowPlacement::setFrame(const Rect& f) {
    window_.setGeometry(int(std::lround(f.x)), int(std::lround(f.y)), int(std::lround(f.width)),
                        int(std::lround(f.height)));
}

Rect WindowPlacement::fitted(const Rect& stored) const {
    const QSize min = window_.minimumSize();
    const double width = std::max(stored.width, double(min.width()));
    const double height = std::max(stored.height, double(min.height()));
    // With a minimum of 800x500, a stored 100,300,600,300 has its bottom at 600 and becomes
    // 100,100,800,500.
    const double bottom = stored.y + stored.height;
    return {stored.x, bottom - height, width, height};
}

bool WindowPlacement::applySaved(const std::string& key) {
    const Json frames = storedFrames(defaults_);
    auto it = frames.find(key);
    if (it == frames.end() || !it->is_string()) return false;
    auto stored = parseFrame(it->get<std::string>());
    if (!stored) return false;
    const Rect f = fitted(*stored);
    // Tested after fitting, because a raised height moves the top edge and with it the title bar.
    // On false the window has not been moved.
    if (!isOnScreen(f, screens_.displays())) return false;
    setFrame(f);
    return true;
}

void WindowPlacement::center(const Rect& area) {
    // Read back from the window, because its minimum size may have kept it larger than restore()
    // asked for.
    const Rect f = frame();
    setFrame({area.x + (area.width - f.width) / 2, area.y + (area.height - f.height) / 2, f.width, f.height});
}

void WindowPlacement::restore() {
    const std::vector<Display> displays = screens_.displays();
    // Set before the window moves, since save() compares against it.
    currentLayout_ = layoutKey(displays);
    if (applySaved(currentLayout_)) {
        keepOnScreen();
        return;
    }
    if (auto legacy = defaults_.string(legacyKey(legacyName_))) {
        if (auto stored = parseFrame(*legacy)) {
            const Rect f = fitted(*stored);
            if (isOnScreen(f, displays)) {
                setFrame(f);
                keepOnScreen();
                // Files the old frame under the current arrangement, so the next start finds it in
                // applySaved(). keepOnScreen() saves only if it had to move something.
                save();
                return;
            }
        }
    }
    std::optional<Display> screen = screens_.mainDisplay();
    if (!screen && !displays.empty()) screen = displays.front();
    if (!screen) return;   // nowhere to center on; the window keeps the place it was given
    const Rect v = screen->visibleFrame;
    Rect f = frame();
    // Leaves 20 on each side once centred: a visible width of 1000 allows 960.
    f.width = std::min(f.width, v.width - 40);
    f.height = std::min(f.height, v.height - 40);
    setFrame(f);
    center(v);
}

void WindowPlacement::save() {
    if (Snapshot::isRequested(env_)) return;
    if (currentLayout_.empty()) return;
    // When screens change, the window can be moved before screensChanged() runs. Saving then would
    // overwrite the old arrangement's frame with a position from the new one.
    if (layoutKey(screens_.displays()) != currentLayout_) return;
    // The whole dictionary is read and written back, so the frames of other arrangements survive.
    Json frames = storedFrames(defaults_);
    frames[currentLayout_] = frameText(frame());
    defaults_.setDictionary(defaultsKey, frames);
}

void WindowPlacement::keepOnScreen() {
    const std::vector<Display> displays = screens_.displays();
    const Rect f = frame();
    std::optional<Rect> visible;
    if (!displays.empty()) {
        // Starting below zero lets the first display win even when the window overlaps none; on a
        // tie the earlier one stays.
        double best = -1;
        for (const Display& d : displays) {
            const double area = overlapArea(f, d.visibleFrame);
            if (area > best) {
                best = area;
                visible = d.visibleFrame;
            }
        }
    } else if (auto main = screens_.mainDisplay()) {
        visible = main->visibleFrame;
    }
    if (!visible) return;
    const Rect& v = *visible;
    // The size is cut first, so the shifts below can fit it in. In a visible frame of
    // 0,25,1440,875, a window at 1000,700 sized 600x400 moves to 840,500.
    Rect n{f.x, f.y, std::min(f.width, v.width), std::min(f.height, v.height)};
    if (n.x + n.width > v.x + v.width) n.x = v.x + v.width - n.width;
    if (n.x < v.x) n.x = v.x;
    if (n.y + n.height > v.y + v.height) n.y = v.y + v.height - n.height;   // the bottom edge
    if (n.y < v.y) n.y = v.y;                                              // the top edge wins
    if (n == f) return;
    setFrame(n);
    save();
}

void WindowPlacement::screensChanged() {
    const std::string key = layoutKey(screens_.displays());
    // The key holds full frames only, so a change of just the visible area ends here too.
    if (key == currentLayout_) return;
    currentLayout_ = key;
    // The result does not matter: without a usable frame the window stays where it is, and the
    // next step brings it into view.
    applySaved(key);
    keepOnScreen();
}

} // namespace varnok
