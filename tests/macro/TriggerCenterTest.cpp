// The trigger center on the virtual clock: the delayed rebuild and what it watches, the queue, the
// time, start, wake and application triggers, the status menu and the pause.

#include "TriggerFixture.h"

#include "platform/UserDefaults.h"

namespace varnok::testing {
namespace {

using On = MacroTrigger::Kind;
using Event = MacroTrigger::AppEvent;

// --- the list and the rebuild ---------------------------------------------------------------------

TEST_F(TriggerTest, SameListOrStepsOnlySchedulesNoRebuild) {
    Macro m = macro("A", {trigger(On::time)});
    arm({m});
    ASSERT_EQ(center->rebuilds(), 1);
    set({m});
    EXPECT_FALSE(center->rebuildPending());
    m.steps.push_back(MacroStep::make(MacroStep::Kind::wait));
    m.group = "g";
    set({m, macro("no triggers", {})});
    EXPECT_FALSE(center->rebuildPending());
    clock.advance(5);
    EXPECT_EQ(center->rebuilds(), 1);
    // Every handler already reads the new list.
    EXPECT_EQ(center->macros().at(0).steps.size(), 1u);
}

TEST_F(TriggerTest, TwoChangesWithinTheDelayGiveOneRebuildAfterTheSecond) {
    Macro m = macro("A", {trigger(On::time)});
    set({m});
    clock.advance(0.5);
    m.triggers[0].time = "10:00";
    set({m});
    clock.advance(0.7);
    EXPECT_EQ(center->rebuilds(), 0);
    clock.advance(0.1);
    EXPECT_EQ(center->rebuilds(), 1);
    clock.advance(10);
    EXPECT_EQ(center->rebuilds(), 1);
}

TEST_F(TriggerTest, SignatureFollowsWhatIsWatched) {
    Macro m = macro("A", {trigger(On::abbr, [](auto& t) { t.abbr = ";a"; })});
    const std::string base = MacroTriggerCenter::signature({m});
    Macro renamed = m, offHere = m, retimed = m, steps = m;
    renamed.name = "B";
    offHere.offMacs = {"TEST-MAC"};
    retimed.triggers[0].off = true;
    steps.steps.push_back(MacroStep::make(MacroStep::Kind::wait));
    EXPECT_NE(MacroTriggerCenter::signature({renamed}), base);
    EXPECT_NE(MacroTriggerCenter::signature({offHere}), base);
    EXPECT_NE(MacroTriggerCenter::signature({retimed}), base);
    EXPECT_EQ(MacroTriggerCenter::signature({steps}), base);
    EXPECT_EQ(MacroTriggerCenter::signature({macro("none", {})}), "");
    // Texts cannot run into each other.
    Macro a = macro("x", {trigger(On::abbr, [](auto& t) { t.abbr = "ab"; t.mac = "c"; })});
    Macro b = a;
    b.triggers[0].abbr = "a";
    b.triggers[0].mac = "bc";
    EXPECT_NE(MacroTriggerCenter::signature({a}), MacroTriggerCenter::signature({b}));
}

TEST_F(TriggerTest, TimersLiveOnlyWhileTimeOrFolderTriggersApplyHere) {
    std::filesystem::create_directories(home() / "In");
    Macro timed = macro("T", {trigger(On::time)});
    Macro folder = macro("F", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })});
    arm({timed, folder});
    EXPECT_TRUE(center->ticking());
    EXPECT_TRUE(center->polling());
    EXPECT_EQ(center->folders().size(), 1u);

    Macro elsewhere = timed;
    elsewhere.triggers[0].mac = "OTHER-MAC";
    arm({elsewhere, folder});
    EXPECT_FALSE(center->ticking());
    EXPECT_TRUE(center->polling());

    arm({elsewhere});
    EXPECT_FALSE(center->polling());
    EXPECT_TRUE(center->folders().empty());
    EXPECT_TRUE(simulated.fileWatch.watched().empty());
}

