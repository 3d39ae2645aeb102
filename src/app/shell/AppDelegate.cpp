/*
 * Carries the shell from launch to quit and keeps the status item in step with the model. The
 * launch picks a special mode or the normal start; the normal one loads the model, opens the URLs
 * queued until then, builds the menu and only then watches the pause and the feature switches.
 * Later changes arrive through guarded callbacks, which edit menu_ in place and push it whole to
 * the status item. The menu has two variable stretches, the macros and the tools, found again by
 * stored counts, so each refill must update its count together with the list.
 */
#include "app/shell/AppDelegate.h"

#include "app/Engines.h"
#include "app/shell/FrontApp.h"
#include "base/L10n.h"
#include "base/StartHeap.h"
#include "base/Task.h"
#include "keyboard/Accessibility.h"
#include "platform/Environment.h"
#include "platform/HostInfo.h"
#include "platform/LaterStarts.h"
#include "platform/LinkTypes.h"
#include "platform/QuitSignal.h"
#include "platform/SystemLog.h"
#include "platform/Wake.h"
#include "app/AppInfo.h"
#include "app/shell/StatusImage.h"

#include <QApplication>

#include <cmath>
#include <ctime>
#include <sys/resource.h>

namespace varnok {

namespace {
// The URL is taken by value because the coroutine outlives the call that started it. The token is
// tested after the wait, before anything is handled, since the delegate can end while the earlier
// application is being brought back.
Task<void> restoreThenHandle(FrontApp& front, UrlActions* urls, std::string url, WeakGuard::Token alive) {
    co_await front.restore();
    if (!alive || !urls) co_return;
    urls->handle(url);
}
} // namespace

// The links are copied here, so the delegate keeps working with the set the core held at this
// moment. The platform callbacks below capture a bare this, without the guard; the destructor has
// to take each of them back.
AppDelegate::AppDelegate(Core& core, FrontApp& frontApp)
    : core_(core), engines_(core.engines()), statusBar_(core.platform().statusBar), frontApp_(frontApp),
      links_(core.shellLinks()), modelLinks_(core.modelLinks()), model_(core.model()) {
    const platform::Platform& p = core.platform();
    if (p.laterStarts) {
        p.laterStarts->onURLs = [this](const std::vector<std::string>& urls) { open(urls); };
        p.laterStarts->onReopen = [this] { applicationShouldHandleReopen(); };
    }
    if (p.wake) p.wake->onWake = [this] { systemDidWake(); };
    if (links_.attach) links_.attach(*this);
}

// Ending the guard silences the wrapped callbacks, some of which may still sit in the scheduler.
// The callbacks that hold a bare this are not covered by it and are cleared one by one.
AppDelegate::~AppDelegate() {
    guard_.end();
    if (links_.macros) links_.macros->setOnMenubarChange({});
    const platform::Platform& p = core_.platform();
    if (p.laterStarts) {
        p.laterStarts->onURLs = nullptr;
        p.laterStarts->onReopen = nullptr;
    }
    if (p.wake) p.wake->onWake = nullptr;
}

// Binds a member function for menu items and observers, so that a call arriving after the
// delegate's end does nothing.
std::function<void()> AppDelegate::weakly(void (AppDelegate::*method)()) {
    return guard_.wrap([this, method] { (this->*method)(); });
}

// A platform without an environment reads as one where the variable is unset. Unset and
// set-but-empty stay distinct, which the launch modes rely on.
std::optional<std::string> AppDelegate::env(const char* name) const {
    if (!engines_.platform.env) return std::nullopt;
    return engines_.platform.env->get(name);
}

std::string AppDelegate::appName() const { return AppInfo::name(*engines_.platform.bundle); }

// --- the application's life ------------------------------------------------------------------------

void AppDelegate::applicationWillFinishLaunching(bool launchedAsLoginItem) { launchedAtLogin_ = launchedAsLoginItem; }

// The order matters. The special modes return before the model loads, so in them loaded_ stays
// false, URLs stay queued and no status item is built. The normal start loads the model first,
// since the menu, the windows and the queued URLs all work on it.
void AppDelegate::applicationDidFinishLaunching() {
    if (links_.updates && links_.updates->beginLaunch()) return;
    if (links_.registerFont) links_.registerFont();
    if (links_.mainMenu) links_.mainMenu->build();

    // Present is enough, empty too: the run then ends with its report unwritten.
    if (env(selfTestKey)) {
        setProgramIcon();
        if (links_.modes) links_.modes->runSelfTest();
        return;
    }
    if (auto v = env(presentShotKey)) {
        setProgramIcon();
        if (links_.modes) links_.modes->runPresentShots(*v, guard_.wrap([this] { terminate(); }));
        return;
    }
    // Unlike the self-test, this mode needs a non-empty value; an empty one falls through to the
    // normal start. An appearance name that matches no case is ignored.
    if (auto v = env(snapshotKey); v && !v->empty()) {
        setProgramIcon();
        if (auto look = env(appearanceKey); look && links_.windows)
            if (auto a = caseNamed<Appearance>(*look)) links_.windows->applyAppearance(forcedAppearance(*a));
        if (links_.modes) links_.modes->runSnapshot();
        return;
    }

    // Set before any window of the normal start is shown.
    if (links_.windows) links_.windows->applyAppearance(forcedAppearance(engines_.prefs.appearance.get()));
    model_.load();
    logLoaded();
    StartHeap::settle();
    // A signal's quit comes from the event loop, which waits for this turn: between its stages the
    // start looks whether one came, and ends there.
    if (quitSignalled()) return;
    // After the model: drawing it loads the first font face, which the keys need not wait for.
    setProgramIcon();
    if (quitSignalled()) return;
    if (links_.windows) links_.windows->prepareFresh(model_);
    loaded_ = true;
    frontApp_.start();
    // loaded_ is already true, so a URL arriving from here on is opened at once instead of queued.
    // The exchange empties the queue before the loop, and the early URLs are opened in the order
    // they came.
    std::vector<std::string> early = std::exchange(pendingURLs_, {});
    for (const std::string& url : early) openOne(url);
    buildStatusItem();
    installObservers();
    if (quitSignalled()) return;
    // Needs the status item from buildStatusItem: the first applySwitches in here decides whether
    // the item is visible and puts in the tool items, which the build itself does not fill.
    watchSwitches();
    if (quitSignalled()) return;

    // The onboarding takes precedence over the main window. A start at login skips it, yet still
    // opens the main window when there are no entries.
    if (links_.windows && links_.windows->onboardingShouldShow() && !launchedAtLogin_) {
        links_.windows->showOnboarding();
    } else if (model_.entries.get().empty()) {
        showMainWindow();
    }
    if (quitSignalled()) return;

    if (links_.updates) {
        links_.updates->setTint(tintLight, tintDark);
        links_.updates->checkAtLaunch(appName(), std::string(AppInfo::version), AppInfo::updateSource());
    }

    // Only a normal start claims the program's links.
    if (auto* types = engines_.platform.linkTypes) {
        // A failed registration costs only the links: it is logged and the start counts as
        // complete.
        try {
            types->registerHandler();
        } catch (const std::exception& e) {
            if (engines_.platform.log)
                engines_.platform.log->write(std::string("varnok: cannot register as the handler of its URLs: ") + e.what());
        }
    }
}

// On true the quit has already been requested, so the caller must return without starting anything
// more.
bool AppDelegate::quitSignalled() {
    if (!platform::quitPending()) return false;
    terminate();
    return true;
}

// Every window of the program carries its icon (drawn with the icon font), set before the first one opens.
void AppDelegate::setProgramIcon() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setWindowIcon(StatusImage::programIcon());
}

