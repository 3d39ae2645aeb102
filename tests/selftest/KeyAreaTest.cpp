/*
 * Runs the self-test's keys area against the real key tap on the simulated desktop, and reads the
 * report file, the step counter and the exit status. The KeysArea tests play whole runs: they
 * change the environment, the settings or the desktop around make(), and runToEnd() then moves the
 * simulated clock until the run quits. The KeyCheck tests never start a run. They call the area's
 * check() on a scripted body and measure when it gives its verdict, which depends on the wait, on
 * late events and on whether a delayed key was tapped.
 */
#include "KeyAreaFixture.h"

#include "platform/Pasteboard.h"

namespace varnok::testing {
namespace {

class KeysArea : public KeyAreaFixture {};

TEST_F(KeysArea, OneRoundPassesEveryCaseWithItsTwoLinesAndCountsFortyEightSteps) {
    make();
    runToEnd();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    const auto lines = reportLines();
    const auto& cases = SelfTest::keyCases();
    std::size_t found = 0;
    // The search moves to the next title only after the current one was found, so reaching 46 also
    // proves the order. Stopping two lines before the end keeps i + 2 inside the report.
    for (std::size_t i = 0; i + 2 < lines.size() && found < cases.size(); ++i) {
        if (lines[i] != "OK " + std::string(cases[found].title)) continue;
        std::string expect;
        for (const std::string& s : cases[found].expect) expect += (expect.empty() ? "" : " ") + s;
        EXPECT_EQ(lines[i + 1], "    期待: " + expect);
        EXPECT_EQ(lines[i + 2], "    実際: " + expect);
        ++found;
    }
    EXPECT_EQ(found, 46u);
    EXPECT_EQ(linesStartingWith("OK マウスの移動の量"), (std::vector<std::string>{"OK マウスの移動の量: 20px"}));
    EXPECT_EQ(linesStartingWith("OK キーと文字を続けて: 貼り付けのあと").size(), 1u);
    EXPECT_EQ(*state.step, 48);
    EXPECT_EQ(*status, 0);
}

TEST_F(KeysArea, LaterRoundsAddOnlyTheirRoundEndsAndCountFortySevenSteps) {
    env.set("VARNOK_SELFTEST_ROUNDS", "3");
    make();
    runToEnd();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    // The first round counts one step more than a later one: 48 + 47 + 47 = 142.
    EXPECT_EQ(*state.step, 48 + 47 + 47);
    const auto lines = reportLines();
    const auto end1 = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("メモリ 1周目の終わり"); });
    ASSERT_NE(end1, lines.end());
    // The three round-end lines stand directly under each other, so a passing later round wrote
    // nothing in between. The length is checked first because end1[2] is read below.
    ASSERT_GE(lines.end() - end1, 3);
    EXPECT_TRUE(end1[1].starts_with("メモリ 2周目の終わり"));
    EXPECT_TRUE(end1[2].starts_with("メモリ 3周目の終わり"));
    EXPECT_EQ(*status, 0);
}

TEST_F(KeysArea, AKeyTheUserTypesDuringCaseOneFailsIt) {
    make();
    runner->setArea("keys", [this]() -> Task<void> {
        // The timer is set before the area starts, so the stray key falls into the wait of the
        // first case. It then shows up behind the right string and fails that case alone.
        sim.clock.after(0.01, [this] {
            desktop.press(7);
            desktop.release(7);
        });
        co_await area->run();
    });
    runToEnd();
    EXPECT_EQ(failures(), (std::vector<std::string>{"NG 押す: テンキー1 → a|    期待: ↓a#0|    実際: ↓a#0 ↓x#7"}));
    EXPECT_EQ(*status, 1);
}

TEST_F(KeysArea, EveryDoubleTapIntervalTheSettingsOfferFitsTheWaits) {
    for (double interval : {0.3, 0.6}) {
        SCOPED_TRACE(interval);
        // runToEnd() loops while status is empty, so the value of the run before would end this
        // one before its first step.
        status.reset();
        sim.services.defaults.set(KeyTap::tapIntervalKey, interval);
        make();
        runToEnd();
        EXPECT_EQ(failures(), std::vector<std::string>{});
        sim.tap->stop();
    }
}

