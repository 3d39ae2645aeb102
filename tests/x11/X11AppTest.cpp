// The program's features on a real X server: the keys a user sets open what they name, a
// macro's steps reach the application in front, and quitting leaves the keyboard to others.

#include "app/AppModel.h"
#include "clipboard/views/ClipboardCenter.h"
#include "clipboard/views/ClipboardFeature.h"
#include "clipboard/views/ClipboardListView.h"
#include "clipboard/views/ClipboardPanel.h"
#include "keyboard/Handoffs.h"
#include "macro/Macro.h"
#include "macro/MacroTriggerCenter.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/TriggerFeature.h"
#include "palette/views/PaletteCenter.h"
#include "palette/views/PaletteFeature.h"
#include "palette/views/PalettePanel.h"
#include "platform/linux/DesktopAppDirectory.h"
#include "platform/linux/DesktopFileInfo.h"
#include "platform/qt/TransientPasteboard.h"
#include "present/views/PresentFeature.h"
#include "support/OffscreenApplication.h"
#include "x11/X11Clipboard.h"
#include "x11/X11Fixture.h"
#include "x11/X11Selection.h"

#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace varnok::x11test {
namespace {

class X11App : public X11Keys {
protected:
    void SetUp() override {
        testing::ensureApplication();
        clipboard_ = std::make_unique<XClipboard>(XServer::get().display);
        pastes_ = std::make_unique<platform::TransientPasteboard>(*clipboard_);
        X11Keys::SetUp();
        if (HasFatalFailure()) return;
        model().load();
        rig_->settle();
    }
    void TearDown() override {
        X11Keys::TearDown();
        layout_.reset();
        pastes_.reset();
        clipboard_.reset();
    }
    std::vector<FeatureMaker> features() override {
        std::vector<FeatureMaker> list{macroFeature(), triggerFeature(), PaletteFeature::maker(), PresentFeature::feature(),
                                       ClipboardFeature::maker()};
        return list;
    }
    // As on the desktop: the program pastes through the user's clipboard, marked transient.
    platform::Pasteboard* pasteboard() override { return pastes_.get(); }
    void beforeCore(Rig& rig) override {
        rig.platform.clipboard = clipboard_.get();
        rig.platform.keysActOnDesktop = true;
        layout_ = std::make_unique<platform::X11KeyboardLayout>(*rig.session, *rig.platform.keyboardLayout);
        rig.platform.keyboardLayout = layout_.get();
    }
    AppModel& model() { return rig_->core->model(); }
    const handoff::Handoffs& handoffs() { return rig_->core->handoffs(); }
    static RemapRule rule(std::int64_t key, RemapTarget target) {
        return RemapRule::make(true, std::uint32_t(key), 0, RemapTrigger::press, std::move(target));
    }
    void useRules(std::vector<RemapRule> rules) {
        model().rules.set(std::move(rules));
        rig_->settle();
    }
    // A palette of one text item and a macro of one text step in the model; the targets that open
    // the palette and run the macro.
    struct TextTargets {
        RemapTarget palette, macro;
        Macro made;
    };
    TextTargets paletteAndMacroOf(const std::string& item, const std::string& step) {
        KeyPalette palette = KeyPalette::make("P", {PaletteItem::make(PaletteItem::Kind::text, "挨拶", item)});
        model().palettes.set({palette});
        RemapTarget open = RemapTarget::make(RemapTargetKind::palette);
        open.palette = palette.id;
        Macro macro = Macro::make("M");
        MacroStep text = MacroStep::make(MacroStep::Kind::text);
        text.text = step;
        macro.steps = {text};
        model().macros.set({macro});
        RemapTarget run = RemapTarget::make(RemapTargetKind::macro);
        run.macro = macro.id;
        return {open, run, macro};
    }
    // F6 opens the palette, and Return in its panel takes the first item.
    void takeFirstPaletteItemByF6() {
        auto* palettes = dynamic_cast<PaletteCenter*>(handoffs().palettes);
        ASSERT_NE(palettes, nullptr);
        play("p:f6");
        ASSERT_NE(palettes->panel(), nullptr);
        palettes->key(keyDown(K::returnKey));
    }
    static platform::Event keyDown(std::int64_t code) {
        platform::Event e;
        e.type = platform::EventType::keyDown;
        e.keyCode = code;
        return e;
    }
    // F9 pastes 日本語 through the clipboard, and the probe receives it.
    void pasteJapaneseByRule() {
        RemapTarget type = RemapTarget::make(RemapTargetKind::text);
        type.text = "日本語";
        useRules({rule(K::f9, type)});
        play("p:f9");
        auto pasted = probe_->lineStarting("paste", [this] { rig_->settle(); }, rig_->fd());
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->substr(6), hexOf("日本語"));
    }

    std::unique_ptr<XClipboard> clipboard_;
    std::unique_ptr<platform::TransientPasteboard> pastes_;
    std::unique_ptr<platform::X11KeyboardLayout> layout_;
};

struct LockCase {
    const char* name;
    bool capsLock;
};

class X11AppLaunch : public X11App, public ::testing::WithParamInterface<LockCase> {};