// The start-up's one figure, for the start-up benchmark (which asks for it with VARNOK_VERBOSE) and
// the system log; a normal start prints nothing.
void AppDelegate::logLoaded() const {
    const platform::Platform& p = engines_.platform;
    if (!p.log || !p.host) return;
    if (auto since = p.host->secondsSinceStart())
        p.log->note("varnok: loaded in " + std::to_string(std::lround(*since * 1000)) + " ms since the process started",
                    env(platform::verboseKey).has_value());
    // The CPU time beside it: unlike the wall time, load on the machine does not inflate it.
    if (p.log && env(platform::verboseKey)) {
        // Split as the kernel counts it: the system's share is mostly the loading of the libraries.
        rusage use{};
        ::getrusage(RUSAGE_SELF, &use);
        // Seconds and microseconds become one rounded figure: 1 s and 234567 µs give 1000 +
        // 234.567, printed as 1235.
        const auto ms = [](const timeval& t) { return std::to_string(std::lround(t.tv_sec * 1000.0 + t.tv_usec / 1000.0)); };
        p.log->note("varnok: " + std::to_string(std::lround(double(std::clock()) * 1000.0 / CLOCKS_PER_SEC)) +
                        " ms of CPU to the loaded model (" + ms(use.ru_utime) + " ms user, " + ms(use.ru_stime) +
                        " ms system, " + std::to_string(use.ru_minflt + use.ru_majflt) + " page faults)",
                    true);
    }
}

