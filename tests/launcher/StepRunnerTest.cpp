/*
 * Runs StepRunner's tasks on a virtual desktop and clock, and checks which keys are posted, when
 * they arrive and what the pasteboard holds afterwards. track() starts a task and notes its end in
 * an Outcome; the test then moves the clock, since the waits inside a task pass only in virtual
 * time. run() covers the whole way from an entry: the permission, the application coming forward,
 * held modifiers and then the steps. perform(), paste() and waitForModifierRelease() are also
 * tested on their own. Times count from start0, which a test resets when it measures again on a
 * clock that has already moved.
 */
#include "keyboard/KeyTap.h"
#include "launcher/StepRunner.h"

#include "keyboard/DesktopFixture.h"
#include "base/Text.h"

#include <cmath>
#include <deque>

namespace varnok {
namespace {

using platform::Event;
using platform::EventType;
using platform::PasteboardItem;

constexpr std::int64_t kCmdKey = 55;

// What one started task came to, and when.
struct Outcome {
    bool finished = false;
    bool cancelled = false;
    // Seconds since start0 at the moment the task ended, not an absolute time.
    TimePoint at = 0;
    // Empty after a success and after a cancellation alike, so read it together with the two
    // flags.
    std::optional<StepRunner::Failure> failure;
};

class StepRunnerTest : public testing::DesktopFixture {
protected:
    StepRunnerTest() : runner(platform) {
        editor = &desktop.addEditor();
        // Drops events posted during the setup, so keys() holds only what the test causes.
        desktop.posted.clear();
        start0 = clock.now();
    }

    LaunchEntry editorEntry(std::vector<AfterStep> steps) {
        LaunchEntry e = LaunchEntry::make("Editor", "/Applications/Editor.app", std::string(editor->info.bundleID));
        e.afterSteps = std::move(steps);
        return e;
    }

    Outcome& track(Task<std::optional<StepRunner::Failure>> task) {
        // The callback keeps a reference to this element and may run long after track() returns. A
        // deque leaves references valid when more outcomes are appended, which a vector would not.
        Outcome& o = outcomes.emplace_back();
        start(std::move(task), [this, &o](std::optional<std::optional<StepRunner::Failure>> v, std::exception_ptr e) {
            o.finished = true;
            o.at = clock.now() - start0;
            // The outer optional is empty when the task threw; the inner one is empty when it
            // ended without a failure.
            if (v) o.failure = *v;
            if (e) {
                try {
                    // Rethrowing is the way to learn the type behind an exception_ptr. Anything
                    // other than Cancelled is not caught here.
                    std::rethrow_exception(e);
                } catch (const Cancelled&) {
                    o.cancelled = true;
                }
            }
        });
        return o;
    }
    Outcome& track(Task<void> task) {
        Outcome& o = outcomes.emplace_back();
        start(std::move(task), [this, &o](std::exception_ptr e) {
            o.finished = true;
            o.at = clock.now() - start0;
            // A task without a result has no failure to report, so any exception counts as a
            // cancellation.
            o.cancelled = e != nullptr;
        });
        return o;
    }

    // Key events the program posted, as (seconds since the start, event).
    std::vector<Event> keys() const {
        std::vector<Event> out;
        // Modifier changes and other posted events are left out, so one key step shows as two
        // events, a down and an up.
        for (const auto& [e, where] : desktop.posted)
            if (e.type == EventType::keyDown || e.type == EventType::keyUp) out.push_back(e);
        return out;
    }
    std::vector<double> keyDownTimes() const {
        // Read from what reached the editor, so keys pressed by the simulated user are included as
        // well.
        std::vector<double> out;
        for (const auto& r : editor->input)
            if (r.event.type == EventType::keyDown) out.push_back(r.time - start0);
        return out;
    }

