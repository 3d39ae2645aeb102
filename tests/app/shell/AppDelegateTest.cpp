#include "ShellFixture.h"

#include "keyboard/CapsMapping.h"
#include "platform/QuitSignal.h"

#include <algorithm>

namespace varnok::testing {
namespace {

using Lines = std::vector<std::string>;

class AppDelegateTest : public ShellFixture {
protected:
    // Looks at the key mapping held by the simulated system tools instead of the engine's own
    // applied flag, so a test can check that the two agree. No mapping and an empty one both count
    // as unmapped.
    bool capsMapped() const {
        const auto& m = desktop.tools.userKeyMapping;
        return m && !m->empty();
    }
};

TEST_F(AppDelegateTest, StartsInOrderAndReplaysEarlyURLsBeforeTheStatusItem) {
    AppDelegate& d = make();
    std::vector<bool> statusItemAtHandle;
    // Notes, at the moment a URL is handled, whether the status item exists. After the start it
    // would be too late to tell.
    standIns.sink = [&](const std::string& line) {
        if (line.rfind("urls.handle", 0) == 0) statusItemAtHandle.push_back(d.hasStatusItem());
    };
    d.applicationWillFinishLaunching(false);
    // URLs that come between the two launch calls are queued in the order of arrival, across
    // separate open calls, and nothing is written to the journal yet.
    d.open({"varnok-app://show/A"});
    d.open({"varnok-app://run/B", "varnok-app://ask/C"});
    EXPECT_EQ(d.pendingURLs(), (Lines{"varnok-app://show/A", "varnok-app://run/B", "varnok-app://ask/C"}));
    EXPECT_TRUE(standIns.journal.empty());

    d.applicationDidFinishLaunching();
    // Runs what the start put off to a later turn of the event loop; without it the journal would
    // be incomplete.
    clock.runPending();

    EXPECT_TRUE(d.loaded());
    EXPECT_TRUE(d.pendingURLs().empty());
    EXPECT_TRUE(front->started());
    // The show and ask URLs are each followed by the main window, the run URL is not. The third
    // showMainWindow belongs to the start itself.
    EXPECT_EQ(standIns.journal, (Lines{
                                    "updates.beginLaunch",
                                    "font.register",
                                    "mainMenu.build",
                                    "windows.appearance none",
                                    "windows.prepareFresh",
                                    "urls.handle varnok-app://show/A",
                                    "windows.showMainWindow",
                                    // Another application is in front: the run URL needs no activation.
                                    "urls.handle varnok-app://run/B",
                                    "urls.handle varnok-app://ask/C",
                                    "windows.showMainWindow",
                                    "windows.applyDock",
                                    // No launcher entries: the main window opens.
                                    "windows.showMainWindow",
                                    "updates.setTint",
                                    "updates.checkAtLaunch",
                                }));
    // One false for each of the three URLs: all were handled before the status item was made.
    EXPECT_EQ(statusItemAtHandle, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(d.hasStatusItem());

    // From now on URLs are handled at once.
    standIns.journal.clear();
    d.open({"varnok-app://drafts"});
    EXPECT_EQ(standIns.journal, (Lines{"urls.handle varnok-app://drafts", "windows.showMainWindow"}));
}

TEST_F(AppDelegateTest, RunURLGivesTheFocusBackFirstWhileThisProgramIsInFront) {
    AppDelegate& d = launch();
    // Puts this program in front after the start, so the run URL has a focus to give back.
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    std::vector<std::string> frontAtHandle;
    standIns.sink = [&](const std::string& line) {
        if (line.rfind("urls.handle", 0) == 0) frontAtHandle.push_back(desktop.workspace.frontmostBundleID().value_or(""));
    };
    standIns.journal.clear();

    d.open({"varnok-app://run/Daily"});
    // Leaves time for the focus to change and for the URL that waits on it, and would also bring
    // out a main window opened late.
    clock.advance(1.0);

    // The run URL never opens the main window.
    EXPECT_EQ(standIns.journal, Lines{"urls.handle varnok-app://run/Daily"});
    // Finder was in front again by the time the URL was handled, so a macro's keys would go there
    // and not to this program.
    EXPECT_EQ(frontAtHandle, Lines{"com.apple.finder"});
}

TEST_F(AppDelegateTest, StopsWhenTheUpdateModuleRelaunches) {
    standIns.relaunchScheduled = true;
    AppDelegate& d = launch();
    // A scheduled relaunch ends the start after its first stage: no font, menu, model or status
    // item follows.
    EXPECT_EQ(standIns.journal, Lines{"updates.beginLaunch"});
    EXPECT_FALSE(d.loaded());
    EXPECT_FALSE(d.hasStatusItem());
}

struct ModeCase {
    const char* name;
    // Variables set before the start; which of them are present decides the mode.
    std::vector<std::pair<std::string, std::string>> env;
    Lines journal;   // after the main menu
};

// The base is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class SpecialModeTest : public AppDelegateTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SpecialModeTest, TakesOverWithoutLoading) {
    for (const auto& [k, v] : GetParam().env) services.env.set(k, v);
    AppDelegate& d = make();
    d.open({"varnok-app://show/A"});
    launch();
    // Every special mode comes after these three stages; the lines of the case follow them.
    Lines expected{"updates.beginLaunch", "font.register", "mainMenu.build"};
    expected.insert(expected.end(), GetParam().journal.begin(), GetParam().journal.end());
    EXPECT_EQ(standIns.journal, expected);
    EXPECT_FALSE(d.loaded());
    EXPECT_FALSE(d.hasStatusItem());
    // The early URL stays in the queue, because replaying it is part of the normal start, which
    // these modes never reach.
    EXPECT_EQ(d.pendingURLs(), Lines{"varnok-app://show/A"});
}

// The self-test comes before a snapshot and counts even with an empty value, and the presentation
// shots come before a snapshot too. For a snapshot, "system" sets the look to none, while an
// unknown look such as "sepia" makes no appearance call at all.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpecialModeTest,
    ::testing::Values(
        ModeCase{"selfTestWins", {{"VARNOK_SELFTEST", "/tmp/r.json"}, {"VARNOK_SNAPSHOT", "/tmp/s.png"}}, {"modes.selfTest"}},
        ModeCase{"selfTestEvenEmpty", {{"VARNOK_SELFTEST", ""}}, {"modes.selfTest"}},
        ModeCase{"presentShotsBeforeSnapshot",
                 {{"VARNOK_PRESENTSHOT", "/tmp/shots"}, {"VARNOK_SNAPSHOT", "/tmp/s.png"}},
                 {"modes.presentShots /tmp/shots", "terminate"}},
        ModeCase{"snapshotDark",
                 {{"VARNOK_SNAPSHOT", "/tmp/s.png"}, {"VARNOK_APPEARANCE", "dark"}},
                 {"windows.appearance dark", "modes.snapshot"}},
        ModeCase{"snapshotSystem",
                 {{"VARNOK_SNAPSHOT", "/tmp/s.png"}, {"VARNOK_APPEARANCE", "system"}},
                 {"windows.appearance none", "modes.snapshot"}},
        ModeCase{"snapshotUnknownLookKeepsIt",
                 {{"VARNOK_SNAPSHOT", "/tmp/s.png"}, {"VARNOK_APPEARANCE", "sepia"}},
                 {"modes.snapshot"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FirstWindowCase {
    const char* name;
    bool onboardingPending;
    bool atLogin;
    bool hasEntries;
    const char* expected;   // the window opened, or "" for none
};

class FirstWindowTest : public AppDelegateTest, public ::testing::WithParamInterface<FirstWindowCase> {};

TEST_P(FirstWindowTest, OpensWhatTheStartAsksFor) {
    const FirstWindowCase& c = GetParam();
    standIns.onboardingPending = c.onboardingPending;
    if (c.hasEntries) {
        // Saved to the store's own file before the delegate is made, so the model finds the entry
        // when it loads.
        engines->store.save({LaunchEntry::make("Editor", "/Applications/Editor.app", "jp.varnok.sim.Editor")},
                            engines->store.file());
    }
    AppDelegate& d = make();
    d.applicationWillFinishLaunching(c.atLogin);
    d.applicationDidFinishLaunching();
    EXPECT_EQ(d.launchedAtLogin(), c.atLogin);
    Lines windows;
    // Keeps only the two lines that open a window, since the rest of the start's journal is the
    // same concern in other tests.
    for (const std::string& line : standIns.journal)
        if (line == "windows.showOnboarding" || line == "windows.showMainWindow") windows.push_back(line);
    // An empty expected text has the terminator as its first character, which selects the empty
    // list: no window may open.
    EXPECT_EQ(windows, c.expected[0] ? Lines{c.expected} : Lines{});
}

// Onboarding shows only when it is pending and the start is not at login. Otherwise the main
// window opens if there are no launcher entries, and with entries nothing opens.
INSTANTIATE_TEST_SUITE_P(
    Starts, FirstWindowTest,
    ::testing::Values(FirstWindowCase{"freshShowsOnboarding", true, false, false, "windows.showOnboarding"},
                      FirstWindowCase{"loginSkipsOnboarding", true, true, false, "windows.showMainWindow"},
                      FirstWindowCase{"loginWithEntriesWaits", true, true, true, ""},
                      FirstWindowCase{"noEntriesShowsMain", false, false, false, "windows.showMainWindow"},
                      FirstWindowCase{"entriesOpenNothing", false, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, ReopenShowsTheMainWindowAndLastWindowNeverQuits) {
    AppDelegate& d = launch();
    standIns.journal.clear();
    // False tells AppKit that the delegate has dealt with the reopen itself, so no default
    // handling follows.
    EXPECT_FALSE(d.applicationShouldHandleReopen());
    EXPECT_EQ(standIns.journal, Lines{"windows.showMainWindow"});
    EXPECT_FALSE(d.applicationShouldTerminateAfterLastWindowClosed());
}

TEST_F(AppDelegateTest, AddPauseKeyOpensANewPauseRule) {
    // Remapping starts switched off, to show that adding a pause key turns it on.
    engines->switches.set(Feature::remap, false);
    AppDelegate& d = launch();
    standIns.journal.clear();
    d.addPauseKey();
    EXPECT_TRUE(engines->switches.enabled(Feature::remap));
    // The switch is also written to the preferences, so both must list the same disabled features.
    EXPECT_EQ(engines->prefs.disabledFeatures.get(), engines->switches.disabled());
    EXPECT_EQ(d.model().feature.get(), Feature::remap);
    EXPECT_EQ(standIns.journal, Lines{"windows.showMainWindow"});
    const auto& rule = d.model().editingRule.get();
    // The rule is only being edited at this point. The assertion stops the test before the lines
    // below read an empty optional.
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->enabled);
    // The rule is complete except for its key, which stays unset until one is chosen.
    EXPECT_EQ(rule->fromCode, RemapRule::unsetCode);
    EXPECT_EQ(rule->requiredMods, 0u);
    EXPECT_EQ(rule->trigger, RemapTrigger::press);
    EXPECT_EQ(rule->target.kind, RemapTargetKind::system);
    EXPECT_EQ(rule->target.system, SystemAction::togglePause);
}

TEST_F(AppDelegateTest, SwitchingTheShownFeatureOffMovesToTheFirstOneOn) {
    AppDelegate& d = launch();
    d.model().feature.set(Feature::palette);
    engines->switches.set(Feature::palette, false);
    // Swap is switched off as well, which leaves the launcher as the first feature still on.
    engines->switches.set(Feature::swap, false);
    clock.runPending();
    EXPECT_EQ(d.model().feature.get(), Feature::launcher);

    // Switches off every feature in turn, the launcher included, so there is nothing left to move
    // to.
    for (const auto& [f, name] : EnumCases<Feature>::cases) engines->switches.set(f, false);
    clock.runPending();
    EXPECT_EQ(d.model().feature.get(), Feature::launcher);   // all off: the selection stays
}

// --- Caps Lock -------------------------------------------------------------------------------------

RemapRule capsRule() {
    // In order: enabled, key code, required modifiers, trigger, target.
    return RemapRule::make(true, 57, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
}

TEST_F(AppDelegateTest, QuittingFromTheStatusMenuUndoesTheCapsMapping) {
    AppDelegate& d = launch();
    d.model().rules.set({capsRule()});
    // Setting the rules applies the mapping at once. Both checks must hold here, or the later ones
    // would pass without anything having been undone.
    ASSERT_TRUE(engines->caps.applied);
    ASSERT_TRUE(capsMapped());

    ASSERT_TRUE(bar.choose("Varnokを終了"));
    EXPECT_EQ(standIns.journal.back(), "terminate");
    EXPECT_FALSE(engines->caps.applied);
    EXPECT_FALSE(capsMapped());
}

TEST_F(AppDelegateTest, WakeReappliesTheMappingOnlyForARunningTap) {
    AppDelegate& d = launch();
    d.model().rules.set({capsRule()});
    ASSERT_TRUE(engines->caps.applied);
    // The flag is already true and stays true, so only a growing number of tool calls can show
    // that the mapping was applied again.
    const auto calls = desktop.tools.invocations.size();

    // Applied again, even though it is believed to be in force.
    d.systemDidWake();
    EXPECT_GT(desktop.tools.invocations.size(), calls);
    EXPECT_TRUE(engines->caps.applied);

    // The tap cannot run without the permission: the wake takes the mapping away.
    desktop.permissions.set(platform::Permission::accessibility, false);
    d.systemDidWake();
    // The flag and the system's mapping have to go together; a flag left true would claim a
    // mapping that is no longer there.
    EXPECT_FALSE(engines->caps.applied);
    EXPECT_FALSE(capsMapped());
}

TEST_F(AppDelegateTest, WakeBeforeANormalStartDoesNothing) {
    AppDelegate& d = make();
    // The delegate is made but not started, so a wake must not call the key mapping tool.
    d.systemDidWake();
    EXPECT_TRUE(desktop.tools.invocations.empty());
}

// A normal start prints nothing: its time goes to the system log, and to the terminal only when
// asked for (the start-up benchmark sets VARNOK_VERBOSE).
TEST_F(AppDelegateTest, ANormalStartLogsItsTimeToTheLoadedModelOnce) {
    // 0.0834 s is 83.4 ms, which the line gives in whole milliseconds as 83.
    services.host.sinceStart = 0.0834;
    launch();
    const std::string line = "varnok: loaded in 83 ms since the process started";
    // The first list is what reaches the terminal, the second what goes to the system log.
    const Lines shown = services.log.lines(), kept = services.log.journalLines();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), line), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), line), 1);
}

TEST_F(AppDelegateTest, AskedForItTheLoadedLineReachesTheTerminal) {
    services.host.sinceStart = 0.0834;
    // Has to be set before the launch, as the line is written during it.
    services.env.set(platform::verboseKey, "1");
    launch();
    const Lines log = services.log.lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "varnok: loaded in 83 ms since the process started"), 1);
}

