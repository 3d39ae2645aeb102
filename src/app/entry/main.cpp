// The process entry: the draft checks and the test-window helper are chosen from the arguments and
// the environment before any Qt object exists, so both work without a display. Otherwise it asks
// for the Linux Platform and runs the application over it.

#include "app/AppInfo.h"
#include "app/shell/AppProcess.h"
#include "app/shell/ProcessArgs.h"
#include "app/shell/StatusImage.h"
#include "app/shell/TestWindowHelper.h"
#include "app/views/main/WindowWiring.h"
#include "base/L10n.h"
#include "base/StartHeap.h"
#include "base/Subscription.h"
#include "claude/SettingCheck.h"
#include "look/CaretRest.h"
#include "look/Theme.h"
#include "macro/MacroCheck.h"
#include "platform/host/HostPlatform.h"
#include "platform/qt/QtDialogText.h"
#include "selftest/views/SelfTestFeature.h"
#include "update/views/UpdateFeature.h"
#include "window/views/TestWindow.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The "--check" mode: the settings of the current place read through a store over the desktop's
// defaults and files, before any Qt application exists, so it needs no display.
int checkDraft(const std::string& path) {
    using namespace varnok;
    platform::HostServices services;
    const platform::Platform p = services.platform();
    const std::string home = p.files->homeFolder().string();
    if (SettingCheck::looksLikeMacro(path, home)) {
        std::error_code ec;
        std::filesystem::path here = std::filesystem::current_path(ec);
        return MacroCheck::commandLine(path, std::cout, MacroCheck::thisMachine(home), here);
    }
    return SettingCheck::commandLine(path, std::cout, p);
}

} // namespace

int main(int argc, char** argv) {
    using namespace varnok;
    StartHeap::begin();
    const ProcessArgs args = ProcessArgs::scan(argc, argv);
    if (args.check) {
        if (!args.checkPath) {
            std::printf("%s\n", std::string(ProcessArgs::usage).c_str());
            return 2;
        }
        return checkDraft(*args.checkPath);
    }
    TestWindowHelper::install(&TestWindow::run);
    if (const char* value = std::getenv(TestWindowHelper::envKey)) return TestWindowHelper::run(value);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const CaretRest caretRest;
    platform::HostPlatform::Options options;
    options.trayIcon = StatusImage::trayIcon;
    options.links = {[](std::string_view url) { return ProcessArgs::acceptURL(url); }, ProcessArgs::maxURLs};
    options.name = [](const platform::BundleInfo& bundle) { return AppInfo::name(bundle); };
    platform::HostPlatform host(std::move(options));
    AppProcess::identify(AppInfo::name(*host.platform().bundle));
    // Qt's own dialogs speak the program's language.
    platform::QtDialogText::install(Localization::current().preferredLocalizations().front());
    // The panel keeps the desktop's look even when the program's windows are forced to the other.
    host.tray().setInk(Theme::desktopInk());
    const Subscription retint = Theme::onDesktopChange([&host] { host.tray().setInk(Theme::desktopInk()); });
    std::vector<FeatureMaker> features = WindowWiring::features();
    features.push_back(SelfTestFeature::maker());
    features.push_back(UpdateFeature::maker());
    return AppProcess::run(host.platform(), host.ownPid(), args, std::move(features),
                           [&host](int status) { host.endNow(status); });
}