void AppDelegate::installObservers() {
    // The wake and became-active observers are the entry points systemDidWake() and
    // applicationDidBecomeActive(); they act only once this flag is set.
    observing_ = true;
    observers_.push_back(engines_.notifications.addObserver(
        Notifications::launcherFailed, guard_.wrap([this](const NotificationCenter::UserInfo&) { flashStatusWarning(); })));
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    if (!loaded_) {
        pendingURLs_.insert(pendingURLs_.end(), urls.begin(), urls.end());
        return;
    }
    for (const std::string& url : urls) openOne(url);
}

// A run URL first gives the front back to the previous application, so it finishes later, as a
// task in runs_, and opens no window. Every other URL is handled at once and followed by the main
// window.
void AppDelegate::openOne(const std::string& url) {
    if (links_.urls && links_.urls->isRun(url)) {
        runs_.start(restoreThenHandle(frontApp_, links_.urls, url, guard_.token()));
        return;
    }
    if (links_.urls) links_.urls->handle(url);
    showMainWindow();
}

bool AppDelegate::applicationShouldHandleReopen() {
    showMainWindow();
    return false;
}

void AppDelegate::applicationWillTerminate() {
    // The last edits reach the disk whatever asked the program to quit (a signal too).
    model_.flushWritesAtQuit();
    engines_.caps.set(false, false);
    if (links_.updates) links_.updates->willTerminate();
}

void AppDelegate::systemDidWake() {
    // False in the special modes and until installObservers has run, so a wake during the start
    // changes nothing.
    if (!observing_) return;
    // The model decides from the rules it gave the tap, and maps only while the tap really runs.
    model_.applyCapsMapping(true);
}

void AppDelegate::applicationDidBecomeActive() {
    if (observing_) model_.refreshKM();
}

// --- menu actions ----------------------------------------------------------------------------------

void AppDelegate::showMainWindow() {
    if (links_.windows) links_.windows->showMainWindow();
}

void AppDelegate::showSettings() {
    if (links_.windows) links_.windows->showSettings();
}

void AppDelegate::addEntry() {
    if (links_.windows) links_.windows->addEntry();
}

void AppDelegate::togglePause() { model_.paused.set(!model_.paused.get()); }

