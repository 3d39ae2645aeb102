/*
 * Puts the window side of the program together and lists the feature makers. The first maker
 * builds the hub, the standard windows and the menus, and hands them over as one plug whose owner
 * keeps all three alive. WindowMenus gives the hub a factory, so a window gets its bar while it is
 * being made; the menus behind the bars are built on first need and only once the delegate is
 * attached. At quit the hub closes its windows before the menus are released.
 */
#include "app/views/main/WindowWiring.h"
#include "claude/views/ClaudeFeature.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "app/Snapshot.h"
#include "app/shell/AppDelegate.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/FollowAppearance.h"
#include "app/views/main/WindowHub.h"
#include "app/views/snapshot/SnapshotApps.h"
#include "app/views/snapshot/SnapshotDefaults.h"
#include "clipboard/views/ClipboardFeature.h"
#include "keyboard/DemoSample.h"
#include "launcher/views/LauncherFeature.h"
#include "macro/views/MacroFeature.h"
#include "palette/views/PaletteFeature.h"
#include "platform/BundleInfo.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "present/views/PresentFeature.h"
#include "remap/views/RemapFeature.h"
#include "standard-menus/views/MainMenu.h"
#include "standard-menus/views/MenuBars.h"
#include "standard-menus/views/StandardMenusFeature.h"
#include "standard-menus/views/StandardWindows.h"
#include "window/views/WindowFeature.h"

#include <QCoreApplication>
#include <QMenuBar>

#include <utility>

