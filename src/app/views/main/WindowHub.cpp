/*
 * Makes and keeps the main window, its placement and the settings window, and answers the
 * delegate's calls to show them. No window can be made until attach() has given the hub its
 * delegate; later calls reuse what the first one made. The windows get callbacks that look the
 * delegate up when they run. Showing a window turns the Dock state on directly, while a closed
 * window leads to applyDock(), run from the event loop. Deferred work carries a token from guard_,
 * so it does nothing once the hub is gone.
 */
#include "app/views/main/WindowHub.h"

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "app/Engines.h"
#include "app/Snapshot.h"
#include "app/shell/AppDelegate.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/WindowPlacement.h"
#include "app/views/onboarding/Onboarding.h"
#include "app/views/settings/SettingsWindow.h"
#include "app/views/snapshot/SnapshotRun.h"
#include "base/Scheduler.h"
#include "keyboard/DemoSample.h"
#include "look/Theme.h"
#include "platform/QuitSignal.h"
#include "platform/qt/QtHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace varnok {

WindowHub::WindowHub(Engines& engines, SpecialModes* others) : engines_(engines), others_(others) {
    // The engines must outlive the hub: the hook captures this, and the destructor still writes to
    // prefs to take it out.
    engines_.prefs.setApplyAppearance([this](std::optional<Appearance> forced) { applyAppearance(forced); });
    // The windows watch the model, which goes with the delegate: they go first, on the way out.
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this, alive = guard_.token()] {
            // The connection belongs to the application object and can outlast the hub, so the
            // token is asked before this is touched.
            if (alive) closeAll();
        });
}

// The placement holds a reference to the main window and the snapshot's hooks reach into the hub's
// windows, so both go before the window does. The pointers are left empty, so makeWindow() and
// showSettings() would build anew.
void WindowHub::closeAll() {
    snapshot_.reset();
    placement_.reset();
    settings_.reset();
    window_.reset();
}

// Ends the token first, so callbacks still queued find it dead. The members then go in reverse
// order of declaration, which again puts the placement before the window it refers to.
WindowHub::~WindowHub() {
    guard_.end();
    engines_.prefs.setApplyAppearance({});
}

void WindowHub::attach(AppDelegate& delegate) { delegate_ = &delegate; }

void WindowHub::exit(int status) {
    if (exit_) exit_(status);
    else QCoreApplication::exit(status);
}

// --- the main window ---------------------------------------------------------------------------------

ContentView::PaneFactory WindowHub::composedPanes() {
    return [this](Feature feature, ContentView& content) -> QWidget* {
        if (!delegate_) return nullptr;
        // The first plug with this feature and a make function wins; a matching plug without one
        // is passed over and the search goes on.
        for (const FeaturePane& pane : delegate_->core().panes())
            if (pane.feature == feature && pane.make) return pane.make(content.model());
        return nullptr;
    };
}

std::function<int()> WindowHub::clipboardCount() {
    return [this] {
        // Looked up at each call, so a count asked for before the delegate or the clipboard link
        // exists is 0 and later ones are real.
        ClipboardWatch* c = delegate_ ? delegate_->core().modelLinks().clipboard : nullptr;
        return c ? c->count() : 0;
    };
}

std::function<Subscription(std::function<void()>)> WindowHub::watchClipboard() {
    return [this](std::function<void()> fn) {
        // Unlike the count, the link is looked up once, when the caller subscribes. Without it the
        // caller gets an empty Subscription, and fn is not called even if a clipboard link appears
        // later.
        ClipboardWatch* c = delegate_ ? delegate_->core().modelLinks().clipboard : nullptr;
        return c ? c->observeCount(std::move(fn)) : Subscription();
    };
}