TEST_F(TriggerTest, FoldersNamingOneFolderShareAWatcher) {
    std::filesystem::create_directories(home() / "In");
    arm({macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })}),
         macro("B", {trigger(On::folder, [this](auto& t) { t.path = "  " + (home() / "In").string() + " "; })})});
    EXPECT_EQ(center->folders().size(), 1u);
    EXPECT_EQ(simulated.fileWatch.watched().size(), 1u);
}

// "~user" is that user's home, as in the palettes; a trailing "/" names the same folder.
TEST_F(TriggerTest, FolderPathsAreKeyedAfterFullExpansion) {
    const auto theirs = root / "alice";
    std::filesystem::create_directories(theirs / "In");
    std::filesystem::create_directories(home() / "In");
    services.files.addUser("alice", theirs);
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> watched;
    };
    const Case cases[] = {
        {{"~alice/In"}, {(theirs / "In").string()}},
        {{"~/In", "~/In/"}, {(home() / "In").string()}},
        {{"~/In//", (home() / "In").string() + "/"}, {(home() / "In").string()}},
        {{"~nobody/In"}, {"~nobody/In"}},
        {{"/"}, {"/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.front());
        std::vector<Macro> list;
        for (const std::string& p : c.paths) list.push_back(macro(p, {trigger(On::folder, [&](auto& t) { t.path = p; })}));
        arm(list);
        std::vector<std::string> keys;
        for (const auto& [path, w] : center->folders()) keys.push_back(path);
        EXPECT_EQ(keys, c.watched);
    }
    arm({});
}

TEST_F(TriggerTest, AFolderThatComesBackIsWatchedAgainWithinHalfAMinute) {
    const auto in = home() / "In";
    std::filesystem::create_directories(in);
    arm({macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })})});
    ASSERT_TRUE(center->folders().at(in.string())->alive());

    std::filesystem::remove_all(in);
    simulated.fileWatch.send(in, platform::FolderChange::gone);
    clock.runPending();
    EXPECT_FALSE(center->folders().at(in.string())->alive());
    clock.advance(60);   // two repairs find nothing there
    EXPECT_FALSE(center->folders().at(in.string())->alive());

    std::filesystem::create_directories(in);
    clock.advance(MacroTriggerCenter::healSeconds);
    EXPECT_TRUE(center->folders().at(in.string())->alive());
}

TEST_F(TriggerTest, AMacroSwitchedOffHereWatchesNothingHere) {
    std::filesystem::create_directories(home() / "In");
    Macro m = macro("止めた", {trigger(On::abbr, [](auto& t) { t.abbr = ";z"; }), trigger(On::menubar),
                               trigger(On::folder, [](auto& t) { t.path = "~/In"; }), trigger(On::time)});
    m.offMacs = {"OTHER-MAC"};
    arm({m});
    EXPECT_TRUE(center->ticking());
    EXPECT_EQ(center->folders().size(), 1u);
    EXPECT_EQ(center->abbr().abbrs().size(), 1u);
    EXPECT_EQ(center->menubarMacros().size(), 1u);

    m.offMacs = {"test-mac"};
    arm({m});
    EXPECT_FALSE(center->ticking());
    EXPECT_TRUE(center->folders().empty());
    EXPECT_TRUE(center->abbr().abbrs().empty());
    EXPECT_TRUE(center->menubarMacros().empty());
}

// --- the queue --------------------------------------------------------------------------------------

TEST_F(TriggerTest, QueuedRunsStartOneAtATimeInOrder) {
    Macro a = macro("A", {trigger(On::wake)}), b = macro("B", {trigger(On::wake)});
    arm({a, b});
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay);
    ASSERT_EQ(gate.lines(), (std::vector<std::string>{"A:スリープから戻ったとき"}));
    EXPECT_EQ(center->queued(), 1u);
    clock.advance(10);
    EXPECT_EQ(gate.runs.size(), 1u);
    gate.finish(0);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:スリープから戻ったとき", "B:スリープから戻ったとき"}));
}

