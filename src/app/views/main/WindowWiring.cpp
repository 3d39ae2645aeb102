#include "app/views/main/WindowWiring.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/Engines.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/WindowHub.h"
#include "app/views/settings/LoginItem.h"
#include "app/views/snapshot/Snapshot.h"
#include "app/views/snapshot/SnapshotDefaults.h"
#include "app/views/main/FollowAppearance.h"
#include "app/views/toast/MacroToast.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopFileSystem.h"
#include "app/AppInfo.h"
#include "standard-menus/views/MainMenu.h"
#include "standard-menus/views/MenuBars.h"

#include <QCoreApplication>
#include <QMenuBar>

#include <utility>

namespace varnok {

WindowMenus::WindowMenus(WindowHub& hub, Engines& engines, std::function<void()> checkForUpdates)
    : hub_(hub), engines_(engines), checkForUpdates_(std::move(checkForUpdates)) {
    hub_.setMenuBarFactory([this](QWidget* window) { return attachTo(window); });
}

WindowMenus::~WindowMenus() {
    hub_.setMenuBarFactory({});
    release();
}

void WindowMenus::attach(AppDelegate& delegate) { delegate_ = &delegate; }

void WindowMenus::release() {
    for (const QPointer<QMenuBar>& bar : std::exchange(attached_, {}))
        if (bar) delete bar.data();
    bars_.reset();
}

void WindowMenus::build() {
    if (bars_ || !delegate_) return;
    AppDelegate& delegate = *delegate_;
    auto& defaults = *engines_.platform.defaults;
    MainMenuActions actions;
    actions.addEntry = [this] { hub_.addEntry(); };
    actions.showList = [&delegate] { delegate.model().mode.set(ViewMode::list); };
    actions.showKeyboard = [&delegate] { delegate.model().mode.set(ViewMode::keyboard); };
    actions.toggleFeatureSidebar = [&defaults] { FeatureSidebar::toggleUserCollapsed(defaults); };
    const auto config =
        mainMenuConfig(AppInfo::name(*engines_.platform.bundle), checkForUpdates_, [this] { hub_.showSettings(); });
    bars_ = std::make_unique<MenuBars>(mainMenu(config, {}, actions, &delegate.model().undoManager()),
                                       &delegate.model().undoManager());
}

QMenuBar* WindowMenus::attachTo(QWidget* window) {
    build();
    if (!bars_ || !window) return nullptr;
    QMenuBar* bar = bars_->attach(window);
    attached_.emplace_back(bar);
    return bar;
}

namespace WindowWiring {

namespace {
// Only weak links: what the process keeps is what run() holds, so everything goes before the
// application object does.
struct Links {
    std::weak_ptr<WindowHub> hub;
    std::weak_ptr<WindowMenus> menus;
};

// What the windows need beside the hub, kept as long as it.
struct Wired {
    std::shared_ptr<WindowHub> hub;
    std::unique_ptr<WindowMenus> menus;
    std::unique_ptr<LoginItem> loginItem;
    ~Wired() {
        // The menu reaches the hub; the hub's windows reach the login item.
        menus.reset();
        hub.reset();
    }
};
} // namespace

AppProcess::Extensions extensions() {
    auto links = std::make_shared<Links>();
    AppProcess::Extensions e;
    e.preparePlatform = [](platform::Platform& p) -> std::shared_ptr<void> {
        if (!p.defaults || !Snapshot::isRequested(p.env)) return nullptr;
        auto defaults = std::make_shared<SnapshotDefaults>(*p.defaults);
        p.defaults = defaults.get();
        return defaults;
    };
    e.makeLinks = [links](Engines& engines, ShellLinks& shell) -> std::shared_ptr<void> {
        auto wired = std::make_shared<Wired>();
        wired->hub = std::make_shared<WindowHub>(engines, shell.modes);
        WindowHub& hub = *wired->hub;
        const auto& p = engines.platform;
        const std::string appName = AppInfo::name(*p.bundle);

        UpdateHooks* updates = shell.updates;
        std::function<void()> checkForUpdates;
        if (updates)
            checkForUpdates = [updates, appName] {
                updates->checkAtLaunch(appName, std::string(AppInfo::version), AppInfo::updateSource());
            };
        wired->menus = std::make_unique<WindowMenus>(hub, engines, std::move(checkForUpdates));

        // The simulated desktop leaves the real one alone, as with the URL scheme.
        const bool simulatedOnly = p.env && p.env->get(AppProcess::platformKey) == std::optional<std::string>("virtual");
        if (p.env && !simulatedOnly) {
            const auto folders = platform::XdgFolders::from(*p.env);
            wired->loginItem = std::make_unique<XdgLoginItem>(
                DesktopIntegration::Folders{folders.dataHome, folders.configHome},
                QCoreApplication::applicationFilePath().toStdString(), appName);
            hub.setLoginItem(wired->loginItem.get());
        }

        // After the hub, which installs an appearance hook of its own.
        followAppearance(engines.prefs);

        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                             [menus = std::weak_ptr<WindowMenus>(std::shared_ptr<WindowMenus>(wired, wired->menus.get()))] {
                                 if (auto m = menus.lock()) m->release();
                             });

        shell.windows = &hub;
        shell.modes = &hub;
        shell.mainMenu = wired->menus.get();
        links->hub = wired->hub;
        links->menus = std::shared_ptr<WindowMenus>(wired, wired->menus.get());
        return wired;
    };
    e.makeModelLinks = [](Engines& engines, ModelLinks& model) -> std::shared_ptr<void> {
        auto toast = std::make_shared<MacroToast>(*engines.platform.scheduler);
        model.toast = toast.get();
        return toast;
    };
    e.attach = [links](AppDelegate& delegate) {
        if (auto hub = links->hub.lock()) hub->attach(delegate);
        if (auto menus = links->menus.lock()) menus->attach(delegate);
    };
    return e;
}

} // namespace WindowWiring

} // namespace varnok