void WindowHub::makeWindow() {
    // Before attach() this returns with window_ still null, so callers have to test the window
    // afterwards.
    if (window_ || !delegate_) return;
    const auto& p = engines_.platform;
    AppModel& model = delegate_->model();
    // The values go in by position, in the same order as in runSnapshot(); a change to Services
    // has to be made in both places.
    ContentView::Services services{model,
                                   engines_.prefs,
                                   engines_.switches,
                                   *p.defaults,
                                   *p.permissions,
                                   *p.workspace,
                                   AppInfo::name(*p.bundle),
                                   [this] { showSettings(); },
                                   clipboardCount(),
                                   composedPanes(),
                                   watchClipboard()};
    const bool demo = p.env && DemoSample::active(*p.env);
    // In the demo the subtitle stays empty, so the real machine name does not show.
    const std::string subtitle = (demo || !p.host) ? std::string() : AppInfo::machineName(*p.host);
    window_ = std::make_unique<MainWindow>(std::move(services), AppInfo::name(*p.bundle), subtitle);
    if (makeMenuBar_)
        if (QMenuBar* bar = makeMenuBar_(window_.get())) window_->setMenuBar(bar);
    placement_ = std::make_unique<WindowPlacement>(*window_, legacyAutosaveName, *p.defaults, *p.screens, p.env);
    placement_->restore();
    // The arrangement is read from the platform's screens; Qt only says when it may have changed.
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved})
        if (qGuiApp) QObject::connect(qGuiApp, signal, window_.get(), [this] { screensChanged(); });
    // Set after restore(), so the geometry restored there does not come back through this hook.
    // The test covers closeAll(), where the placement goes before the window.
    window_->setOnMoveOrResize([this] {
        if (placement_) placement_->save();
    });
    window_->setOnClose([this, alive = guard_.token()] {
        // After the close has been handled, so the closing window no longer counts.
        QTimer::singleShot(0, [this, alive] {
            // This timer has no context object to cancel it, so only the token stops it after the
            // hub is gone.
            if (alive) applyDock();
        });
    });
}

void WindowHub::screensChanged() {
    if (placement_) placement_->screensChanged();
}

void WindowHub::showMainWindow() {
    if (!delegate_) return;
    AppModel& model = delegate_->model();
    auto& defaults = *engines_.platform.defaults;
    // A login-item start put the onboarding off until the window is first opened.
    if (Onboarding::shouldShow(defaults) && delegate_->launchedAtLogin() && !loginOnboardingDone_ &&
        !model.showOnboarding.get()) {
        // Set before the wait, so opening the window again during the delay does not queue the
        // sheet twice. The flag is not stored and lasts for this run only.
        loginOnboardingDone_ = true;
        engines_.platform.scheduler->after(onboardingDelay, guard_.wrap([this] {
            if (delegate_) delegate_->model().showOnboarding.set(true);
        }));
    }
    makeWindow();
    // A signal that came while the window was made ends the program before it is shown.
    if (!window_ || platform::quitPending()) return;
    // applyDock() would not do here: the window is not visible yet, so under whileOpen it could
    // answer false.
    if (engines_.prefs.dockMode.get() != DockMode::never) setDockRegular(true);
    window_->show();
    platform::QtHost::raise(*window_);
    platform::QtHost::activate(*window_);
    // Waits one turn of the event loop, so focus given while the window is shown and activated is
    // cleared too. The window is the timer's context, so w cannot dangle.
    QTimer::singleShot(0, window_.get(), [w = window_.get()] {
        if (QWidget* focused = w->focusWidget()) focused->clearFocus();
    });
}

// Opens the sheet whether or not Onboarding::shouldShow() asks for it. showMainWindow() may queue
// it as well; both timers only set the same flag to true.
void WindowHub::showOnboarding() {
    showMainWindow();
    engines_.platform.scheduler->after(onboardingDelay, guard_.wrap([this] {
        if (delegate_) delegate_->model().showOnboarding.set(true);
    }));
}

void WindowHub::addEntry() {
    if (!delegate_) return;
    AppModel& model = delegate_->model();
    // The feature is chosen before the window is made, and the blank entry is set last, when there
    // is a window to edit it in.
    model.feature.set(Feature::launcher);
    showMainWindow();
    model.editing.set(LaunchEntry{});
}