namespace varnok {

WindowMenus::WindowMenus(WindowHub& hub, Engines& engines, std::function<void()> checkForUpdates,
                         StandardMenus::Handlers standard)
    : hub_(hub), engines_(engines), checkForUpdates_(std::move(checkForUpdates)), standard_(std::move(standard)) {
    hub_.setMenuBarFactory([this](QWidget* window) { return attachTo(window); });
}

// Takes the factory back first, because it captures this and a window made later would call it.
// The hub must therefore still exist here.
WindowMenus::~WindowMenus() {
    hub_.setMenuBarFactory({});
    release();
}

void WindowMenus::attach(AppDelegate& delegate) { delegate_ = &delegate; }

namespace {
// A type of its own, so that the built menu can be searched for the item that runs it.
struct FoldSidebar {
    platform::UserDefaults* defaults;
    void operator()() const { FeatureSidebar::toggleUserCollapsed(*defaults); }
};
} // namespace

std::optional<WindowMenus::FoundItem> WindowMenus::sidebarFoldItem() const {
    if (!bars_) return std::nullopt;
    for (const MenuSpec& menu : bars_->menus())
        for (const MenuItemSpec& item : menu.items)
            if (item.kind == MenuItemSpec::Kind::action && item.run.target<FoldSidebar>())
                return FoundItem{item.title, item.shortcut};
    return std::nullopt;
}

void WindowMenus::release() {
    // The list is emptied before the bars are deleted, so a repeated call finds nothing to delete.
    // A bar already destroyed with its window reads as null and is skipped.
    for (const QPointer<QMenuBar>& bar : std::exchange(attached_, {}))
        if (bar) delete bar.data();
    bars_.reset();
}

void WindowMenus::build() {
    // Without a delegate nothing is built and attachTo() returns null, so the window goes without
    // a bar. A later window tries again.
    if (bars_ || !delegate_) return;
    // The actions below hold this reference and the menus hold the model's undo manager, so the
    // delegate has to outlive bars_ or release() has to come first.
    AppDelegate& delegate = *delegate_;
    auto& defaults = *engines_.platform.defaults;
    MainMenuActions actions;
    actions.addEntry = [this] { hub_.addEntry(); };
    actions.showList = [&delegate] { delegate.model().mode.set(ViewMode::list); };
    actions.showKeyboard = [&delegate] { delegate.model().mode.set(ViewMode::keyboard); };
    actions.toggleFeatureSidebar = FoldSidebar{&defaults};
    actions.exportSettings = [&delegate] { delegate.model().exportSettings(); };
    actions.importSettings = [&delegate] { delegate.model().importSettings(); };
    const auto config =
        mainMenuConfig(AppInfo::name(*engines_.platform.bundle), checkForUpdates_, [this] { hub_.showSettings(); });
    bars_ = std::make_unique<MenuBars>(mainMenu(config, standard_, actions, &delegate.model().undoManager()),
                                       &delegate.model().undoManager());
}

QMenuBar* WindowMenus::attachTo(QWidget* window) {
    build();
    if (!bars_ || !window) return nullptr;
    QMenuBar* bar = bars_->attach(window);
    // Remembered weakly, as the window that receives the bar may delete it first.
    attached_.emplace_back(bar);
    return bar;
}

namespace WindowWiring {

namespace {
// What the windows need beside the hub, kept as long as the core.
struct Wired {
    std::shared_ptr<WindowHub> hub;
    std::unique_ptr<StandardMenus::StandardWindows> standard;
    std::unique_ptr<WindowMenus> menus;
    // Spelled out so that the order does not depend on how the members are declared.
    ~Wired() {
        // The menu reaches the hub and the Help menu's windows.
        menus.reset();
        standard.reset();
        hub.reset();
    }
};
} // namespace

std::vector<FeatureMaker> features() {
    FeatureMaker windows;
    windows.name = "windows";
    windows.preparePlatform = [](platform::Platform& p) -> std::shared_ptr<void> {
        // Outside the snapshot mode the platform stays as it is, and null says there is nothing to
        // keep.
        if (!p.defaults || !Snapshot::isRequested(p.env)) return nullptr;
        struct Swapped {
            std::shared_ptr<SnapshotDefaults> defaults;
            std::shared_ptr<SnapshotApps> apps;
        };
        auto swapped = std::make_shared<Swapped>();
        // The wrapper is built on the real defaults before the pointer is replaced; the other way
        // round it would wrap itself.
        swapped->defaults = std::make_shared<SnapshotDefaults>(*p.defaults);
        p.defaults = swapped->defaults.get();
        if (p.env && DemoSample::active(*p.env)) {
            // One object stands in for both the apps and the file information, so it has to
            // receive both old pointers before either is overwritten.
            swapped->apps = std::make_shared<SnapshotApps>(p.apps, p.fileInfo);
            p.apps = swapped->apps.get();
            p.fileInfo = swapped->apps.get();
        }
        // The platform now holds bare pointers into this object, so the caller must keep the
        // result as long as it uses the platform. Though typed void, the shared pointer still
        // destroys both replacements.
        return swapped;
    };
    windows.make = [](Core& core) {
        Engines& engines = core.engines();
        auto wired = std::make_shared<Wired>();
        // The self-test and the presentation shots are not the hub's: they stay with whoever had them.
        wired->hub = std::make_shared<WindowHub>(engines, core.shellLinks().modes);
        WindowHub& hub = *wired->hub;
        const auto& p = engines.platform;
        const std::string appName = AppInfo::name(*p.bundle);
        std::function<void()> checkForUpdates;
        // A build tree or a system package does not update itself: no item. The hooks are read
        // when chosen, so the update feature's plug answers, whichever order the features came in.
        if (p.bundle && p.bundle->installFolder())
            checkForUpdates = [&core, appName] {
                // Without an update feature the item does nothing when chosen.
                if (UpdateHooks* updates = core.shellLinks().updates)
                    updates->checkNow(appName, std::string(AppInfo::version), AppInfo::updateSource());
            };
        wired->standard =
            std::make_unique<StandardMenus::StandardWindows>(StandardMenus::StandardWindows::Services::of(p));
        // The handlers come from the standard windows, so those are made first and, in Wired,
        // destroyed after the menus.
        wired->menus = std::make_unique<WindowMenus>(hub, engines, std::move(checkForUpdates), wired->standard->handlers());

        hub.setLoginItem(p.loginItem);

        // After the hub, which installs an appearance hook of its own.
        followAppearance(engines.prefs, core.platform().appearance);

        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                             [menus = std::weak_ptr<WindowMenus>(std::shared_ptr<WindowMenus>(wired, wired->menus.get()))] {
                                 if (auto m = menus.lock()) m->release();
                             });

        FeaturePlug plug;
        plug.shell.windows = &hub;
        plug.shell.modes = &hub;
        plug.shell.mainMenu = wired->menus.get();
        WindowMenus* menus = wired->menus.get();
        // The hub and the menus both need the delegate: the hub makes no window without it, and
        // the menus build no bar.
        plug.shell.attach = [&hub, menus](AppDelegate& delegate) {
            hub.attach(delegate);
            menus->attach(delegate);
        };
        // The shell links above are bare pointers into wired, so they are valid only while this
        // owner is held.
        plug.owner = wired;
        return plug;
    };

    // The macro feature's toast comes before every feature that shows a notice while it is made.
    std::vector<FeatureMaker> out{std::move(windows), LauncherFeature::maker(), MacroFeature::toast(),
                                  PresentFeature::feature(), WindowFeature::feature(), ClipboardFeature::maker()};
    // The rest of the macro feature's makers; its toast stands in the list above so that it comes
    // before them.
    for (FeatureMaker& m : MacroFeature::makers()) out.push_back(std::move(m));
    out.push_back(RemapFeature::maker());
    out.push_back(PaletteFeature::maker());
    out.push_back(StandardMenusFeature::maker());
    out.push_back(ClaudeFeature::maker());
    return out;
}

} // namespace WindowWiring

} // namespace varnok
