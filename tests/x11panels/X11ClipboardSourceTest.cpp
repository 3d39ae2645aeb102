// The clipboard history on a real X server, with the toolkit's clipboard: a copy made in another
// application is that application's (the owner of the CLIPBOARD selection), whatever window is in
// front, and a copy from an application the settings ignore is not kept.

#include "clipboard/ClipboardHistory.h"
#include "platform/qt/DesktopPasteboard.h"
#include "platform/linux/X11Windows.h"
#include "x11panels/X11Panels.h"

#include <QCoreApplication>
#include <QTimer>

namespace varnok::x11test {
namespace {

class X11CopySource : public X11Keys {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
        useTheServersQt();
        X11Keys::SetUp();
        if (HasFatalFailure()) return;
        windows_ = platform::X11Windows::open(XServer::get().display, rig_->clock, ::getpid());
        clipboard_ = std::make_unique<platform::DesktopPasteboard>();
        clipboard_->owner = [this]() -> std::optional<std::int32_t> { return windows_->clipboardOwnerPid(); };
        rig_->platform.clipboard = clipboard_.get();
        rig_->platform.pasteboard = clipboard_.get();
    }
    void TearDown() override {
        history_.reset();
        X11Keys::TearDown();
        clipboard_.reset();
        windows_.reset();
    }
    ClipboardHistory& history(std::vector<std::string> ignored) {
        history_ = std::make_unique<ClipboardHistory>(
            ClipboardHistory::services(rig_->platform, rig_->core->engines().switches,
                                       [this] { return rig_->root.path() / "local"; }));
        ClipboardSettings s = history_->settings.get();
        s.ignoredApps = std::move(ignored);
        history_->settings.set(s);
        history_->update();
        return *history_;
    }
    // The probe copies a text; the toolkit tells of the new owner and the history looks a turn later.
    void copyInProbe(const std::string& text) {
        const auto before = clipboard_->changeCount();
        probe_->ask(("copy " + hexOf(text) + "\n").c_str());
        ASSERT_EQ(probe_->line(), "copied");
        bool late = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] { late = true; });
        deadline.start(kDeadlineMs);
        while (clipboard_->changeCount() == before && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rig_->clock.runPending();
    }

    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::DesktopPasteboard> clipboard_;
    std::unique_ptr<ClipboardHistory> history_;
};

TEST_F(X11CopySource, ACopyIsTheOwningApplicationsAndAnIgnoredOnesIsNotKept) {
    // Another application's window in front: the copy is still the probe's.
    Probe other("OtherProbe");
    ASSERT_TRUE(ready(other));
    // The window manager names the active window after it gave the focus.
    auto front = [this] {
        const auto app = rig_->workspace->frontmostApplication();
        return app ? app->name : std::string();
    };
    rig_->settle();
    while (front() != "OtherProbe" && XServer::waitFor(rig_->fd())) rig_->settle();
    ASSERT_EQ(front(), "OtherProbe");
    ClipboardHistory& h = history({});
    copyInProbe("コピーした文");
    EXPECT_EQ(windows_->clipboardOwnerPid(), probe_->pid());
    ASSERT_EQ(h.items.get().size(), 1u);
    EXPECT_EQ(h.items.get().front().text, "コピーした文");
    EXPECT_EQ(h.items.get().front().app, std::optional<std::string>("Probe"));

    ClipboardHistory& ignoring = history({"varnok-probe"});
    copyInProbe("秘密");
    EXPECT_TRUE(ignoring.items.get().empty() || ignoring.items.get().front().text != "秘密");
}

} // namespace
} // namespace varnok::x11test