// The remap feature is enabled before it is selected, because applySwitches moves the selection
// away from a disabled feature. The disabled set is stored after the switch changes, so that the
// preference holds the new state.
void AppDelegate::addPauseKey() {
    engines_.switches.set(Feature::remap, true);
    engines_.prefs.disabledFeatures.set(engines_.switches.disabled());
    model_.feature.set(Feature::remap);
    showMainWindow();
    RemapTarget target = RemapTarget::make(RemapTargetKind::system);
    target.system = SystemAction::togglePause;
    model_.editingRule.set(RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, target));
}

// The macro's id travels as text in the item; text that does not parse as an id is ignored.
void AppDelegate::runMenuMacro(const platform::StatusMenuItem& item) {
    auto id = Uuid::parse(item.represented);
    if (!id || !links_.macros) return;
    links_.macros->runFromMenu(*id);
}

void AppDelegate::findMacro() {
    if (links_.macros) links_.macros->showFinder();
}

void AppDelegate::terminate() {
    if (links_.terminate) links_.terminate();
}

// --- the status item -------------------------------------------------------------------------------

platform::StatusIcon AppDelegate::iconFor(bool warning, bool paused) {
    // A warning wins over the pause in the choice of symbol, but the paused flag is passed on
    // regardless: with both true the result is the warning symbol marked as paused.
    return {warning ? "warning" : paused ? "pause" : "keyboard_command_key", paused};
}

// Lays out the fixed items and leaves the macro stretch empty for refillMacroItems. Without macros
// the finder item is at index 3, the pause item at 5, its separator at 6 and the settings at 7,
// which is where the tools are later inserted. An item added or moved here shifts these places, so
// pauseIndex() and the offset in refillToolItems() must be changed with it.
void AppDelegate::buildStatusItem() {
    if (!statusBar_) return;
    statusItem_ = statusBar_->makeItem();
    updateStatusImage(false);
    statusItem_->setToolTip(appName());

    using platform::StatusMenuItem;
    const std::string name = appName();
    menu_.clear();
    menu_.push_back(StatusMenuItem::make(L("%@を開く", name), weakly(&AppDelegate::showMainWindow)));
    menu_.push_back(StatusMenuItem::make(L("追加…"), weakly(&AppDelegate::addEntry)));
    menu_.push_back(StatusMenuItem::line());
    // Taken from the list's size, so items added above this point move the macro stretch along
    // with them.
    macroMenuStart_ = static_cast<int>(menu_.size());
    macroMenuCount_ = 0;
    menu_.push_back(StatusMenuItem::make(L("マクロを名前で選ぶ…"), weakly(&AppDelegate::findMacro)));
    menu_.push_back(StatusMenuItem::line());
    menu_.push_back(StatusMenuItem::make(AppModel::pauseItemTitle(false), weakly(&AppDelegate::togglePause)));
    menu_.push_back(StatusMenuItem::line());
    menu_.push_back(StatusMenuItem::make(L("設定…"), weakly(&AppDelegate::showSettings)));
    menu_.push_back(StatusMenuItem::make(L("%@を終了", name), weakly(&AppDelegate::terminate)));

    if (links_.macros) links_.macros->setOnMenubarChange(weakly(&AppDelegate::refillMacroItems));
    toolMenuCount_ = 0;
    toolWatches_.clear();
    toolWatches_.push_back(model_.palettes.observe(weakly(&AppDelegate::refillToolItems)));
    toolWatches_.push_back(model_.presentSettings.observe(weakly(&AppDelegate::refillToolItems)));
    refillMacroItems();
}

