/*
 * Turns a request for the self-test into a running one. SelfTestCenter gives the runner callbacks
 * into the key tap, the macro interpreter and the platform, shows a window over the shared state,
 * adds the key area where events can be both tapped and posted, and starts the runner last. The
 * quit callback closes the window and leaves the event loop with the given status. Separately, the
 * same window can be drawn off the screen from sample states for snapshots.
 */
#include "selftest/views/SelfTestFeature.h"

#include "app/Core.h"
#include "app/Engines.h"
#include "links/ModelLinks.h"
#include "look/SnapshotPicture.h"
#include "macro/Macro.h"
#include "macro/MacroCenter.h"
#include "platform/BundleInfo.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/LaterStarts.h"
#include "platform/ProcessMemory.h"
#include "platform/Workspace.h"
#include "platform/Events.h"
#include "platform/OwnWindows.h"
#include "selftest/Fixture.h"
#include "selftest/KeyInput.h"
#include "selftest/Runner.h"
#include "selftest/keys/KeyArea.h"
#include "selftest/keys/KeyCases.h"
#include "selftest/suites/Suites.h"
#include "selftest/views/LayoutSuite.h"
#include "selftest/views/SelfTestView.h"
#include "platform/qt/QtHost.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace varnok::SelfTestFeature {

