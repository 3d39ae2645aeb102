#pragma once
// The palette's floating panel: frameless, translucent, above other windows, never activating the
// program yet taking the keys while it is the key window. It stands among the program's own windows,
// which is how the simulated desktop's keys and clicks reach it; losing key status there, or the
// focus on a desktop, calls onClose. It can be shown again without taking the keys.

#include "platform/OwnWindows.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace varnok {

class PaletteListView;

class PalettePanel : public QWidget {
public:
    static constexpr const char* kind = "PalettePanel";
    // The floating level.
    static constexpr int level = 3;

    explicit PalettePanel(platform::OwnWindows* windows);
    ~PalettePanel() override;

    // True when it used the key.
    std::function<bool(const platform::Event&)> onKey;
    // After the panel stopped being the key window.
    std::function<void()> onClose;

    void setContent(PaletteListView* content);
    PaletteListView* content() const { return content_; }
    // Top-left global coordinates; the panel takes the frame's size.
    void place(platform::Rect frame);
    // Moves a panel that a desktop framed so that the frame too stays 8 points inside its screen's
    // available area; once after each placement, as soon as the frame is known.
    void holdFrame();
    platform::Rect frame() const { return window_.frame; }
    // Shown in front; with takeKeys it becomes the key window.
    void orderFront(bool takeKeys);
    void orderOut();
    bool isShown() const { return window_.visible; }
    bool isKey() const;

    bool deliverKey(const platform::Event& event);

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A desktop that gives the panel the focus brings the keys here.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void push();
    void mouse(const platform::Event& event);
    void lostKey();

    platform::OwnWindows* windows_;
    platform::OwnWindow window_;
    std::optional<platform::OwnWindows::Id> id_;
    PaletteListView* content_ = nullptr;
    bool wasActive_ = false;
    bool holdFrame_ = false;
    // A drag by the title strip or the hint line: the pointer's offset in the panel.
    std::optional<platform::Point> dragFrom_;
};

} // namespace varnok