// A tool is listed only when its handoff exists and its feature is enabled; the presentation tools
// also need their own setting.
std::vector<platform::StatusMenuItem> AppDelegate::toolItems() {
    using platform::StatusMenuItem;
    std::vector<StatusMenuItem> items;
    const handoff::Handoffs& to = core_.handoffs();
    if (to.present && engines_.switches.enabled(Feature::present)) {
        const PresentSettings& s = model_.presentSettings.get();
        const std::pair<PresentAction, bool> tools[] = {{PresentAction::draw, s.draw.enabled},
                                                        {PresentAction::whiteboard, s.whiteboard.enabled},
                                                        {PresentAction::cursor, s.cursor.enabled},
                                                        {PresentAction::timer, s.timer.enabled}};
        // A press alone: a drawing held by its key stays until it is ended on screen.
        for (const auto& [action, on] : tools)
            if (on)
                items.push_back(StatusMenuItem::make(label(action), guard_.wrap([this, a = action] {
                                                         // The handoff is looked up again at the click, not
                                                         // captured, so one that has gone since the menu was
                                                         // filled is skipped.
                                                         if (auto* present = core_.handoffs().present) present->down(a);
                                                     })));
    }
    if (to.clipboard && engines_.switches.enabled(Feature::clipboard))
        items.push_back(StatusMenuItem::make(L("クリップボードの履歴"), guard_.wrap([this] {
                                                 if (auto* clipboard = core_.handoffs().clipboard) clipboard->toggle();
                                             })));
    if (to.palettes && engines_.switches.enabled(Feature::palette))
        for (const KeyPalette& palette : model_.palettes.get())
            items.push_back(StatusMenuItem::make(L("パレット「%@」", palette.name),
                                                 guard_.wrap([this, id = palette.id] {
                                                     if (auto* palettes = core_.handoffs().palettes) palettes->toggle(id);
                                                 }),
                                                 palette.id.string()));
    // The separator exists only with tools before it, and it counts as one of the items: two
    // presentation tools, the clipboard and two palettes make a toolMenuCount_ of 6.
    if (!items.empty()) items.push_back(StatusMenuItem::line());
    return items;
}

void AppDelegate::refillToolItems() {
    if (!statusItem_ || menu_.empty()) return;
    // After the pause item and its separator.
    const auto at = menu_.begin() + static_cast<std::ptrdiff_t>(pauseIndex() + 2);
    menu_.erase(at, at + toolMenuCount_);
    std::vector<platform::StatusMenuItem> items = toolItems();
    // The erase invalidated the old iterator, so the place is computed anew. The pause item lies
    // before this stretch, so its index is unchanged by the edit.
    menu_.insert(menu_.begin() + static_cast<std::ptrdiff_t>(pauseIndex() + 2), items.begin(), items.end());
    toolMenuCount_ = static_cast<int>(items.size());
    pushMenu();
}

std::size_t AppDelegate::pauseIndex() const {
    // The finder item and a separator stand between the macros and the pause item.
    return static_cast<std::size_t>(macroMenuStart_ + macroMenuCount_ + 2);
}

// Replaces exactly macroMenuCount_ items and then stores the new count. Until that is stored
// pauseIndex() is wrong, so nothing in between may use it. The tools behind the stretch move along
// and are found again through the new count.
void AppDelegate::refillMacroItems() {
    if (!statusItem_ || menu_.empty()) return;
    auto begin = menu_.begin() + macroMenuStart_;
    menu_.erase(begin, begin + macroMenuCount_);
    std::vector<MenuMacro> macros;
    // With the macro feature off the list stays empty, so a refill removes the macros that were
    // shown.
    if (links_.macros && engines_.switches.enabled(Feature::macro)) macros = links_.macros->menubarMacros();
    std::vector<platform::StatusMenuItem> items;
    for (const MenuMacro& m : macros) {
        std::string id = m.id.string();
        items.push_back(platform::StatusMenuItem::make(
            m.name,
            guard_.wrap([this, id] {
                // The action receives no item, so one holding just the id is made for
                // runMenuMacro.
                platform::StatusMenuItem chosen;
                chosen.represented = id;
                runMenuMacro(chosen);
            }),
            id));
    }
    menu_.insert(menu_.begin() + macroMenuStart_, items.begin(), items.end());
    macroMenuCount_ = static_cast<int>(items.size());
    pushMenu();
}

// menu_ is the master copy; an edit to it reaches the status item only through this call.
void AppDelegate::pushMenu() {
    if (statusItem_) statusItem_->setMenu(menu_);
}

