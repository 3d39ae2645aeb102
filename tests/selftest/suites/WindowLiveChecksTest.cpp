// The live window checks over the production core with the window feature, on the simulated
// desktop and the virtual clock: all nineteen pass on a sound desktop, real faults turn their lines
// NG, and nothing of the test window is left afterwards.

#include "platform/virtual/VirtualDesktop.h"
#include "selftest/Runner.h"
#include "selftest/RunnerReport.h"
#include "selftest/suites/SuiteHelpers.h"
#include "selftest/suites/WindowLiveSuite.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"
#include "support/TempFolder.h"
#include "window/WindowDrag.h"
#include "window/views/WindowFeature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

using platform::Rect;

// A base class and not a member, because bases are built before members: the application then
// exists before ModelOverDesktop builds the core with the window feature.
struct QtFirst {
    QtFirst() { ensureApplication(); }
};

class WindowLiveChecks : public ::testing::Test, private QtFirst {
protected:
    WindowLiveChecks() : d("varnok-live", {WindowFeature::feature()}) {
        SelfTest::RunnerLinks links;
        // The link reads the member when it is called, so the id that is assigned at the end of
        // this constructor is the one the runner gets.
        links.ownWindow = [this]() -> std::optional<std::uint64_t> { return ownWindow; };
        runner = std::make_unique<SelfTest::Runner>(d.clock, d.services.env, d.simulated.memory, state, links);
        runner->core = d.core.get();
        platform::OwnWindow w;
        w.kind = "SelfTestWindow";
        w.frame = selfTestFrame;
        w.visible = true;
        w.titled = true;
        w.takesKeys = true;
        ownWindow = d.desktop.ownWindows.add(w, {}, {});
    }
    // A suite that did not reach its end is cancelled here, while the runner and the desktop it
    // refers to still exist; the members are destroyed only after this body.
    ~WindowLiveChecks() override { scope.cancelAll(); }

    void finish(Task<void> task) {
        bool done = false;
        std::exception_ptr failed;
        scope.start(std::move(task), [&done, &failed](std::exception_ptr e) {
            done = true;
            failed = e;
        });
        // Gives the suite 300 virtual seconds in steps of 0.05. Drags, waits and timeouts in the
        // checks pass on this clock, so no real time is spent waiting.
        for (double t = 0; t < 300 && !done; t += 0.05) d.clock.advance(0.05);
        ASSERT_TRUE(done) << "the suite did not end";
        if (failed) std::rethrow_exception(failed);
    }
    void runLive() { finish(SelfTest::windowRealTests(*runner)); }

    using Line = RecordedLine;
    std::vector<Line> results() const { return recordedLines(*runner); }
    std::optional<Line> find(std::string_view start) const {
        // Titles are matched by their start because some end in a measured value, such as the
        // memory line with its growth in MB.
        for (const Line& l : results())
            if (l.title.starts_with(start)) return l;
        return std::nullopt;
    }
    std::string failures() const {
        // Stays empty when everything passed. Comparing it with an empty string therefore prints
        // each failed title with its detail, where a bare count would not say what broke.
        std::string out;
        for (const Line& l : results())
            if (!l.ok) out += "\nNG " + l.title + "\n    " + l.detail;
        return out;
    }
    static std::size_t countFolders() {
        std::size_t n = 0;
        std::error_code ec;
        // This is the real temporary folder, which may hold folders of other runs. The count is
        // therefore compared with foldersBefore and not with zero.
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
            if (e.path().filename().string().starts_with("varnok-testwindow-")) ++n;
        return n;
    }
    std::size_t programCopies() const {
        std::size_t n = 0;
        // The test window runs as a second process with the program's own bundle ID, so the
        // program alone counts as 1 and a copy still running makes it 2.
        for (const auto& a : d.desktop.workspace.runningApplications())
            if (a.bundleID == d.desktop.workspace.ownBundleID) ++n;
        return n;
    }
    // Nothing of the test window is left.
    void expectCleanedUp() const {
        EXPECT_EQ(d.desktop.testWindows.running(), 0u);
        EXPECT_EQ(programCopies(), 1u);
        EXPECT_EQ(countFolders(), foldersBefore);
        for (platform::AXElement w : d.desktop.axWindows.windows())
            EXPECT_NE(d.desktop.axWindows.window(w)->title, "Varnok 試しのウインドウ");
    }

    static constexpr Rect selfTestFrame{700, 100, 720, 560};

