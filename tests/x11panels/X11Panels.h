#pragma once
// The test's Qt on the test's X server: its windows are real windows there, among the probe's.

#include "support/OffscreenApplication.h"
#include "x11/X11Fixture.h"

#include <QGuiApplication>

#include <cstdlib>

namespace varnok::x11test {

inline void useTheServersQt() {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", XServer::get().display.c_str(), 1);
    testing::ensureApplication();
}

} // namespace varnok::x11test
