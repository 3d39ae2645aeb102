#pragma once
// The text caret blinks while the user works and rests, drawn steady, after a while without input,
// as the desktops do (GNOME's blink timeout): a blinking caret would wake an idle program twice a
// second for as long as a window with a text field stays open.

#include <QObject>
#include <QTimer>

namespace varnok {

class CaretRest : public QObject {
public:
    static constexpr int restMs = 10'000;

    // Watches the application's input from now on; the caret blinks at the desktop's rate until it
    // rests.
    explicit CaretRest(QObject* parent = nullptr);
    ~CaretRest() override;

    // The caret drawn steady (what the timer does).
    void rest();
    // The caret blinking again, to rest restMs later.
    void wake();
    bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer timer_;
    int flashMs_;   // the desktop's own rate
    bool resting_ = false;
};

} // namespace varnok