    ModelOverDesktop d;
    SelfTestState state;
    std::unique_ptr<SelfTest::Runner> runner;
    TaskScope scope;
    platform::OwnWindows::Id ownWindow = 0;
    // Taken while the members are being built, before a test can start a window. A later reading
    // would count the suite's own folders as having been there.
    const std::size_t foldersBefore = countFolders();
};

TEST_F(WindowLiveChecks, AllNineteenPassAndNothingIsLeft) {
    runLive();
    const auto lines = results();
    EXPECT_EQ(lines.size(), 19u);
    EXPECT_EQ(failures(), "");
    ASSERT_TRUE(find("メモリ: ウインドウを200回動かして +"));
    EXPECT_TRUE(find("ウインドウ: Varnok自身のウインドウも ⌃⇧ で動く"));
    expectCleanedUp();
    // The suite drags this window too, so it has to put it back to the frame it had before the
    // run.
    EXPECT_EQ(d.desktop.ownWindows.info(ownWindow)->frame, selfTestFrame);
    const WindowDrag& drag = *d.core->featureLinks().windowParts()->drag;
    EXPECT_FALSE(drag.hasTap());
}

TEST_F(WindowLiveChecks, TheOwnWindowMovesEvenWhereTheTestWindowStoodOverIt) {
    // Its middle lies where the floating test window stands.
    const Rect under{0, 300, 720, 560};
    // Its middle is at 0 + 720/2 = 360 and 300 + 560/2 = 580, so a press there would hit a
    // floating window that stands over that point.
    d.desktop.ownWindows.setFrame(ownWindow, under);
    runLive();
    const auto own = find("ウインドウ: Varnok自身のウインドウも ⌃⇧ で動く");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->ok) << own->detail;
    EXPECT_EQ(d.desktop.ownWindows.info(ownWindow)->frame, under);
}

TEST_F(WindowLiveChecks, TheCopyOfTheProgramIsAnotherApplicationToTheDesktop) {
    auto& windows = d.desktop.testWindows;
    const std::filesystem::path file = d.root / "count.txt";
    const platform::TestWindowStart started = windows.start(file);
    ASSERT_TRUE(started.started());
    EXPECT_NE(started.pid, d.desktop.workspace.own().info.pid);
    EXPECT_EQ(programCopies(), 2u);
    // Zero and not -1: the count can be read from the start, before the first click.
    EXPECT_EQ(SelfTest::clicks(file), 0);
    // Floating: it stands over the program's own window there, and a click counts.
    const Rect frame = d.desktop.axWindows.window(*windows.windowOf(started.pid))->frame;
    d.desktop.ownWindows.setFrame(ownWindow, {0, 0, 720, 560});
    d.desktop.moveMouse({frame.x + 40, frame.y + 40});
    d.desktop.mouseDown(platform::MouseButton::left);
    d.desktop.mouseUp(platform::MouseButton::left);
    EXPECT_EQ(SelfTest::clicks(file), 1);
    // The click went to the copy alone. Had the program's own window under it received anything,
    // the live checks could not tell the two apart.
    EXPECT_TRUE(d.desktop.workspace.own().input.empty());
    windows.stop(started.pid);
    EXPECT_EQ(programCopies(), 1u);
    EXPECT_EQ(d.desktop.workspace.app(d.desktop.workspace.ownBundleID), &d.desktop.workspace.own());
}

TEST_F(WindowLiveChecks, AWindowThatNeverAppearsFailsEightTimesAndIsCleanedUp) {
    d.desktop.testWindows.showsWindow = false;
    runLive();
    const auto lines = results();
    // Eight lines in place of nineteen: where no window appears, a part records this one failure
    // and its checks are left out. The repeated title is expected.
    ASSERT_EQ(lines.size(), 8u);
    for (const Line& l : lines) {
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.title, "ウインドウ: テスト用のウインドウ");
        EXPECT_EQ(l.detail, "テスト用のウインドウが見つかりませんでした");
    }
    expectCleanedUp();
}

TEST_F(WindowLiveChecks, WithoutAccessibilityTheWatcherFailsEightTimes) {
    // Without this permission the watcher cannot be made, so the lines name the watcher and not
    // the test window. Cleaning up has to work on this path as well.
    d.desktop.permissions.set(platform::Permission::accessibility, false);
    runLive();
    const auto lines = results();
    ASSERT_EQ(lines.size(), 8u);
    for (const Line& l : lines) {
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.title, "ウインドウ: 見張り");
        EXPECT_EQ(l.detail, "ウインドウの見張りを作れませんでした");
    }
    expectCleanedUp();
}

