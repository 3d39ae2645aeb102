/*
 * A frameless line edit that hands Return and Escape to its owner through two callbacks and keeps
 * other keys from travelling further. Its look is a style sheet built from the text colour and the
 * accent.
 */
#include "present/views/DrawTextField.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "present/views/DrawRender.h"

#include <QKeyEvent>

namespace varnok {

DrawTextField::DrawTextField(double textSize, QColor color, QWidget* parent) : QLineEdit(parent), color_(color) {
    setFont(DrawRender::textFont(textSize));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(QString::fromStdString(L("描く文字")));
    restyle();
}

void DrawTextField::setTextColor(QColor color) {
    color_ = color;
    restyle();
}

// Colours are written into the sheet as text, so a new one shows after another call. HexRgb drops
// any alpha.
void DrawTextField::restyle() {
    const QColor accent = Theme::accent.now();
    setStyleSheet(QString("QLineEdit { background: transparent; color: %1; border: 2px solid %2; border-radius: %3px;"
                          " padding: 0px; }")
                      .arg(color_.name(QColor::HexRgb), accent.name(QColor::HexRgb))
                      .arg(Theme::radius));
}

void DrawTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onReturn) onReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (onEscape) onEscape();
        return;
    }
    // The base class may ignore a key it has no use for, so the accept has to come after it.
    QLineEdit::keyPressEvent(event);
    // The drawing's keys never see what the field was given.
    event->accept();
}

} // namespace varnok
