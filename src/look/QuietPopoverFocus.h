#pragma once
// Keeps a popover's text fields from starting focused: when the popover shows, the focus of its
// window is cleared on the next turn and once more 0.1 s later (a popup's window hands out its
// focus late). With keep it does nothing.

#include <QObject>

class QWidget;

namespace varnok {

class QuietPopoverFocus : public QObject {
public:
    // Lives as a child of the popover.
    static QuietPopoverFocus* install(QWidget* popover, bool keep = false);
    bool keep() const { return keep_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuietPopoverFocus(QWidget* popover, bool keep);
    QWidget* popover_;
    bool keep_;
};

} // namespace varnok
