/*
 * Drives the launcher's model on a simulated desktop: key presses, warnings, failed launches,
 * registration, the caps lock mapping and undo. Time moves only when a test advances the clock, so
 * timers, launches and the permission poll are observed by stepping past them and then reading the
 * front application or the model's values. Changes to entries, rules, recording or the switches
 * are followed from the model to the hot keys, the tap, the caps lock mapping and the saved file.
 * The desktop's own state, such as a permission, can differ from what the model believes until the
 * model looks again.
 */
#include "support/AppModelFixture.h"

#include "base/L10n.h"

#include <algorithm>

namespace varnok::testing {
namespace {

const KeyCombo kHyperA{0, KeyCombo::hyper};
const KeyCombo kHyperB{11, KeyCombo::hyper};
const KeyCombo kFnQ{12, KeyCombo::fn};

class LauncherModelTest : public ModelFixture {
public:
    LauncherModelTest() {
        for (const char* name : {"One", "Two", "Three", "Other"}) installApp("com.example." + std::string(name), name);
    }
    std::string front() const { return desktop.workspace.frontmostBundleID().value_or(""); }
    // Presses the key the given times, 0.1 s apart, then lets every timer and launch finish.
    std::string pressAndSettle(const KeyCombo& combo, int times) {
        // A gap of 0.1 s is well inside the interval for repeated presses, so these count as one
        // series. The 2 s afterwards cover both the interval and the launch.
        for (int i = 0; i < times; ++i) {
            model->pressed(combo);
            clock.advance(0.1);
        }
        clock.advance(2);
        return front();
    }
};

struct PressCase {
    const char* name;
    std::vector<TapKind> taps;   // entries One, Two, Three on the same key
    int presses;
    const char* opened;          // "" for nothing
};

TEST_F(LauncherModelTest, PressCountsChooseTheirEntry) {
    // With a single and a double entry, three presses open Two at the second one. The third starts
    // a new count and opens One after the interval, so One ends up in front.
    const PressCase cases[] = {
        {"single alone", {TapKind::single}, 1, "com.example.One"},
        {"double wins at the second press", {TapKind::single, TapKind::double_}, 2, "com.example.Two"},
        {"single after the interval", {TapKind::single, TapKind::double_}, 1, "com.example.One"},
        {"third press starts again", {TapKind::single, TapKind::double_}, 3, "com.example.One"},
        {"triple", {TapKind::single, TapKind::double_, TapKind::triple}, 3, "com.example.Three"},
        {"two presses under a triple fall back to the single", {TapKind::single, TapKind::triple}, 2, "com.example.One"},
        {"a lone press of a double entry opens nothing", {TapKind::double_}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another application goes in front first, so that one opened by the previous case cannot
        // pass as this case's result.
        desktop.workspace.bringToFront("com.apple.finder");
        const char* names[] = {"One", "Two", "Three"};
        std::vector<LaunchEntry> list;
        for (std::size_t i = 0; i < c.taps.size(); ++i) list.push_back(entry(names[i], kHyperA, c.taps[i]));
        make().entries.set(list);
        std::string opened = pressAndSettle(kHyperA, c.presses);
        if (std::string(c.opened).empty()) {
            // Searching backwards from position 0 matches only at the start, so this says that
            // none of the test applications is in front.
            EXPECT_NE(opened.rfind("com.example.", 0), 0u) << opened;
        } else {
            EXPECT_EQ(opened, c.opened);
        }
    }
}

TEST_F(LauncherModelTest, DoubleOpensAtOnceAndSingleWaitsForTheInterval) {
    AppModel& m = make();
    m.entries.set({entry("One", kHyperA, TapKind::single), entry("Two", kHyperA, TapKind::double_)});
    m.pressed(kHyperA);
    // The two steps put the interval between 0.44 s and 0.46 s: nothing has opened just before it,
    // and the remaining 0.3 s give the launch time to finish.
    clock.advance(0.44);
    EXPECT_NE(front(), "com.example.One");
    clock.advance(0.02 + 0.3);   // the interval, then the launch
    EXPECT_EQ(front(), "com.example.One");
}

TEST_F(LauncherModelTest, AnotherKeyFiresThePendingOneAtOnce) {
    AppModel& m = make();
    m.entries.set({entry("One", kHyperA, TapKind::single), entry("Two", kHyperA, TapKind::double_),
                   entry("Other", kHyperB, TapKind::single)});
    m.pressed(kHyperA);
    m.pressed(kHyperB);
    // This is shorter than the interval, so the first key's timer cannot have run out. If One is
    // running, the second key must have set it off.
    clock.advance(0.3);
    // Both opened; the pending one first, so the later launch is in front.
    EXPECT_EQ(front(), "com.example.Other");
    EXPECT_TRUE(desktop.workspace.runningApplications().size() >= 2);
    bool oneRuns = false;
    for (const auto& a : desktop.workspace.runningApplications()) oneRuns |= a.bundleID == "com.example.One";
    EXPECT_TRUE(oneRuns);
}

TEST_F(LauncherModelTest, AnExcludedFrontApplicationIsNeitherRegisteredNorChosen) {
    // The excluded application has to be in front before the entries are set, because the
    // registration depends on it.
    desktop.workspace.launchNow("com.example.Other", true);
    AppModel& m = loaded();
    LaunchEntry excluded = entry("One", kHyperA);
    excluded.excludedBundleIDs = {"com.example.Other"};
    m.setEntries({excluded}, "編集");
    EXPECT_TRUE(hotKeys->registered().empty());
    m.setEntries({excluded, entry("Two", kHyperA)}, "編集");
    // Both entries share one key, which is registered once for the second entry. The press then
    // passes over the excluded first entry.
    EXPECT_EQ(hotKeys->registered().size(), 1u);
    EXPECT_EQ(pressAndSettle(kHyperA, 1), "com.example.Two");
}

// setUp runs after the entry has been put in the model and changes the test's own copy. The
// warning is asked for that copy, so a case must set the model's entries again if the list matters
// to it.
struct WarningCase {
    const char* name;
    std::function<void(LauncherModelTest&, LaunchEntry&)> setUp;
    const char* warning;   // "" for none
};

TEST_F(LauncherModelTest, WarningsComeInTheirOrder) {
    const WarningCase cases[] = {
        {"no application wins over everything",
         [](LauncherModelTest&, LaunchEntry& e) {
             // The key is removed as well, so two warnings apply and the case shows which one
             // wins.
             e.appPath = "/nowhere/Gone.app";
             e.bundleID = "com.example.Gone";
             e.key.reset();
         },
         "この Mac にアプリが見つかりません"},
        {"no key", [](LauncherModelTest&, LaunchEntry& e) { e.key.reset(); }, "キーが決まっていません"},
        {"duplicate before system",
         [](LauncherModelTest& t, LaunchEntry& e) {
             // The key is put into the system's set and also given to a second entry, so both
             // warnings would fit and the duplicate has to win.
             t.model->systemCombos.set({*e.key});
             t.model->entries.set({e, t.entry("Two", e.key)});
         },
         "同じキーの割り当てがほかにもあります"},
        {"system", [](LauncherModelTest& t, LaunchEntry& e) { t.model->systemCombos.set({*e.key}); },
         "macOS のショートカットと同じキーです"},
        {"fn letter", [](LauncherModelTest&, LaunchEntry& e) { e.key = kFnQ; }, "macOS の fn のショートカットと同じキーです"},
        {"fn with shift needs the permission",
         [](LauncherModelTest& t, LaunchEntry& e) {
             // The combination is marked as failed too, but for an fn key without the permission
             // the warning names that cause rather than another application.
             e.key = KeyCombo{12, KeyCombo::fn | KeyCombo::shift};
             t.model->failedCombos.set({*e.key});
             t.model->axTrusted.set(false);
         },
         "fn を使うキーには、アクセシビリティの許可が必要です"},
        {"not registered", [](LauncherModelTest& t, LaunchEntry& e) { t.model->failedCombos.set({*e.key}); },
         "このキーを登録できませんでした。ほかのアプリが使っている可能性があります"},
        {"not registered is quiet while paused",
         [](LauncherModelTest& t, LaunchEntry& e) {
             // While paused, a failed registration is no news to the user, so the same failure
             // that warns in the case above gives nothing here.
             t.model->paused.set(true);
             t.model->failedCombos.set({*e.key});
         },
         ""},
        {"a disabled duplicate does not count",
         [](LauncherModelTest& t, LaunchEntry& e) {
             LaunchEntry off = t.entry("Two", e.key);
             off.enabled = false;
             t.model->entries.set({e, off});
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& m = make();
        LaunchEntry e = entry("One", kHyperA);
        m.entries.set({e});
        c.setUp(*this, e);
        EXPECT_EQ(m.warning(e).value_or(""), c.warning);
    }
}

TEST_F(LauncherModelTest, AFailedLaunchBeepsNoticesAndPostsTheFailure) {
    AppModel& m = make();
    LaunchEntry gone = entry("Gone", kHyperA);
    m.entries.set({gone});
    m.pressed(kHyperA);
    const std::string text = "「Gone」が見つかりません。アプリを移動したか、削除した可能性があります。";
    // The clock has not moved yet: with no double or triple entry on the key, the press launches
    // at once, and the sound and the notice come with the failure. The posted message arrives only
    // with the pending work below.
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"beep"});
    EXPECT_EQ(m.notice.get(), (Notice{text, true}));
    clock.runPending();
    EXPECT_EQ(failedBodies, std::vector<std::string>{text});
}

TEST_F(LauncherModelTest, StepsWithoutThePermissionMarkItMissingAndFail) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    AppModel& m = make();
    // The model is made to believe in a permission that the desktop refuses. Running the steps has
    // to find this out and correct the value.
    m.axTrusted.set(true);
    LaunchEntry withSteps = entry("One", kHyperA);
    withSteps.afterSteps.push_back(AfterStep{});
    m.run(withSteps);
    clock.advance(6);
    EXPECT_FALSE(m.axTrusted.get());
    EXPECT_TRUE(noticeFailed());
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"beep"});
    EXPECT_EQ(failedBodies.size(), 1u);
}

