/*
 * Wraps one settings view in a fixed-size top-level window that is hidden on close rather than
 * destroyed. present() centers it the first time and brings it to the front, closeEvent() hides it
 * and then tells the owner, and changeEvent() undoes a minimise. The background follows the theme
 * through restyle(), run once at construction and again on each theme change.
 */
#include "app/views/settings/SettingsWindow.h"

#include "app/views/settings/SettingsView.h"
#include "base/L10n.h"
#include "look/Theme.h"
#include "platform/qt/QtHost.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace varnok {

SettingsWindow::SettingsWindow(SettingsServices services, SettingsTab initialTab, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromStdString(L("設定")));
    setAttribute(Qt::WA_DeleteOnClose, false);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new SettingsView(std::move(services), initialTab);
    layout_->addWidget(view_);
    restyle();
    themed_ = Theme::onChange([this] { restyle(); });
}

void SettingsWindow::restyle() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Theme::groundNS.now());
    setPalette(p);
    setAutoFillBackground(true);
}

void SettingsWindow::setMenuBar(QMenuBar* bar) { layout_->setMenuBar(bar); }

void SettingsWindow::present() {
    if (!placed_) {
        placed_ = true;
        // The size must be settled before centering: a 720 × 560 window in a free area of 1920 ×
        // 1040 at the origin lands at (600, 240).
        adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    platform::QtHost::raise(*this);
    platform::QtHost::activate(*this);
    // After the current event, so that no control starts focused.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* focused = focusWidget()) focused->clearFocus();
    });
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
    // After the state change has run its course: the window is mapped again and the manager shows it.
    QTimer::singleShot(0, this, [this] {
        // Clearing the flag sends another state change, which returns early above, so this does
        // not loop. A window closed in the meantime is hidden and stays so.
        if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
        if (!isHidden()) {
            show();
            platform::QtHost::raise(*this);
        }
    });
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Hidden first, so the callback already finds this window gone from view.
    hide();
    if (onClose_) onClose_();
}

} // namespace varnok
