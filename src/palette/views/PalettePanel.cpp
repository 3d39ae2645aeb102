#include "palette/views/PalettePanel.h"

#include "look/QtKeys.h"
#include "palette/views/PaletteListView.h"
#include "platform/qt/QtHost.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

PalettePanel::PalettePanel(platform::OwnWindows* windows) : QWidget(nullptr), windows_(windows) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The panel itself has the focus, so that no part of its list keeps the arrows for itself.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    window_.kind = kind;
    window_.level = level;
    window_.takesKeys = true;
    if (!windows_) return;
    id_ = windows_->add(window_, [this](const platform::Event& e) { mouse(e); },
                        [this](const platform::Event& e) { deliverKey(e); });
    windows_->onResignKey(*id_, [this] { lostKey(); });
    windows_->setFrameHandler(*id_, [this](const platform::Rect& frame) {
        window_.frame = frame;
        move(int(frame.x), int(frame.y));
    });
}

PalettePanel::~PalettePanel() {
    onClose = nullptr;
    if (windows_ && id_) windows_->remove(*id_);
}

void PalettePanel::setContent(PaletteListView* content) {
    content_ = content;
    layout()->addWidget(content);
}

void PalettePanel::place(platform::Rect frame) {
    window_.frame = frame;
    setFixedSize(int(frame.width), int(frame.height));
    move(int(frame.x), int(frame.y));
    holdFrame_ = true;
    push();
    holdFrame();
}

void PalettePanel::holdFrame() {
    if (!holdFrame_ || !isVisible()) return;
    const QRect inner = geometry(), outer = frameGeometry();
    if (outer == inner) return;
    holdFrame_ = false;
    QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    constexpr int edge = 8;
    // As the panel itself is held: where it does not fit, the right and top edges win.
    const int x = std::min(area.right() + 1 - edge - outer.width(), std::max(outer.x(), area.left() + edge));
    const int y = std::max(area.top() + edge, std::min(outer.y(), area.bottom() + 1 - edge - outer.height()));
    if (x != outer.x() || y != outer.y()) setGeometry(inner.translated(x - outer.x(), y - outer.y()));
}

void PalettePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    holdFrame();
}

void PalettePanel::push() {
    if (windows_ && id_) windows_->update(*id_, window_);
}

void PalettePanel::orderFront(bool takeKeys) {
    window_.visible = true;
    push();
    if (takeKeys && windows_ && id_) windows_->makeKey(*id_);
    setAttribute(Qt::WA_ShowWithoutActivating, !takeKeys);
    show();
    platform::QtHost::raise(*this);
    if (!takeKeys) return;
    platform::QtHost::activate(*this);
    setFocus(Qt::ActiveWindowFocusReason);
}

void PalettePanel::orderOut() {
    window_.visible = false;
    dragFrom_.reset();
    push();
    wasActive_ = false;
    releaseKeyboard();
    hide();
    // At the server before anything else runs: a key typed or posted next (a paste) is the
    // application's once it has the focus again.
    QGuiApplication::sync();
}

bool PalettePanel::isKey() const { return windows_ && id_ && windows_->keyWindow() == id_; }

bool PalettePanel::deliverKey(const platform::Event& event) { return onKey && onKey(event); }

void PalettePanel::keyPressEvent(QKeyEvent* event) {
    const auto e = QtKeys::event(*event);
    if (e && deliverKey(*e)) return event->accept();
    QWidget::keyPressEvent(event);
}

void PalettePanel::keyReleaseEvent(QKeyEvent* event) {
    if (const auto e = QtKeys::event(*event)) deliverKey(*e);
    event->accept();
}

void PalettePanel::mouse(const platform::Event& e) {
    using platform::EventType;
    const QPoint at(int(e.location.x - window_.frame.x), int(e.location.y - window_.frame.y));
    switch (e.type) {
    case EventType::leftMouseDown:
        if (content_ && content_->pressAt(at)) dragFrom_ = platform::Point{double(at.x()), double(at.y())};
        return;
    case EventType::leftMouseDragged:
        if (dragFrom_ && windows_ && id_) {
            platform::Rect moved = window_.frame;
            moved.x = e.location.x - dragFrom_->x;
            moved.y = e.location.y - dragFrom_->y;
            windows_->setFrame(*id_, moved);
        }
        return;
    case EventType::leftMouseUp: dragFrom_.reset(); return;
    case EventType::mouseMoved:
        if (content_) content_->hoverAt(at, e.location);
        return;
    default: return;
    }
}

void PalettePanel::lostKey() {
    if (auto close = onClose) close();
}

void PalettePanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The desktop's frame comes after the panel shows: its arrival moves the panel.
    holdFrame();
    // The window system's own move (the title strip's drag on a desktop).
    if (!isVisible() || (int(window_.frame.x) == pos().x() && int(window_.frame.y) == pos().y())) return;
    window_.frame.x = pos().x();
    window_.frame.y = pos().y();
    push();
}

void PalettePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // The keyboard is held while active: the server's focus may still be on its way, or taken back
    // for a moment, and a key in between would reach the application behind.
    if (isActiveWindow()) {
        wasActive_ = true;
        if (isVisible()) grabKeyboard();
    }
    // A desktop gave the focus elsewhere (a click into another window).
    else if (wasActive_ && isVisible()) lostKey();
}

} // namespace varnok
