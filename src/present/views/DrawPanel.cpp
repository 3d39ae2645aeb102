/*
 * Provides the drawing's windows: a full-screen panel around one canvas, a small toolbar, and the
 * entry that registers each with the platform's window list. Input arrives both as Qt events and
 * as platform events through the handlers given to connect, and is passed on to the canvas, to
 * onKey or to a child of the toolbar. Visibility, frame and mouse transparency exist in the entry
 * and in the Qt window, so they have to change together through these methods. A shaped canvas
 * also needs a pointer grab, which waits until its window is exposed.
 */
#include "present/views/DrawPanel.h"

#include "look/Overlays.h"
#include "look/QtKeys.h"
#include "look/Theme.h"
#include "platform/KeyCodes.h"
#include "present/views/DrawToolbarView.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

namespace varnok {

namespace {

bool isMouseDown(platform::EventType t) { return t == platform::EventType::leftMouseDown; }
bool isMouseUp(platform::EventType t) { return t == platform::EventType::leftMouseUp; }
bool isDrag(platform::EventType t) { return t == platform::EventType::leftMouseDragged; }

// Follows Qt's convention on macOS, where Command is ControlModifier and Control is MetaModifier,
// so a text field recognises its usual shortcuts.
Qt::KeyboardModifiers qtModifiers(std::uint64_t flags) {
    namespace F = platform::EventFlags;
    Qt::KeyboardModifiers m;
    if (flags & F::shift) m |= Qt::ShiftModifier;
    if (flags & F::command) m |= Qt::ControlModifier;
    if (flags & F::control) m |= Qt::MetaModifier;
    if (flags & F::option) m |= Qt::AltModifier;
    return m;
}

int qtKeyFor(std::int64_t code, const std::string& characters) {
    switch (code) {
    case KeyCode::returnKey: return Qt::Key_Return;
    case KeyCode::keypadEnter: return Qt::Key_Enter;
    case KeyCode::escape: return Qt::Key_Escape;
    case KeyCode::deleteKey: return Qt::Key_Backspace;
    case KeyCode::forwardDelete: return Qt::Key_Delete;
    case KeyCode::leftArrow: return Qt::Key_Left;
    case KeyCode::rightArrow: return Qt::Key_Right;
    default: break;
    }
    const QString text = QString::fromStdString(characters);
    // Qt's codes for Latin letters are those of the capitals, so "a" becomes 65, which is
    // Qt::Key_A. Empty or longer text gives Key_unknown.
    if (text.size() == 1) return QChar(text[0]).toUpper().unicode();
    return Qt::Key_unknown;
}

} // namespace

bool DrawPanel::desktopComposites() { return Overlays::desktopComposites(); }

// --- the window server's entry -------------------------------------------------------------------

OwnWindowEntry::OwnWindowEntry(platform::OwnWindows* windows, platform::OwnWindow window)
    : windows_(windows), window_(std::move(window)) {}

OwnWindowEntry::~OwnWindowEntry() { release(); }

// Clears both the id and the list, so a second call, or a later push or makeKey, does nothing.
void OwnWindowEntry::release() {
    if (windows_ && id_) windows_->remove(*id_);
    id_.reset();
    windows_ = nullptr;
}

// Until this has run there is no id, and the setters only change the stored window, which is then
// registered as it stands.
void OwnWindowEntry::connect(platform::OwnWindows::Handler mouse, platform::OwnWindows::Handler key) {
    if (windows_) id_ = windows_->add(window_, std::move(mouse), std::move(key));
}

void OwnWindowEntry::push() {
    if (windows_ && id_) windows_->update(*id_, window_);
}

void OwnWindowEntry::setVisible(bool visible) {
    window_.visible = visible;
    push();
}

void OwnWindowEntry::setIgnoresMouse(bool ignores) {
    window_.ignoresMouse = ignores;
    push();
}

void OwnWindowEntry::setFrame(platform::Rect frame) {
    window_.frame = frame;
    push();
}

void OwnWindowEntry::makeKey() {
    if (windows_ && id_) windows_->makeKey(*id_);
}

void OwnWindowEntry::resignKey() {
    if (windows_ && id_) windows_->resignKey(*id_);
}

// The id is tested first, so an entry that is not registered is never the key window.
bool OwnWindowEntry::isKey() const { return windows_ && id_ && windows_->keyWindow() == id_; }

// --- DrawPanel -----------------------------------------------------------------------------------

DrawPanel::DrawPanel(platform::Rect frame, bool opaque, platform::OwnWindows* windows)
    : QWidget(nullptr), entry_(windows, platform::OwnWindow{kind, frame, platform::WindowLevel::drawing, false, false}),
      opaque_(opaque) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (!opaque_) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    applyFlags();
    Overlays::onEveryWorkspace(*this);
    // Placed on its screen without drawing yet.
    setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                static_cast<int>(frame.height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The handlers capture this panel; the entry is a member and removes them when the panel is
    // destroyed.
    entry_.connect([this](const platform::Event& e) { deliverMouse(e); },
                   [this](const platform::Event& e) { deliverKey(e); });
}

DrawPanel::~DrawPanel() = default;

void DrawPanel::applyFlags() {
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (ignoresMouse()) f |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    // Has to be read before setWindowFlags, which hides the window; otherwise a visible panel
    // would stay hidden after a change of flags.
    const bool shown = isVisible();
    hasPointer_ = false;   // the server lets a grab go with its window
    setWindowFlags(f);   // hides the window
    if (shown) orderFront();
}

// Takes over the canvas and deletes the one before it, so the argument must be neither null nor
// the canvas already set. Set it before orderFront, which looks at whether the canvas is shaped to
// decide on the pointer grab.
void DrawPanel::setCanvas(DrawCanvasView* canvas) {
    removeCanvas();
    canvas_ = canvas;
    canvas_->setParent(this);
    layout()->addWidget(canvas_);
    if (!opaque_ && !desktopComposites()) canvas_->setShaped(true);
}

void DrawPanel::removeCanvas() {
    if (!canvas_) return;
    layout()->removeWidget(canvas_);
    delete canvas_;
    canvas_ = nullptr;
}

// An unchanged value returns early, because applyFlags would hide the window and show it again for
// nothing.
void DrawPanel::setIgnoresMouse(bool ignores) {
    if (ignores == ignoresMouse()) return;
    entry_.setIgnoresMouse(ignores);
    applyFlags();
    if (canvas_ && canvas_->shaped()) takePointer(!ignores && isVisible());
}

// wantsPointer_ keeps the wish and hasPointer_ the outcome. If the window is not exposed yet, the
// wish stays set and eventFilter tries again when it is.
void DrawPanel::takePointer(bool take) {
    wantsPointer_ = take;
    if (!take) {
        if (hasPointer_) Overlays::releasePointer();
        hasPointer_ = false;
        return;
    }
    QWindow* window = windowHandle();
    if (hasPointer_ || !window || !window->isExposed()) return;
    hasPointer_ = Overlays::grabPointer(*this);
}

void DrawPanel::toCanvas(QMouseEvent* event) {
    if (!canvas_) return;
    // Only the local position is converted; the global one stays the same. Whether the canvas
    // accepted the event is copied back to the original.
    QMouseEvent mapped(event->type(), canvas_->mapFrom(this, event->position()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers());
    QApplication::sendEvent(canvas_, &mapped);
    event->setAccepted(mapped.isAccepted());
}

bool DrawPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) return QWidget::eventFilter(watched, event);
    // The window is on screen now: a grab asked for before it was can be made.
    if (event->type() == QEvent::Expose && wantsPointer_ && !hasPointer_)
        QMetaObject::invokeMethod(this, [this] { if (wantsPointer_) takePointer(true); }, Qt::QueuedConnection);
    // Seen at the window, before its children: a press on a stroke goes to the canvas directly.
    const auto type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && handsOn &&
        handsOn(static_cast<const QMouseEvent&>(*event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DrawPanel::orderFront() {
    entry_.setVisible(true);
    platform::QtHost::showFullScreenOn(*this, frame());
    platform::QtHost::raise(*this);
    if (canvas_ && canvas_->shaped() && !ignoresMouse()) {
        // Asking for the id makes Qt create the native window, so windowHandle() is not null in
        // the next lines.
        if (!windowHandle()) static_cast<void>(winId());
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
        takePointer(true);
    }
}

// Gives up the pointer and the key status before hiding, so that a hidden panel holds on to
// neither.
void DrawPanel::orderOut() {
    takePointer(false);
    entry_.resignKey();
    entry_.setVisible(false);
    hide();
}

void DrawPanel::makeKey() {
    entry_.makeKey();
    platform::QtHost::activate(*this);
    if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
}

bool DrawPanel::isKey() const { return entry_.isKey() || isActiveWindow(); }

void DrawPanel::keyPressEvent(QKeyEvent* event) {
    // While text is typed its field handles the keys, command keys included.
    if (qobject_cast<QLineEdit*>(focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The key is used up only when onKey returns true; otherwise it goes on to Qt's default
    // handling.
    if (auto e = QtKeys::event(*event); e && onKey && onKey(*e)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Handles presses only. An open text field inside the canvas gets the key as a Qt event made here;
// without one it goes to onKey.
void DrawPanel::deliverKey(const platform::Event& e) {
    if (e.type != platform::EventType::keyDown) return;
    if (auto* field = canvas_ ? canvas_->findChild<QLineEdit*>() : nullptr) {
        const int key = qtKeyFor(e.keyCode, e.characters);
        // With command or control held the text stays empty, so the field sees a shortcut and does
        // not type the letter.
        const QString text = (e.flags & (platform::EventFlags::command | platform::EventFlags::control))
                                 ? QString()
                                 : QString::fromStdString(e.characters);
        QKeyEvent press(QEvent::KeyPress, key, qtModifiers(e.flags), text);
        QApplication::sendEvent(field, &press);
        return;
    }
    if (onKey) onKey(e);
}

void DrawPanel::deliverMouse(const platform::Event& e) {
    if (!canvas_) return;
    const platform::Rect f = frame();
    // From screen to panel coordinates, and then to the canvas's own: with the panel at (1440, 0),
    // an event at (1500, 100) is at (60, 100) in the panel.
    const QPointF local(e.location.x - f.x, e.location.y - f.y);
    CanvasInput in{canvas_->fromWidget(canvas_->mapFrom(this, local)), (e.flags & platform::EventFlags::shift) != 0,
                   std::nullopt};
    // Pressure is passed on only for tablet events, so an ordinary mouse leaves it unset instead
    // of reporting a value.
    if (e.subtype == platform::tabletPointSubtype) in.pressure = static_cast<float>(e.pressure);
    if (isMouseDown(e.type))
        canvas_->mouse(0, in);
    else if (isDrag(e.type))
        canvas_->mouse(1, in);
    else if (isMouseUp(e.type))
        canvas_->mouse(2, in);
}

// --- DrawToolbarPanel ----------------------------------------------------------------------------

DrawToolbarPanel::DrawToolbarPanel(DrawToolbarState& state, platform::OwnWindows* windows)
    : QWidget(nullptr),
      entry_(windows, platform::OwnWindow{kind, {}, platform::WindowLevel::drawingToolbar, false, false}) {
    // Above the whiteboard too, which the window manager stacks in full screen.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Overlays::aboveEverything());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    view_ = new DrawToolbarView(state, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the window at its content's size; when that changes, resizeEvent brings the entry's
    // frame and the mask up to date.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    adjustSize();
    entry_.setFrame({0, 0, static_cast<double>(width()), static_cast<double>(height())});
    entry_.connect([this](const platform::Event& e) { deliverMouse(e); }, {});
}

DrawToolbarPanel::~DrawToolbarPanel() = default;

void DrawToolbarPanel::place(QPoint topLeft) {
    // The size is settled first, so that the frame given to the entry is the final one.
    adjustSize();
    move(topLeft);
    entry_.setFrame({static_cast<double>(topLeft.x()), static_cast<double>(topLeft.y()),
                     static_cast<double>(width()), static_cast<double>(height())});
}

void DrawToolbarPanel::resizeEvent(QResizeEvent*) {
    const platform::Rect f = frame();
    entry_.setFrame({f.x, f.y, static_cast<double>(width()), static_cast<double>(height())});
    // Without a compositor the rounded corners' outside would paint black.
    if (!DrawPanel::desktopComposites()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void DrawToolbarPanel::orderFront() {
    entry_.setVisible(true);
    show();
    platform::QtHost::raise(*this);
}

void DrawToolbarPanel::orderOut() {
    entry_.setVisible(false);
    hide();
}

void DrawToolbarPanel::deliverMouse(const platform::Event& e) {
    if (e.type != platform::EventType::leftMouseDown && e.type != platform::EventType::leftMouseUp) return;
    const platform::Rect f = frame();
    const QPoint local(static_cast<int>(e.location.x - f.x), static_cast<int>(e.location.y - f.y));
    const bool down = e.type == platform::EventType::leftMouseDown;
    send(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, Qt::LeftButton,
         down ? Qt::LeftButton : Qt::NoButton, qtModifiers(e.flags));
}

// Decides at the press whether the toolbar owns the gesture, and returns true while it does. Moves
// and the release then stay with it even outside its bounds, until the last button is up. A press
// on a corner cut off by the mask is not taken.
bool DrawToolbarPanel::take(const QMouseEvent& e) {
    const QPoint local = e.globalPosition().toPoint() - geometry().topLeft();
    if (e.type() == QEvent::MouseButtonPress)
        taking_ = isVisible() && rect().contains(local) && (mask().isEmpty() || mask().contains(local));
    if (!taking_) return false;
    if (e.type() == QEvent::MouseButtonRelease && e.buttons() == Qt::NoButton) taking_ = false;
    send(e.type(), local, e.button(), e.buttons(), e.modifiers());
    return true;
}

void DrawToolbarPanel::send(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers mods) {
    // Remembers the child under the press, so the release reaches the same child even if the
    // pointer has moved off it, as a button needs to end its pressed state. Moves without a press
    // go to whatever child is under the pointer.
    if (type == QEvent::MouseButtonPress) pressed_ = childAt(local);
    QWidget* target = (type == QEvent::MouseButtonPress || pressed_) ? pressed_.data() : childAt(local);
    if (type == QEvent::MouseButtonRelease) pressed_ = nullptr;
    if (!target) return;
    const QPointF at = target->mapFrom(this, QPointF(local));
    QMouseEvent me(type, at, target->mapToGlobal(at), button, buttons, mods);
    QApplication::sendEvent(target, &me);
}

} // namespace varnok
