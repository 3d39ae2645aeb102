#pragma once
// The picker's floating panel: frameless, above other windows, never activating the program, yet
// taking the keys while it is open. It also stands in the window server's list of the program's
// own windows (when there is one), which is how the simulated desktop's keys and clicks reach it;
// losing key status there, or the focus on a desktop, closes it through onClose.

#include "platform/OwnWindows.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace varnok {

class ClipboardPanel : public QWidget {
public:
    static constexpr const char* kind = "ClipboardPanel";
    // The floating level.
    static constexpr int level = 3;
    static constexpr int panelWidth = 720;
    static constexpr int panelHeight = 440;

    explicit ClipboardPanel(platform::OwnWindows* windows);
    ~ClipboardPanel() override;

    // True when it used the key (the ⌘C handler).
    std::function<bool(const platform::Event&)> onKey;
    // Keys onKey left, for the content.
    std::function<void(const platform::Event&)> keyToContent;
    // A click of the simulated desktop, in the panel's own coordinates.
    std::function<void(QPoint at, bool twice)> clickToContent;
    std::function<void()> onClose;

    void setContent(QWidget* content);
    // Top-left global coordinates.
    void place(platform::Rect frame);
    platform::Rect frame() const { return window_.frame; }
    void orderFront();
    void orderOut();
    bool isShown() const { return window_.visible; }
    bool isKey() const;

    // onKey first, then the content.
    bool deliverKey(const platform::Event& event);

protected:
    void changeEvent(QEvent* event) override;

private:
    void push();
    void lostKey();

    platform::OwnWindows* windows_;
    platform::OwnWindow window_;
    std::optional<platform::OwnWindows::Id> id_;
    bool wasActive_ = false;
};

} // namespace varnok
