#include "app/shell/AppProcess.h"

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/shell/StandIns.h"
#include "look/MaterialSymbols.h"
#include "platform/LaterStarts.h"
#include "platform/Platform.h"
#include "platform/SystemLog.h"

#include <QApplication>
#include <QTimer>

namespace varnok::AppProcess {

int run(const platform::Platform& p, std::int32_t ownPid, const ProcessArgs& args, std::vector<FeatureMaker> features) {
    platform::SystemLog& log = *p.log;

    // One instance per user: hand over and go, or listen before anything loads.
    if (p.laterStarts) {
        switch (p.laterStarts->claim(args.urls)) {
        case platform::LaterStarts::Claim::handedOver: return 0;
        case platform::LaterStarts::Claim::refused: return 1;
        case platform::LaterStarts::Claim::first: break;
        }
    }

    // The shell's stand-ins come first: each feature built later replaces its share of them.
    StandIns standIns;
    standIns.sink = [&log](const std::string& line) { log.write("varnok: not built yet: " + line); };
    FeatureMaker shell;
    shell.name = "shell";
    shell.make = [&standIns, &log](Core& core) {
        FeaturePlug plug;
        plug.shell = standIns.links([] { QCoreApplication::quit(); });
        plug.shell.registerFont = [&core, &log] {
            const auto result = MaterialSymbols::registerFont(*core.platform().bundle);
            if (result.outlined == MaterialSymbols::Registration::missing)
                log.write("varnok: the icon font is missing; icons are drawn as marks");
        };
        return plug;
    };
    features.insert(features.begin(), std::move(shell));
    Core::Options options;
    options.features = std::move(features);
    options.installShared = true;
    Core core(p, std::move(options));

    FrontApp front(*core.platform().workspace, *core.platform().scheduler, ownPid);
    FrontApp::install(&front);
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
    FrontApp::install(nullptr);
    return status;
}

} // namespace varnok::AppProcess