TEST_F(LauncherModelTest, APermissionGrantedLaterRegistersTheFnKeysWithinOnePoll) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    AppModel& m = loaded();
    // The fn key depends on the tap and so on the permission, while the hyper key beside it
    // registers without either.
    const KeyCombo fnA{0, KeyCombo::fn | KeyCombo::control};
    m.setEntries({entry("One", fnA), entry("Two", kHyperB)}, "編集");
    EXPECT_TRUE(m.failedCombos.get().contains(fnA));
    EXPECT_FALSE(m.failedCombos.get().contains(kHyperB));
    EXPECT_EQ(m.warning(m.entries.get()[0]).value_or(""), "fn を使うキーには、アクセシビリティの許可が必要です");

    desktop.permissions.set(platform::Permission::accessibility, true);
    // Nothing but time passes here. The poll alone must notice the permission, start the tap and
    // clear the failures.
    clock.advance(3.0);
    EXPECT_TRUE(m.axTrusted.get());
    EXPECT_TRUE(m.failedCombos.get().empty());
    EXPECT_TRUE(tap->hasTap());
}

TEST_F(LauncherModelTest, RecordingTakesEveryKeyAwayAndLeavesCapsLockAlone) {
    // The local rule hides the fixture's member of the same name, which is why the mapping is
    // reached through this-> below.
    RemapRule caps = keyRule(57, 53);
    AppModel& m = loaded();
    m.rules.set({caps});
    m.setEntries({entry("One", kHyperA)}, "編集");
    ASSERT_TRUE(this->caps->applied);
    m.recording.set(true);
    EXPECT_TRUE(hotKeys->registered().empty());
    EXPECT_EQ(tap->ruleCount(), 0u);
    // Keys and rules are gone while the recorder listens, yet the mapping stays applied. Ending
    // the recording brings both back without any other call.
    EXPECT_TRUE(this->caps->applied);
    m.recording.set(false);
    EXPECT_EQ(hotKeys->registered().size(), 1u);
    EXPECT_EQ(tap->ruleCount(), 1u);
}