namespace {

constexpr int offscreen = -4000;

// Collects the apps under this program's bundle ID but leaves out the first, which is this
// process: pids 10, 20 and 30 in that order give 20 and 30. Without a workspace the list is empty.
std::vector<std::int32_t> othersOnTheDesktop(const platform::Platform& p) {
    std::vector<std::int32_t> out;
    if (!p.workspace) return out;
    const std::string own = p.bundle ? p.bundle->identifier().value_or(std::string(platform::kOwnBundleID))
                                     : std::string(platform::kOwnBundleID);
    bool seenOwn = false;
    for (const platform::RunningApp& app : p.workspace->runningApplications()) {
        if (app.bundleID != own) continue;
        // The simulated desktop lists this process first among the program's copies.
        if (!seenOwn) {
            seenOwn = true;
            continue;
        }
        out.push_back(app.pid);
    }
    return out;
}

platform::Rect frameOf(const QWidget& w) {
    const QRect g = w.frameGeometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

// Stands in front of the modes object it is given: it answers the self-test itself and passes the
// rest on. It owns neither core_ nor others_, so both must outlive it.
class SelfTestCenter final : public SpecialModes {
public:
    SelfTestCenter(Core& core, SpecialModes* others) : core_(core), others_(others) {}

    void runSelfTest() override {
        // runner_ is not cleared again, so a second request does nothing, even after a quit.
        if (runner_) return;
        const platform::Platform& p = core_.platform();
        SelfTest::RunnerLinks links;
        links.trusted = [&p] { return p.permissions && p.permissions->accessibilityTrusted(); };
        links.otherInstances = [&p] {
            // Joins two sources without repeating a pid: 20 and 30 here with 30 and 40 from the
            // later starts give 20, 30, 40.
            auto pids = othersOnTheDesktop(p);
            if (p.laterStarts)
                for (std::int32_t pid : p.laterStarts->otherInstances())
                    if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
            return pids;
        };
        KeyTap& tap = core_.engines().keyTap;
        links.configureTap = [&tap] { return tap.configure({}, {}, SelfTest::rules()); };
        links.centerPointer = [this] {
            if (area_ && input_->post().canMovePointer()) area_->pointerInside();
        };
        links.stopTap = [&tap] { tap.stop(); };
        links.buildAll = [this] { buildAll(core_, core_.model()); };
        links.macroRun = [this] { return usageRun(core_, usageRun_); };
        links.claimInstance = [&p] {
            // Where the platform has no such service, the claim counts as won.
            if (!p.laterStarts) return true;
            if (p.laterStarts->claim({}) != platform::LaterStarts::Claim::first) return false;
            // A later start while the test runs is taken and dropped: the test is what runs.
            p.laterStarts->onURLs = nullptr;
            p.laterStarts->onReopen = nullptr;
            return true;
        };
        links.quit = [this](int status) {
            // exit only asks the event loop to stop, so other links may still be called after
            // this; those that look for the window therefore test window_ first.
            if (input_) input_->removeMonitor();
            window_.reset();
            QCoreApplication::exit(status);
        };
        links.ownWindow = [this, &p]() -> std::optional<std::uint64_t> {
            if (!window_ || !p.ownWindows) return std::nullopt;
            const std::string kind = window_->metaObject()->className();
            for (platform::OwnWindows::Id id : p.ownWindows->visibleTitledWindows())
                if (const auto info = p.ownWindows->info(id); info && info->kind == kind) return id;
            return std::nullopt;
        };
        runner_ = std::make_unique<SelfTest::Runner>(*p.scheduler, *p.env, *p.memory, state_,
                                                     std::move(links));
        runner_->core = &core_;
        SelfTest::installSuites(*runner_);
        SelfTest::installLayout(*runner_);
        window_ = std::make_unique<SelfTestWindow>(state_, [this] { runner_->userAbort(); });
        window_->show();
        platform::QtHost::raise(*window_);
        platform::QtHost::activate(*window_);
        if (p.workspace) p.workspace->activateOwn();
        // Without both a tap and a way to post, the "keys" area is not set here and the runner
        // starts without it.
        if (p.eventTaps && p.eventPost) {
            input_ = std::make_unique<SelfTest::KeyInput>(*p.scheduler, *p.eventTaps, *p.eventPost);
            const std::string kind = window_->metaObject()->className();
            // The own-window list names a mirrored window by its class, which is the test window's own.
            input_->isTestWindow = [this, &p, kind](std::uint64_t id) {
                const auto info = p.ownWindows ? p.ownWindows->info(id) : std::nullopt;
                return window_ && info && info->kind == kind;
            };
            input_->installMonitor();
            window_->onClick = [this] { input_->noteClick(); };
            // Where the tap's monitors see no scroll in the window, the window tells of its own.
            if (!p.eventPost->postsWholeEvents()) window_->onScroll = [this](double lines) { input_->noteScroll(lines); };
            SelfTest::KeyAreaLinks keyLinks;
            keyLinks.workspace = p.workspace;
            keyLinks.ownBundleID = p.bundle ? p.bundle->identifier().value_or(std::string(platform::kOwnBundleID))
                                            : std::string(platform::kOwnBundleID);
            keyLinks.pasteboard = p.pasteboard;
            keyLinks.screens = p.screens;
            // Only the X11 backend's keys act on a real desktop.
            keyLinks.desktop = p.keysActOnDesktop ? "X11（キーは X サーバーを通ってテストのウインドウに届く）"
                                                  : "シミュレーション（キーはシミュレーションのデスクトップを通る）";
            keyLinks.windowFrame = [this]() -> std::optional<platform::Rect> {
                if (!window_) return std::nullopt;
                return frameOf(*window_);
            };
            area_ = std::make_unique<SelfTest::KeyArea>(*runner_, *input_, std::move(keyLinks));
            runner_->setArea("keys", [this] { return area_->run(); });
        }
        // Comes last because the links read window_, input_ and area_, which are complete only
        // now.
        runner_->start();
    }
    void runSnapshot() override {
        if (others_) others_->runSnapshot();
    }
    void runPresentShots(const std::string& folder, std::function<void()> done) override {
        if (others_) others_->runPresentShots(folder, std::move(done));
    }

private:
    Core& core_;
    SpecialModes* others_;
    SelfTestState state_;
    // The usage check's twenty runs share it, and so its list of missing steps.
    MacroRun usageRun_;
    // Members are destroyed from the bottom up: the key area goes before the input and the runner
    // it was given, and the window before the state it watches. Keep this order when adding
    // members.
    std::unique_ptr<SelfTestWindow> window_;
    std::unique_ptr<SelfTest::Runner> runner_;
    std::unique_ptr<SelfTest::KeyInput> input_;
    std::unique_ptr<SelfTest::KeyArea> area_;
};

// The three states of the window, as samples.
void fill(SelfTestState& state, const std::string& mode) {
    state.rounds = 3;
    if (mode == "selftest") return;
    state.add(true, "メモリ: 起動直後 38.2 MB（上限 60.0 MB）");
    state.add(true, "メモリ: 8つの画面をもう一度組んでも、使っている量が増えない +0.02 MB（上限 0.5 MB。占める量は +0.1 MB で、判定しない）");
    // The fixed positions need at least 13 cases, as 12 is the highest index; only the loop checks
    // the length. With 30 cases or more, the finished sample has 5 + 18 = 23 results, one of them
    // failed.
    const auto& cases = SelfTest::keyCases();
    state.add(true, cases[0].title);
    state.add(false, cases[11].title, "期待: ↓g#5　実際: ↓6#88");
    state.add(true, cases[9].title);
    // The finished window with more results than fit: the newest must be in view at the bottom.
    if (mode == "selftest:finished")
        for (std::size_t i = 12; i < 30 && i < cases.size(); ++i) state.add(true, cases[i].title);
    state.step.set(mode == "selftest:finished" ? 753 : 41);
    state.round.set(mode == "selftest:finished" ? 3 : 1);
    if (mode == "selftest:running") state.current.set(std::string(cases[12].title));
    if (mode == "selftest:finished") state.finished.set(true);
}

SnapshotMode windowMode(const char* name, Core& core) {
    SnapshotMode mode;
    mode.name = name;
    mode.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        // The delayed call holds both shared pointers, so state and window live until the picture
        // is taken. The state is filled first, and the window draws what it finds there.
        auto state = std::make_shared<SelfTestState>();
        fill(*state, asked);
        auto window = std::make_shared<SelfTestWindow>(*state, [] {});
        window->move(offscreen, offscreen);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        // The wait lets the event loop lay out the rows and bring the list to its bottom before
        // the picture is taken.
        core.platform().scheduler->after(0.3, [&core, state, window, finish = std::move(finish)] {
            finish(writeSnapshotPicture(window->grab().toImage(), core.platform().env));
        });
    };
    return mode;
}

} // namespace