TEST_F(WindowLiveChecks, AScreenOnTheLeftMakesTheLeftSnapNGAndTheNextCheckStillRuns) {
    platform::Display left;
    left.id = 2;
    // The new screen runs from -1440 to 0 and so touches the left side of the main one. That side
    // is no longer an outer edge, and the snap has nothing to snap to.
    left.frame = {-1440, 0, 1440, 900};
    left.visibleFrame = {-1440, 0, 1440, 900};
    d.desktop.screens.list.push_back(left);
    // Editing the list tells nobody; this call announces the change.
    d.desktop.screens.changed();
    runLive();
    const auto snapLeft = find("ウインドウ: ⌃⇧ で左端まで動かして離すと");
    ASSERT_TRUE(snapLeft);
    EXPECT_FALSE(snapLeft->ok);
    EXPECT_TRUE(snapLeft->detail.starts_with("左の端が外側 false")) << snapLeft->detail;
    // This check starts from a snapped window, yet it has to pass although the snap check before
    // it failed, so it must not rely on what that one left behind.
    const auto unsnap = find("ウインドウ: 寄せたウインドウを動かし始めると");
    ASSERT_TRUE(unsnap);
    EXPECT_TRUE(unsnap->ok) << unsnap->detail;
    EXPECT_EQ(results().size(), 19u);
    expectCleanedUp();
}

TEST_F(WindowLiveChecks, AnApplicationThatKeepsItsHeightFailsTheShrinkingCheck) {
    // The width stays free and the height cannot go below 368. The detail below shows the result:
    // the width shrinks by 60, from 520 to 460, while the height remains 368.
    d.desktop.testWindows.minSize = {0, 368};
    runLive();
    const auto shrink = find("ウインドウ: 「いつも右下の角」では");
    ASSERT_TRUE(shrink);
    EXPECT_FALSE(shrink->ok);
    EXPECT_EQ(shrink->detail, "前 (60.0, 312.0, 520.0, 368.0) → 後 (60.0, 312.0, 460.0, 368.0)");
    EXPECT_TRUE(find("ウインドウ: ⌃⌘ で左寄りをつかむと")->ok);
}

// Stands in for the test window, whose count file is gone before the first check and cannot come back.
class CountGone final : public platform::TestWindows {
public:
    explicit CountGone(platform::TestWindows& inner) : inner_(inner) {}
    platform::TestWindowStart start(const std::filesystem::path& file) override {
        const auto started = inner_.start(file);
        // Removing the file would not be enough, since the next click could write it again. A
        // folder under the same name prevents that and makes each reading fail.
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
        return started;
    }
    void stop(std::int32_t pid) override { inner_.stop(pid); }

private:
    platform::TestWindows& inner_;
};

TEST_F(WindowLiveChecks, AnUnreadableCountFailsTheChecksThatNeedNoPress) {
    CountGone gone(d.desktop.testWindows);
    // The seams replace what the suite would take from the core. Each one is filled in by hand,
    // with the platform's own parts everywhere except for the one this test swaps.
    SelfTest::WindowLiveSeams seams;
    const platform::Platform& p = d.core->platform();
    seams.testWindows = &gone;
    seams.ax = p.axWindows;
    seams.post = p.eventPost;
    seams.workspace = p.workspace;
    seams.screens = p.screens;
    seams.own = p.ownWindows;
    seams.parts = d.core->featureLinks().windowParts();
    finish(SelfTest::windowRealTests(*runner, seams));
    // These checks expect that no click arrives. An unreadable count must not pass for zero
    // clicks, or they would succeed without having measured anything.
    for (const char* title : {"ウインドウ: ⌃⇧ のドラッグで動く", "ウインドウ: ⌃⇧ を押したままなぞると"}) {
        const auto line = find(title);
        ASSERT_TRUE(line) << title << failures();
        EXPECT_FALSE(line->ok) << title;
        EXPECT_NE(line->detail.find("届いたクリック 読めない"), std::string::npos) << line->detail;
    }
    EXPECT_FALSE(find("ウインドウ: 修飾キーなし・hyper")->ok);
    expectCleanedUp();
}

// Posts into the desktop and moves a pointer of its own with every mouse event, as a Mac does.
class MovingPointer final : public platform::EventPost {
public:
    MovingPointer(platform::EventPost& inner, platform::Point at) : inner_(inner), at_(at) {}
    std::uint64_t flagsState(platform::SourceState s) const override { return inner_.flagsState(s); }
    void post(const platform::Event& e, platform::PostLocation where) override {
        // Key and modifier events do not move a pointer, so their location is not taken over.
        // Otherwise the position would jump whenever a modifier is pressed during a drag.
        if (e.type != platform::EventType::keyDown && e.type != platform::EventType::keyUp &&
            e.type != platform::EventType::flagsChanged) {
            // Compared before the position is replaced, and kept once true, so it still tells of a
            // move after the pointer has returned.
            moved = moved || e.location != at_;
            at_ = e.location;
        }
        inner_.post(e, where);
    }
    platform::Point pointerLocation() const override { return at_; }
    void warpPointer(platform::Point to) override { at_ = to; }
    bool moved = false;

private:
    platform::EventPost& inner_;
    platform::Point at_;
};