    static AfterStep key(KeyCombo k) { return AfterStep::make(AfterStep::Kind::key, k); }
    static AfterStep text(std::string t) { return AfterStep::make(AfterStep::Kind::text, std::nullopt, std::move(t)); }
    static AfterStep wait(double s) { return AfterStep::make(AfterStep::Kind::wait, std::nullopt, {}, s); }

    StepRunner runner;
    platform::VirtualApp* editor = nullptr;
    TimePoint start0 = 0;
    std::deque<Outcome> outcomes;
};

TEST_F(StepRunnerTest, EntryWithoutStepsNeedsNoPermission) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    // The clock is not moved, so an entry without steps has to finish inside the call, before any
    // wait.
    Outcome& o = track(runner.run(editorEntry({})));
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.failure, std::nullopt);
}

TEST_F(StepRunnerTest, StepsNeedTheAccessibilityPermission) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    Outcome& o = track(runner.run(editorEntry({key({17, 0})})));
    clock.runUntilIdle();
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->kind, StepRunner::Failure::Kind::notPermitted);
    EXPECT_EQ(o.failure->description(),
              "開いたあとの操作には、アクセシビリティの許可が必要です。設定の「ランチャー」で許可してください。");
    EXPECT_TRUE(keys().empty());
}

TEST_F(StepRunnerTest, ApplicationThatNeverComesForwardGetsNoSteps) {
    LaunchEntry entry = editorEntry({key({17, 0})});
    // The editor stays in front, but the entry now names another application, so the wait can
    // never be met.
    entry.bundleID = "com.example.Elsewhere";
    entry.title = "どこか";
    Outcome& o = track(runner.run(entry));
    clock.runUntilIdle();
    ASSERT_TRUE(o.failure);
    EXPECT_EQ(o.failure->description(), "「どこか」が前に出なかったため、開いたあとの操作をしませんでした。");
    // The runner gives up just after 5 seconds; the upper bound allows a little delay in noticing
    // the limit.
    EXPECT_GT(o.at, 5.0);
    EXPECT_LT(o.at, 5.2);
    EXPECT_TRUE(keys().empty());
}

TEST_F(StepRunnerTest, StepsWaitForTheApplicationToComeForward) {
    desktop.workspace.install("com.example.Other", "Other", "/Applications/Other.app");
    desktop.workspace.launchNow("com.example.Other", true);
    // Scheduled before the run starts, so the editor comes forward one second into the wait.
    clock.after(1.0, [this] { desktop.workspace.bringToFront(editor->info.bundleID); });
    Outcome& o = track(runner.run(editorEntry({key({17, 0})})));
    clock.runUntilIdle();
    EXPECT_EQ(o.failure, std::nullopt);
    ASSERT_EQ(keyDownTimes().size(), 1u);
    // The settling pause counts from the moment the editor is in front, not from the start. The
    // tolerance leaves room for noticing the change slightly late.
    EXPECT_NEAR(keyDownTimes()[0], 1.0 + StepRunner::settleBeforeSteps, 0.11);
}

TEST_F(StepRunnerTest, HeldCommandDelaysTheSteps) {
    struct Case {
        double releaseAfter;   // negative: never released
        double firstKeyAt;
    };
    // The step follows about 0.3 s after the release: 1.0 gives 1.3, and 0.02 gives 0.35. A key
    // that is never released holds the steps back only for a limited time, here until 2.3.
    const Case cases[] = {{1.0, 1.3}, {-1, 2.3}, {0.02, 0.35}};
    for (const Case& c : cases) {
        editor->input.clear();
        desktop.press(kCmdKey);
        if (c.releaseAfter >= 0) clock.after(c.releaseAfter, [this] { desktop.release(kCmdKey); });
        // Taken after the key press and before the run, so each case is measured from its own
        // start.
        start0 = clock.now();
        track(runner.run(editorEntry({key({17, 0})})));
        clock.runUntilIdle();
        auto times = keyDownTimes();
        // The user's own command key reaches the editor too; the step is the last key down.
        ASSERT_FALSE(times.empty());
        EXPECT_NEAR(times.back(), c.firstKeyAt, 0.051) << c.releaseAfter;
        // The case without a scheduled release still holds the key here, and it must not carry
        // over into the next one.
        desktop.release(kCmdKey);
    }
}

