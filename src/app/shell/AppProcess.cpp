#include "app/shell/AppProcess.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/Engines.h"
#include "app/shell/FrontApp.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StandIns.h"
#include "app/shell/StatusImage.h"
#include "app/shell/WakeWatch.h"
#include "look/MaterialSymbols.h"
#include "look/Theme.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/DesktopStatusBar.h"
#include "platform/desktop/QtScheduler.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualStatusBar.h"
#include "app/AppInfo.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace varnok::AppProcess {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT quit through the event loop, so the mapping is undone as on a menu quit.
std::unique_ptr<QSocketNotifier> quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [] {
        char c = 0;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return notifier;
}

} // namespace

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

int run(int& argc, char** argv, const ProcessArgs& args, const Extensions& extensions) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtScheduler scheduler;
    platform::DesktopServices desktop;
    platform::SystemLog& log = desktop.log;
    const bool simulatedOnly = desktop.env.get(platformKey) == std::optional<std::string>("virtual");

    // One instance per user: hand over and go, or listen before anything loads.
    std::unique_ptr<SingleInstance> single;
    const SingleInstance::Folder folder = SingleInstance::privateFolder(desktop.env);
    if (folder.error.empty()) {
        single = std::make_unique<SingleInstance>(folder.path / SingleInstance::socketName);
        single->beginStart();
        switch (single->handOver(args.urls)) {
        case SingleInstance::HandOver::delivered: return 0;
        case SingleInstance::HandOver::failed:
            log.write("varnok: another instance is running but does not answer; not starting a second one");
            return 1;
        case SingleInstance::HandOver::noServer:
            if (!single->listen()) {
                log.write("varnok: cannot listen for later starts: " + single->error());
                single.reset();
            }
            break;
        }
        if (single) single->endStart();
    } else {
        log.write("varnok: no private folder for the instance socket: " + folder.error);
    }
    // A later start that handed over has gone by now: only the instance that runs says how. A
    // snapshot ends by itself and says nothing.
    const bool snapshot = !desktop.env.get(AppDelegate::snapshotKey).value_or("").empty();
    if (auto line = startLine(QGuiApplication::platformName() == "offscreen", simulatedOnly, long(::getpid()));
        line && !snapshot)
        log.write(*line);

    const std::string ownID = desktop.bundle.identifier().value_or(std::string(platform::kOwnBundleID));
    platform::VirtualDesktop simulated(scheduler, ownID);
    platform::Platform p;
    desktop.fill(p);
    simulated.fill(p);
    p.scheduler = &scheduler;
    const std::shared_ptr<void> prepared = extensions.preparePlatform ? extensions.preparePlatform(p) : nullptr;

    Engines engines(p);
    engines.installShared();
    FrontApp front(*p.workspace, scheduler, simulated.workspace.own().info.pid);
    FrontApp::install(&front);

    StandIns standIns;
    // Every start passes these; they would bury the lines that matter on the terminal.
    standIns.sink = [&desktop, verbose = desktop.env.get(verboseKey).has_value()](const std::string& line) {
        const std::string text = "varnok: not built yet: " + line;
        verbose ? desktop.log.write(text) : desktop.log.journal(text);
    };
    ShellLinks links = standIns.links([] { QCoreApplication::quit(); });
    links.registerFont = [&p, &log] {
        const auto result = MaterialSymbols::registerFont(*p.bundle);
        if (result.outlined == MaterialSymbols::Registration::missing)
            log.write("varnok: the icon font is missing; icons are drawn as marks");
    };

    platform::VirtualStatusBar simulatedBar;
    platform::DesktopStatusBar tray(StatusImage::trayIcon);
    // The panel keeps the desktop's look even when the program's windows are forced to the other.
    tray.setInk(Theme::desktopInk());
    const Subscription retint = Theme::onDesktopChange([&tray] { tray.setInk(Theme::desktopInk()); });
    platform::StatusBar* bar = simulatedOnly ? static_cast<platform::StatusBar*>(&simulatedBar) : &tray;

    const std::shared_ptr<void> extended = extensions.makeLinks ? extensions.makeLinks(engines, links) : nullptr;
    ModelLinks modelLinks;
    const std::shared_ptr<void> modelExtended =
        extensions.makeModelLinks ? extensions.makeModelLinks(engines, modelLinks) : nullptr;
    AppDelegate delegate(engines, bar, front, links, modelLinks);
    if (extensions.attach) extensions.attach(delegate);
    if (single) {
        single->onURLs = [&delegate, &log](const std::vector<std::string>& urls) {
            log.write("varnok: a later start handed over " + std::to_string(urls.size()) + " URL(s)");
            delegate.open(urls);
        };
        single->onReopen = [&delegate, &log] {
            log.write("varnok: a later start asked to reopen");
            delegate.applicationShouldHandleReopen();
        };
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate] { delegate.applicationWillTerminate(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&delegate](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
    });
    WakeWatch wake([&delegate] { delegate.systemDidWake(); });
    auto quitNotifier = quitOnSignals();

    delegate.applicationWillFinishLaunching(args.loginItem);
    delegate.open(args.urls);
    QTimer::singleShot(0, &app, [&] {
        delegate.applicationDidFinishLaunching();
        // Only a normal start on a real desktop claims the scheme; never the simulated one.
        if (!delegate.loaded() || simulatedOnly) return;
        try {
            DesktopIntegration::registerURLHandler({desktop.folders().dataHome, desktop.folders().configHome},
                                                   QCoreApplication::applicationFilePath().toStdString(),
                                                   AppInfo::name(*p.bundle));
        } catch (const std::exception& e) {
            log.write(std::string("varnok: cannot register as the handler of its URLs: ") + e.what());
        }
    });
    return app.exec();
}

} // namespace varnok::AppProcess