TEST_F(KeysArea, AWindowLongerThanTheWaitFailsTheLatePressAndTheCaseAfterIt) {
    // The interval has to be set before the run. With a full second, the late second press still
    // falls inside the double-tap window: keypad 5 does not come out while its own case waits, and
    // ↓5#87 turns up in the case after it.
    sim.services.defaults.set(KeyTap::tapIntervalKey, 1.0);
    make();
    runToEnd();
    const auto ng = failures();
    // At least two, not exactly two: what the late key does to the cases further on is left open.
    ASSERT_GE(ng.size(), 2u);
    EXPECT_EQ(ng[0], "NG 2回押す: テンキー5 を1回 → 少し遅れてテンキー5|    期待: ↓5#87|    実際: ");
    EXPECT_TRUE(ng[1].starts_with("NG 同時押し: U と I → f|    期待: ↓f#3 ↓f#3|    実際: ")) << ng[1];
    EXPECT_NE(ng[1].find("↓5#87"), std::string::npos) << ng[1];
}

TEST_F(KeysArea, AWindowOffEveryScreenSendsNoClick) {
    make();
    // This works after make() because the windowFrame link reads the fixture's frame at the time
    // of the call.
    moveWindow({5000, 5000, 720, 560});
    runToEnd();
    const auto lines = reportLines();
    const auto at = std::find(lines.begin(), lines.end(), "（ポインタがウインドウの外なので、クリックは送りません）");
    ASSERT_NE(at, lines.end());
    ASSERT_LT(at + 1, lines.end());
    // The note stands just before the case's three lines: at[1] is the verdict, at[2] the expected
    // and at[3] the actual line. A click that was not sent still counts as NG, unlike on a desktop
    // where the pointer cannot be moved at all.
    EXPECT_EQ(at[1], "NG クリック: テンキー0 → 左クリック");
    EXPECT_EQ(at[3], "    実際: ");
}

TEST_F(KeysArea, WhereThePointerCannotMoveItsTwoChecksAreNotApplicable) {
    make(false);
    runToEnd();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    EXPECT_EQ(linesStartingWith("対象外: "),
              (std::vector<std::string>{"対象外: ポインタを動かせないデスクトップなので、クリックは確かめません",
                                        "対象外: ポインタを動かせないデスクトップなので、移動の量は確かめません"}));
    // Checks that do not apply still count as steps, so the total matches a full run.
    EXPECT_EQ(*state.step, 48);
    EXPECT_EQ(*status, 0);
}

// A case that needs a key the keyboard lacks, or a keyboard type, is written as not applicable,
// in its own words; every other case still runs and passes.
TEST_F(KeysArea, CasesTheKeyboardCannotTypeAreNotApplicable) {
    // This must come before make(), which picks the post for KeyInput as it builds it.
    keys = &plainKeyboard;
    make();
    runToEnd();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    const std::string kb = "（このデスクトップのキーはキーボードの種類を持たないので、確かめません）";
    const std::string fn = "（このデスクトップのキーボードに fn のキーがないので、確かめません）";
    const std::string eisu = "（このデスクトップのキーボードに 英数 のキーがないので、確かめません）";
    // Seven cases drop out: two for the missing keyboard type, two for fn (63) and three for 英数
    // (102).
    EXPECT_EQ(linesStartingWith("対象外: "),
              (std::vector<std::string>{
                  "対象外: キーボード（種類 99 だけ）: 種類 99 で clear → y" + kb,
                  "対象外: キーボード（種類 99 だけ）: 種類 40 で clear → そのまま" + kb,
                  "対象外: fn と一緒: fn＋J → q（fn は外して送る）" + fn,
                  "対象外: 単独で押す（fn）: fn だけ → z" + fn,
                  "対象外: 英数＋J → l（英数は入らない）" + eisu,
                  "対象外: 英数を2回 → h" + eisu,
                  "対象外: 英数を1回 → 少し遅れて英数" + eisu,
              }));
    EXPECT_EQ(*state.step, 48);
    EXPECT_EQ(*status, 0);
}