TEST_F(StepRunnerTest, KeyStepCarriesExactlyItsOwnFlags) {
    desktop.press(56);   // the user holds left shift; it must not leak into the step
    Outcome& o = track(runner.perform({key({17, KeyCombo::command | KeyCombo::shift | KeyCombo::fn})}, true, 0, false));
    clock.runUntilIdle();
    EXPECT_TRUE(o.finished);
    auto k = keys();
    ASSERT_EQ(k.size(), 2u);
    for (const Event& e : k) {
        EXPECT_EQ(e.keyCode, 17);
        // Compared for equality, so an extra bit from the held left shift would fail. The fn asked
        // for in the step is not sent with key 17.
        EXPECT_EQ(e.flags, platform::EventFlags::command | platform::EventFlags::shift);
        // These events carry the program's mark, whereas steps that run() performs after a launch
        // carry 0.
        EXPECT_EQ(e.sourceUserData, KeyTap::mark);
    }
    EXPECT_EQ(k[0].type, EventType::keyDown);
    EXPECT_EQ(k[1].type, EventType::keyUp);
    for (const auto& [e, where] : desktop.posted) EXPECT_EQ(where, platform::PostLocation::hid);
}

TEST_F(StepRunnerTest, AfterLaunchStepsAreUnmarked) {
    track(runner.run(editorEntry({key({17, 0})})));
    clock.runUntilIdle();
    auto k = keys();
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].sourceUserData, 0);
    EXPECT_EQ(k[1].sourceUserData, 0);
}

TEST_F(StepRunnerTest, WaitsAndKeysPauseAsLong) {
    struct Case {
        double wait;
        double gap;   // between the two key downs
    };
    // A key step takes 0.08 s, so a wait of 1.5 puts the second key 1.58 after the first. Negative
    // and NaN waits count as zero and leave just the 0.08.
    const Case cases[] = {{-1, 0.08}, {1.5, 1.58}, {std::nan(""), 0.08}, {0, 0.08}};
    for (const Case& c : cases) {
        editor->input.clear();
        start0 = clock.now();
        track(runner.perform({key({17, 0}), wait(c.wait), key({16, 0})}, true, 0, false));
        clock.runUntilIdle();
        auto t = keyDownTimes();
        ASSERT_EQ(t.size(), 2u) << c.wait;
        EXPECT_NEAR(t[1] - t[0], c.gap, 1e-4) << c.wait;
    }
}

TEST_F(StepRunnerTest, KeyStepWithoutKeyOnlyPauses) {
    // One step has no combination and the other an unset key code. Neither posts a key, but each
    // still takes its 0.08 s, so the only key down comes at 0.16.
    track(runner.perform({AfterStep::make(AfterStep::Kind::key), key({KeyCombo::unset, 0}), key({16, 0})}, true, 0, false));
    clock.runUntilIdle();
    auto t = keyDownTimes();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0], 0.16, 1e-4);
}

TEST_F(StepRunnerTest, TextStepPastesTheExpandedDate) {
    track(runner.perform({text("{日時:yyyy-MM-dd}")}, true, 0, false));
    clock.runUntilIdle();
    // Only the date is compared, so the short time the paste took does not matter while the day
    // stays the same.
    EXPECT_EQ(desktop.editor()->text(), formatDate(clock.now(), "yyyy-MM-dd", "en_US_POSIX"));
}