TEST_F(TriggerTest, AnEntryWaitsBehindAKeyStartedRunAndRetriesEveryHalfSecond) {
    Macro a = macro("A", {trigger(On::wake)}), b = macro("B", {trigger(On::wake)});
    arm({a, b});
    gate.startByKey(a);
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay);
    EXPECT_EQ(gate.runs.size(), 1u);   // the key's own
    EXPECT_EQ(center->queued(), 2u);   // B waits behind A
    clock.advance(1.2);
    gate.finish(0);
    clock.advance(0.29);
    EXPECT_EQ(gate.runs.size(), 1u);
    clock.advance(0.02);   // the next retry
    ASSERT_EQ(gate.runs.size(), 2u);
    EXPECT_EQ(gate.runs[1].trigger, "スリープから戻ったとき");
    EXPECT_EQ(gate.runs[1].name, "A");
}

TEST_F(TriggerTest, ADeletedMacroIsSkippedAndARefusedRunReleasesTheQueue) {
    Macro a = macro("A", {trigger(On::wake)}), b = macro("B", {trigger(On::wake)}), c = macro("C", {trigger(On::wake)});
    arm({a, b, c});
    gate.startByKey(a);
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay);
    set({a, c});   // B goes while it waits
    gate.finish(0);
    clock.advance(MacroTriggerCenter::retryDelay);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:キー", "A:スリープから戻ったとき"}));
    gate.finish(1);
    EXPECT_EQ(gate.lines().back(), "C:スリープから戻ったとき");

    // Refused at once (the feature off): the completion frees the queue for the next entry.
    gate.finish(2);
    gate.refuse = true;
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay);
    EXPECT_EQ(center->queued(), 0u);
    EXPECT_FALSE(center->busy());
}

// Refused at once behind a long run: the completions come inside the gate's calls, and the queue
// still moves on without a call per waiting entry on the stack.
TEST_F(TriggerTest, AQueueEmptiedIntoARefusingGateStaysFlat) {
    std::filesystem::create_directories(home() / "In");
    Macro a = macro("A", {trigger(On::wake)});
    Macro b = macro("B", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })});
    arm({a, b});
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay);
    ASSERT_TRUE(center->busy());
    constexpr std::size_t waiting = 50000;
    std::vector<FolderWatch::Arrival> arrivals;
    for (std::size_t i = 0; i < waiting; ++i) arrivals.push_back({(home() / "In" / std::to_string(i)).string(), clock.now()});
    center->folderChanged((home() / "In").string(), arrivals);
    ASSERT_EQ(center->queued(), waiting);
    gate.refuse = true;
    gate.finish(0);
    EXPECT_EQ(center->queued(), 0u);
    EXPECT_FALSE(center->busy());
}

// --- time -------------------------------------------------------------------------------------------

TEST_F(TriggerTest, MinuteKeyIsTwelveDigitsInTheZone) {
    EXPECT_EQ(MacroTriggerCenter::minuteKey(VirtualClock::kDefaultStart + 65, "UTC"), "202601050901");
    EXPECT_EQ(MacroTriggerCenter::minuteKey(VirtualClock::kDefaultStart, "Asia/Tokyo"), "202601051800");
}

TEST_F(TriggerTest, FourTicksInTheMinuteQueueOneRun) {
    Macro m = macro("A", {trigger(On::time)});
    arm({m});
    const TimePoint nine = VirtualClock::kDefaultStart;   // 09:00:00 UTC
    for (double s : {5, 20, 35, 50}) center->tick(nine + s);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:時刻 09:00"}));
    gate.finish(0);
    center->tick(nine + 65);
    center->tick(nine + 86400 + 5);   // the next day
    EXPECT_EQ(gate.runs.size(), 2u);
}

TEST_F(TriggerTest, AMinuteDueWhilePausedIsUsedUp) {
    arm({macro("A", {trigger(On::time)})});
    const TimePoint nine = VirtualClock::kDefaultStart;
    center->pause.paused = true;
    center->tick(nine + 5);
    center->pause.paused = false;
    center->tick(nine + 20);
    center->tick(nine + 50);
    EXPECT_TRUE(gate.runs.empty());
}

