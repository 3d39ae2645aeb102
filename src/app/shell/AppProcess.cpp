#include "app/shell/AppProcess.h"

#include "settings/KeyCombo.h"

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "look/MaterialSymbols.h"
#include "look/Overlays.h"
#include "platform/Environment.h"
#include "platform/LaterStarts.h"
#include "platform/Platform.h"
#include "platform/Processes.h"
#include "platform/SystemLog.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QTimer>


namespace varnok::AppProcess {

std::optional<std::string> startLine(bool offscreen, bool simulated, long pid) {
    const std::string stop = "; Ctrl+C or kill " + std::to_string(pid) + " stops it";
    if (offscreen && simulated)
        return "varnok: running headless (Qt offscreen platform, simulated desktop); the status item is simulated, "
               "no tray icon is shown" + stop;
    if (offscreen) return "varnok: running headless (Qt offscreen platform); no window or tray icon is shown" + stop;
    if (simulated)
        return std::string("varnok: ") + platformKey + "=virtual: the desktop and the status item are simulated, "
               "no tray icon is shown";
    return std::nullopt;
}

void identify(const std::string& name) {
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    QGuiApplication::setDesktopFileName("varnok");
}

int run(const platform::Platform& p, std::int32_t ownPid, const ProcessArgs& args, std::vector<FeatureMaker> features,
        const EndNow& endNow) {
    platform::SystemLog& log = *p.log;

    // One instance per user: hand over and go, or listen before anything loads. A self-test does not
    // claim here: handed over, it would end unseen with a pass; its own start waits for or refuses a
    // copy, then takes the place itself.
    const bool selfTest = p.env && p.env->get(AppDelegate::selfTestKey).has_value();
    if (p.laterStarts && !selfTest) {
        switch (p.laterStarts->claim(args.urls)) {
        case platform::LaterStarts::Claim::handedOver: return 0;
        case platform::LaterStarts::Claim::refused: return 1;
        case platform::LaterStarts::Claim::first: break;
        }
    }
    // A later start that handed over has gone by now: only the instance that runs says how. A
    // snapshot ends by itself and says nothing.
    const auto env = [&p](const char* key) { return p.env ? p.env->get(key) : std::nullopt; };
    const bool snapshot = !env(AppDelegate::snapshotKey).value_or("").empty();
    const bool simulated = env(platformKey) == std::optional<std::string>("virtual");
    if (auto line = startLine(!platform::QtHost::windowsAreSeen(), simulated, long(p.processes ? p.processes->ownId() : 0));
        line && !snapshot)
        log.write(*line);

    // The shell's stand-ins come first: each feature made later replaces its share of them.
    StandIns standIns;
    // Every start passes a few (the Dock); they would bury the lines that matter on the terminal.
    standIns.sink = [&log, verbose = env(verboseKey).has_value()](const std::string& line) {
        const std::string text = "varnok: no feature takes: " + line;
        log.note(text, verbose);
    };
    FeatureMaker shell;
    shell.name = "shell";
    shell.make = [&standIns, &log](Core& core) {
        FeaturePlug plug;
        plug.shell = standIns.links([] { QCoreApplication::quit(); });
        // The first icon drawn registers the font: a start reaches its loaded model before fontconfig
        // is set up, and one that draws nothing never sets it up.
        plug.shell.registerFont = [&core, &log] {
            MaterialSymbols::registerWhenUsed(MaterialSymbols::fontFolders(*core.platform().bundle),
                                              [&log](const MaterialSymbols::RegisterResult& result) {
                                                  if (result.outlined == MaterialSymbols::Registration::missing)
                                                      log.write("varnok: the icon font is missing; icons are drawn as marks");
                                              });
        };
        return plug;
    };
    features.insert(features.begin(), std::move(shell));
    Core::Options options;
    options.features = std::move(features);
    options.installShared = true;
    Core core(p, std::move(options));
    // Key names follow the platform's layout for the whole run; never cached before this.
    KeyName::setLayout(p.keyboardLayout);
    Overlays::use(p.overlays);

    FrontApp front(*core.platform().workspace, *core.platform().scheduler, ownPid);
    FrontApp::install(&front);
    core.setFrontRestore([&front] { return front.restore(); });
    AppDelegate delegate(core, front);
    auto* app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [&delegate] { delegate.applicationWillTerminate(); });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, app, [&delegate](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
    });

    delegate.applicationWillFinishLaunching(args.loginItem);
    delegate.open(args.urls);
    QTimer::singleShot(0, app, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    // The quit's steps have run (the last edits written, the Caps Lock mapping given back, the
    // windows closed): what the teardown adds to a normal run is mostly freeing the lists and
    // their caches, which the system takes back at once. The special modes end in order.
    if (endNow && !selfTest && !snapshot && !env(AppDelegate::presentShotKey)) endNow(status);
    core.setFrontRestore({});
    FrontApp::install(nullptr);
    KeyName::setLayout(nullptr);
    Overlays::use(nullptr);
    return status;
}

} // namespace varnok::AppProcess
