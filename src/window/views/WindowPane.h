#pragma once
// The window feature's pane: the title row with its tabs ("grab", "snap", "keys", kept in the user
// default "windowPaneTab"), the status row (a clash with BetterTouchTool, a missing permission), the
// corner figure beside the grab tab, and the chosen tab in a scrolling column at most 640 wide.
// It keeps no copy of the settings: every change is one guarded write of a copy into the model, and
// a copy with a problem is refused with its message and changes nothing.

#include "app/PaneServices.h"
#include "base/Published.h"
#include "base/Scheduler.h"
#include "look/Binding.h"
#include "look/PaneTabs.h"
#include "window/WindowDrag.h"
#include "window/WindowSettings.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace varnok {

class CapsMapping;

namespace platform {
class AppDirectory;
class Dialogs;
class EventTaps;
class FileInfo;
class UserDefaults;
} // namespace platform

class WindowPane : public QWidget {
public:
    static constexpr const char* tabKey = "windowPaneTab";
    static constexpr double tickSeconds = 3;
    static const std::vector<PaneTab>& tabs();
    static constexpr std::array<std::array<const char*, 2>, 2> cells{{{"north_west", "north_east"}, {"south_west", "south_east"}}};
    // The icon and colour of one cell of the corner figure in the shown look.
    static std::pair<std::string, QColor> figureCell(ResizeCorner corner, int row, int column);

    struct Services {
        PaneServices pane;
        Scheduler& scheduler;
        platform::UserDefaults& defaults;
        platform::Dialogs* dialogs = nullptr;
        platform::AppDirectory* apps = nullptr;
        const platform::FileInfo* files = nullptr;
        // The drag's last result, read at each tick.
        std::function<std::optional<WindowDrag::Result>()> lastResult;
        // The key fields listen here as well as to their own key events, and read the Caps Lock
        // mapping through caps.
        platform::EventTaps* taps = nullptr;
        const CapsMapping* caps = nullptr;
        bool keysAct = false;   // the window keys act on the desktop
    };

    explicit WindowPane(Services services, QWidget* parent = nullptr);
    ~WindowPane() override;

    // One guarded write: false when the changed copy has a problem (then shown on the grab tab).
    bool write(const std::function<void(WindowSettings&)>& change);
    template <class T>
    Binding<T> bind(T WindowSettings::*field) {
        return {[this, field] { return s_.pane.windowSettings().get().*field; },
                [this, field](const T& v) { write([&](WindowSettings& w) { w.*field = v; }); }};
    }

    void addExcluded();
    void applyStandardKeys();
    // What the timer does every 3 seconds while the pane is shown.
    void tick();

    std::string storedTab() const;
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& standardResult() const { return standardResult_; }
    const std::vector<std::string>& btt() const { return btt_; }
    PaneTabs& tabStrip() const { return *tabs_; }
    // Null while the tab hides it.
    QWidget* figure() const { return figure_; }
    QWidget* statusRow() const { return status_; }
    QWidget* content() const { return content_; }

    // As tall as it is given: the content view places panes at the top.
    QSize sizeHint() const override { return {730, 4000}; }
    bool hasHeightForWidth() const override { return false; }

    // The time of a last result: the locale's standard time style, hours to seconds.
    static std::string timeText(TimePoint at);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void refreshStatus();
    QWidget* grabTab();
    QWidget* snapTab();
    QWidget* keysTab();
    QWidget* makeFigure();
    QWidget* excludedSection();

    Services s_;
    std::optional<std::string> problem_;
    std::optional<std::string> standardResult_;
    std::vector<std::string> btt_;
    std::optional<WindowDrag::Result> last_;
    Timer tick_;

    PaneTabs* tabs_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* figureColumn_ = nullptr;
    QWidget* figure_ = nullptr;
    QWidget* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<Subscription> watches_;
};

} // namespace varnok
