#include "platform/qt/QtHost.h"

#include <QGuiApplication>

namespace varnok::platform::QtHost {

bool drawsOffscreen() { return QGuiApplication::platformName() == "offscreen"; }

bool onX11() { return QGuiApplication::platformName() == "xcb"; }

} // namespace varnok::platform::QtHost