TEST_P(X11AppLaunch, ALauncherKeyOpensItsEntry) {
    const auto location = rig_->root.path() / "Applications" / "One.app";
    std::filesystem::create_directories(location);
    rig_->virt.services.apps.install("com.example.One", location, "One");
    platform::VirtualApp& one = rig_->virt.desktop.workspace.install("com.example.One", "One", location);
    LaunchEntry entry = LaunchEntry::make("One", location.string(), "com.example.One");
    entry.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    model().setEntries({entry}, "キー");
    rig_->settle();
    if (GetParam().capsLock) play("p:caps");
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    rig_->clock.advance(2);
    rig_->settle();
    if (GetParam().capsLock) play("p:caps");
    EXPECT_EQ(one.openings.size(), 1u);
    // The key went to the launcher, not to the application.
    EXPECT_EQ(received(*probe_), "");
}

INSTANTIATE_TEST_SUITE_P(X11, X11AppLaunch, ::testing::Values(LockCase{"capsLockOff", false}, LockCase{"capsLockOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A launcher key pressed again and again as hands press it, its modifiers let go before or after
// the key: the application in front gets neither half of the key, only the modifiers' own.
TEST_F(X11App, ALauncherKeyLeavesNoHalfOfItsKeyToTheApplication) {
    const auto location = rig_->root.path() / "Applications" / "One.app";
    std::filesystem::create_directories(location);
    rig_->virt.services.apps.install("com.example.One", location, "One");
    platform::VirtualApp& one = rig_->virt.desktop.workspace.install("com.example.One", "One", location);
    LaunchEntry entry = LaunchEntry::make("One", location.string(), "com.example.One");
    entry.key = KeyCombo{std::uint32_t(K::t), KeyCombo::command | KeyCombo::option};
    model().setEntries({entry}, "キー");
    rig_->settle();
    const char* orders[] = {"d:lcmd d:lopt d:t u:t u:lopt u:lcmd", "d:lcmd d:lopt d:t u:lopt u:t u:lcmd",
                            "d:lcmd d:lopt d:t u:lopt u:lcmd u:t", "d:lopt d:lcmd d:t u:lcmd u:t u:lopt",
                            "d:lcmd d:lopt d:t u:lcmd t:10 u:t u:lopt"};
    for (int i = 0; i < 50; ++i) {
        play(orders[i % std::size(orders)]);
        rig_->clock.advance(0.3);
        rig_->settle();
    }
    EXPECT_EQ(received(*probe_), "");
    EXPECT_EQ(one.openings.size(), 50u);
}

// A desktop entry of the test's own, of a probe: the launcher key starts it through GIO (its
// window comes up and in front, one launch told), and a second press brings it back to the front.
TEST_F(X11App, ALauncherKeyStartsADesktopEntryAndBringsItBack) {
    const auto entryPath = folder_->path() / "varnok-launched.desktop";
    std::ofstream(entryPath) << "[Desktop Entry]\nType=Application\nName=Launched\nExec=env QT_QPA_PLATFORM=xcb " VARNOK_X11_PROBE
                                " LaunchedProbe stay\nStartupWMClass=LaunchedProbe\n";
    rig_->virt.services.apps.install("varnok-launched", entryPath, "Launched");
    std::vector<std::string> launched;
    rig_->workspace->observeLaunch([&](const platform::RunningApp& app) { launched.push_back(app.bundleID); });
    LaunchEntry entry = LaunchEntry::make("Launched", entryPath.string(), "varnok-launched");
    entry.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    model().setEntries({entry}, "キー");
    rig_->settle();
    // Each root property change reaches the test's own connection too, where one that came in
    // with a reply waits in the queue rather than on the socket.
    auto frontIs = [&](const char* id) {
        auto* user = XServer::get().user;
        for (rig_->settle(); rig_->workspace->frontmostBundleID() != std::optional<std::string>(id); rig_->settle()) {
            if (auto* ev = xcb_poll_for_event(user)) std::free(ev);
            else if (!XServer::waitFor(xcb_get_file_descriptor(user))) return false;
        }
        return true;
    };
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    ASSERT_TRUE(frontIs("varnok-launched.desktop"));
    const pid_t pid = rig_->workspace->frontmostApplication()->pid;
    EXPECT_EQ(launched, (std::vector<std::string>{"varnok-launched.desktop"}));

    ASSERT_TRUE(rig_->workspace->activate(probe_->pid(), platform::ActivateOption::allWindows));
    ASSERT_TRUE(frontIs("varnok-probe.desktop"));
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    ASSERT_TRUE(frontIs("varnok-launched.desktop"));
    EXPECT_EQ(rig_->workspace->frontmostApplication()->pid, pid);
    EXPECT_EQ(launched.size(), 1u);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// The lines of an application the desktop starts, through a FIFO of the test's: the probe writes
// there ("out=PATH"). Held open for writing too, so that it never reads as ended.
class Fifo {
public:
    explicit Fifo(const std::filesystem::path& path) : path_(path) {
        ::mkfifo(path.c_str(), 0600);
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~Fifo() {
        if (fd_ >= 0) ::close(fd_);
    }
    const std::filesystem::path& path() const { return path_; }
    // The next line that starts with prefix; pump runs whenever the X connection x is readable.
    std::optional<std::string> lineStarting(const std::string& prefix, const std::function<void()>& pump, int x) {
        for (;;) {
            for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (l.rfind(prefix, 0) == 0) return l;
            }
            pump();
            pollfd p[2] = {{fd_, POLLIN, 0}, {x, POLLIN, 0}};
            if (::poll(p, 2, kDeadlineMs) <= 0) return std::nullopt;
            if (p[0].revents & POLLIN) {
                char chunk[512];
                if (const auto n = ::read(fd_, chunk, sizeof chunk); n > 0) buffer_.append(chunk, std::size_t(n));
            }
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::string buffer_;
};

class X11AppOpened : public X11App {
protected:
    // A desktop entry of the probe that writes its lines to the FIFO, installed in the test's own
    // applications folder; extra: more of the probe's options.
    std::filesystem::path entry(const std::string& exec) {
        const auto path = folder_->path() / "varnok-launched.desktop";
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Launched\nExec=" << exec
                            << "\nStartupWMClass=LaunchedProbe\n";
        rig_->virt.services.apps.install("varnok-launched", path, "Launched");
        return path;
    }
    std::string probeExec() const {
        return std::string("env QT_QPA_PLATFORM=xcb ") + VARNOK_X11_PROBE + " LaunchedProbe stay out=" + fifo_.path().string();
    }
    // Waits on the server until the predicate holds; false when it never does.
    bool until(const std::function<bool()>& holds) {
        auto* user = XServer::get().user;
        for (rig_->settle(); !holds(); rig_->settle()) {
            if (auto* ev = xcb_poll_for_event(user)) std::free(ev);
            else if (!XServer::waitFor(xcb_get_file_descriptor(user))) return false;
        }
        return true;
    }
    std::optional<std::string> fromLaunched(const std::string& prefix) {
        return fifo_.lineStarting(prefix, [this] { rig_->settle(); }, rig_->fd());
    }
    Fifo fifo_{std::filesystem::temp_directory_path() / ("varnok-x11-launched-" + std::to_string(::getpid()))};
};

// The launcher key opens its entry; once the application's window is in front its after-launch
// steps reach it; when its last window goes its quit is told.
TEST_F(X11AppOpened, TheStepsReachTheOpenedApplicationAndItsQuitIsTold) {
    const auto path = entry(probeExec());
    std::vector<std::string> quits;
    rig_->workspace->observeQuit([&](const platform::RunningApp& app) { quits.push_back(app.bundleID); });
    LaunchEntry e = LaunchEntry::make("Launched", path.string(), "varnok-launched");
    e.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    e.afterSteps = {AfterStep::make(AfterStep::Kind::key, KeyCombo{std::uint32_t(K::x), 0})};
    model().setEntries({e}, "キー");
    rig_->settle();
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    const auto ready = fromLaunched("ready");
    ASSERT_TRUE(ready);
    const pid_t pid = std::stoi(ready->substr(6));
    ASSERT_TRUE(until([&] { return rig_->workspace->frontmostBundleID() == std::optional<std::string>("varnok-launched.desktop"); }));
    // The steps' own pauses pass on the virtual clock.
    for (int i = 0; i < 50; ++i) rig_->clock.advance(0.1);
    const auto x = fromLaunched("dn");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->substr(3, 3), "53 ");   // the X key code of x
    EXPECT_TRUE(quits.empty());
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(until([&] { return !quits.empty(); }));
    EXPECT_EQ(quits, (std::vector<std::string>{"varnok-launched.desktop"}));
}

// What the application picker stores for an entry: the id of the path the picker gives, as the
// Linux desktop lists it.
std::string pickedID(const std::filesystem::path& folder, const std::string& name) {
    platform::DesktopAppDirectory apps;
    apps.setApplicationFolders({folder});
    platform::DesktopFileInfo files;
    files.setApplicationFolders({folder});
    for (const auto& app : apps.pickableApplications().value_or(std::vector<platform::InstalledApp>{}))
        if (app.name == name) return files.bundleIdentifier(app.path).value_or("(no id)");
    return "(not listed)";
}

// The entry's id as the picker stores it, and as files of before (and hand edits) hold it: the
// launcher's after-steps wait for the application the same, and a launch trigger fires for it.
class X11AppOpenedAs : public X11AppOpened, public ::testing::WithParamInterface<bool> {
protected:
    std::string id() {
        const std::string picked = pickedID(folder_->path(), "Launched");
        return GetParam() ? picked : picked.substr(0, picked.rfind(".desktop"));
    }
};

TEST_P(X11AppOpenedAs, ItsStepsAndItsLaunchTriggerMeetTheApplication) {
    const auto path = entry(probeExec() + " cwd");
    ASSERT_EQ(pickedID(folder_->path(), "Launched"), "varnok-launched.desktop");
    Macro launched = Macro::make("開いた");
    MacroTrigger opened = MacroTrigger::make(MacroTrigger::Kind::app, "");
    opened.bundleID = id();
    opened.event = MacroTrigger::AppEvent::launch;
    launched.triggers = {opened};
    MacroStep z = MacroStep::make(MacroStep::Kind::key);
    z.key = KeyCombo{std::uint32_t(K::z), 0};
    launched.steps = {z};
    model().macros.set({launched});
    LaunchEntry e = LaunchEntry::make("Launched", path.string(), id());
    e.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    e.afterSteps = {AfterStep::make(AfterStep::Kind::key, KeyCombo{std::uint32_t(K::x), 0})};
    model().setEntries({e}, "キー");
    rig_->clock.advance(MacroTriggerCenter::rebuildDelay + 0.1);
    rig_->settle();
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    // Started in the user's home, as a desktop starts an application, not where the program was.
    const auto cwd = fromLaunched("cwd");
    ASSERT_TRUE(cwd);
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::filesystem::path(cwd->substr(4)), std::filesystem::path(home));
    const auto ready = fromLaunched("ready");
    ASSERT_TRUE(ready);
    const pid_t pid = std::stoi(ready->substr(6));
    ASSERT_TRUE(until([&] { return rig_->workspace->frontmostBundleID() == std::optional<std::string>("varnok-launched.desktop"); }));
    std::string keys;
    for (int i = 0; i < 80; ++i) {
        rig_->clock.advance(0.1);
        rig_->settle();
    }
    // The after-step's x and the trigger's z, in either order.
    const std::string xKey = std::to_string(X11Session::placeOf(K::x)) + " ";
    const std::string zKey = std::to_string(X11Session::placeOf(K::z)) + " ";
    while (keys.find(xKey) == std::string::npos || keys.find(zKey) == std::string::npos) {
        const auto line = fromLaunched("dn");
        if (!line) break;
        keys += line->substr(3, 3);
    }
    EXPECT_NE(keys.find(xKey), std::string::npos) << keys;
    EXPECT_NE(keys.find(zKey), std::string::npos) << keys;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(X11, X11AppOpenedAs, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "picked" : "stem"); });

// The probe's id as the picker stores it and in the stem form: a rule limited to it acts there
// only, and a front trigger fires when it comes to the front.
class X11AppAs : public X11App, public ::testing::WithParamInterface<bool> {
protected:
    // Waits on the server until the front application is the one the predicate names.
    bool frontIs(const std::function<bool(const platform::RunningApp&)>& is) {
        auto* user = XServer::get().user;
        for (rig_->settle();; rig_->settle()) {
            if (const auto front = rig_->workspace->frontmostApplication(); front && is(*front)) return true;
            if (auto* ev = xcb_poll_for_event(user)) std::free(ev);
            else if (!XServer::waitFor(xcb_get_file_descriptor(user))) return false;
        }
    }
};

TEST_P(X11AppAs, ARuleAndAFrontTriggerLimitedToItActOnlyThere) {
    const std::string picked = pickedID(folder_->path(), "Probe");
    ASSERT_EQ(picked, "varnok-probe.desktop");
    const std::string id = GetParam() ? picked : "varnok-probe";
    RemapTarget b = RemapTarget::make(RemapTargetKind::key);
    b.key = KeyCombo{std::uint32_t(K::b), 0};
    RemapRule there = rule(K::a, b);
    there.appScope = AppScope::only;
    there.apps = {id};
    useRules({there});
    play("p:a");
    EXPECT_EQ(received(*probe_), "dn:b up:b");

    Macro front = Macro::make("前に来た");
    MacroTrigger came = MacroTrigger::make(MacroTrigger::Kind::app, "");
    came.bundleID = id;
    came.event = MacroTrigger::AppEvent::activate;
    front.triggers = {came};
    MacroStep z = MacroStep::make(MacroStep::Kind::key);
    z.key = KeyCombo{std::uint32_t(K::z), 0};
    front.steps = {z};
    model().macros.set({front});
    rig_->clock.advance(MacroTriggerCenter::rebuildDelay + 0.1);
    rig_->settle();

    Probe other("OtherProbe");
    ASSERT_TRUE(ready(other));
    ASSERT_TRUE(frontIs([](const platform::RunningApp& a) { return a.name == "OtherProbe"; }));
    play("p:a");
    EXPECT_EQ(received(other), "dn:a up:a");

    ASSERT_TRUE(rig_->workspace->activate(probe_->pid(), platform::ActivateOption::allWindows));
    ASSERT_TRUE(frontIs([&](const platform::RunningApp& a) { return a.pid == probe_->pid(); }));
    for (int i = 0; i < 30; ++i) {
        rig_->clock.advance(0.1);
        rig_->settle();
    }
    EXPECT_EQ(received(*probe_), "dn:z up:z");
}

INSTANTIATE_TEST_SUITE_P(X11, X11AppAs, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "picked" : "stem"); });

// The options' arguments reach the application, after what its entry gives it.
TEST_F(X11AppOpened, TheArgumentsReachTheApplication) {
    const auto path = entry(probeExec());
    std::optional<platform::OpenResult> result;
    platform::OpenOptions options;
    options.arguments = {"said=two words", "said=it's"};
    rig_->workspace->openApplication(path, options, [&](const platform::OpenResult& r) { result = r; });
    EXPECT_EQ(fromLaunched("said"), std::optional<std::string>("said two words"));
    EXPECT_EQ(fromLaunched("said"), std::optional<std::string>("said it's"));
    const auto ready = fromLaunched("ready");
    ASSERT_TRUE(ready);
    ASSERT_TRUE(until([&] { return result.has_value(); }));
    ASSERT_TRUE(result->app);
    EXPECT_EQ(result->app->bundleID, "varnok-launched.desktop");
    const pid_t pid = std::stoi(ready->substr(6));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// An application that starts but never shows a window: the opening fails once the wait is over,
// with the reason the launcher's notice shows.
TEST_F(X11AppOpened, AnApplicationThatShowsNoWindowFailsAfterTheWait) {
    const auto path = entry("sleep 2");
    std::optional<platform::OpenResult> result;
    rig_->workspace->openApplication(path, {}, [&](const platform::OpenResult& r) { result = r; });
    rig_->clock.advance(platform::X11Workspace::kWindowWait - 1);
    rig_->settle();
    EXPECT_FALSE(result);
    rig_->clock.advance(1);
    rig_->settle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->app);
    EXPECT_EQ(result->error, std::optional<std::string>("30 秒待っても、ウインドウが開きませんでした"));
}

TEST_F(X11App, TheDrawKeyOpensTheDrawing) {
    RemapTarget draw = RemapTarget::make(RemapTargetKind::present);
    draw.present = PresentAction::draw;
    useRules({rule(K::f5, draw)});
    ASSERT_NE(handoffs().present, nullptr);
    EXPECT_FALSE(handoffs().present->drawActive());
    play("p:f5");
    EXPECT_TRUE(handoffs().present->drawActive());
}

TEST_F(X11App, APaletteKeyOpensItsPanel) {
    KeyPalette palette = KeyPalette::make("P", {PaletteItem::make(PaletteItem::Kind::text, "挨拶", "こんにちは")});
    model().palettes.set({palette});
    RemapTarget open = RemapTarget::make(RemapTargetKind::palette);
    open.palette = palette.id;
    useRules({rule(K::f6, open)});
    auto* center = dynamic_cast<PaletteCenter*>(handoffs().palettes);
    ASSERT_NE(center, nullptr);
    play("p:f6");
    ASSERT_NE(center->panel(), nullptr);
    EXPECT_TRUE(center->panel()->isShown());
}

TEST_F(X11App, TheClipboardKeyOpensThePicker) {
    useRules({rule(K::f7, RemapTarget::make(RemapTargetKind::clipboard))});
    auto* center = dynamic_cast<ClipboardCenter*>(handoffs().clipboard);
    ASSERT_NE(center, nullptr);
    play("p:f7");
    ASSERT_NE(center->panel(), nullptr);
    EXPECT_TRUE(center->panel()->isShown());
}

TEST_F(X11App, AMacrosKeyAndTextStepsReachTheApplication) {
    Macro macro = Macro::make("M");
    MacroStep key = MacroStep::make(MacroStep::Kind::key);
    key.key = KeyCombo{std::uint32_t(K::x), KeyCombo::shift};
    MacroStep text = MacroStep::make(MacroStep::Kind::text);
    text.text = "マクロの文字";
    macro.steps = {key, text};
    model().macros.set({macro});
    RemapTarget run = RemapTarget::make(RemapTargetKind::macro);
    run.macro = macro.id;
    useRules({rule(K::f8, run)});
    play("p:f8");
    // The steps run in virtual time until the text is on the clipboard and its paste posted; the
    // application reads it before the clock moves on.
    for (int turn = 0; turn < 500 && clipboard_->string() != std::optional<std::string>("マクロの文字"); ++turn) {
        rig_->clock.advance(0.01);
        rig_->settle();
    }
    std::vector<std::string> lines;
    while (auto l = probe_->line([this] { rig_->settle(); }, rig_->fd())) {
        lines.push_back(*l);
        if (l->rfind("paste", 0) == 0) break;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "paste " + hexOf("マクロの文字"));
    const auto x = "dn " + std::to_string(X11Session::placeOf(K::x));
    const auto typed = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(x, 0) == 0; });
    ASSERT_NE(typed, lines.end());
    EXPECT_EQ(parse(*typed)->text, "X");
    rig_->clock.advance(3);
    rig_->settle();
    EXPECT_EQ(received(*probe_), "up:v+cmd");
    // The program's pasteboard has what it had before the step.
    EXPECT_EQ(clipboard_->string(), std::nullopt);
}

