#pragma once
// One QApplication for a views test executable, on Qt's offscreen platform, with the program's font.

#include "look/FieldStyle.h"
#include "look/UIType.h"
#include "support/DeleteLaterEachTest.h"

#include <QApplication>

#include <cstdlib>

namespace varnok::testing {

inline void ensureApplication() {
    deleteLaterAtEachTestEnd();
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "varnok_views_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // never destroyed: at exit the font cache it would clear is gone
    UIType::installApplicationFont();
    FieldStyle::install();
}

} // namespace varnok::testing
