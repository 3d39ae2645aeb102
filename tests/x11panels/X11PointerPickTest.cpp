// The click step's pointer pick on a real desktop: with the program's own window over another
// application's at the pointer, the other application's window is the one measured against.

#include "macro/MacroCenter.h"
#include "macro/MacroDesktop.h"
#include "platform/linux/X11Screen.h"
#include "platform/linux/X11Windows.h"
#include "x11panels/X11Panels.h"

#include <QWidget>

#include <unistd.h>

namespace varnok::x11test {
namespace {

class X11PointerPick : public X11QtKeys {
protected:
    void SetUp() override {
        X11QtKeys::SetUp();
        if (HasFatalFailure()) return;
        windows_ = openWindows();
        screens_ = std::make_unique<platform::X11Screens>(*windows_);
    }
    void TearDown() override {
        screens_.reset();
        windows_.reset();
        X11QtKeys::TearDown();
    }
    bool realPointer() override { return true; }
    std::vector<std::string> probeOptions() override { return {"size=400x300", "at=60,60"}; }

    // The frontmost window whose frame holds the point, as the desktop lists them.
    std::optional<platform::ListedWindow> topAt(platform::Point p) {
        for (const auto& w : windows_->onScreenWindows())
            if (w.layer == 0 && w.bounds && w.bounds->contains(p)) return w;
        return std::nullopt;
    }

    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::X11Screens> screens_;
};

TEST_F(X11PointerPick, TheProgramsOwnWindowIsPassedOver) {
    // The program's main window, a window of this process, over the probe's.
    QWidget own;
    own.setWindowTitle("Varnok");
    own.resize(200, 150);
    own.move(150, 130);
    own.show();
    own.raise();
    own.activateWindow();
    XServer::get().pointer(260, 220);
    platform::Point at;
    ASSERT_TRUE(untilQt([&] {
        rig_->settle();
        at = rig_->platform.eventPost->pointerLocation();
        const auto top = topAt(at);
        return top && top->ownerPid == ::getpid();
    })) << "the program's window never came over the probe's at the pointer";
    std::optional<platform::ListedWindow> probe;
    for (const auto& w : windows_->onScreenWindows())
        if (w.ownerPid == probe_->pid() && w.bounds && w.bounds->contains(at)) probe = w;
    ASSERT_TRUE(probe);

    // The services as the program's macros have them on a Linux desktop.
    platform::Platform p = rig_->platform;
    p.macDesktop = false;
    p.axWindows = windows_.get();
    p.screens = screens_.get();
    MacroDesktopServices services = MacroDesktopServices::over(p);
    services.ownPid = rig_->virt.desktop.workspace.own().info.pid;
    MacroRunner runner(MacroServices{}, {});
    MacroDesktop desk(services, runner);
    EXPECT_EQ(desk.pick(), (MacroDesktop::Pick{"window", int(at.x - probe->bounds->x), int(at.y - probe->bounds->y)}));
}

} // namespace
} // namespace varnok::x11test