// The tick looks only at the macros its minute names: a time changed a moment ago counts at once,
// the old one no longer, and two macros of one minute run in list order.
TEST_F(TriggerTest, AChangedTimeCountsAtTheNextTick) {
    Macro a = macro("A", {trigger(On::time, [](auto& t) { t.time = "09:05"; })});
    Macro b = macro("B", {trigger(On::time, [](auto& t) { t.time = "09:01"; })});
    Macro c = macro("C", {trigger(On::time, [](auto& t) { t.time = "09:01"; })});
    arm({a, b, c});
    const TimePoint nine = VirtualClock::kDefaultStart;
    a.triggers[0].time = "09:01";
    b.triggers[0].time = "09:30";
    set({c, a, b});   // no rebuild yet
    center->tick(nine + 65);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"C:時刻 09:01"}));
    gate.finish(0);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"C:時刻 09:01", "A:時刻 09:01"}));
    center->tick(nine + 5 * 60 + 5);
    center->tick(nine + 30 * 60 + 5);
    gate.finish(1);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"C:時刻 09:01", "A:時刻 09:01", "B:時刻 09:30"}));
}

TEST_F(TriggerTest, TheTickTimerRunsTheTimeTriggers) {
    arm({macro("A", {trigger(On::time, [](auto& t) { t.time = "09:02"; })})});
    clock.advance(180);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:時刻 09:02"}));
}

// --- start and wake ---------------------------------------------------------------------------------

TEST_F(TriggerTest, StartTriggersRunOncePerBootWhenTheProgramStartsSoonAfterIt) {
    const Macro m = macro("A", {trigger(On::start)});
    boot = clock.now() - 600;   // ten minutes ago
    set({m});
    clock.advance(7.9);
    EXPECT_TRUE(gate.runs.empty());
    clock.advance(0.2);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:Mac の起動"}));
    EXPECT_EQ(services.defaults.doubleValue(MacroTriggerCenter::lastBootRunKey), boot);

    make();   // launched again in the same boot
    set({m});
    clock.advance(10);
    EXPECT_EQ(gate.runs.size(), 1u);
}

TEST_F(TriggerTest, AStartLongAfterTheBootCountsTheBootAsHandled) {
    const Macro m = macro("A", {trigger(On::start)});
    boot = clock.now() - 1200;   // twenty minutes ago
    set({m});
    clock.advance(10);
    EXPECT_TRUE(gate.runs.empty());
    EXPECT_EQ(services.defaults.doubleValue(MacroTriggerCenter::lastBootRunKey), boot);
    boot = 0;   // unknown: nothing either
    make();
    set({m});
    clock.advance(10);
    EXPECT_TRUE(gate.runs.empty());
}

TEST_F(TriggerTest, APausedStartCheckRecordsNothingSoTheNextLaunchRuns) {
    const Macro m = macro("A", {trigger(On::start)});
    boot = clock.now() - 60;
    center->pause.paused = true;
    set({m});
    clock.advance(10);
    EXPECT_TRUE(gate.runs.empty());
    EXPECT_FALSE(services.defaults.has(MacroTriggerCenter::lastBootRunKey));
    make();
    set({m});
    clock.advance(10);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:Mac の起動"}));
}

TEST_F(TriggerTest, WakeQueuesEachMacroOnceFiveSecondsLater) {
    arm({macro("A", {trigger(On::wake), trigger(On::wake)}), macro("B", {trigger(On::time)})});
    simulated.wake.wake();
    clock.advance(4.9);
    EXPECT_TRUE(gate.runs.empty());
    clock.advance(0.2);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"A:スリープから戻ったとき"}));
    gate.finish(0);
    EXPECT_EQ(center->queued(), 0u);
}

// --- applications -----------------------------------------------------------------------------------

TEST_F(TriggerTest, ALaunchQueuesTheAppsNameAsAVariable) {
    desktop.workspace.install("com.example.Mail", "Mail", "/Applications/Mail.app");
    arm({macro("A", {trigger(On::app, [](auto& t) {
        t.bundleID = "com.example.Mail";
        t.appName = "名前は通知のもの";
    })})});
    desktop.workspace.launchNow("com.example.Mail", false);
    clock.advance(1.45);
    EXPECT_TRUE(gate.runs.empty());
    clock.advance(0.1);
    ASSERT_EQ(gate.lines(), (std::vector<std::string>{"A:Mail を開いたとき"}));
    EXPECT_EQ(gate.runs[0].vars, (MacroVariables{{"アプリ", "Mail"}}));
}

