/*
 * Assembles the macro feature and plugs it into the program. macroFeature() builds one MacroParts
 * with the run centre, desktop, log, history and recorder, and its plug hands out raw pointers to
 * them and to the thin links in front of them. paneLinks() and stepServicesOf() wrap the same
 * objects in callbacks for the pane and the step editors. All of this rests on plug.owner, which
 * keeps the objects alive and settles the order in which they end.
 */
#include "macro/views/MacroFeature.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "keyboard/DemoSample.h"
#include "look/Binding.h"
#include "macro/MacroCenter.h"
#include "macro/MacroDesktop.h"
#include "macro/MacroFile.h"
#include "macro/MacroHistory.h"
#include "macro/MacroModel.h"
#include "macro/MacroRecorder.h"
#include "macro/MacroSamples.h"
#include "macro/MacroURL.h"
#include "macro/views/LibrarySnapshots.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroPaneLinks.h"
#include "macro/views/MacroPaneSnapshots.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/MacroToast.h"
#include "macro/views/MacroTrashView.h"
#include "macro/views/QtAlerts.h"
#include "macro/views/RecordingBar.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepSnapshots.h"
#include "macro/views/TrashSnapshots.h"
#include "macro/views/TriggerFeature.h"
#include "macro/views/TriggerViews.h"
#include "platform/Alerts.h"
#include "platform/BundleInfo.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileInfo.h"
#include "platform/FileSystem.h"
#include "platform/HostInfo.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/ScriptHost.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"
#include "window/WindowArranger.h"
#include "platform/qt/QtHost.h"

#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>