TEST_F(StepRunnerTest, PastePutsBackEveryItemWithEveryType) {
    // Two items with different types: putting back just the text, or just the first item, would
    // fail the comparison.
    const std::vector<PasteboardItem> users{
        PasteboardItem{{{platform::PasteboardType::string, "mine"}, {platform::PasteboardType::png, "\x89PNG"}}},
        PasteboardItem{{{platform::PasteboardType::html, "<b>x</b>"}}},
    };
    struct Case {
        const char* name;
        std::vector<PasteboardItem> before;
    };
    // An empty pasteboard has to end up empty again, without the pasted text left on it.
    const Case cases[] = {{"text and image", users}, {"empty", {}}};
    for (const Case& c : cases) {
        desktop.pasteboard.copyFromOtherApp(c.before);
        // The same editor serves both cases, so the text of the first has to go.
        desktop.editor()->setText("", 0);
        track(runner.paste("貼る", true));
        clock.runUntilIdle();
        EXPECT_EQ(desktop.editor()->text(), "貼る") << c.name;
        EXPECT_EQ(desktop.pasteboard.items(), c.before) << c.name;
    }
}

TEST_F(StepRunnerTest, CancelledPasteStillPutsThePasteboardBack) {
    const std::vector<PasteboardItem> users{PasteboardItem{{{platform::PasteboardType::string, "mine"}}}};
    desktop.pasteboard.copyFromOtherApp(users);
    CancelToken cancel;
    Outcome& o = track(runner.paste("一時", true, cancel));
    // Stops in the middle of the paste, while the user's content is still replaced.
    clock.advance(0.1);
    cancel.cancel();
    // A hundredth of a second is enough here, so the cancelled task has to restore the pasteboard
    // without sitting out its normal wait.
    clock.advance(0.01);
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(desktop.pasteboard.items(), users);
}

TEST_F(StepRunnerTest, OverlappingPastesNeverLoseThePasteboard) {
    const std::vector<PasteboardItem> users{PasteboardItem{{{platform::PasteboardType::string, "mine"}}}};
    desktop.pasteboard.copyFromOtherApp(users);
    track(runner.paste("一つ目", true));
    clock.advance(0.1);
    // Starts while the pasteboard holds the first paste's text. Taking that for the user's content
    // would bring back "一つ目" at the end and lose "mine".
    track(runner.paste("二つ目", true));
    clock.advance(0.3);   // the first has finished, the second still waits
    // The end of the first paste must not put the user's items back yet, as the second still needs
    // its own text there.
    EXPECT_EQ(desktop.pasteboard.string(), "二つ目");
    clock.runUntilIdle();
    EXPECT_EQ(desktop.pasteboard.items(), users);
    EXPECT_EQ(desktop.editor()->text(), "一つ目二つ目");
}

TEST_F(StepRunnerTest, CancellationStopsTheRemainingSteps) {
    CancelToken cancel;
    Outcome& o = track(runner.perform({key({17, 0}), wait(1.0), key({16, 0})}, true, 0, false, cancel));
    // Half a second falls inside the one-second wait, after the first key and before the second,
    // so exactly one key down has arrived.
    clock.advance(0.5);
    cancel.cancel();
    clock.runUntilIdle();
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(keyDownTimes().size(), 1u);
}

TEST_F(StepRunnerTest, ModifierWaitEndsAtTheLimit) {
    desktop.press(58);   // option
    Outcome& o = track(runner.waitForModifierRelease());
    clock.runUntilIdle();
    EXPECT_TRUE(o.finished);
    // Option stays down throughout, so the wait ends through its limit and still counts as
    // finished, not failed.
    EXPECT_NEAR(o.at, StepRunner::releaseLimit, 1e-4);
    desktop.release(58);
    desktop.press(57);   // Caps Lock does not count
    // The clock has moved during the first wait, so without a new start the time below could not
    // be 0.
    start0 = clock.now();
    Outcome& now = track(runner.waitForModifierRelease());
    // Checked without moving the clock: with no counted modifier held, the task finishes inside
    // track().
    EXPECT_TRUE(now.finished);
    EXPECT_EQ(now.at, 0);
}

} // namespace
} // namespace varnok
