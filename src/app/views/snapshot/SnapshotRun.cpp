/*
 * Draws one screen of the app into an image file and reports the outcome as a status. start()
 * fills the model, reads the mode from the environment and either hands it to a feature or picks a
 * window itself; show() places that window off the displays and schedules draw(), which ends in
 * finish(). The width report shows no window and writes text instead. The scheduled and feature
 * callbacks hold a bare pointer to the run, so it must stay alive until they have run.
 */
#include "app/views/snapshot/SnapshotRun.h"

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "app/Engines.h"
#include "app/Snapshot.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/MainWindow.h"
#include "app/views/onboarding/Onboarding.h"
#include "app/views/onboarding/OnboardingSheet.h"
#include "app/views/settings/SettingsWindow.h"
#include "app/views/snapshot/SnapshotApps.h"
#include "base/Files.h"
#include "base/L10n.h"
#include "keyboard/DemoSample.h"
#include "look/AppPicker.h"
#include "platform/Environment.h"
#include "platform/KeyCodes.h"

#include <QDialog>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace varnok {

namespace {

bool beginsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<std::string> envValue(const Engines& engines, const char* key) {
    if (!engines.platform.env) return std::nullopt;
    return engines.platform.env->get(key);
}

// Both coordinates of the shown window's corner, far enough up and left that a window of the usual
// size lies wholly at negative positions.
constexpr double offscreen = -4000;
// The main window as it first opens on a screen with room for it.
constexpr int mainWidth = 1100, mainHeight = 760;

} // namespace

SnapshotRun::SnapshotRun(Engines& engines, AppModel& model, Hooks hooks)
    : engines_(engines), model_(model), hooks_(std::move(hooks)) {}

SnapshotRun::~SnapshotRun() = default;

// Modes with a variable tail are matched by prefix, the others by their whole name.
// "settings:general" gives settings, while "settingdraft:x" already differs at the eighth letter.
// An unknown mode counts as the main screen, so a misspelt one still draws something.
SnapshotRun::Screen SnapshotRun::screenFor(const std::string& mode) {
    if (mode == "windowchoices") return Screen::windowChoices;
    if (mode == "minwidth") return Screen::minWidth;
    if (mode == "presentfull") return Screen::presentFull;
    if (beginsWith(mode, "onboarding")) return Screen::onboarding;
    if (mode == "palettedetail") return Screen::paletteDetail;
    if (beginsWith(mode, "settingdraft:")) return Screen::settingDraft;
    if (beginsWith(mode, "addsetting:")) return Screen::addSetting;
    if (beginsWith(mode, "settings")) return Screen::settings;
    if (beginsWith(mode, "apppicker")) return Screen::appPicker;
    return Screen::main;
}

SettingsTab SnapshotRun::tabFor(const std::string& mode) {
    // "settings" has eight letters and a separator follows, so the name starts at index 9:
    // "settings:general" gives "general". A bare "settings" or an unknown name falls back to the
    // general tab.
    const std::string name = mode.size() > 9 ? mode.substr(9) : std::string();
    return settingsTabNamed(name).value_or(SettingsTab::general);
}

// Swap and remap match by prefix so that editor modes such as "remapadd" open over their own pane;
// the other features need their exact name. Whatever matches nothing, such as "edit", shows the
// launcher.
Feature SnapshotRun::featureFor(const std::string& mode) {
    if (beginsWith(mode, "swap")) return Feature::swap;
    if (beginsWith(mode, "remap")) return Feature::remap;
    if (mode == "paletteitem" || mode == "palettename") return Feature::palette;
    for (Feature f : {Feature::palette, Feature::macro, Feature::window, Feature::present, Feature::clipboard})
        if (mode == caseName(f)) return f;
    return Feature::launcher;
}

double SnapshotRun::waitFor(Screen screen) {
    switch (screen) {
    case Screen::minWidth: return 0;
    case Screen::settings: return 1.2;
    case Screen::main: return 1.5;
    default: return 1.0;
    }
}

// "remap" alone draws the pane, but a longer name such as "remapadd" draws its sheet. A true
// answer is only a preference: runMain() still draws the window when no sheet is attached.
bool SnapshotRun::drawsSheet(const std::string& mode) {
    return mode == "edit" || mode == "paletteitem" || mode == "palettename" ||
           (beginsWith(mode, "remap") && mode != "remap");
}

