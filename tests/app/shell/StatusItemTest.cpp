#include "ShellFixture.h"

#include "base/NotificationCenter.h"

namespace varnok::testing {
namespace {

using Lines = std::vector<std::string>;
using platform::StatusIcon;

const Uuid kA = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
const Uuid kB = *Uuid::parse("00000000-0000-0000-0000-00000000000B");
const Uuid kC = *Uuid::parse("00000000-0000-0000-0000-00000000000C");

class StatusItemTest : public ShellFixture {
protected:
    // Posting only queues the notification; running the pending work delivers it at the current
    // virtual time, which is when the warning's five seconds begin.
    void failLauncher() {
        engines->notifications.post(Notifications::launcherFailed, {{"body", "x"}});
        clock.runPending();
    }
};

TEST_F(StatusItemTest, MenuHoldsTheFixedItemsInOrder) {
    AppDelegate& d = launch();
    EXPECT_EQ(bar.titles(), (Lines{"Varnokを開く", "追加…", "-", "マクロを名前で選ぶ…", "-", "一時停止", "-", "設定…",
                                   "Varnokを終了"}));
    EXPECT_EQ(item().toolTip, "Varnok");
    EXPECT_TRUE(item().visible);
    // Position 3 follows the two first items and their separator. Macros are inserted there; with
    // none, the finder item stands in that place.
    EXPECT_EQ(d.macroMenuStart(), 3);

    // The launch may write to the journal as well, so it is emptied before the choices are
    // compared.
    standIns.journal.clear();
    for (const char* title : {"Varnokを開く", "追加…", "マクロを名前で選ぶ…", "設定…"}) EXPECT_TRUE(bar.choose(title));
    EXPECT_EQ(standIns.journal,
              (Lines{"windows.showMainWindow", "windows.addEntry", "macros.finder", "windows.showSettings"}));
}

TEST_F(StatusItemTest, PauseItemTogglesAndRetitles) {
    AppDelegate& d = launch();
    ASSERT_TRUE(bar.choose("一時停止"));
    // The model changes within the choice itself; the title and the icon follow once the clock has
    // run.
    EXPECT_TRUE(d.model().paused.get());
    clock.runPending();
    EXPECT_EQ(bar.titles()[5], "再開");
    EXPECT_EQ(item().icon, (StatusIcon{"pause", true}));

    ASSERT_TRUE(bar.choose("再開"));
    clock.runPending();
    EXPECT_FALSE(d.model().paused.get());
    EXPECT_EQ(bar.titles()[5], "一時停止");
    EXPECT_EQ(item().icon, (StatusIcon{"keyboard_command_key", false}));
}

struct IconCase {
    const char* name;
    bool paused;
    // Must be in ascending order, since the test only moves the clock forward from one failure to
    // the next.
    std::vector<double> failuresAt;   // seconds after start
    double lookAt;
    StatusIcon expected;
};

class StatusIconTest : public StatusItemTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(StatusIconTest, ShowsTheStateAndFlashesWarnings) {
    const IconCase& c = GetParam();
    AppDelegate& d = launch();
    // The pause is settled before the start time is taken, so the table's seconds count from a
    // steady icon.
    if (c.paused) {
        d.model().paused.set(true);
        clock.runPending();
    }
    const TimePoint start = clock.now();
    for (double at : c.failuresAt) {
        // Advances by what is left until the failure. For failures at 0 and 3 looked at in second
        // 5, the steps are 0, 3 and 2; the reset due at 5 from the first failure then ends the
        // warning, though the second is only 2 s old.
        clock.advance(start + at - clock.now());
        failLauncher();
    }
    clock.advance(start + c.lookAt - clock.now());
    EXPECT_EQ(item().icon, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, StatusIconTest,
    ::testing::Values(IconCase{"normal", false, {}, 0, {"keyboard_command_key", false}},
                      IconCase{"pausedIsDimmed", true, {}, 0, {"pause", true}},
                      IconCase{"warningAtOnce", false, {0}, 0, {"warning", false}},
                      IconCase{"warningStillBefore5s", false, {0}, 4.9, {"warning", false}},
                      IconCase{"warningGoneAfter5s", false, {0}, 5.0, {"keyboard_command_key", false}},
                      // The reset of the first failure is not cancelled by the second.
                      IconCase{"twoFailuresEndWithTheFirst", false, {0, 3}, 5.0, {"keyboard_command_key", false}},
                      IconCase{"warningWhilePausedIsDimmed", true, {0}, 1, {"warning", true}},
                      IconCase{"pauseComesBack", true, {0}, 5, {"pause", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusItemTest, PauseChangeReplacesAWarningAtOnce) {
    AppDelegate& d = launch();
    failLauncher();
    d.model().paused.set(true);
    // No virtual time passes here, so the warning's own reset cannot be what brings the pause
    // icon.
    clock.runPending();
    EXPECT_EQ(item().icon, (StatusIcon{"pause", true}));
}

// Two toggles cancel out in the model, so the final value alone would not show whether both were
// handled. The two messages, paused and then resumed, prove it.
TEST_F(StatusItemTest, TogglePauseNotificationsAreHandledOnceEachInOrder) {
    engines->prefs.pauseNotify.set(true);
    AppDelegate& d = launch();
    engines->notifications.post(FeatureSwitch::togglePause);
    engines->notifications.post(FeatureSwitch::togglePause);
    clock.runPending();
    // The second run delivers work that the first one may have queued while handling the toggles.
    clock.runPending();
    EXPECT_FALSE(d.model().paused.get());
    ASSERT_EQ(toast.shown.size(), 2u);
    // rfind from position 0 tests for a prefix: the title must match, while the text after it is
    // left open.
    EXPECT_EQ(toast.shown[0].rfind("一時停止しました / ", 0), 0u);
    EXPECT_EQ(toast.shown[1], "再開しました / もとどおり動きます");
}

TEST_F(StatusItemTest, RepeatedPauseValuesAreDropped) {
    engines->prefs.pauseNotify.set(true);
    AppDelegate& d = launch();
    // The first assignment counts even though it repeats the value at subscription.
    d.model().paused.set(false);
    clock.runPending();
    EXPECT_EQ(toast.shown, Lines{"再開しました / もとどおり動きます"});
    // The same value again adds no message, so the count stays at 1.
    d.model().paused.set(false);
    clock.runPending();
    EXPECT_EQ(toast.shown.size(), 1u);
    d.model().paused.set(true);
    // Two equal assignments before the clock runs give one message: the count goes from 1 to 2,
    // not 3.
    d.model().paused.set(true);
    clock.runPending();
    EXPECT_EQ(toast.shown.size(), 2u);
}

TEST_F(StatusItemTest, NoToastWhenThePreferenceIsOff) {
    engines->prefs.pauseNotify.set(false);
    AppDelegate& d = launch();
    d.model().paused.set(true);
    clock.runPending();
    EXPECT_TRUE(toast.shown.empty());
    // The preference silences the message only; the menu still follows the pause.
    EXPECT_EQ(bar.titles()[5], "再開");
}

TEST_F(StatusItemTest, MenuBarMacrosStandBetweenTheSeparatorAndTheFinder) {
    // Set before the launch, so the first menu already holds the macros.
    standIns.macros = {{kA, "朝"}, {kB, "昼"}, {kC, "夜"}};
    AppDelegate& d = launch();
    EXPECT_EQ(bar.titles(), (Lines{"Varnokを開く", "追加…", "-", "朝", "昼", "夜", "マクロを名前で選ぶ…", "-", "一時停止", "-",
                                   "設定…", "Varnokを終了"}));
    // Position 4 is the second macro, 3 + 1. The item carries the macro's id, which is what a
    // choice runs, so titles need not be unique.
    EXPECT_EQ(item().menu[4].represented, kB.string());

    // The menu is compared without running the clock: a change of the macro list rebuilds this
    // part at once.
    standIns.changeMenubarMacros({{kA, "朝"}, {kC, "夜"}});
    EXPECT_EQ(bar.titles(), (Lines{"Varnokを開く", "追加…", "-", "朝", "夜", "マクロを名前で選ぶ…", "-", "一時停止", "-", "設定…",
                                   "Varnokを終了"}));
    EXPECT_EQ(d.macroMenuCount(), 2);

    standIns.journal.clear();
    ASSERT_TRUE(bar.choose("夜"));
    EXPECT_EQ(standIns.journal, Lines{"macros.run " + kC.string()});

    // Paused, the macros stay; the pause item is found past them.
    d.model().paused.set(true);
    clock.runPending();
    EXPECT_EQ(bar.titles()[3], "朝");
    // The pause item stands at 5 without macros; two macros move it to 7.
    EXPECT_EQ(bar.titles()[7], "再開");

    engines->switches.set(Feature::macro, false);
    clock.runPending();
    EXPECT_EQ(d.macroMenuCount(), 0);
    EXPECT_EQ(bar.titles()[3], "マクロを名前で選ぶ…");

    engines->switches.set(Feature::macro, true);
    clock.runPending();
    EXPECT_EQ(bar.titles()[3], "朝");
}

TEST_F(StatusItemTest, MacroItemWithoutAnIdDoesNothing) {
    AppDelegate& d = launch();
    standIns.journal.clear();
    // The represented text does not parse as an id, so nothing may be run and the call must simply
    // return.
    d.runMenuMacro(platform::StatusMenuItem::make("x", {}, "not-a-uuid"));
    EXPECT_TRUE(standIns.journal.empty());
}

TEST_F(StatusItemTest, HiddenWithTheIconSwitchedOffOrWithoutATray) {
    launch();
    engines->prefs.showMenuBarIcon.set(false);
    clock.runPending();
    EXPECT_FALSE(item().visible);
    EXPECT_EQ(bar.titles().size(), 9u);   // hidden, not removed

    engines->prefs.showMenuBarIcon.set(true);
    clock.runPending();
    EXPECT_TRUE(item().visible);
}

TEST_F(StatusItemTest, NoTrayLogsOnceAndStaysHidden) {
    // Set before the launch, so the missing tray is met when the item is first set up.
    bar.hasTray = false;
    launch();
    // Asks for the icon once more: it must neither appear nor cause a second log line.
    engines->prefs.showMenuBarIcon.set(true);
    clock.runPending();
    EXPECT_FALSE(item().visible);
    int lines = 0;
    // The comparison adds 1 for a matching line and 0 otherwise.
    for (const std::string& line : services.log.lines()) lines += line.find("status area") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

class StatusToolsTest : public ShellFixture {
protected:
    // With true, the fixture plugs in the recorded presentation, clipboard and palette tools. The
    // other status tests leave them out, which is why their menus have no tool group.
    StatusToolsTest() : ShellFixture(true) {}
};

TEST_F(StatusToolsTest, TheToolsAKeyWouldOpenStandAfterThePause) {
    AppDelegate& d = launch();
    const KeyPalette words = KeyPalette::make("文章");
    d.model().palettes.set({words});
    // The cursor highlight is off by default, so it is not offered.
    EXPECT_EQ(bar.titles(), (Lines{"Varnokを開く", "追加…", "-", "マクロを名前で選ぶ…", "-", "一時停止", "-", "画面に描く",
                                   "ホワイトボード", "休憩タイマー", "クリップボードの履歴", "パレット「文章」", "-", "設定…",
                                   "Varnokを終了"}));
    for (const char* title : {"画面に描く", "休憩タイマー", "クリップボードの履歴", "パレット「文章」"})
        EXPECT_TRUE(bar.choose(title)) << title;
    // The calls come in the order of the choices, and the palette is named by its id, not by its
    // title.
    EXPECT_EQ(recorded.calls, (Lines{"present.down:draw", "present.down:timer", "clipboard", "palette:" + words.id.string()}));

    // Switched off, a feature's tools leave; the pause item is still found.
    engines->switches.set(Feature::present, false);
    engines->switches.set(Feature::palette, false);
    clock.runPending();
    // The clipboard history is left as the only tool, so the group and its separator remain.
    EXPECT_EQ(bar.titles(), (Lines{"Varnokを開く", "追加…", "-", "マクロを名前で選ぶ…", "-", "一時停止", "-",
                                   "クリップボードの履歴", "-", "設定…", "Varnokを終了"}));
    d.model().paused.set(true);
    clock.runPending();
    // The tools stand after the pause item, so its position stays 5 whether they are there or not.
    EXPECT_EQ(bar.titles()[5], "再開");
}

} // namespace
} // namespace varnok::testing