TEST_F(X11App, ARulesJapaneseTextIsPastedAndTheClipboardComesBack) {
    probe_->ask(("copy " + hexOf("前") + "\n").c_str());
    ASSERT_TRUE(probe_->lineStarting("copied"));
    pasteJapaneseByRule();
    if (HasFatalFailure()) return;
    probe_->ask("clip\n");
    auto clip = probe_->lineStarting("clip", [this] { rig_->settle(); }, rig_->fd());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->substr(5), hexOf("前"));
}

// An abbreviation the user types into another application is erased there and its macro runs;
// one broken by a backspace is still recognised once it is complete.
TEST_F(X11App, AnAbbreviationTypedInAnotherApplicationRunsItsMacro) {
    Macro macro = Macro::make("M");
    MacroTrigger abbr = MacroTrigger::make(MacroTrigger::Kind::abbr, "");
    abbr.abbr = ";hi";
    MacroTrigger cyrillic = abbr;
    cyrillic.abbr = "жрш";
    macro.triggers = {abbr, cyrillic};
    MacroStep key = MacroStep::make(MacroStep::Kind::key);
    key.key = KeyCombo{std::uint32_t(K::z), 0};
    macro.steps = {key};
    // The watcher listens once the program may read the keyboard.
    rig_->virt.desktop.permissions.set(platform::Permission::accessibility, true);
    model().macros.set({macro});
    rig_->clock.advance(MacroTriggerCenter::rebuildDelay + 0.1);
    rig_->settle();
    const auto runFor = [this](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            rig_->clock.advance(0.05);
            rig_->settle();
        }
    };
    const auto type = [this](std::initializer_list<std::int64_t> keys) {
        for (std::int64_t k : keys) {
            user(k, true);
            user(k, false);
        }
    };
    type({K::semicolon, K::h, K::u, K::deleteKey, K::i});
    runFor(2);
    EXPECT_EQ(received(*probe_),
              "dn:; up:; dn:h up:h dn:u up:u dn:delete up:delete dn:i up:i dn:delete up:delete dn:delete up:delete dn:delete up:delete dn:z up:z");
    // Broken by an arrow key, it is no abbreviation.
    type({K::semicolon, K::leftArrow, K::h, K::i});
    runFor(2);
    EXPECT_EQ(received(*probe_), "dn:; up:; dn:left up:left dn:h up:h dn:i up:i");
    // Under a Cyrillic layout the input source is no ASCII one: an abbreviation counts only as the
    // whole of what was typed since a clearing key, here after Return.
    const std::string setLayout = "setxkbmap -display " + XServer::get().display + " -layout ";
    ASSERT_EQ(std::system((setLayout + "ru").c_str()), 0);
    rig_->settle();
    type({K::x, K::semicolon, K::h, K::i});
    runFor(2);
    type({K::returnKey, K::semicolon, K::h, K::i});
    runFor(2);
    const std::string typedCyrillic = received(*probe_);
    ASSERT_EQ(std::system((setLayout + "us").c_str()), 0);
    rig_->settle();
    EXPECT_EQ(typedCyrillic, "dn:x up:x dn:; up:; dn:h up:h dn:i up:i dn:return up:return dn:; up:; dn:h up:h dn:i up:i dn:esc up:esc dn:z up:z");
    type({K::semicolon, K::h, K::i});
    runFor(2);
    EXPECT_EQ(received(*probe_), "dn:; up:; dn:h up:h dn:i up:i dn:delete up:delete dn:delete up:delete dn:delete up:delete dn:z up:z");
}

