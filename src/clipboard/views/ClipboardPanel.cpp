/*
 * Keeps a Qt window and its entry in the program's window list in step: place(), orderFront() and
 * orderOut() change window_ first, then send it whole through push(). Clicks and keys reported for
 * that entry go out through the callbacks. Losing key status in the list and losing activation in
 * Qt both end in lostKey(). Without a list, only the Qt side works.
 */
#include "clipboard/views/ClipboardPanel.h"
#include "platform/qt/QtHost.h"

#include <QEvent>
#include <QVBoxLayout>

namespace varnok {

ClipboardPanel::ClipboardPanel(platform::OwnWindows* windows) : QWidget(nullptr), windows_(windows) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(panelWidth, panelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    window_.kind = kind;
    window_.level = level;
    window_.takesKeys = true;
    window_.frame = {0, 0, double(panelWidth), double(panelHeight)};
    if (windows_)
        id_ = windows_->add(
            window_,
            [this](const platform::Event& e) {
                if (e.type != platform::EventType::leftMouseDown || !clickToContent) return;
                // Global to panel coordinates: with the frame at (100, 200), a click at (130, 250)
                // becomes (30, 50).
                const QPoint at(int(e.location.x - window_.frame.x), int(e.location.y - window_.frame.y));
                clickToContent(at, e.clickState >= 2);
            },
            [this](const platform::Event& e) { deliverKey(e); });
    // Comes after add(), whose id it needs.
    if (windows_ && id_) windows_->onResignKey(*id_, [this] { lostKey(); });
}

ClipboardPanel::~ClipboardPanel() {
    // Cleared first, so that a key loss during remove() cannot call the owner back from a panel
    // being destroyed.
    onClose = nullptr;
    if (windows_ && id_) windows_->remove(*id_);
}

void ClipboardPanel::setContent(QWidget* content) { layout()->addWidget(content); }

void ClipboardPanel::place(platform::Rect frame) {
    window_.frame = frame;
    move(int(frame.x), int(frame.y));
    push();
}

void ClipboardPanel::push() {
    if (windows_ && id_) windows_->update(*id_, window_);
}

void ClipboardPanel::orderFront() {
    window_.visible = true;
    push();
    if (windows_ && id_) windows_->makeKey(*id_);
    show();
    platform::QtHost::raise(*this);
    platform::QtHost::activate(*this);
}

void ClipboardPanel::orderOut() {
    window_.visible = false;
    push();
    hide();
}

bool ClipboardPanel::isKey() const { return windows_ && id_ && windows_->keyWindow() == id_; }

bool ClipboardPanel::deliverKey(const platform::Event& event) {
    // A key counts as used even when neither callback is set.
    if (onKey && onKey(event)) return true;
    if (keyToContent) keyToContent(event);
    return true;
}

void ClipboardPanel::lostKey() {
    // Runs a copy, so the handler may replace or clear onClose while it runs.
    if (auto close = onClose) close();
}

void ClipboardPanel::changeEvent(QEvent* event) {
    // wasActive_ keeps a deactivation before the first activation from closing the panel;
    // isVisible() does the same for one that follows hide().
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // A desktop gave the focus elsewhere (a click into another window).
    if (isActiveWindow()) wasActive_ = true;
    else if (wasActive_ && isVisible()) lostKey();
}

} // namespace varnok