namespace varnok {

namespace {

// The URLs as data: parsed here and carried out by the model, never run as anything else.
class MacroUrls final : public UrlActions {
public:
    explicit MacroUrls(Core& core) : core_(core) {}
    bool isRun(const std::string& url) override {
        // A URL that does not parse is no run, and neither is one that parses to another kind of
        // action.
        const auto action = MacroURL::parse(url);
        return action && action->kind == MacroURL::Action::Kind::run;
    }
    void handle(const std::string& url) override { core_.paneServices().handleURL(url); }

private:
    Core& core_;
};

// What the model reaches of the gate.
class EngineLink final : public MacroEngine {
public:
    explicit EngineLink(MacroCenter& center) : center_(center) {}
    void setMacros(const MacroSeries& macros) override { center_.setMacros(macros); }
    void run(const Macro& macro, const std::string& trigger) override { center_.run(macro, trigger); }
    void run(const Macro& macro, const std::string& trigger, RunDone done) override {
        center_.run(macro, trigger, std::move(done));
    }
    bool isRunning(const Uuid& macro) const override { return center_.isRunning(macro); }
    // This setter and the next replace the callback set before; they do not add a second listener.
    void setOnFailure(std::function<void(const std::string&)> fn) override { center_.onFailure = std::move(fn); }
    void setOnStep(std::function<void(const std::optional<Uuid>&)> fn) override { center_.runner().onStep = std::move(fn); }

private:
    MacroCenter& center_;
};

// The model's history link, answered by the one history of the feature.
class HistoryLink final : public MacroHistoryLink {
public:
    explicit HistoryLink(MacroHistory& history) : history_(history) {}
    void seed(const MacroSeries& macros, std::optional<TimePoint> fileDate, const std::filesystem::path& dataFolder) override {
        history_.seed(macros.toVector(), fileDate, dataFolder);
    }
    void record(const MacroSeries& macros, TimePoint now, const std::filesystem::path& dataFolder) override {
        history_.record(macros.toVector(), now, dataFolder);
    }

private:
    MacroHistory& history_;
};

class RecorderLink final : public MacroRecorderLink {
public:
    explicit RecorderLink(MacroRecorder& recorder) : recorder_(recorder) {}
    void start(std::function<void(std::vector<MacroStep>)> finish, std::function<void(const std::string&)> onFailure) override {
        recorder_.start(std::move(finish), std::move(onFailure));
    }
    void stop() override { recorder_.stop(); }
    bool recording() const override { return recorder_.recording(); }

private:
    MacroRecorder& recorder_;
};

MacroRecorder::Services recorderOf(Core& core) {
    const platform::Platform& p = core.platform();
    MacroRecorder::Services s{p.eventTaps, p.workspace, p.permissions, p.screens, p.scheduler, {}};
    // The bar is a window: only where there is a screen for it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) s.makeBar = [] { return MacroRecorderViews::makeBar(); };
    return s;
}

// The four platform services are dereferenced, so a platform has to supply them all. The window
// action is looked up at each call, which lets a feature plugged in later provide it; with none
// there, the call does nothing.
WindowArranger arrangerOf(Core& core) {
    const platform::Platform& p = core.platform();
    return WindowArranger(*p.axWindows, *p.workspace, *p.screens, *p.scheduler,
                          [&core](WindowAction action, std::optional<platform::AXElement> window, bool cycle) {
                              if (const auto& perform = core.featureLinks().windowAction) perform(action, window, cycle);
                          });
}

// Starts from the platform's services and adds the program's own. The references passed in are
// kept as pointers or captured by reference, so they must outlive the result. The toast is copied
// from the links now, so it has to be linked before this feature is made.
MacroServices servicesOf(Core& core, MacroRunLog& log, platform::Processes& processes, platform::ScriptHost& scripts,
                         platform::Alerts& alerts, const WindowArranger& arranger) {
    const platform::Platform& p = core.platform();
    Engines& e = core.engines();
    MacroServices s = MacroServices::over(p);
    s.switches = &e.switches;
    s.processes = &processes;
    s.scripts = p.scripts ? p.scripts : &scripts;
    s.alerts = &alerts;
    s.toast = core.modelLinks().toast;
    s.steps = &e.steps;
    s.log = &log;
    s.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    s.home = p.files ? p.files->homeFolder().string() : std::string();
    s.ownBundleID = std::string(platform::kOwnBundleID);
    s.selfTest = p.env && p.env->get("VARNOK_SELFTEST").has_value();
    s.focusedTitle = [&arranger](const std::string& bundleID) { return arranger.focusedTitle(bundleID); };
    return s;
}

MacroDesktopServices desktopOf(Core& core, const WindowArranger& arranger) {
    const platform::Platform& p = core.platform();
    MacroDesktopServices d = MacroDesktopServices::over(p);
    d.steps = &core.engines().steps;
    d.menus = &core.engines().menus;
    d.arranger = &arranger;
    d.home = p.files ? p.files->homeFolder().string() : std::string();
    d.ownBundleID = std::string(platform::kOwnBundleID);
    // Finds this program's process among the running applications by its bundle id. Without a
    // match ownPid keeps its default; with several, the last one counts.
    if (p.workspace)
        for (const auto& a : p.workspace->runningApplications())
            if (a.bundleID == p.workspace->ownBundleID) d.ownPid = a.pid;
    // A function instead of a path, so that the store is asked for its folder at each use.
    d.dataFolder = [&store = core.engines().store] { return store.folder(); };
    return d;
}

// The members are built in the order of their declaration, and later ones lean on earlier ones:
// the centre takes the log, scripts, alerts and arranger, and the desktop takes the centre's
// runner. A declaration moved above what it needs would work with an object not yet built. The
// links and the plug hold addresses inside this object, so it has to stay in one place.
struct MacroParts {
    MacroParts(Core& core, platform::Alerts* own)
        : urls(core),
          arranger(arrangerOf(core)),
          menus(core.engines().menus),
          log(core.engines().store, *core.platform().scheduler,
              core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string(),
              [&switches = core.engines().switches] { return switches.runLogDays(); }),
          scripts([s = core.platform().scheduler](std::function<void()> fn) { s->post(std::move(fn)); }),
          modal(*core.platform().dialogs),
          center(servicesOf(core, log, core.engines().processes, scripts, own ? *own : static_cast<platform::Alerts&>(modal), arranger)),
          desktop(desktopOf(core, arranger), center.runner()),
          engine(center),
          history(core.engines().store, *core.platform().scheduler, core.platform().log,
                  core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string()),
          historyLink(history),
          recorder(recorderOf(core)),
          recorderLink(recorder) {
        // The desktop needs the runner for its own construction, so the runner can be given its
        // desktop only now.
        center.runner().desktop = &desktop;
    }
    // The body runs before any member is destroyed. The desktop ends before the centre does, so a
    // macro still running at that point could reach a desktop that is gone.
    ~MacroParts() { center.cancelAll(); }
    MacroUrls urls;
    WindowArranger arranger;
    handoff::FrontMenuPress menus;
    MacroRunLog log;
    // Where the platform runs no AppleScript.
    platform::UnavailableScripts scripts;
    platform::ModalAlerts modal;
    MacroCenter center;
    MacroDesktop desktop;
    EngineLink engine;
    MacroHistory history;
    HistoryLink historyLink;
    MacroRecorder recorder;
    RecorderLink recorderLink;
};

// Runs once for each pane built. The callbacks hold pointers and references into core and parts,
// not copies, so both must outlive the pane.
MacroPaneLinks paneLinks(Core& core, MacroParts& parts, const PaneServices& pane) {
    MacroPaneLinks l;
    MacroModel& macros = pane.macroModel();
    // Runs by key, by time or by URL are written here: the recent runs follow each.
    parts.log.onAppended(macros.runLogged());
    const platform::Platform& p = core.platform();
    // Through the engine link the step trials use, with its completion.
    l.run = [engine = &parts.engine](const Macro& macro, const std::string& trigger, MacroPaneLinks::Done done) {
        // The pane wants only the result, so the second value of the completion is dropped.
        engine->run(macro, trigger, [done](const std::string& result, const std::optional<std::string>&) {
            if (done) done(result);
        });
    };
    // The link is read when a sheet is wanted, not now, and the answer is null where no feature
    // offers one.
    l.ruleSheet = [&core](const RemapRule& rule, QWidget* window) -> QDialog* {
        const auto& links = core.featureLinks();
        return links.ruleSheet ? links.ruleSheet(core.model(), rule, window) : nullptr;
    };
    l.triggers = TriggerViews::listServices(core);
    l.versions = [history = &parts.history, store = &core.engines().store](const Macro& current) {
        return history->versions(current.id, current, store->folder());
    };
    l.exportMacro = [&p](const Macro& macro) {
        if (p.dialogs) MacroFile::exportMacro(macro, p.bundle ? p.bundle->shortVersion() : std::string(), *p.dialogs);
    };
    l.showInFileManager = [&p](const std::filesystem::path& file) {
        if (p.fileInfo) p.fileInfo->showInFileManager(file);
    };
    l.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    l.trashCount = [&macros] { return macros.macroTrash->size(); };
    l.showTrash = &macros.showMacroTrash;
    l.deleteMacro = [&macros](const Uuid& id) { macros.deleteMacro(id); };
    // pane is captured by value because the caller's object is a local that is gone by the time
    // the trash is opened.
    l.trashView = [pane](QWidget* parent) -> QWidget* { return new MacroTrashView(pane, parent); };
    return l;
}

// What the step editors reach: this machine's panels, files and pointer through the feature's
// desktop; on a desktop without a Mac's Screen Recording permission it counts as given.
StepEditorServices stepServicesOf(Core& core, MacroParts& parts) {
    const platform::Platform& p = core.platform();
    StepEditorServices s;
    s.scheduler = p.scheduler;
    s.dialogs = p.dialogs;
    s.taps = p.eventTaps;
    s.apps = core.modelLinks().appChooser;
    s.files = p.files;
    s.images = p.images;
    s.home = p.files ? p.files->homeFolder() : std::filesystem::path();
    s.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    MacroCenter* center = &parts.center;
    MacroDesktop* desktop = &parts.desktop;
    s.knownMacs = [center] { return center->knownMacs(); };
    s.pick = [desktop] {
        const MacroDesktop::Pick at = desktop->pick();
        return StepPick{at.mode, at.dx, at.dy};
    };
    s.captureRegion = [desktop](CancelToken cancel) { return desktop->captureRegion(std::move(cancel)); };
    const bool mac = p.macDesktop;
    s.permitted = [desktop, mac] { return !mac || desktop->permitted(); };
    // The system's prompt comes first; the settings page opens only if the permission is still
    // missing right after the request.
    s.askPermission = [&p, desktop] {
        if (p.permissions) p.permissions->request(platform::Permission::screenRecording);
        if (!desktop->permitted() && p.workspace) p.workspace->openURL(std::string(MacroDesktop::settingsURL));
    };
    // Only the pointer is captured, so the clipboard must outlive these services; without one,
    // copying does nothing.
    s.copySteps = [board = p.clipboard](const std::vector<MacroStep>& steps) {
        if (board) MacroClipboard::copy(steps, *board, platform::kOwnBundleID);
    };
    // A step is not bound to any application: none offered first.
    s.menuEditor = [&core](const PaneServices&, const Binding<std::vector<std::string>>& path,
                           QWidget* parent) -> MenuPathField* {
        const auto& links = core.featureLinks();
        return links.menuPathEditor ? links.menuPathEditor(core.model(), path, {}, parent) : nullptr;
    };
    return s;
}

// Installs the feature's step services for as long as it lives.
struct StepServicesInstall {
    StepServicesInstall(StepEditorServices s) { StepEditorServices::install(std::move(s)); }
    // The installed services point to the centre and the desktop, so empty ones have to take their
    // place before those two are destroyed.
    ~StepServicesInstall() { StepEditorServices::install({}); }
};

} // namespace

FeatureMaker macroFeature(std::function<platform::Alerts*(Core&)> alerts) {
    FeatureMaker f;
    f.name = "macros";
    f.make = [alerts](Core& core) {
        // alerts is asked once for each feature made. Without that function, or when it returns
        // null, MacroParts uses its modal alerts.
        auto parts = std::make_shared<MacroParts>(core, alerts ? alerts(core) : nullptr);
        FeaturePlug plug;
        plug.shell.urls = &parts->urls;
        plug.model.macroEngine = &parts->engine;
        plug.model.macroHistory = &parts->historyLink;
        plug.model.macroRecorder = &parts->recorderLink;
        plug.handoffs.macros = &parts->center;
        plug.features.macroGate = [center = &parts->center] { return center; };
        plug.handoffs.menus = &parts->menus;
        // The pane factory holds a plain pointer to the parts and relies on plug.owner to keep
        // them. Each call makes fresh PaneServices for the model it is given.
        plug.panes.push_back(FeaturePane{Feature::macro, [&core, owned = parts.get()](AppModel& model) -> QWidget* {
                                             const PaneServices services{model, core.engines().prefs, core.platform()};
                                             return new MacroPane(services, paneLinks(core, *owned, services));
                                         }});
        auto steps = std::make_shared<StepServicesInstall>(stepServicesOf(core, *parts));
        // A pair destroys its second member first, so the step services are uninstalled while the
        // centre and desktop they point to still exist. Swapping the two would reverse that.
        plug.owner = std::make_shared<std::pair<std::shared_ptr<MacroParts>, std::shared_ptr<StepServicesInstall>>>(parts, steps);
        return plug;
    };
    return f;
}

namespace MacroFeature {

namespace {
// The simulated desktop's dialogs answer from their queue.
std::function<platform::Alerts*(Core&)> qtAlerts() {
    // The returned function shares ownership of this object, while MacroParts keeps only a
    // reference, so the maker that holds the function has to outlive the feature it makes.
    auto alerts = std::make_shared<QtAlerts>();
    return [alerts](Core& core) -> platform::Alerts* {
        const auto* env = core.platform().env;
        const bool simulated = env && env->get("VARNOK_PLATFORM") == std::optional<std::string>("virtual");
        // Null selects the modal alerts, both on a simulated desktop and where no window can be
        // seen. Without an environment, or without the variable in it, the desktop counts as not
        // simulated.
        if (simulated || !platform::QtHost::windowsAreSeen()) return nullptr;
        return alerts.get();
    };
}
} // namespace

// The plug lends out a plain pointer, and owner keeps the toast alive. servicesOf() copies that
// pointer when the macro feature is made, so this feature has to be in place before that.
FeatureMaker toast() {
    FeatureMaker toast;
    toast.name = "toast";
    toast.make = [](Core& core) {
        auto shown = std::make_shared<MacroToast>(*core.platform().scheduler);
        FeaturePlug plug;
        plug.model.toast = shown.get();
        plug.owner = shown;
        return plug;
    };
    return toast;
}

// toast() is not in this list, so whoever wants it adds it separately, ahead of these.
std::vector<FeatureMaker> makers() {
    std::vector<FeatureMaker> out;
    out.push_back(macroFeature(qtAlerts()));
    out.push_back(triggerFeature());
    out.push_back(TriggerViews::feature());
    out.push_back(MacroSnapshots::feature());
    out.push_back(LibrarySnapshots::feature());
    out.push_back(TrashSnapshots::feature());
    out.push_back(StepSnapshots::feature());
    out.push_back(MacroPaneSnapshots::feature());
    return out;
}

} // namespace MacroFeature

} // namespace varnok