// The history keeps what the user copies, and none of the program's pastes: a palette's text, a
// macro's text step, nor the picker's paste of an entry it has.
TEST_F(X11App, TheProgramsPastesAddNoHistoryEntryWhileTheUsersCopiesDo) {
    ClipboardWatch* history = rig_->core->modelLinks().clipboard;
    ASSERT_NE(history, nullptr);
    history->update();
    // The steps run in virtual time until the text is on the clipboard and its paste posted; the
    // application reads it before the clock moves on, then the run ends.
    const auto waitPaste = [this](const std::string& text) {
        for (int turn = 0; turn < 500 && clipboard_->string() != std::optional<std::string>(text); ++turn) {
            rig_->clock.advance(0.01);
            rig_->settle();
        }
        auto pasted = probe_->lineStarting("paste", [this] { rig_->settle(); }, rig_->fd());
        rig_->clock.advance(3);
        rig_->settle();
        return pasted ? pasted->substr(6) : "(no paste)";
    };
    const auto copied = [&](const std::string& text) {
        clipboard_->clearContents();
        clipboard_->setString(text);
        rig_->clock.advance(1);
        rig_->settle();
    };
    copied("ユーザーの写し");
    ASSERT_EQ(history->count(), 1);

    const TextTargets targets = paletteAndMacroOf("こんにちは", "マクロの文字");
    const RemapTarget &open = targets.palette, &run = targets.macro;
    const Macro& macro = targets.made;
    useRules({rule(K::f6, open), rule(K::f7, RemapTarget::make(RemapTargetKind::clipboard)), rule(K::f8, run)});

    ASSERT_NO_FATAL_FAILURE(takeFirstPaletteItemByF6());
    EXPECT_EQ(waitPaste("こんにちは"), hexOf("こんにちは"));
    EXPECT_EQ(history->count(), 1);

    play("p:f8");
    EXPECT_EQ(waitPaste("マクロの文字"), hexOf("マクロの文字"));
    EXPECT_EQ(history->count(), 1);
    EXPECT_EQ(clipboard_->string(), "ユーザーの写し");

    // The picker puts its entry back for the user: it stands first again, as one entry.
    copied("二つ目");
    ASSERT_EQ(history->count(), 2);
    auto* picker = dynamic_cast<ClipboardCenter*>(handoffs().clipboard);
    ASSERT_NE(picker, nullptr);
    play("p:f7");
    ASSERT_NE(picker->view(), nullptr);
    picker->view()->handleKey(keyDown(K::downArrow));
    picker->view()->handleKey(keyDown(K::returnKey));
    EXPECT_EQ(waitPaste("ユーザーの写し"), hexOf("ユーザーの写し"));
    EXPECT_EQ(history->count(), 2);

    copied("三つ目");
    EXPECT_EQ(history->count(), 3);

    // A macro's clipboard step sets the user's clipboard, as a copy.
    Macro setter = Macro::make("C");
    MacroStep set = MacroStep::make(MacroStep::Kind::clipboard);
    set.mode = "set";
    set.text = "マクロが置いた文字";
    setter.steps = {set};
    model().macros.set({macro, setter});
    RemapTarget runSetter = RemapTarget::make(RemapTargetKind::macro);
    runSetter.macro = setter.id;
    useRules({rule(K::f9, runSetter)});
    play("p:f9");
    rig_->clock.advance(2);
    rig_->settle();
    EXPECT_EQ(clipboard_->string(), "マクロが置いた文字");
    EXPECT_EQ(history->count(), 4);
}