TEST_F(KeysArea, TheProgramLeavingTheFrontStopsTheRunAtTheNextCase) {
    make();
    desktop.addEditor();
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    auto watch = state.step.observe([this] {
        // The editor comes to the front in the middle of a case, through a timer, not at the
        // moment the step changes.
        if (*state.step == 9) sim.clock.after(0.6, [this] { desktop.workspace.bringToFront(platform::VirtualDesktop::kEditorBundleID); });
    });
    runToEnd();
    EXPECT_EQ(linesStartingWith("中止: "),
              (std::vector<std::string>{"中止: テストのウインドウが前から外れました（1周目 同時押し: U と I → f）"}));
    // The abort itself is the one failure. The step stays at 9, so nothing was counted after the
    // front was lost.
    EXPECT_EQ(runner->failed, 1);
    EXPECT_TRUE(linesStartingWith("OK 同時押し: U だけ").empty());
    EXPECT_EQ(*state.step, 9);
    EXPECT_EQ(*status, 1);
}

TEST_F(KeysArea, TheAbortStepStopsTheRestWhereTheDriverLooks) {
    const struct {
        int at;
        int okCases;
        bool pointerLine;
        bool pasteLine;
    } cases[] = {{1, 1, false, false}, {19, 19, false, false}, {30, 29, true, true}, {48, 46, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        status.reset();
        env.set("VARNOK_SELFTEST_ABORT_AT", std::to_string(c.at));
        desktop.pasteboard.clearContents();
        desktop.pasteboard.setString("ユーザーの文字");
        make();
        runToEnd();
        // Counts the OK lines of cases alone. The memory, pointer and paste lines are left out
        // because they are not cases: with an abort at 30, there are 29 OK cases beside the
        // pointer line.
        int ok = 0;
        for (const std::string& l : reportLines())
            if (l.starts_with("OK ") && !l.starts_with("OK メモリ") && !l.starts_with("OK マウスの移動の量") &&
                !l.starts_with("OK キーと文字を続けて: 貼り付け"))
                ++ok;
        EXPECT_EQ(ok, c.okCases) << ::testing::PrintToString(failures());
        EXPECT_EQ(linesStartingWith("OK マウスの移動の量").size(), c.pointerLine ? 1u : 0u);
        EXPECT_EQ(linesStartingWith("OK キーと文字を続けて: 貼り付けのあと").size(), c.pasteLine ? 1u : 0u);
        EXPECT_EQ(linesStartingWith("中止: 「中断」を押した").size(), 1u);
        // The user's text has to come back whether the run was cut before the paste check (1 and
        // 19) or after it (30 and 48).
        EXPECT_EQ(desktop.pasteboard.string(), std::optional<std::string>("ユーザーの文字"));
        EXPECT_EQ(*status, 1);
    }
}

TEST_F(KeysArea, ThePasteboardComesBackWholeEveryTypeOfEveryItem) {
    // The lengths are given because the data holds zero bytes: a plain literal would end at the
    // first one, leaving the third-party type empty and the PNG bytes two short.
    const std::vector<platform::PasteboardItem> mine{
        {{{platform::PasteboardType::string, "ユーザーの文字"}, {"com.example.third", std::string("\0\1\2", 3)}}},
        {{{platform::PasteboardType::png, std::string("\x89PNG\r\n\x1a\n\0\0", 10)}}}};
    // The run without an abort goes first, while the variable is still unset. The last run below
    // has to unset it again.
    for (const char* abortAt : {"", "30"}) {
        SCOPED_TRACE(abortAt);
        status.reset();
        if (*abortAt) env.set("VARNOK_SELFTEST_ABORT_AT", abortAt);
        desktop.pasteboard.clearContents();
        desktop.pasteboard.writeItems(mine);
        make();
        runToEnd();
        EXPECT_EQ(desktop.pasteboard.items(), mine);
    }
    status.reset();
    env.unset("VARNOK_SELFTEST_ABORT_AT");
    desktop.pasteboard.clearContents();
    make();
    runToEnd();
    // A pasteboard that was empty must end up empty, not holding the text the run pasted.
    EXPECT_TRUE(desktop.pasteboard.items().empty());
}

TEST(PointerMove, PassesWithinAPointOfTwentyToTheRight) {
    using P = platform::Point;
    // The start is 100,100. A move passes when it is less than one point away from 20, and the
    // amount is cut to a whole number: 20.6 passes as 20 and 19.4 as 19, while exactly 19 or 21
    // fails. The last case moves 20 downwards, and since x alone is measured its amount is 0.
    const struct {
        P after;
        SelfTest::PointerMove move;
    } cases[] = {
        {{120.6, 100}, {true, 20}}, {{119.4, 100}, {true, 19}}, {{119, 100}, {false, 19}},
        {{121, 100}, {false, 21}},  {{99.6, 100}, {false, 0}},  {{100, 120}, {false, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(SelfTest::pointerMove({100, 100}, c.after), c.move) << c.after.x;
}

TEST_F(KeysArea, AFailedPointerMoveInALaterRoundNamesItsRound) {
    env.set("VARNOK_SELFTEST_ROUNDS", "3");
    make();
    // From round 3 on the move target moves the pointer down instead.
    auto watch = state.round.observe([this] {
        // The function is called on the spot and hands a changed copy of the rules to the running
        // tap. A pointer that goes down leaves x as it was, hence 0px in the report. The closing
        // line speaks of two rounds, those after the first.
        if (*state.round == 3) sim.tap->configure({}, {}, [] {
            auto r = SelfTest::rules();
            for (RemapRule& rule : r)
                if (rule.target.kind == RemapTargetKind::move) rule.target.direction = Direction::down;
            return r;
        }());
    });
    runToEnd();
    EXPECT_EQ(linesStartingWith("NG "), (std::vector<std::string>{"NG 3周目 マウスの移動の量: 0px（期待 20）",
                                                                  "NG くり返し: 2周ぶんの動作 NG 1件"}));
}

TEST_F(KeysArea, ThePointerGoesToTheWindowsMiddleWhenItCan) {
    make();
    desktop.warpPointer({10, 10});
    EXPECT_TRUE(area->pointerInside());
    // The middle of the frame: 360 + 720/2 = 720 and 170 + 560/2 = 450.
    EXPECT_EQ(desktop.pointerLocation(), (platform::Point{720, 450}));
    moveWindow({100, 100, 40, 40});
    EXPECT_FALSE(area->pointerInside());
    frame.reset();
    desktop.warpPointer({10, 10});
    EXPECT_FALSE(area->pointerInside());
    // Without a frame there is no middle to go to, so the pointer is left where it was.
    EXPECT_EQ(desktop.pointerLocation(), (platform::Point{10, 10}));
}

// One check on a scripted body, alone: when its body ended, when it was judged and its report lines.
class KeyCheck : public KeyAreaFixture {
protected:
    // The times stay at -1 when the body or the check never got that far, and lines holds what
    // this one check added to the report.
    struct Verdict {
        double bodyEnd = -1;
        double judged = -1;
        std::vector<std::string> lines;
    };
    // at: keys the user presses, by seconds after the body's end.
    Verdict judge(std::vector<std::string> expect, double wait, std::function<void()> body,
                  std::vector<std::pair<double, std::function<void()>>> after = {}, bool delayedKey = false) {
        // The runner is kept from one call to the next, so a second judge() in the same test
        // continues on the same clock, with timers of the first still pending.
        if (!runner) make();
        Verdict v;
        const std::size_t before = runner->lines.size();
        TaskScope scope;
        bool done = false;
        // The closure has a name because the coroutine reads its captures through it. A temporary
        // would be gone at the first suspension.
        auto run = [&]() -> Task<void> {
            co_await area->check("試し", expect, wait, [&]() -> Task<void> {
                // Key 87 is one of SelfTest::delayedCodes(), and tapping it through input is what
                // makes check() sit out the whole wait.
                if (delayedKey) co_await input->tap(87);
                if (body) body();
                // Taken before the timers are set, so that their times count from the body's end.
                v.bodyEnd = sim.clock.now();
                for (auto& [t, fn] : after) sim.clock.after(t, fn);
                co_return;
            });
            v.judged = sim.clock.now();
            done = true;
        };
        scope.start(run());
        // At most 1000 steps of 5 ms, five simulated seconds. A time can come out one step late,
        // which is why the tests allow 0.006.
        for (int i = 0; i < 1000 && !done; ++i) sim.clock.advance(0.005);
        for (std::size_t i = before; i < runner->lines.size(); ++i) v.lines.push_back(runner->lines[i]);
        return v;
    }
    std::function<void()> key(std::int64_t code) {
        return [this, code] {
            desktop.press(code);
            desktop.release(code);
        };
    }
};

TEST_F(KeyCheck, AnImmediateMatchPassesOneConfirmationAfterTheBody) {
    const auto v = judge({"↓a#0"}, 0.6, key(0));
    // A match ends the wait early: the verdict comes after a quiet 0.1 s, not after the full 0.6.
    EXPECT_NEAR(v.judged - v.bodyEnd, 0.1, 0.006);
    EXPECT_EQ(v.lines, (std::vector<std::string>{"OK 試し\n    期待: ↓a#0\n    実際: ↓a#0"}));
}

TEST_F(KeyCheck, AnExtraStringWithinTheConfirmationFailsWithBoth) {
    const auto v = judge({"↓a#0"}, 0.6, key(0), {{0.05, key(1)}});
    EXPECT_EQ(v.lines, (std::vector<std::string>{"NG 試し\n    期待: ↓a#0\n    実際: ↓a#0 ↓s#1"}));
    // Once an extra string is there the list can no longer match, so the check runs to the end of
    // its wait before it fails.
    EXPECT_NEAR(v.judged - v.bodyEnd, 0.6, 0.03);
}

TEST_F(KeyCheck, AnExtraStringAfterAQuietConfirmationCountsAgainstTheNextCase) {
    const auto first = judge({"↓a#0"}, 0.6, key(0), {{0.15, key(1)}});
    EXPECT_EQ(first.lines.size(), 1u);
    EXPECT_TRUE(first.lines[0].starts_with("OK "));
    // The first check was judged at about 0.1, so the key set for 0.15 is still to come. It fires
    // during this check, ahead of the key set for 0.1 after this body.
    const auto next = judge({"↓d#2"}, 0.6, {}, {{0.1, key(2)}});
    EXPECT_EQ(next.lines, (std::vector<std::string>{"NG 試し\n    期待: ↓d#2\n    実際: ↓s#1 ↓d#2"}));
}

TEST_F(KeyCheck, MovesAreLeftOutButStartAnotherConfirmation) {
    const auto v = judge({"↓a#0"}, 0.6, key(0), {{0.05, [this] { desktop.moveMouse({700, 400}); }}});
    EXPECT_EQ(v.lines, (std::vector<std::string>{"OK 試し\n    期待: ↓a#0\n    実際: ↓a#0"}));
    // The move at 0.05 spoils the first quiet 0.1 s, and a second one follows: 0.2 in all.
    EXPECT_NEAR(v.judged - v.bodyEnd, 0.2, 0.006);
}

TEST_F(KeyCheck, ADelayedKeyIsJudgedOnceAfterTheWholeWait) {
    const auto early = judge({"↓5#87"}, 0.6, {}, {}, true);
    EXPECT_NEAR(early.judged - early.bodyEnd, 0.6, 0.006);
    EXPECT_TRUE(early.lines.at(0).starts_with("OK "));
    // The extra key at 0.5 is caught here. After an ordinary key the check would have passed at
    // 0.1 and missed it.
    const auto late = judge({"↓5#87"}, 0.6, {}, {{0.5, key(1)}}, true);
    EXPECT_EQ(late.lines, (std::vector<std::string>{"NG 試し\n    期待: ↓5#87\n    実際: ↓5#87 ↓s#1"}));
}

TEST_F(KeyCheck, AWaitOfNothingComparesAtOnce) {
    const auto v = judge({"↓a#0"}, 0, key(0), {{0.01, key(1)}});
    // Exactly equal, because the clock does not move between the body's end and the verdict, so
    // the key at 0.01 comes too late to count.
    EXPECT_EQ(v.judged, v.bodyEnd);
    EXPECT_TRUE(v.lines.at(0).starts_with("OK "));
}

TEST_F(KeyCheck, NothingArrivingLeavesTheActualLineEmpty) {
    const auto v = judge({"↓a#0"}, 0.6, {});
    EXPECT_EQ(v.lines, (std::vector<std::string>{"NG 試し\n    期待: ↓a#0\n    実際: "}));
    // The window's row puts both halves on one line with a full-width space, where the report uses
    // two lines.
    EXPECT_EQ(state.items->back().detail, std::optional<std::string>("期待: ↓a#0　実際: "));
}

} // namespace
} // namespace varnok::testing