void AppDelegate::updateStatusImage(bool warning) {
    // Kept even without a status item, so statusIcon() still reports the current state.
    icon_ = iconFor(warning, model_.paused.get());
    if (statusItem_) statusItem_->setIcon(icon_);
}

// The reset reads the pause state when it fires, so a program paused meanwhile gets its pause
// icon. A pause change also ends the warning early, because pauseChanged() redraws the icon
// without it.
void AppDelegate::flashStatusWarning() {
    updateStatusImage(true);
    // Earlier flashes keep their own reset: two failures 3 s apart end 5 s after the first.
    engines_.platform.scheduler->after(warningSeconds, guard_.wrap([this] { updateStatusImage(false); }));
}

void AppDelegate::watchSwitches() {
    // The value current now is never delivered; after that an assignment repeating the value last
    // delivered is dropped.
    pauseWatch_ = model_.paused.observe([this, alive = guard_.token()](const bool&, const bool& now) {
        if (!alive) return;
        if (lastPause_ && *lastPause_ == now) return;
        lastPause_ = now;
        // The work is posted, so it runs after the assignment to paused has returned. The value is
        // captured by copy, as the reference is good only during this call.
        engines_.platform.scheduler->post(guard_.wrap([this, now] { pauseChanged(now); }));
    });
    // A toggle from here takes the same way as the menu's: it sets paused, and the observer above
    // does the rest.
    observers_.push_back(engines_.notifications.addObserver(
        FeatureSwitch::togglePause, guard_.wrap([this](const NotificationCenter::UserInfo&) { togglePause(); })));
    observers_.push_back(engines_.notifications.addObserver(
        FeatureSwitch::changed, guard_.wrap([this](const NotificationCenter::UserInfo&) { applySwitches(); })));
    // Nothing has applied the switches to the status item yet, so the first pass is made by hand.
    applySwitches();
}

// The index test keeps the title change inside menu_. The icon and the hot keys are refreshed even
// without a status item; the toast needs both its preference and a place to show it.
void AppDelegate::pauseChanged(bool paused) {
    if (statusItem_ && pauseIndex() < menu_.size()) {
        menu_[pauseIndex()].title = AppModel::pauseItemTitle(paused);
        pushMenu();
    }
    updateStatusImage(false);
    model_.registerHotKeys();
    model_.applyWindowSettings();
    if (engines_.prefs.pauseNotify.get() && modelLinks_.toast) {
        AppModel::ToastText t = AppModel::pauseToast(paused, engines_.switches.pauseScope());
        modelLinks_.toast->show(t.text, t.title);
    }
}

void AppDelegate::applySwitches() {
    model_.registerHotKeys();
    model_.applyWindowSettings();
    // When the selected feature has been switched off, the first enabled one in case order takes
    // its place. If none is enabled, the selection stays as it is.
    if (!engines_.switches.enabled(model_.feature.get())) {
        for (const auto& [f, name] : EnumCases<Feature>::cases)
            if (engines_.switches.enabled(f)) {
                model_.feature.set(f);
                break;
            }
    }
    if (statusItem_) {
        // Asked anew on each pass, so a status area that appears later is used at the next switch
        // change. Its absence is logged once per run.
        const bool tray = statusBar_ && statusBar_->available();
        if (!tray && !trayMissingLogged_) {
            trayMissingLogged_ = true;
            if (engines_.platform.log)
                engines_.platform.log->write("varnok: this desktop has no status area; the status item stays hidden");
        }
        statusVisible_ = tray && engines_.prefs.showMenuBarIcon.get();
        statusItem_->setVisible(statusVisible_);
        // Both stretches depend on the switches, so both are rebuilt even when only one feature
        // changed.
        refillMacroItems();
        refillToolItems();
    }
    if (links_.windows) links_.windows->applyDock();
}

} // namespace varnok