// Makes one line of three tab-separated columns with fractions cut off, so 812.9 is written as
// 812.
std::string SnapshotRun::widthLine(Feature feature, double whole, double pane) {
    return std::string(caseName(feature)) + "\t全体 " + std::to_string(static_cast<long long>(std::trunc(whole))) +
           "\t画面だけ " + std::to_string(static_cast<long long>(std::trunc(pane)));
}

// Loads the model in either case: outside the demo, or without an environment, it gets empty lists
// rather than being left as it was. Runs before any window is built here.
void SnapshotRun::prepareModel() {
    const bool demo = engines_.platform.env && DemoSample::active(*engines_.platform.env);
    const std::string machine = engines_.platform.host ? AppInfo::machineName(*engines_.platform.host) : std::string();
    model_.loadSample(demo ? DemoSample::entries() : std::vector<LaunchEntry>{},
                      demo ? MacroSamples::demo(machine) : MacroSamples::Library{});
}

void SnapshotRun::start() {
    path_ = engines_.platform.env ? Snapshot::path(*engines_.platform.env).value_or("") : "";
    prepareModel();
    const std::string mode = envValue(engines_, Snapshot::modeKey).value_or("list");
    // A feature that claims the mode takes over the whole drawing, so the screens below are not
    // looked at; it must call the given function to end the run.
    if (const SnapshotMode* feature = hooks_.featureMode ? hooks_.featureMode(mode) : nullptr) {
        feature->draw(mode, [this](int status) { finish(status); });
        return;
    }
    const Screen screen = screenFor(mode);
    const std::string appName = AppInfo::name(*engines_.platform.bundle);
    auto& p = engines_.platform;

    switch (screen) {
    case Screen::minWidth: runWidthReport(); return;
    case Screen::onboarding: {
        // Only the fresh-install features count as on, in memory only.
        std::set<Feature> off;
        const std::set<Feature> on = Onboarding::freshOn();
        for (const auto& [f, name] : EnumCases<Feature>::cases)
            if (!on.contains(f)) off.insert(f);
        // The override goes in before the preference is set, because the next line copies what the
        // switches then report as disabled.
        engines_.switches.testOverride = off;
        engines_.prefs.disabledFeatures.set(engines_.switches.disabled());
        auto sheet = std::make_unique<OnboardingSheet>(OnboardingSheet::Services{model_, engines_.prefs,
                                                                                  engines_.switches, *p.defaults,
                                                                                  *p.permissions, *p.workspace, appName});
        sheet->setWindowModality(Qt::NonModal);
        QWidget* w = sheet.get();
        own_ = std::move(sheet);
        // The bare pointer stays good for the delayed drawing because own_ holds the sheet as long
        // as the run lives.
        show(w, waitFor(screen), [w] { return w; });
        return;
    }
    case Screen::settings: {
        // Enabled what the user finds enabled; a drawing never clicks them.
        SettingsActions actions;
        actions.showOnboarding = [] {};
        actions.addPauseKey = [] {};
        actions.exportBackup = [] {};
        actions.importBackup = [] {};
        actions.revealSafetyFolder = [] {};
        SettingsServices services{engines_.prefs, model_, engines_.store, p, p.loginItem, std::move(actions)};
        auto window = std::make_unique<SettingsWindow>(std::move(services), tabFor(mode));
        QWidget* w = window.get();
        own_ = std::move(window);
        // SettingsWindow::present() is passed over, since it would center the window on the
        // display and activate it; its sizing step is therefore done here.
        w->adjustSize();
        show(w, waitFor(screen), [w] { return w; });
        return;
    }
    case Screen::appPicker: {
        // The Linux form of the application picker over the sample's applications, never this
        // machine's, so that every machine draws the same; "apppicker:TEXT" with a search typed.
        auto sample = std::make_shared<SnapshotApps>(p.apps, p.fileInfo);
        const auto apps = sample->pickableApplications();
        auto picker = std::make_unique<AppPickerDialog>(sample.get(), *apps, L("選択"), false);
        // The picker was given a bare pointer to the sample, so the run takes over the shared
        // ownership before the local goes out of scope.
        ownData_ = std::move(sample);
        picker->setWindowModality(Qt::NonModal);
        // "apppicker:" is ten characters long, so "apppicker:Mail" types "Mail"; with nothing
        // after the colon the search field is left alone.
        if (mode.size() > 10) picker->search()->setText(QString::fromStdString(mode.substr(10)));
        QWidget* w = picker.get();
        own_ = std::move(picker);
        w->adjustSize();
        show(w, waitFor(screen), [w] { return w; });
        return;
    }
    case Screen::main: runMain(mode); return;
    default:
        // Those screens arrive with their features.
        finish(Snapshot::nothingToDraw, "varnok: the snapshot mode \"" + mode + "\" has no screen in this build");
        return;
    }
}

