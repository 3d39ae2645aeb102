#pragma once
// The test's Qt on the test's X server: its windows are real windows there, among the probe's.

#include "look/Overlays.h"
#include "platform/linux/X11Overlays.h"
#include "platform/linux/X11Windows.h"
#include "support/OffscreenApplication.h"
#include "x11/X11Fixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

#include <xcb/xcb.h>

namespace varnok::x11test {

inline void useTheServersQt() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", XServer::get().display.c_str(), 1);
    testing::ensureApplication();
    // The overlays ask the server as the program's own do.
    static platform::X11OverlayWindows overlays;
    Overlays::use(&overlays);
}

// The program's keys, with the test's Qt on the test's server.
class X11QtKeys : public X11Keys {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
        useTheServersQt();
        X11Keys::SetUp();
    }
    // The desktop's windows as the program lists them, over a connection of their own.
    std::unique_ptr<platform::X11Windows> openWindows() {
        return platform::X11Windows::open(XServer::get().display, rig_->clock, ::getpid());
    }
};

// Qt's events (its connection's reader brings the server's), and pump's after each, until done
// holds; false when it still does not at the deadline.
inline bool untilQt(const std::function<bool()>& done, const std::function<void()>& pump = {}) {
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { late = true; });
    deadline.start(kDeadlineMs);
    while (!done() && !late) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (pump) pump();
    }
    return done();
}

// Whether another client holds the pointer (a grab of the user's fails then).
inline bool pointerHeld() {
    auto* user = XServer::get().user;
    auto* r = xcb_grab_pointer_reply(user, xcb_grab_pointer(user, 0, XServer::get().root, 0, XCB_GRAB_MODE_ASYNC,
                                                            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                     nullptr);
    const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(user, XCB_CURRENT_TIME);
    std::free(r);
    testing::roundTrip(user);
    return held;
}

} // namespace varnok::x11test
