#pragma once
// Plugs the windows and the snapshot mode into the core: the process entry passes these features to
// AppProcess::run.

#include "app/FeaturePlug.h"
#include "app/ShellLinks.h"
#include "standard-menus/views/StandardMenuItems.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;
class QWidget;

namespace varnok {

class AppDelegate;
class Engines;
class MenuBars;
class WindowHub;

// The main menu in every window the hub makes (main and settings), over the model's one undo
// manager. The menu needs the model, so it is described once the delegate is known.
class WindowMenus final : public MainMenu {
public:
    // checkForUpdates may be empty; standard: what the Help menu's own items do.
    WindowMenus(WindowHub& hub, Engines& engines, std::function<void()> checkForUpdates,
                StandardMenus::Handlers standard = {});
    ~WindowMenus() override;
    WindowMenus(const WindowMenus&) = delete;
    WindowMenus& operator=(const WindowMenus&) = delete;

    void attach(AppDelegate& delegate);
    // MainMenu: describes the menu; windows made later get it.
    void build() override;
    // Lets the menu go before the model does, with the bars it put into windows still open (their
    // items would call into it).
    void release();

    // Null until built.
    MenuBars* bars() const { return bars_.get(); }

    struct FoundItem {
        std::string title;
        // Qt's portable key text.
        std::string shortcut;
    };
    // The first item, menu after menu, whose action folds the feature sidebar; none before the
    // menu is built or when no item runs that action.
    std::optional<FoundItem> sidebarFoldItem() const;

private:
    QMenuBar* attachTo(QWidget* window);

    WindowHub& hub_;
    Engines& engines_;
    std::function<void()> checkForUpdates_;
    StandardMenus::Handlers standard_;
    AppDelegate* delegate_ = nullptr;
    std::unique_ptr<MenuBars> bars_;
    std::vector<QPointer<QMenuBar>> attached_;
};

namespace WindowWiring {

// The windows (with the main menu and the login item), the toast, the presentation tools and the
// clipboard history; a snapshot run gets user defaults that live in memory only.
std::vector<FeatureMaker> features();

} // namespace WindowWiring

} // namespace varnok
