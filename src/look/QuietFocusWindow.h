#pragma once
// A top-level window that keeps keyboard focus off buttons, toggles, lists and other controls that
// are not text inputs when the window opens or a control is clicked; Tab and Shift-Tab still move
// focus through every control. Without a focused control no focus ring is drawn.

#include <QObject>
#include <QWidget>

namespace varnok {

// The rule itself, for any top-level window.
class QuietFocus : public QObject {
public:
    // Watches every widget inside window; lives as a child of it.
    static QuietFocus* install(QWidget* window);
    // Editable text: line edits, text edits, spin boxes, date and time edits.
    static bool takesTextInput(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QuietFocus(QWidget* window);
    QWidget* window_;
};

class QuietFocusWindow : public QWidget {
public:
    explicit QuietFocusWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
};

} // namespace varnok