// Both references are used across a suspension, so the caller must keep core and run alive until
// the task ends.
Task<void> usageRun(Core& core, MacroRun& run) {
    MacroCenter* center = core.featureLinks().macroGate ? core.featureLinks().macroGate() : nullptr;
    if (!center) co_return;
    std::vector<MacroStep> steps(1, MacroStep::make(MacroStep::Kind::setVar));
    steps[0].varName = "試し";
    steps[0].text = "{試し}a";
    // Each run has to start without variables, or "{試し}a" would build on the text the last run
    // left.
    run.vars.clear();
    // Standard exceptions end here, so that a failing step cannot skip the clearing below; the
    // caller is not told of them.
    try {
        co_await center->runner().run(steps, run);
    } catch (const std::exception&) {
    }
    run.vars.clear();
}

int buildAll(Core& core, AppModel& model) {
    int made = 0;
    for (const FeaturePane& pane : core.panes()) {
        // Owned by one turn of the loop, so a pane is deleted before the next is made. A maker
        // that returns null is skipped and not counted.
        std::unique_ptr<QWidget> widget(pane.make(model));
        if (!widget) continue;
        ++made;
        // Laying it out once is what the check measures; the widget goes at once.
        widget->resize(widget->sizeHint().boundedTo(QSize(900, 700)));
        widget->adjustSize();
    }
    return made;
}

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "selftest";
    m.make = [](Core& core) {
        // Reads the modes object in place at this moment; one put there later is not forwarded to.
        auto center = std::make_shared<SelfTestCenter>(core, core.shellLinks().modes);
        FeaturePlug plug;
        plug.shell.modes = center.get();
        for (const char* name : {"selftest", "selftest:running", "selftest:finished"})
            plug.snapshotModes.push_back(windowMode(name, core));
        // shell.modes is a bare pointer, and owner keeps the center behind it alive.
        plug.owner = center;
        return plug;
    };
    return m;
}

} // namespace varnok::SelfTestFeature