// A real terminal running cat: a terminal told by its desktop entry's category (xterm under a class
// of its own) or by its window class (rxvt-unicode).
struct TerminalCase {
    const char* name;
    std::vector<std::string> command;   // the terminal, before "-e sh -c 'cat > FILE'"
    const char* entryClass;             // its entry's StartupWMClass
    const char* categories;
};

class X11AppTerminal : public X11App, public ::testing::WithParamInterface<TerminalCase> {
protected:
    void TearDown() override {
        testing::end(terminal_);
        X11App::TearDown();
    }
    // What cat wrote once it holds want, or what it held when it stopped growing towards it.
    std::string fileOnce(const std::filesystem::path& file, const std::string& want) {
        std::string got;
        for (int turn = 0; turn < 2000; ++turn) {
            rig_->clock.advance(0.02);
            rig_->settle();
            std::ifstream in(file, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), {});
            if (got.size() >= want.size()) break;
            testing::waitFor(rig_->fd(), 10);
        }
        return got;
    }
    pid_t terminal_ = 0;
};

TEST_P(X11AppTerminal, TheProgramsTextReachesATerminalWholeAndTheSelectionsComeBack) {
    const TerminalCase& t = GetParam();
    const auto file = folder_->path() / "cat.txt";
    const auto entryPath = folder_->path() / "varnok-term.desktop";
    std::ofstream(entryPath) << "[Desktop Entry]\nType=Application\nName=Term\nExec=" << t.command.front()
                             << "\nStartupWMClass=" << t.entryClass << "\nCategories=" << t.categories << "\n";
    rig_->virt.services.apps.install("varnok-term", entryPath, "Term");
    // The user's own clipboard and selection, of another application.
    SelectionOwner copied(XServer::get().display, {{"UTF8_STRING", "ユーザーの写し", {}}});
    SelectionOwner selected(XServer::get().display, {{"UTF8_STRING", "選んだ文字", {}}}, "PRIMARY");

    std::vector<std::string> args = t.command;
    for (const char* a : {"-e", "sh", "-c"}) args.push_back(a);
    // Each byte on to cat as it comes, not line by line; a Return still arrives as a line break.
    args.push_back("stty -icanon; exec cat > '" + file.string() + "'");
    terminal_ = spawn(args, {"DISPLAY=" + XServer::get().display, "LC_ALL=C.UTF-8", "HOME=" + folder_->path().string()});
    auto* user = XServer::get().user;
    // Its window in front (a root property change), its cat at work (the file made).
    for (int turn = 0; !rig_->workspace->frontIsTerminal() || !std::filesystem::exists(file); ++turn) {
        ASSERT_LT(turn, testing::kXDeadlineMs / 20) << "the terminal never came to the front";
        while (auto* ev = xcb_poll_for_event(user)) std::free(ev);
        testing::waitFor(xcb_get_file_descriptor(user), 20);
        rig_->settle();
    }
    rig_->virt.desktop.permissions.set(platform::Permission::accessibility, true);

    const TextTargets targets = paletteAndMacroOf("パレットの文字 ", "マクロ\n二行目 ");
    const RemapTarget &open = targets.palette, &run = targets.macro;
    LaunchEntry entry = LaunchEntry::make("Term", entryPath.string(), "varnok-term");
    entry.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    entry.afterSteps = {AfterStep::make(AfterStep::Kind::text, std::nullopt, "ランチャー\n")};
    model().setEntries({entry}, "キー");
    useRules({rule(K::f6, open), rule(K::f7, RemapTarget::make(RemapTargetKind::clipboard)), rule(K::f8, run)});

    ASSERT_NO_FATAL_FAILURE(takeFirstPaletteItemByF6());
    std::string want = "パレットの文字 ";
    ASSERT_EQ(fileOnce(file, want), want);
    play("p:f8");
    want += "マクロ\n二行目 ";
    ASSERT_EQ(fileOnce(file, want), want);
    // The launcher's key finds its terminal in front: its after-launch text, Return as Enter.
    play("d:lcmd d:lopt p:l u:lopt u:lcmd");
    want += "ランチャー\n";
    ASSERT_EQ(fileOnce(file, want), want);

    xcb_connection_t* reader = xcb_connect(XServer::get().display.c_str(), nullptr);
    EXPECT_EQ(readSelection(reader, "UTF8_STRING"), "ユーザーの写し");
    EXPECT_EQ(readSelection(reader, "UTF8_STRING", "PRIMARY"), "選んだ文字");

    // The picker's paste of an entry: it stays on the clipboard for the user, the selection is theirs.
    clipboard_->clearContents();
    clipboard_->setString("履歴の文字");
    rig_->clock.advance(1);
    rig_->settle();
    auto* picker = dynamic_cast<ClipboardCenter*>(handoffs().clipboard);
    ASSERT_NE(picker, nullptr);
    play("p:f7");
    ASSERT_NE(picker->view(), nullptr);
    picker->view()->handleKey(keyDown(K::returnKey));
    want += "履歴の文字";
    EXPECT_EQ(fileOnce(file, want), want);
    EXPECT_EQ(readSelection(reader, "UTF8_STRING"), "履歴の文字");
    EXPECT_EQ(readSelection(reader, "UTF8_STRING", "PRIMARY"), "選んだ文字");
    xcb_disconnect(reader);
}

