/*
 * Copies Qt's screens into Display values afresh at each call, and picks the main display out of
 * that same list so that its id agrees with displays().
 */
#include "platform/desktop/DesktopScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace varnok::platform {

namespace {

Rect rectOf(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

Display displayOf(const QScreen& s, std::uint32_t id) {
    Display d;
    d.id = id;
    d.name = s.name().toStdString();
    d.frame = rectOf(s.geometry());
    d.visibleFrame = rectOf(s.availableGeometry());
    d.scale = s.devicePixelRatio();
    return d;
}

} // namespace

std::vector<Display> DesktopScreens::displays() const {
    std::vector<Display> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(displayOf(*primary, 1));
    std::uint32_t id = 2;
    // Ids follow this order: for screens A, P, B with P primary, P gets 1, A 2 and B 3, so an id
    // may pass to another screen when the primary changes.
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) out.push_back(displayOf(*s, id++));
    return out;
}

std::optional<Display> DesktopScreens::mainDisplay() const {
    auto all = displays();
    if (all.empty()) return std::nullopt;
    if (QWindow* w = QGuiApplication::focusWindow(); w && w->screen()) {
        // Matched by frame, as a Display keeps no QScreen; of two with equal frames the first
        // wins.
        const Rect frame = rectOf(w->screen()->geometry());
        for (const auto& d : all)
            if (d.frame == frame) return d;
    }
    return all.front();
}

Point DesktopScreens::pointer() {
    const QPoint p = QCursor::pos();
    return {static_cast<double>(p.x()), static_cast<double>(p.y())};
}

} // namespace varnok::platform
