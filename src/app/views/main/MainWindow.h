#pragma once
// The program's one main window: resizable, 1100 × 760 at first and never narrower than the widest
// pane beside the folded sidebar. Closing only hides it; the same window comes back with its state.

#include "app/views/main/ContentView.h"
#include "look/QuietFocusWindow.h"

#include <functional>
#include <vector>

class QDialog;
class QMenuBar;
class QVBoxLayout;

namespace varnok {

class MainWindow : public QuietFocusWindow {
public:
    static constexpr int contentWidth = 1100;
    static constexpr int contentHeight = 760;

    // subtitle: this machine's name, shown after the title; empty shows the title alone.
    MainWindow(ContentView::Services services, const std::string& title, const std::string& subtitle,
               QWidget* parent = nullptr);

    ContentView& content() const { return *content_; }
    // The main menu of this window, above the content.
    void setMenuBar(QMenuBar* bar);
    // The window-modal sheets shown over it now, oldest first.
    std::vector<QDialog*> sheets() const;
    // The window moved or was resized; the window closed (it is hidden, not destroyed).
    void setOnMoveOrResize(std::function<void()> fn) { onMoved_ = std::move(fn); }
    void setOnClose(std::function<void()> fn) { onClose_ = std::move(fn); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView* content_;
    QVBoxLayout* layout_;
    std::function<void()> onMoved_;
    std::function<void()> onClose_;
    Subscription themed_;
};

} // namespace varnok