INSTANTIATE_TEST_SUITE_P(X11, X11AppTerminal,
                         ::testing::Values(TerminalCase{"xtermByItsEntry", {"xterm", "-name", "varnokterm", "-class", "VarnokTerm", "-u8"},
                                                        "VarnokTerm", "System;TerminalEmulator;"},
                                           TerminalCase{"rxvtByItsClass", {"urxvt"}, "URxvt", "System;"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another application's clipboard, a picture given in pieces and a text its owner is slow to give,
// is the user's again after a paste, byte for byte.
TEST_F(X11App, AUsersLargeAndSlowClipboardComesBackWholeAfterAPaste) {
    std::string picture(10u << 20, '\0');
    std::uint32_t seed = 7;
    for (char& b : picture) b = char((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::string slowText = "遅い持ち主の文字";
    SelectionOwner owner(XServer::get().display,
                         {{"UTF8_STRING", slowText, std::chrono::milliseconds(1200)}, {"image/png", picture, {}}});
    pasteJapaneseByRule();
    if (HasFatalFailure()) return;
    xcb_connection_t* reader = xcb_connect(XServer::get().display.c_str(), nullptr);
    const auto back = readSelection(reader, "image/png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), picture.size());
    EXPECT_TRUE(*back == picture);
    EXPECT_EQ(readSelection(reader, "UTF8_STRING"), slowText);
    xcb_disconnect(reader);
}

// Quitting with a swallowed key held, every kind of key registered: another client can then take
// each key and the keyboard itself.
TEST_F(X11App, QuittingLeavesNoGrab) {
    KeyPalette palette = KeyPalette::make("P", {});
    model().palettes.set({palette});
    RemapTarget open = RemapTarget::make(RemapTargetKind::palette);
    open.palette = palette.id;
    RemapTarget b = RemapTarget::make(RemapTargetKind::key);
    b.key = KeyCombo{std::uint32_t(K::b), 0};
    LaunchEntry entry = LaunchEntry::make("One", "/nowhere/One.app", "com.example.One");
    entry.key = KeyCombo{std::uint32_t(K::l), KeyCombo::command | KeyCombo::option};
    model().setEntries({entry}, "キー");
    useRules({rule(K::f6, open), rule(K::a, b)});
    play("d:a");
    rig_.reset();
    auto* user = XServer::get().user;
    const xcb_window_t root = XServer::get().root;
    for (auto code : {K::a, K::f6, K::l}) {
        const auto x = X11Session::placeOf(code);
        auto* error = xcb_request_check(user, xcb_grab_key_checked(user, 0, root, XCB_MOD_MASK_ANY, x, XCB_GRAB_MODE_ASYNC,
                                                                    XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(error, nullptr) << K::name(code);
        std::free(error);
        xcb_ungrab_key(user, x, root, XCB_MOD_MASK_ANY);
    }
    auto* grab = xcb_grab_keyboard_reply(user, xcb_grab_keyboard(user, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                                 XCB_GRAB_MODE_ASYNC), nullptr);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    xcb_ungrab_keyboard(user, XCB_CURRENT_TIME);
    XServer::get().key(X11Session::placeOf(K::a), false);
}

} // namespace
} // namespace varnok::x11test
