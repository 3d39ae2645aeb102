#pragma once
// The test window's content over the state: what runs, how far, how many passed and failed, and
// every result as it arrives.

#include "base/Subscription.h"
#include "look/QuietFocusWindow.h"
#include "selftest/SelfTestState.h"

#include <cstdint>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace varnok {

class MIcon;

class SelfTestView : public QWidget {
public:
    // abort: the 「中断」 button's action.
    SelfTestView(SelfTestState& state, std::function<void()> abort, QWidget* parent = nullptr);

    int rowCount() const { return shown_; }
    QWidget* abortButton() const { return abortButton_; }
    QScrollArea* results() const { return scroll_; }

private:
    void appendNew();
    void refresh();
    void restyle();

    SelfTestState& state_;
    std::function<void()> abort_;
    QLabel* title_ = nullptr;
    QWidget* abortButton_ = nullptr;
    QLabel* description_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progress_ = nullptr;
    MIcon* okIcon_ = nullptr;
    QLabel* okCount_ = nullptr;
    MIcon* ngIcon_ = nullptr;
    QLabel* ngCount_ = nullptr;
    QFrame* currentBox_ = nullptr;
    MIcon* currentIcon_ = nullptr;
    QLabel* current_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    int shown_ = 0;
    std::vector<Subscription> watches_;
};

// The window "Varnok 自己テスト": a title bar only, 720 × 560. A window manager that closes it anyway
// stops the run as 「中断」 does.
class SelfTestWindow : public QuietFocusWindow {
    Q_OBJECT

public:
    SelfTestWindow(SelfTestState& state, std::function<void()> abort);
    ~SelfTestWindow() override;
    SelfTestView* view() const { return view_; }

    // A real left click anywhere in the window: it still reaches the button it lands on.
    std::function<void()> onClick;
    // A wheel turn over the window as the desktop delivered it (lines down negative), where the
    // key tap's monitors do not see the pointer.
    std::function<void(double lines)> onScroll;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> abort_;
    SelfTestView* view_;
    // A press a child ignores travels up to its parents: it is one click all the same.
    std::uint64_t lastPress_ = 0;
};

} // namespace varnok
