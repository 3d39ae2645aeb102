/*
 * Describes the desktop's screens and ties the real pointer to the simulated event desktop. The
 * list of displays is built afresh on each call, so Qt's signals carry no data onward and only
 * tell observers to ask again. Mouse events and warps move the real pointer first and then go on
 * to the simulated desktop.
 */
#include "platform/qt/DesktopScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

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

// Only events that say where the pointer is may move it; a key event, for example, falls to the
// default and leaves it alone.
bool movesPointer(EventType t) {
    switch (t) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::mouseMoved:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged: return true;
    default: return false;
    }
}

} // namespace

DesktopScreens::DesktopScreens() {
    auto* app = qGuiApp;
    // Without an application there are no signals to connect to; the object then exists but never
    // tells its observers anything.
    if (!app) return;
    connections_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, app, [this](QScreen* s) {
        watch(s);
        changed();
    }));
    connections_.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, app, [this](QScreen*) { changed(); }));
    connections_.push_back(
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [this](QScreen*) { changed(); }));
    // Screens already present raise no screenAdded signal, so they are watched here.
    for (QScreen* s : QGuiApplication::screens()) watch(s);
}

DesktopScreens::~DesktopScreens() {
    // The receivers are the application and the screens, which can outlive this object, so the
    // lambdas holding "this" must be disconnected by hand.
    for (const auto& c : connections_) QObject::disconnect(c);
}

void DesktopScreens::watch(QScreen* s) {
    connections_.push_back(QObject::connect(s, &QScreen::geometryChanged, s, [this](const QRect&) { changed(); }));
    connections_.push_back(
        QObject::connect(s, &QScreen::availableGeometryChanged, s, [this](const QRect&) { changed(); }));
}

void DesktopScreens::changed() {
    // An observer may remove itself or another.
    const auto copy = observers_;
    // The copy is walked while the live map is asked: an observer removed during the round is
    // skipped, and one added during it waits for the next change.
    for (const auto& [id, fn] : copy)
        if (observers_.count(id)) fn();
}

std::uint64_t DesktopScreens::observeChanges(std::function<void()> observer) {
    const std::uint64_t id = next_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void DesktopScreens::removeObserver(std::uint64_t id) { observers_.erase(id); }

std::vector<Display> DesktopScreens::displays() const {
    std::vector<Display> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(displayOf(*primary, 1));
    // Ids follow the order of the list and are not tied to a screen. With screens A, B, C and B
    // primary, the ids are B 1, A 2, C 3; once A is unplugged, C becomes 2.
    std::uint32_t id = 2;
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) out.push_back(displayOf(*s, id++));
    return out;
}

std::optional<Display> DesktopScreens::mainDisplay() const {
    auto all = displays();
    if (all.empty()) return std::nullopt;
    if (QWindow* w = QGuiApplication::focusWindow(); w && w->screen()) {
        // A Display keeps no link to its QScreen, so the focused window's screen is found again by
        // its frame; without a match the first display is used.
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

void DesktopScreens::movePointer(Point to) {
    // Beyond any screen, and beyond what an int holds, is no place to go.
    if (!(std::fabs(to.x) < 1e6 && std::fabs(to.y) < 1e6)) return;
    // Halves round away from zero: 10.5 goes to 11 and -10.5 to -11.
    QCursor::setPos(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y)));
}

void DesktopEventPost::post(const Event& event, PostLocation location) {
    if (movesPointer(event.type)) DesktopScreens::movePointer(event.location);
    simulated_.post(event, location);
}

void DesktopEventPost::warpPointer(Point to) {
    DesktopScreens::movePointer(to);
    simulated_.warpPointer(to);
}

// A Wayland compositor keeps the pointer to the user's hand.
bool DesktopEventPost::canMovePointer() const { return !QGuiApplication::platformName().startsWith("wayland"); }

Event DesktopEventPost::keyEvent(SourceState state, std::int64_t keyCode, bool down) const {
    Event e = simulated_.keyEvent(state, keyCode, down);
    // The simulated desktop has its own idea of the pointer; the real position replaces it.
    e.location = pointerLocation();
    return e;
}

} // namespace varnok::platform