void SnapshotRun::runMain(const std::string& mode) {
    // Mode, feature and remap filters are set before the window is asked for, because the hook may
    // create it at that moment and it then starts from these values.
    model_.mode.set(mode == "keyboard" ? ViewMode::keyboard : ViewMode::list);
    model_.feature.set(featureFor(mode));
    if (auto group = envValue(engines_, Snapshot::remapGroupKey))
        model_.remapGroup.set(*group == "everywhere" ? RemapGroup::everywhere() : RemapGroup::app(*group));
    if (auto search = envValue(engines_, Snapshot::remapSearchKey)) model_.remapSearch.set(*search);

    MainWindow* window = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
    if (!window) {
        finish(Snapshot::nothingToDraw, "varnok: no main window to draw");
        return;
    }
    // The size a user sees on a screen with room for it, whatever the size of the off-screen one.
    int shownWidth = mainWidth;
    // The whole text must be one finite, positive number: "900" gives 900, while "900px", "-5" and
    // "inf" keep the default of 1100.
    if (auto width = envValue(engines_, Snapshot::widthKey)) {
        char* end = nullptr;
        const double w = std::strtod(width->c_str(), &end);
        if (end != width->c_str() && *end == '\0' && std::isfinite(w) && w > 0) shownWidth = int(w);
    }
    window->resize(shownWidth, mainHeight);

    // The editors the mode asks for; each pane shows its own as a sheet once it exists.
    const auto& rules = model_.rules.get();
    // Both the source key and the target key are unset, which gives the editor of a rule not
    // filled in yet.
    if (mode == "remapadd") {
        RemapTarget t = RemapTarget::make(RemapTargetKind::key);
        t.key = KeyCombo{RemapRule::unsetCode, 0};
        model_.editingRule.set(RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press, t));
    } else if (mode == "remapmenu") {
        RemapTarget t = RemapTarget::make(RemapTargetKind::menu);
        t.menu = {"ファイル", "新規フォルダ"};
        RemapRule r = RemapRule::make(true, 45, SideMod::lshift | SideMod::lcmd, RemapTrigger::press, t);
        r.appScope = AppScope::only;
        r.apps = {"com.apple.finder"};
        model_.editingRule.set(r);
    } else if (mode == "remapwindow") {
        RemapTarget t = RemapTarget::make(RemapTargetKind::window);
        t.window = WindowAction::leftThird;
        model_.editingRule.set(RemapRule::make(true, 123, SideMod::lctrl | SideMod::lopt, RemapTrigger::press, t));
    } else if (mode == "remapheading") {
        // Opens the first heading in the list. Without one no editor is set, and the window itself
        // is drawn.
        for (const RemapRule& r : rules)
            if (r.target.kind == RemapTargetKind::heading) {
                model_.editingRule.set(r);
                break;
            }
    } else if (mode == "remapnew") {
        // A tap-hold rule carries two targets: the one passed to make() for the tap, and
        // holdTarget for the hold.
        RemapRule r = RemapRule::make(true, KeyCode::capsLock, 0, RemapTrigger::tapHold, RemapTarget::make(RemapTargetKind::key));
        r.holdTarget = RemapTarget::make(RemapTargetKind::modifiers);
        r.holdTarget.mods = KeyCombo::hyper;
        r.appScope = AppScope::except;
        r.apps = {"com.apple.Terminal"};
        model_.editingRule.set(r);
    } else if (mode == "remapedit") {
        // Prefers a caps lock rule that also needs modifiers and otherwise takes the first rule.
        // With no rules nothing is opened. The pick is a copy, so setting the model does not
        // depend on the list it came from.
        std::optional<RemapRule> pick;
        for (const RemapRule& r : rules)
            if (r.fromCode == KeyCode::capsLock && r.requiredMods != 0) {
                pick = r;
                break;
            }
        if (!pick && !rules.empty()) pick = rules.front();
        if (pick) model_.editingRule.set(*pick);
    } else if (mode == "edit") {
        const auto& entries = model_.entries.get();
        // Three choices in falling order: an entry with after-steps, one on a double tap, then the
        // first. Of a plain A, a double-tap B and a C with steps, C is opened; without C it is B.
        std::optional<LaunchEntry> pick;
        for (const LaunchEntry& e : entries)
            if (!e.afterSteps.empty()) {
                pick = e;
                break;
            }
        if (!pick)
            for (const LaunchEntry& e : entries)
                if (e.tap == TapKind::double_) {
                    pick = e;
                    break;
                }
        if (!pick && !entries.empty()) pick = entries.front();
        if (pick) model_.editing.set(*pick);
    }

    const bool sheet = drawsSheet(mode);
    // This window belongs to the hook's side and not to own_, so it is tracked weakly: if it is
    // destroyed during the wait, the lambda gives null and draw() reports that there is no view.
    QPointer<MainWindow> main = window;
    // The choice is made after the wait, not now, because the sheet is attached only once its pane
    // exists. With several sheets the last in the list is drawn.
    show(window, waitFor(Screen::main), [main, sheet]() -> QWidget* {
        if (!main) return nullptr;
        if (sheet) {
            const auto sheets = main->sheets();
            if (!sheets.empty()) return sheets.back();
        }
        return main;
    });
}

