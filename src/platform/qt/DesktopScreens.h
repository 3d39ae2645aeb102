#pragma once
// The displays of a Linux desktop, as Qt sees them: the primary one first, frames and visible
// frames in global top-left logical points, and the pointer's place. Observers hear of displays
// added, removed, moved or resized, and of a new primary one.

#include "platform/Screens.h"

#include <QMetaObject>

#include <map>
#include <vector>

class QScreen;

namespace varnok::platform {

class DesktopScreens final : public Screens {
public:
    // Needs a QGuiApplication.
    DesktopScreens();
    ~DesktopScreens() override;
    DesktopScreens(const DesktopScreens&) = delete;
    DesktopScreens& operator=(const DesktopScreens&) = delete;

    std::vector<Display> displays() const override;
    std::optional<Display> mainDisplay() const override;
    std::uint64_t observeChanges(std::function<void()> observer) override;
    void removeObserver(std::uint64_t id) override;

    static Point pointer();
    static void movePointer(Point to);

private:
    void watch(QScreen* screen);
    void changed();

    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 1;
    std::vector<QMetaObject::Connection> connections_;
};

// The simulated desktop's posting with the desktop's pointer: the program's own events still go
// to the simulated desktop, while the pointer they start from is the real one, and a move the
// program makes (a warp, a posted mouse event) moves the real pointer too, as on the Mac, so
// what the program reads back is what it did.
class DesktopEventPost final : public EventPost {
public:
    explicit DesktopEventPost(EventPost& simulated) : simulated_(simulated) {}
    std::uint64_t flagsState(SourceState state) const override { return simulated_.flagsState(state); }
    void post(const Event& event, PostLocation location) override;
    Point pointerLocation() const override { return DesktopScreens::pointer(); }
    void warpPointer(Point to) override;
    bool canMovePointer() const override;
    Event keyEvent(SourceState state, std::int64_t keyCode, bool down) const override;

private:
    EventPost& simulated_;
};

} // namespace varnok::platform