TEST_F(TriggerTest, ActivationsWithinFiveSecondsQueueOneRun) {
    desktop.workspace.install("com.example.Mail", "Mail", "/Applications/Mail.app");
    desktop.workspace.install("com.example.Notes", "Notes", "/Applications/Notes.app");
    desktop.workspace.launchNow("com.example.Mail", false);
    desktop.workspace.launchNow("com.example.Notes", false);
    arm({macro("A", {trigger(On::app, [](auto& t) {
        t.bundleID = "com.example.Mail";
        t.event = Event::activate;
    })})});
    const auto front = [&](const char* id) {
        desktop.workspace.bringToFront(id);
        clock.advance(0.2);
    };
    front("com.example.Mail");
    ASSERT_EQ(gate.lines(), (std::vector<std::string>{"A:Mail を前に来たとき"}));
    gate.finish(0);
    front("com.example.Notes");
    clock.advance(1);
    front("com.example.Mail");   // 1.4 s after the first
    EXPECT_EQ(gate.runs.size(), 1u);
    front("com.example.Notes");
    clock.advance(3.4);
    front("com.example.Mail");   // 5.2 s after the first
    EXPECT_EQ(gate.runs.size(), 2u);
}

TEST_F(TriggerTest, TheProgramItselfAndVanishedTriggersQueueNothing) {
    desktop.workspace.install("com.example.Mail", "Mail", "/Applications/Mail.app");
    Macro own = macro("own", {trigger(On::app, [](auto& t) {
        t.bundleID = std::string(platform::kOwnBundleID);
        t.event = Event::activate;
    })});
    Macro mail = macro("mail", {trigger(On::app, [](auto& t) { t.bundleID = "com.example.Mail"; })});
    arm({own, mail});
    center->appEvent(Event::activate, std::string(platform::kOwnBundleID), "Varnok");
    desktop.workspace.launchNow("com.example.Mail", false);
    clock.advance(1);
    mail.triggers[0].off = true;   // switched off during the delay
    set({own, mail});
    clock.advance(1);
    EXPECT_TRUE(gate.runs.empty());
}

// --- the status menu and the pause ---------------------------------------------------------------

TEST_F(TriggerTest, TheStatusMenuListsAndRunsMenuBarMacros) {
    Macro shown = macro("出す", {trigger(On::menubar)});
    Macro off = macro("止めた", {trigger(On::menubar, [](auto& t) { t.off = true; })});
    Macro other = macro("ほか", {trigger(On::menubar, [](auto& t) { t.mac = "OTHER-MAC"; })});
    int changes = 0;
    center->onMenubarChange = [&] { ++changes; };
    arm({off, shown, other});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(center->menubarMacros().size(), 1u);
    EXPECT_EQ(center->menubarMacros()[0].name, "出す");

    center->pause.paused = true;   // the gate decides for menu runs
    center->runFromMenu(shown.id);
    clock.advance(0.05);
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_TRUE(gate.runs.empty());   // not before the front application is back
    clock.advance(0.1);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"出す:メニューバー"}));

    center->runFromMenu(Uuid::random());
    EXPECT_EQ(desktop.sound.played, (std::vector<std::string>{"beep"}));
}

TEST_F(TriggerTest, PausedEventsAreDroppedNotDeferred) {
    desktop.workspace.install("com.example.Mail", "Mail", "/Applications/Mail.app");
    arm({macro("W", {trigger(On::wake)}),
         macro("M", {trigger(On::app, [](auto& t) { t.bundleID = "com.example.Mail"; })})});
    center->pause.paused = true;
    simulated.wake.wake();
    desktop.workspace.launchNow("com.example.Mail", false);
    clock.advance(6);
    center->pause.paused = false;
    clock.advance(60);
    EXPECT_TRUE(gate.runs.empty());
    simulated.wake.wake();
    clock.advance(5);
    EXPECT_EQ(gate.lines(), (std::vector<std::string>{"W:スリープから戻ったとき"}));
}

} // namespace
} // namespace varnok::testing