// Measures a fresh content view for each feature, set in the model before the view is built.
// Without a content hook, or for a view without a pane, the width stays 0. The view must have a
// layout.
void SnapshotRun::runWidthReport() {
    std::string text;
    for (const auto& [f, name] : EnumCases<Feature>::cases) {
        model_.feature.set(f);
        double whole = 0, pane = 0;
        if (hooks_.content) {
            std::unique_ptr<ContentView> content = hooks_.content();
            // Applies the style first, since fonts and style metrics go into the minimum sizes of
            // a view that was never shown.
            content->ensurePolished();
            // The larger of the two counts: a hint of 790 against a layout minimum of 812 gives
            // 812.
            whole = std::max(content->minimumSizeHint().width(), content->layout()->minimumSize().width());
            if (QWidget* alone = content->pane()) pane = std::max(alone->minimumSizeHint().width(), alone->minimumWidth());
        }
        if (!text.empty()) text += "\n";
        text += widthLine(f, whole, pane);
    }
    // A failed write arrives as an exception and is turned into a status here, so that the run
    // still ends through finish().
    try {
        writeFileAtomically(path_, text);
    } catch (const std::exception& e) {
        finish(Snapshot::notWritten, "varnok: cannot write the width report to " + path_ + ": " + e.what());
        return;
    }
    finish(Snapshot::drawn);
}

// Really shows the window, so that it is laid out as in use, but off the displays. The position
// and the no-activation attribute must be set before show(), or the window could appear in view or
// take the focus.
void SnapshotRun::show(QWidget* window, double seconds, std::function<QWidget*()> pick) {
    shown_ = window;
    window->move(int(offscreen), int(offscreen));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    // The wait is ignored when cut short: the screen is drawn either way.
    engines_.platform.scheduler->after(seconds, [this, pick = std::move(pick)] { draw(pick()); });
}

void SnapshotRun::draw(QWidget* view) {
    if (!view) {
        finish(Snapshot::nothingToDraw, "varnok: no view to draw");
        return;
    }
    // grab() renders the widget itself and does not copy from the screen, so the off-screen
    // position does not matter.
    const QPixmap picture = view->grab();
    if (picture.isNull()) {
        finish(Snapshot::nothingToDraw, "varnok: the view gave no picture");
        return;
    }
    // The path is read again when the file is written.
    if (engines_.platform.env)
        if (auto now = Snapshot::path(*engines_.platform.env)) path_ = *now;
    // The format is named outright, so the file is a PNG whatever its extension.
    if (path_.empty() || !picture.save(QString::fromStdString(path_), "PNG")) {
        finish(Snapshot::notWritten, "varnok: cannot write the snapshot to " + path_);
        return;
    }
    finish(Snapshot::drawn);
}

void SnapshotRun::finish(int status, const std::string& why) {
    // The first outcome wins. The flag is set before the exit hook runs, so a hook that leads back
    // here does nothing and the status is passed on once.
    if (finished_) return;
    finished_ = true;
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    if (hooks_.exit) hooks_.exit(status);
}

} // namespace varnok
