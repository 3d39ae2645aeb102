#pragma once
// The one QApplication of the palette view tests, on Qt's offscreen platform.

#include <QApplication>

#include <cstdlib>

namespace varnok::testing {

// A base of the widget fixtures, so that the application exists before their members.
struct WithApplication {
    WithApplication() {
        if (QApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "paletteviews_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);   // kept for the process: fonts outlive the tests
    }
};

} // namespace varnok::testing
