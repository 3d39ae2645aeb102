#pragma once
// The drawing's windows. A DrawPanel covers one screen with one canvas: frameless, above other
// windows, translucent for the overlay and opaque for the board; it takes the keys while the
// drawing is interactive and lets the mouse through while an overlay lingers. The DrawToolbarPanel
// floats above it and never takes the focus, so its first click acts at once.
//
// Both also stand in the window server's list of the program's own windows (when there is one),
// which is how the simulated desktop's mouse and keys reach them.

#include "platform/OwnWindows.h"
#include "present/views/DrawCanvasView.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace varnok {

class DrawToolbarView;
class DrawToolbarState;

// What the drawing windows share: their place in the window server's list.
class OwnWindowEntry {
public:
    OwnWindowEntry(platform::OwnWindows* windows, platform::OwnWindow window);
    ~OwnWindowEntry();
    OwnWindowEntry(const OwnWindowEntry&) = delete;
    OwnWindowEntry& operator=(const OwnWindowEntry&) = delete;

    void connect(platform::OwnWindows::Handler mouse, platform::OwnWindows::Handler key);
    void setVisible(bool visible);
    void setIgnoresMouse(bool ignores);
    void setFrame(platform::Rect frame);
    void makeKey();
    void resignKey();
    bool isKey() const;
    // Leaves the window server's list now: a panel deleted later may outlive the list it was in.
    void release();
    const platform::OwnWindow& window() const { return window_; }

private:
    void push();

    platform::OwnWindows* windows_;
    platform::OwnWindow window_;
    std::optional<platform::OwnWindows::Id> id_;
};

class DrawPanel : public QWidget {
public:
    // frame: the screen's frame in global top-left coordinates.
    DrawPanel(platform::Rect frame, bool opaque, platform::OwnWindows* windows);
    ~DrawPanel() override;

    static constexpr const char* kind = "DrawPanel";
    // False on X11 without a compositing manager: translucent windows then paint over what is below.
    static bool desktopComposites();
    static constexpr bool canBecomeKey = true;
    static constexpr bool canBecomeMain = false;

    // Set by the session: true when it used the key.
    std::function<bool(const platform::Event&)> onKey;
    // Set by the session: true when a window above the drawing (its toolbar) took the pointer's
    // event, which the drawing's grab brought here.
    std::function<bool(const QMouseEvent&)> handsOn;

    void setCanvas(DrawCanvasView* canvas);   // takes it
    DrawCanvasView* canvas() const { return canvas_; }
    void removeCanvas();

    platform::Rect frame() const { return entry_.window().frame; }
    bool ignoresMouse() const { return entry_.window().ignoresMouse; }
    void setIgnoresMouse(bool ignores);
    void orderFront();
    void orderOut();
    // Before a deferred delete: nothing of the panel stays in the window server's list meanwhile.
    void release() { entry_.release(); }
    bool isShown() const { return entry_.window().visible; }
    void makeKey();
    bool isKey() const;

    // A key from the simulated desktop: to the text being typed, else to onKey.
    void deliverKey(const platform::Event& event);
    // A mouse event from the simulated desktop, in global coordinates.
    void deliverMouse(const platform::Event& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A shaped window's own presses beside its strokes (its children stand only where it is).
    void mousePressEvent(QMouseEvent* event) override { toCanvas(event); }
    void mouseMoveEvent(QMouseEvent* event) override { toCanvas(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { toCanvas(event); }

private:
    void toCanvas(QMouseEvent* event);
    void applyFlags();
    // A shaped canvas lets clicks beside its strokes through: while drawing, the pointer is grabbed
    // for it, once its window is on screen, over the program's own windows too (the toolbar's
    // clicks are handed on to it).
    void takePointer(bool take);

    OwnWindowEntry entry_;
    bool opaque_;
    DrawCanvasView* canvas_ = nullptr;
    bool wantsPointer_ = false;
    bool hasPointer_ = false;
};

class DrawToolbarPanel : public QWidget {
public:
    DrawToolbarPanel(DrawToolbarState& state, platform::OwnWindows* windows);
    ~DrawToolbarPanel() override;

    static constexpr const char* kind = "DrawToolbarPanel";
    static constexpr bool canBecomeKey = false;
    static constexpr bool canBecomeMain = false;

    DrawToolbarView* view() const { return view_; }
    // Top-left global coordinates.
    void place(QPoint topLeft);
    void orderFront();
    void orderOut();
    // Before a deferred delete: nothing of the panel stays in the window server's list meanwhile.
    void release() { entry_.release(); }
    bool isShown() const { return entry_.window().visible; }
    platform::Rect frame() const { return entry_.window().frame; }

    // A click from the simulated desktop reaches the control under it.
    void deliverMouse(const platform::Event& event);
    // A press on the bar, and what follows it until its release, that another window's grab
    // received: to the control under it. False for any other event.
    bool take(const QMouseEvent& event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Press and release go to the control the press landed on, as the window server would send them.
    void send(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

    OwnWindowEntry entry_;
    DrawToolbarView* view_;
    QPointer<QWidget> pressed_;
    bool taking_ = false;
};

} // namespace varnok