TEST_F(LauncherModelTest, CapsLockIsMappedOnlyWhileTheTapRuns) {
    AppModel& m = loaded();
    // The permission is there but the tap cannot be made. Nothing would then carry out the rule
    // that the mapping serves, so caps lock stays unmapped.
    desktop.refuseTaps = true;
    m.rules.set({keyRule(57, 53)});
    EXPECT_FALSE(caps->applied);
    EXPECT_FALSE(m.usesCaps() && caps->applied);
    desktop.refuseTaps = false;
    // Allowing taps again only changes the simulated desktop. Setting the same rules once more is
    // what makes the model try again.
    m.rules.set(m.rules.get());
    EXPECT_TRUE(caps->applied);
    EXPECT_TRUE(m.usesCaps());
    desktop.permissions.set(platform::Permission::accessibility, false);
    // Registering again reads the permission directly, so the test need not wait for the poll.
    m.registerHotKeys();
    EXPECT_FALSE(caps->applied);
    EXPECT_FALSE(m.usesCaps());
}

TEST_F(LauncherModelTest, AfterAWakeTheMappingIsAppliedAgainOnlyOverTheTapsRules) {
    AppModel& m = loaded();
    m.rules.set({keyRule(57, 53)});
    auto hidutilCalls = [this] {
        return std::count_if(desktop.tools.invocations.begin(), desktop.tools.invocations.end(),
                             [](const auto& i) { return i.tool == "/usr/bin/hidutil"; });
    };
    // Counted after the rules are set, since the mapping is applied by then. The flag alone could
    // not show a second application, but a higher count does.
    const auto before = hidutilCalls();
    m.applyCapsMapping(true);
    EXPECT_GT(hidutilCalls(), before);
    EXPECT_TRUE(caps->applied);

    switches->set(Feature::swap, false);   // the rule's feature: the tap no longer has it
    switches->set(Feature::remap, false);
    m.registerHotKeys();
    // The call is the same as above, but the tap no longer has the caps lock rule, so the mapping
    // must end up off.
    m.applyCapsMapping(true);
    EXPECT_FALSE(m.usesCaps());
    EXPECT_FALSE(caps->applied);
}

