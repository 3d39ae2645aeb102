// The process entry: the draft check and the test-window helper are chosen from the arguments and
// the environment before any Qt object exists, so both work without a display. Otherwise it asks
// for the Linux Platform and runs the application over it.

#include "app/AppInfo.h"
#include "app/shell/AppProcess.h"
#include "app/shell/ProcessArgs.h"
#include "app/shell/StatusImage.h"
#include "app/shell/TestWindowHelper.h"
#include "app/views/main/WindowWiring.h"
#include "base/L10n.h"
#include "base/Subscription.h"
#include "look/CaretRest.h"
#include "look/Theme.h"
#include "macro/MacroCheck.h"
#include "platform/desktop/DesktopPlatform.h"
#include "platform/desktop/QtDialogText.h"
#include "window/views/TestWindow.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace varnok;
    const ProcessArgs args = ProcessArgs::scan(argc, argv);
    if (args.check) {
        if (!args.checkPath) {
            std::printf("%s\n", std::string(ProcessArgs::usage).c_str());
            return 2;
        }
        const char* home = std::getenv("HOME");
        const std::string h = home ? home : "";
        if (SettingCheck::looksLikeMacro(*args.checkPath, h)) {
            std::error_code ec;
            std::filesystem::path here = std::filesystem::current_path(ec);
            return MacroCheck::commandLine(*args.checkPath, std::cout, MacroCheck::thisMachine(h), here);
        }
        // The setting drafts' checker comes with the Claude Code helper.
        std::printf("%s\n", L("このビルドはまだ下書きを確かめられません").c_str());
        return 1;
    }
    TestWindowHelper::install(&TestWindow::run);
    if (const char* value = std::getenv(TestWindowHelper::envKey)) return TestWindowHelper::run(value);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const CaretRest caretRest;
    platform::DesktopPlatform::Options options;
    options.trayIcon = StatusImage::trayIcon;
    options.links = {[](std::string_view url) { return ProcessArgs::acceptURL(url); }, ProcessArgs::maxURLs};
    options.name = [](const platform::BundleInfo& bundle) { return AppInfo::name(bundle); };
    platform::DesktopPlatform host(std::move(options));
    AppProcess::identify(AppInfo::name(*host.platform().bundle));
    // Qt's own dialogs speak the program's language.
    platform::QtDialogText::install(Localization::current().preferredLocalizations().front());
    // The panel keeps the desktop's look even when the program's windows are forced to the other.
    host.tray().setInk(Theme::desktopInk());
    const Subscription retint = Theme::onDesktopChange([&host] { host.tray().setInk(Theme::desktopInk()); });
    return AppProcess::run(host.platform(), host.ownPid(), args, WindowWiring::features());
}