TEST_F(WindowLiveChecks, ThePointerIsBackWhereItWas) {
    MovingPointer moving(d.desktop, {333, 444});
    SelfTest::WindowLiveSeams seams;
    const platform::Platform& p = d.core->platform();
    seams.testWindows = p.testWindows;
    seams.ax = p.axWindows;
    seams.post = &moving;
    seams.workspace = p.workspace;
    seams.screens = p.screens;
    seams.own = p.ownWindows;
    seams.parts = d.core->featureLinks().windowParts();
    finish(SelfTest::windowRealTests(*runner, seams));
    EXPECT_EQ(failures(), "");
    // Without this the next line would prove nothing: a pointer that never left its place is also
    // where it was.
    EXPECT_TRUE(moving.moved);
    EXPECT_EQ(moving.pointerLocation(), (platform::Point{333, 444}));
}

TEST_F(WindowLiveChecks, AnAbortBeforeTheStartRecordsNothing) {
    // Set before the start, so the suite must notice it before opening its first window, not only
    // between checks.
    runner->aborted = true;
    runLive();
    EXPECT_TRUE(runner->lines.empty());
    EXPECT_EQ(programCopies(), 1u);
}

TEST(WindowLiveFootprint, AnUnreadableReadingFailsWhateverTheGrowth) {
    struct Case {
        double before, after;
        bool ok;
        const char* title;
    };
    // The limit itself still passes: 1.00 is fine and 1.01 is not. The plus sign is fixed text, so
    // shrinking reads as "+-0.12". A reading of -1 means unreadable; two of them give a growth of
    // 0.00, which is within the limit and must fail all the same.
    const Case cases[] = {
        {30.0, 30.5, true, "メモリ: ウインドウを200回動かして +0.50 MB（上限 1.00 MB）"},
        {30.0, 31.0, true, "メモリ: ウインドウを200回動かして +1.00 MB（上限 1.00 MB）"},
        {30.0, 31.01, false, "メモリ: ウインドウを200回動かして +1.01 MB（上限 1.00 MB）"},
        {30.12, 30.0, true, "メモリ: ウインドウを200回動かして +-0.12 MB（上限 1.00 MB）"},
        {-1, -1, false, "メモリ: ウインドウを200回動かして +0.00 MB（上限 1.00 MB）"},
        {30.0, -1, false, "メモリ: ウインドウを200回動かして +-31.00 MB（上限 1.00 MB）"},
    };
    for (const Case& c : cases) {
        const SelfTest::MoveFootprint m = SelfTest::moveFootprint(c.before, c.after);
        EXPECT_EQ(m.ok, c.ok) << c.title;
        EXPECT_EQ(m.title, c.title);
    }
    EXPECT_EQ(SelfTest::moveFootprint(-1, 30).detail, "-1.0 MB → 30.0 MB");
}

TEST(WindowLiveClicks, AFolderInPlaceOfTheCountReadsAsUnreadable) {
    TempFolder folder("varnok-clicks");
    std::filesystem::create_directory(folder.path() / "clicks.txt");
    // An unreadable count is -1, apart from the 0 of a window that was not clicked.
    EXPECT_EQ(SelfTest::clicks(folder.path() / "clicks.txt"), -1);
}

TEST(WindowLiveClicks, TheDeltaReadsOnlyBetweenTwoReadings) {
    EXPECT_EQ((SelfTest::ClickDelta{3, 5}.text()), "2");
    EXPECT_TRUE((SelfTest::ClickDelta{3, 5}.is(2)));
    // Plain subtraction would make 0 of the first pair and so report that no click arrived. One
    // unreadable side is enough for the text to say so and for is() to be false.
    for (const SelfTest::ClickDelta c : {SelfTest::ClickDelta{-1, -1}, SelfTest::ClickDelta{-1, 0}, SelfTest::ClickDelta{0, -1}}) {
        EXPECT_EQ(c.text(), "読めない");
        EXPECT_FALSE(c.is(0));
    }
}

} // namespace
} // namespace varnok::testing
