/*
 * Registers snapshot modes that draw the help, release-notes and about windows into a picture.
 * Each mode builds its window from the core's platform services and passes it to drawLater, which
 * shows it off screen, waits and grabs it. Control comes back through the finish callback, which
 * receives the result code. The modes keep a reference to the core, so it must outlive them.
 */
#include "standard-menus/views/StandardMenusFeature.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "base/Scheduler.h"
#include "look/SnapshotPicture.h"
#include "platform/Platform.h"
#include "standard-menus/views/AboutPanel.h"
#include "standard-menus/views/StandardWindows.h"

#include <QApplication>
#include <QDialog>
#include <QImage>

#include <memory>

namespace varnok::StandardMenusFeature {

namespace {

constexpr int offscreen = -4000;

// Shows the window off every display, lets it lay out, then draws it and ends the run.
void drawLater(Core& core, std::shared_ptr<QWidget> window, std::function<void(int)> finish) {
    // Moved before it is shown, so the window does not flash up on a display; the attribute keeps
    // it from taking the focus.
    window->move(offscreen, offscreen);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    // The callback's shared pointer keeps the window alive until it has been grabbed.
    core.platform().scheduler->after(0.3, [&core, window, finish = std::move(finish)] {
        finish(writeSnapshotPicture(window->grab().toImage(), core.platform().env));
    });
}

// Serves both help modes. The text asked for decides the page, not the mode's name: exactly "help"
// is the offline page, while anything else loses its first five characters, the length of "help:",
// and is taken as a web address.
SnapshotMode helpMode(const char* name, Core& core) {
    SnapshotMode mode;
    mode.name = name;
    mode.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        const auto& p = core.platform();
        auto windows = std::make_shared<StandardMenus::StandardWindows>(StandardMenus::StandardWindows::Services::of(p));
        const std::string title = StandardMenus::L("%@ヘルプ", AppInfo::name(*p.bundle));
        const bool offline = asked == "help";
        const auto page = offline ? windows->helpPage(AppInfo::help())
                                  : windows->helpPage(StandardMenus::Help::web(asked.substr(5)));
        // No page means no window will ever settle, so the run is ended here with 1.
        if (!page) return finish(1);
        // The offline page gets no http service.
        StandardMenus::HelpWindow::Services services{offline ? nullptr : p.http, p.workspace, p.defaults};
        // The window is drawn once its page has loaded or failed.
        auto shared = std::make_shared<std::shared_ptr<QWidget>>();
        // Taking the window out of the shared slot makes a second call do nothing. It also breaks
        // a cycle: the window holds this callback, which holds the slot, which holds the window.
        auto settled = [&core, shared, windows, finish]() mutable {
            if (auto window = std::exchange(*shared, nullptr)) drawLater(core, std::move(window), std::move(finish));
        };
        auto* made = new StandardMenus::HelpWindow(*page, title, services);
        *shared = std::shared_ptr<QWidget>(made);
        made->settled = settled;
        // Loading may have ended before the callback was assigned, and then nobody else would call
        // it.
        if (!made->loading()) settled();
    };
    return mode;
}

SnapshotMode notesMode(Core& core) {
    SnapshotMode mode;
    mode.name = "releasenotes";
    // The StandardWindows object may end with this call because the window it makes belongs to the
    // caller. The configuration sets no palette, so the default colours are used.
    mode.draw = [&core](const std::string&, std::function<void(int)> finish) {
        StandardMenus::StandardWindows windows(StandardMenus::StandardWindows::Services::of(core.platform()));
        StandardMenus::Config config;
        config.appName = AppInfo::name(*core.platform().bundle);
        drawLater(core, std::shared_ptr<QWidget>(windows.makeReleaseNotesWindow(config)), std::move(finish));
    };
    return mode;
}

SnapshotMode aboutMode(Core& core) {
    SnapshotMode mode;
    mode.name = "about";
    mode.draw = [&core](const std::string&, std::function<void(int)> finish) {
        const StandardMenus::AboutInfo info{AppInfo::name(*core.platform().bundle), std::string(AppInfo::version),
                             std::string(AppInfo::copyright), QApplication::windowIcon()};
        drawLater(core, std::shared_ptr<QWidget>(StandardMenus::makeAboutPanel(info)), std::move(finish));
    };
    return mode;
}

} // namespace

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "standard menus";
    m.make = [](Core& core) {
        FeaturePlug plug;
        plug.snapshotModes.push_back(helpMode("help", core));
        plug.snapshotModes.push_back(helpMode("help:", core));
        plug.snapshotModes.push_back(notesMode(core));
        plug.snapshotModes.push_back(aboutMode(core));
        return plug;
    };
    return m;
}

} // namespace varnok::StandardMenusFeature
