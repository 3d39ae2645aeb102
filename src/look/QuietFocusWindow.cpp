#include "look/QuietFocusWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace varnok {

QuietFocus::QuietFocus(QWidget* window) : QObject(window), window_(window) {}

QuietFocus* QuietFocus::install(QWidget* window) {
    auto* rule = new QuietFocus(window);
    // Focus events go to the widget itself, so the application's filter is where all of them pass.
    qApp->installEventFilter(rule);
    return rule;
}

bool QuietFocus::takesTextInput(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    return false;
}

bool QuietFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == window_ || widget->window() != window_) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Qt moves focus for Tab and Shift-Tab only without Control and Alt, as wanted.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) return false;
    if (takesTextInput(widget)) return false;
    widget->clearFocus();
    return true;
}

QuietFocusWindow::QuietFocusWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    QuietFocus::install(this);
}

} // namespace varnok