TEST_F(LauncherModelTest, EditsUndoAndRedoUnderTheirNamesAndSaveEachTime) {
    AppModel& m = loaded();
    LaunchEntry one = entry("One", kHyperA);
    m.upsert(one);
    m.toggle(m.entries.get()[0]);
    m.deleteEntry(m.entries.get()[0]);
    EXPECT_EQ(noticeText(), "「One」を削除しました。⌘Z で元に戻せます");
    // The saved file is read after the edits as well as the model's list, because undo and redo
    // have to be written to disk too.
    EXPECT_TRUE(entriesIn(localFolder()).empty());

    UndoManager& undo = m.undoManager();
    EXPECT_EQ(undo.undoActionName(), "削除");
    // Three edits made three steps. The first undo brings back the entry as it was when deleted,
    // that is, disabled; the second takes back the toggle, and the two redos repeat both in order.
    undo.undo();
    ASSERT_EQ(entriesIn(localFolder()).size(), 1u);
    EXPECT_FALSE(entriesIn(localFolder())[0].enabled);
    EXPECT_EQ(undo.undoActionName(), "編集");
    undo.undo();
    EXPECT_TRUE(entriesIn(localFolder())[0].enabled);
    undo.redo();
    EXPECT_FALSE(m.entries.get()[0].enabled);
    undo.redo();
    EXPECT_TRUE(m.entries.get().empty());
    EXPECT_TRUE(entriesIn(localFolder()).empty());

    // Replacing the whole list is one step with its own name, so one undo returns to the empty
    // list.
    m.replaceEntries({one, entry("Two")});
    EXPECT_EQ(undo.undoActionName(), "設定の読み込み");
    undo.undo();
    EXPECT_TRUE(m.entries.get().empty());
}

TEST_F(LauncherModelTest, TheScreenshotSampleWritesNothingAndRegistersNothing) {
    AppModel& m = make();
    m.loadSample({entry("One", kHyperA)});
    // An edit made after the sample is loaded must stay in memory too, not just the sample itself.
    m.upsert(entry("Two", kHyperB));
    EXPECT_TRUE(hotKeys->registered().empty());
    EXPECT_FALSE(fs::exists(localFolder() / "entries.json"));
}

} // namespace
} // namespace varnok::testing
