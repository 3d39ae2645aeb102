#pragma once
// The program's seven type styles. Sizes are layout points, which are Qt's device-independent
// pixels, so they are set in pixels and fixed layouts keep their size whatever the screen's dpi.

#include <QFont>

namespace varnok::UIType {

inline constexpr const char* family = "Noto Sans CJK JP";

QFont font(double size, QFont::Weight weight = QFont::Normal);

QFont title();      // 20, bold
QFont heading();    // 16, semibold
QFont body();       // 14
QFont bodyBold();   // 14, semibold
QFont note();       // 13
QFont badge();      // 13, semibold
QFont key();        // 13, semibold

// Makes body the application's default font, for the standard widgets (menus, check boxes, fields).
void installApplicationFont();

// The style with figures that keep their width, for counts and times that must not jiggle.
QFont monoDigits(QFont font);

} // namespace varnok::UIType