void WindowHub::showSettings() {
    if (!delegate_) return;
    if (!settings_) {
        SettingsActions actions;
        actions.showOnboarding = [this] { showOnboarding(); };
        actions.addPauseKey = [this] {
            if (delegate_) delegate_->addPauseKey();
        };
        actions.exportBackup = [this] {
            if (delegate_) delegate_->model().exportSettings();
        };
        actions.importBackup = [this] {
            if (delegate_) delegate_->model().importSettings();
        };
        actions.revealSafetyFolder = [this] {
            if (delegate_) delegate_->model().revealSafetyFolder();
        };
        // The login item and the menu bar factory are read while the window is made, so both have
        // to be set before the first call.
        SettingsServices services{engines_.prefs, delegate_->model(), engines_.store, engines_.platform, loginItem_,
                                  std::move(actions)};
        settings_ = std::make_unique<SettingsWindow>(std::move(services));
        if (makeMenuBar_)
            if (QMenuBar* bar = makeMenuBar_(settings_.get())) settings_->setMenuBar(bar);
        settings_->setOnClose([this, alive = guard_.token()] {
            QTimer::singleShot(0, [this, alive] {
                if (alive) applyDock();
            });
        });
    }
    if (engines_.prefs.dockMode.get() != DockMode::never) setDockRegular(true);
    settings_->present();
}

// --- the Dock rule -----------------------------------------------------------------------------------

void WindowHub::setDockRegular(bool regular) {
    // The state starts as true, so a first call with true reports nothing and a first false is
    // reported. It is also stored without a hook, so a hook set later hears only of the next
    // change.
    if (regular == dockRegular_) return;
    dockRegular_ = regular;
    if (onDock_) onDock_(regular);
}

void WindowHub::applyDock() { applyDockClosing(nullptr); }

void WindowHub::applyDockClosing(const QWidget* closing) {
    // The closing window counts as gone even while still visible. Under whileOpen, closing the
    // main window with the settings open keeps the Dock state on; closing the settings too turns
    // it off.
    auto shownHere = [closing](const QWidget* w) { return w && w != closing && w->isVisible(); };
    const bool open = shownHere(window_.get()) || shownHere(settings_.get());
    switch (engines_.prefs.dockMode.get()) {
    case DockMode::always: setDockRegular(true); break;
    case DockMode::whileOpen: setDockRegular(open); break;
    case DockMode::never: setDockRegular(false); break;
    }
}

// --- the start-up's questions ------------------------------------------------------------------------

bool WindowHub::onboardingShouldShow() { return Onboarding::shouldShow(*engines_.platform.defaults); }

void WindowHub::prepareFresh(AppModel& model) {
    Onboarding::prepareFresh(model, engines_.prefs, *engines_.platform.defaults);
}

void WindowHub::applyAppearance(std::optional<Appearance> forced) {
    if (!forced) Theme::force(std::nullopt);
    else Theme::force(*forced == Appearance::dark ? Look::dark : Look::light);
}

// --- the modes ---------------------------------------------------------------------------------------

void WindowHub::runSelfTest() {
    if (others_) others_->runSelfTest();
}

void WindowHub::runPresentShots(const std::string& folder, std::function<void()> done) {
    // Without another handler done is still called, at once, so a caller waiting for it goes on.
    if (others_) others_->runPresentShots(folder, std::move(done));
    else if (done) done();
}

void WindowHub::runSnapshot() {
    // There is no model to draw from, so the process ends with a status of its own instead of
    // waiting for a run that never starts.
    if (!delegate_) {
        exit(Snapshot::nothingToDraw);
        return;
    }
    AppModel& model = delegate_->model();
    SnapshotRun::Hooks hooks;
    hooks.mainWindow = [this]() -> MainWindow* {
        makeWindow();
        return window_.get();
    };
    hooks.content = [this, &model] {
        const auto& p = engines_.platform;
        // A content view outside the main window. Its settings callback is empty, so it cannot
        // open the settings window.
        return std::make_unique<ContentView>(ContentView::Services{model, engines_.prefs, engines_.switches,
                                                                   *p.defaults, *p.permissions, *p.workspace,
                                                                   AppInfo::name(*p.bundle), {}, clipboardCount(), composedPanes(),
                                                                   watchClipboard()});
    };
    hooks.exit = [this](int status) { exit(status); };
    // No null test is needed: the check at the top has passed, and the hub never sets delegate_
    // back to null.
    hooks.featureMode = [this](const std::string& mode) { return delegate_->core().snapshotMode(mode); };
    snapshot_ = std::make_unique<SnapshotRun>(engines_, model, std::move(hooks));
    snapshot_->start();
}

} // namespace varnok
