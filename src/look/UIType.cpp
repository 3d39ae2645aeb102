#include "look/UIType.h"

#include <QApplication>
#include <QStringList>

namespace varnok::UIType {

QFont font(double size, QFont::Weight weight) {
    QFont f;
    f.setFamilies(QStringList{family, "Noto Sans CJK", "sans-serif"});
    f.setPixelSize(int(size + 0.5));
    f.setWeight(weight);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

void installApplicationFont() { QApplication::setFont(body()); }

QFont title() { return font(20, QFont::Bold); }
QFont heading() { return font(16, QFont::DemiBold); }
QFont body() { return font(14); }
QFont bodyBold() { return font(14, QFont::DemiBold); }
QFont note() { return font(13); }
QFont badge() { return font(13, QFont::DemiBold); }
QFont key() { return font(13, QFont::DemiBold); }

// The text face's own figures are already of one width; the face stays, so Latin and kana keep
// their proportional shapes.
QFont monoDigits(QFont f) { return f; }

} // namespace varnok::UIType
