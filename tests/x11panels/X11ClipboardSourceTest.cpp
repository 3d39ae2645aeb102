// The clipboard history on a real X server, with the toolkit's clipboard: a copy made in another
// application is that application's (the owner of the CLIPBOARD selection), whatever window is in
// front, and a copy from an application the settings ignore is not kept.

#include "clipboard/ClipboardHistory.h"
#include "platform/qt/DesktopPasteboard.h"
#include "platform/linux/X11Windows.h"
#include "x11panels/X11Panels.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok::x11test {
namespace {

class X11CopySource : public X11QtKeys {
protected:
    void SetUp() override {
        X11QtKeys::SetUp();
        if (HasFatalFailure()) return;
        windows_ = openWindows();
        clipboard_ = std::make_unique<platform::DesktopPasteboard>();
        clipboard_->owner = [this]() -> std::optional<std::int32_t> { return windows_->clipboardOwnerPid(); };
        rig_->platform.clipboard = clipboard_.get();
        rig_->platform.pasteboard = clipboard_.get();
    }
    void TearDown() override {
        history_.reset();
        X11QtKeys::TearDown();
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

    // The id as the application picker stores it, and in the stem form of earlier files.
    for (const char* ignored : {"varnok-probe.desktop", "varnok-probe"}) {
        ClipboardHistory& ignoring = history({ignored});
        copyInProbe(std::string("秘密 ") + ignored);
        EXPECT_TRUE(ignoring.items.get().empty() || ignoring.items.get().front().text != std::string("秘密 ") + ignored)
            << ignored;
    }
}

// A Tk window tells no process id: its copy is the application its window class names, and an
// ignored-application rule on that holds.
TEST_F(X11CopySource, ACopyFromAWindowWithoutAProcessIdIsItsClasssApplication) {
    const auto script = folder_->path() / "varnok-tk.tcl";
    std::ofstream(script) << "wm title . {Tk probe}\nlabel .l -text {Tk probe}\npack .l\n"
                             "fileevent stdin readable {\n"
                             "  if {[gets stdin line] < 0} { exit }\n"
                             "  if {[string match {copy *} $line]} {\n"
                             "    clipboard clear; clipboard append [string range $line 5 end]; puts copied; flush stdout\n"
                             "  }\n"
                             "}\n"
                             "bind . <FocusIn> {if {![info exists ::told]} {set ::told 1; puts ready; flush stdout}}\n";
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t tk = testing::spawn({"wish", script.string()}, {"DISPLAY=" + XServer::get().display}, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    ASSERT_GT(tk, 0);
    std::string said;
    const auto line = [&]() -> std::string {
        for (;;) {
            if (auto nl = said.find('\n'); nl != std::string::npos) {
                std::string l = said.substr(0, nl);
                said.erase(0, nl + 1);
                return l;
            }
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, kDeadlineMs) <= 0) return "(silent)";
            char chunk[256];
            const auto n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) return "(ended)";
            said.append(chunk, std::size_t(n));
        }
    };
    ASSERT_EQ(line(), "ready");
    const auto front = [this] {
        const auto app = rig_->workspace->frontmostApplication();
        return app ? app->bundleID : std::string();
    };
    rig_->settle();
    while (front() != "Varnok-tk.tcl" && XServer::waitFor(rig_->fd())) rig_->settle();
    ASSERT_EQ(front(), "Varnok-tk.tcl");
    const auto copy = [&](const std::string& text) {
        const auto before = clipboard_->changeCount();
        const std::string command = "copy " + text + "\n";
        ASSERT_EQ(::write(in[1], command.data(), command.size()), ssize_t(command.size()));
        ASSERT_EQ(line(), "copied");
        untilQt([&] { return clipboard_->changeCount() != before; });
        rig_->clock.runPending();
    };
    ClipboardHistory& h = history({});
    copy("tk text");
    ASSERT_EQ(h.items.get().size(), 1u);
    EXPECT_EQ(h.items.get().front().text, "tk text");
    EXPECT_EQ(h.items.get().front().app, std::optional<std::string>("Varnok-tk.tcl"));

    // Another application's copy in between, so that Tk takes the clipboard anew.
    ClipboardHistory& ignoring = history({"Varnok-tk.tcl"});
    copyInProbe("between");
    ASSERT_FALSE(ignoring.items.get().empty());
    EXPECT_EQ(ignoring.items.get().front().text, "between");
    copy("tk secret");
    ASSERT_FALSE(ignoring.items.get().empty());
    EXPECT_EQ(ignoring.items.get().front().text, "between");
    ::close(in[1]);
    ::close(out[0]);
    ::kill(tk, SIGTERM);
    ::waitpid(tk, nullptr, 0);
}

} // namespace
} // namespace varnok::x11test
