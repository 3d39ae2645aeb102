#pragma once
// The one application object of the platform tests. It is a QApplication on Qt's offscreen platform
// whichever test asks first: the desktop's screens and pointer need one, and Qt allows only one.

#include <QApplication>

#include <cstdlib>

namespace varnok::platform {

inline QCoreApplication& ensureApplication() {
    if (!QCoreApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);   // kept for the process
    }
    return *QCoreApplication::instance();
}

} // namespace varnok::platform