// --- a signal's quit as the start runs -------------------------------------------------------------

// The signal's quit waits for the event loop, which waits for the start's turn: the start looks for
// it between its stages and quits at the end of the stage it came in, running none after it.
TEST_F(AppDelegateTest, ASignalAsTheStartRunsQuitsAtTheEndOfItsStage) {
    // The journal of an undisturbed start without URLs or launcher entries. Each case expects a
    // front part of it.
    const Lines whole{"updates.beginLaunch",   "font.register",        "mainMenu.build",
                      "windows.appearance none", "windows.prepareFresh", "windows.applyDock",
                      "windows.showMainWindow",  "updates.setTint",      "updates.checkAtLaunch"};
    struct Case {
        const char* during;   // the line of the stage the signal comes in
        bool statusItem;
    };
    const Case cases[] = {
        {"windows.appearance none", false},   // the model's load
        {"windows.prepareFresh", true},       // the status item and the front application
        {"windows.applyDock", true},          // the switches and the keys
        {"windows.showMainWindow", true},     // the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during);
        AppDelegate& d = make();
        standIns.journal.clear();
        standIns.sink = [&c](const std::string& line) {
            // Raises the flag from inside the stage, as a real signal would, while that stage
            // still has work to finish.
            if (line == c.during) platform::quitSignalled = true;
        };
        d.applicationWillFinishLaunching(false);
        d.applicationDidFinishLaunching();
        clock.runPending();
        // The sink refers to the local cases and the flag is global. Both are put back each round,
        // or the next start would quit in its first stage.
        standIns.sink = nullptr;
        platform::quitSignalled = false;

        // The part up to and including the line the signal came in. For "windows.prepareFresh"
        // that is five lines, and "terminate" makes the sixth.
        Lines expected(whole.begin(), std::find(whole.begin(), whole.end(), c.during) + 1);
        expected.push_back("terminate");
        EXPECT_EQ(standIns.journal, expected);
        // Only a signal during the model's load comes early enough to leave the status item
        // unmade.
        EXPECT_EQ(d.hasStatusItem(), c.statusItem);
    }
}

} // namespace
} // namespace varnok::testing
