/*
 * Paints a rounded soft fill, then lets the label draw its text over it.
 */
#include "look/SoftTag.h"

#include "look/Theme.h"
#include "look/UIType.h"

#include <QPainter>
#include <QPainterPath>

namespace varnok {

SoftTag::SoftTag(const std::string& text, QWidget* parent) : ThemeLabel(text, UIType::note(), Theme::accent, parent) {
    setContentsMargins(8, 2, 8, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SoftTag::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before the base class paints the same widget, since
        // only one painter may be active on it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(path, Theme::accentSoft.now());
    }
    ThemeLabel::paintEvent(event);
}

} // namespace varnok
