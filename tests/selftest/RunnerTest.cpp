/*
 * Runs the whole self-test runner on virtual time and checks its report lines and exit status. The
 * cases cover the stops before any check, the abort button, repeated rounds, the memory limits,
 * the claim on the single instance and a report that cannot be written. Tests steer a run through
 * environment variables, replaced links, area bodies and the simulated memory figures. The filter
 * mostly names one area, which leaves the runner's own memory checks as the main results.
 */
#include "RunnerFixture.h"

namespace varnok::testing {
namespace {

class SelfTestRunner : public RunnerFixture {
protected:
    // A runner of three rounds over the keys area alone, as the growth checks read it.
    SelfTest::Runner& threeRoundsOfKeys() {
        // The growth tests call this once per case, and runToEnd would stop at once on the status
        // of the case before.
        status.reset();
        env.set("VARNOK_SELFTEST_ROUNDS", "3");
        env.set("VARNOK_SELFTEST_ONLY", "keys");
        return make();
    }
};

// Each case spoils one thing on top of links that pass. A stop leaves just the reason and the
// totals, and the status is 1 although no NG is counted.
TEST_F(SelfTestRunner, EachEarlyStopWritesItsReasonAndNoResults) {
    std::vector<std::int32_t> others;
    int asked = 0;
    const struct {
        const char* name;
        std::function<void(SelfTest::RunnerLinks&)> change;
        std::string reason;
    } cases[] = {
        {"no permission", [](SelfTest::RunnerLinks& l) { l.trusted = [] { return false; }; },
         "中止: アクセシビリティの許可がないため、テストできませんでした"},
        {"stranger", [this](SelfTest::RunnerLinks&) { env.set("VARNOK_SELFTEST_ONLY", "keys,nope"); },
         "中止: VARNOK_SELFTEST_ONLY に知らない分野があります（nope）。使える名前: keys,conflict,km,heading,group,"
         "palette,macro,ai,claude,draft,place,stepoption,trash,stage6,applescript,layout,steprun,var,flow,menu,"
         "window,clipboard,present,settings"},
        {"another instance stays",
         [&](SelfTest::RunnerLinks& l) {
             // The count goes up by one for each look the runner takes. The other cases keep the
             // passing link, so the total belongs to this case alone.
             l.otherInstances = [&] {
                 ++asked;
                 return std::vector<std::int32_t>{4242, 77};
             };
         },
         "中止: Varnokの本体が動いています（pid 4242・77）。本体を終了してから流してください"},
        {"no tap", [](SelfTest::RunnerLinks& l) { l.configureTap = [] { return false; }; },
         "中止: イベントタップを作れませんでした"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with an unknown name sets this variable in its change, so it is cleared before
        // each case and the change is applied after.
        env.unset("VARNOK_SELFTEST_ONLY");
        status.reset();
        auto links = passingLinks();
        c.change(links);
        make(std::move(links));
        runToEnd();
        EXPECT_EQ(reportLines(), (std::vector<std::string>{c.reason, "合計: OK 0 / NG 0"}));
        EXPECT_EQ(*status, 1);
    }
    // The runner does not give up at the first look: it asks 51 times before it stops with the
    // pids.
    EXPECT_EQ(asked, 51);
}

TEST_F(SelfTestRunner, AnotherInstanceThatQuitsInTimeLetsTheRunGoOn) {
    auto links = passingLinks();
    // The pid is there until virtual time 3.0 and then gone, which is within the time the runner
    // is ready to wait.
    links.otherInstances = [this] {
        return sim.clock.now() < 3.0 ? std::vector<std::int32_t>{4242}
                                                                                : std::vector<std::int32_t>{};
    };
    env.set("VARNOK_SELFTEST_ONLY", "km");
    make(std::move(links));
    runToEnd();
    EXPECT_EQ(*status, 0);
    // No area has a body here, so the three OK results are the runner's own memory checks.
    EXPECT_EQ(reportLines().back(), "合計: OK 3 / NG 0");
}

TEST_F(SelfTestRunner, AnAbortInRoundOneEndsTheRunWithOneFailure) {
    env.set("VARNOK_SELFTEST_ROUNDS", "3");
    env.set("VARNOK_SELFTEST_ONLY", "keys");
    auto& r = make();
    int ran = 0;
    r.setArea("keys", [&]() -> Task<void> {
        ++ran;
        // The abort line quotes this text after the round number, which gives 1周目 キー a.
        state.current.set(std::string("キー a"));
        r.userAbort();
        // A second press in the same run must not count again: the totals below hold one NG.
        r.userAbort();
        co_return;
    });
    runToEnd();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(r.failed, 1);
    // The aborted round writes no end line, and the check on repeated rounds is left out as well.
    // Only the three memory checks made earlier stay as OK.
    EXPECT_TRUE(linesStartingWith("メモリ 1周目の終わり").empty());
    EXPECT_TRUE(linesStartingWith("OK くり返し").empty());
    EXPECT_EQ(linesStartingWith("中止: "), (std::vector<std::string>{"中止: 「中断」を押した（1周目 キー a）"}));
    EXPECT_EQ(reportLines().back(), "合計: OK 3 / NG 1");
    EXPECT_EQ(*status, 1);
    // After the end the button does nothing.
    r.userAbort();
    EXPECT_EQ(r.failed, 1);
}

TEST_F(SelfTestRunner, AFilterOfWindowStillEndsEveryRound) {
    env.set("VARNOK_SELFTEST_ROUNDS", "3");
    env.set("VARNOK_SELFTEST_ONLY", "window");
    make();
    runToEnd();
    // The blank at the end of the prefix keeps the breakdown lines out, so this counts the three
    // round ends. The breakdown comes in round 1 alone, and the repeat line speaks of the two
    // rounds after it.
    EXPECT_EQ(linesStartingWith("メモリ ").size(), 3u);
    EXPECT_EQ(linesStartingWith("メモリの内訳 ").size(), 1u);
    EXPECT_EQ(linesStartingWith("OK くり返し: 2周ぶんの動作 NG 0件").size(), 1u);
    EXPECT_EQ(*status, 0);
}

TEST_F(SelfTestRunner, TheGrowthFromRoundTwo) {
    const struct {
        std::vector<double> rounds;
        std::string line;
        int status;
    } cases[] = {
        {{30.0, 31.0, 31.2},
         "OK メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 31.2 MB（2周目からの1周あたりの増え 0.20 MB、上限 0.30 MB）", 0},
        {{30.0, 31.0, -1},
         "NG メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 -1.0 MB（2周目からの1周あたりの増え -32.00 MB、上限 0.30 MB）", 1},
        {{30.0, -1, 31.0},
         "NG メモリ: 1周目 30.0 MB → 2周目 -1.0 MB → 3周目 31.0 MB（2周目からの1周あたりの増え 32.00 MB、上限 0.30 MB）", 1},
        {{30.0, 31.0, 32.0},
         "NG メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 32.0 MB（2周目からの1周あたりの増え 1.00 MB、上限 0.30 MB）", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto& r = threeRoundsOfKeys();
        // The keys area sets the footprint its round ends with (round 1's breakdown reads it too).
        r.setArea("keys", [this, &c]() -> Task<void> {
            // Rounds count from 1 and the list from 0. The runner is looked up when the body runs,
            // and c is held by reference, which holds as the run ends within this loop pass.
            memory.footprint = c.rounds[static_cast<std::size_t>(runner->round - 1)];
            co_return;
        });
        // The case before leaves its last figure here, which may be -1, and the start check would
        // count that as a failure of its own.
        memory.footprint = 30.0;
        runToEnd();
        // Counts both verdicts, so a run that wrote an OK and an NG line for the same growth would
        // be caught. The 1周目 in the prefix leaves out the start and usage lines.
        EXPECT_EQ(linesStartingWith("OK メモリ: 1周目").size() + linesStartingWith("NG メモリ: 1周目").size(), 1u);
        const auto found = linesStartingWith(c.line.substr(0, 2) + " メモリ: 1周目");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], c.line);
        EXPECT_EQ(*status, c.status);
    }
}

// A round ends with three readings; the last round's set here, one burst among them or a steady rise.
TEST_F(SelfTestRunner, TheGrowthTakesTheLeastOfARoundsReadings) {
    const struct {
        std::deque<double> lastRound;
        std::string line;
    } cases[] = {
        // A burst of the machine on one reading: not growth.
        {{31.9, 31.1, 31.0},
         "OK メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 31.0 MB（2周目からの1周あたりの増え 0.00 MB、上限 0.30 MB）"},
        {{31.0, 31.9, 31.9},
         "OK メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 31.0 MB（2周目からの1周あたりの増え 0.00 MB、上限 0.30 MB）"},
        // Memory kept: every reading shows it.
        {{31.4, 31.45, 31.4},
         "NG メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 31.4 MB（2周目からの1周あたりの増え 0.40 MB、上限 0.30 MB）"},
        // A reading that failed among ones that did not.
        {{-1, 31.2, 31.3},
         "OK メモリ: 1周目 30.0 MB → 2周目 31.0 MB → 3周目 31.2 MB（2周目からの1周あたりの増え 0.20 MB、上限 0.30 MB）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto& r = threeRoundsOfKeys();
        r.setArea("keys", [this, &c]() -> Task<void> {
            memory.footprint = runner->round == 1 ? 30.0 : 31.0;
            // Queued only in round 3, so that the start check and the earlier rounds read the
            // plain footprint and leave these three values for the last round's end.
            if (runner->round == 3) memory.footprints = c.lastRound;
            co_return;
        });
        memory.footprint = 30.0;
        runToEnd();
        const auto found = linesStartingWith(c.line.substr(0, 2) + " メモリ: 1周目");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], c.line);
    }
}

// Both limits include their edge, and the raw figure is compared, not the printed one: 60.01 fails
// though the line shows 60.0. A reading of -1 fails too, although it lies under the limit. The
// usage check judges the amount in use and only prints the footprint.
TEST_F(SelfTestRunner, TheStartAndUseLimitsHoldTheirEdges) {
    const struct {
        double start;
        double inUse;
        std::vector<std::string> lines;
    } cases[] = {
        {60.0, 25.0,
         {"OK メモリ: 起動直後 60.0 MB（上限 60.0 MB）",
          "OK メモリ: ふだんの使い方（8つの画面を2回ずつ組む・マクロを20回動かす）のあと、使っている量 25.0 MB（上限 25.0 MB。占める量は 60.0 MB で、判定しない）"}},
        {60.01, 25.01,
         {"NG メモリ: 起動直後 60.0 MB（上限 60.0 MB）",
          "NG メモリ: ふだんの使い方（8つの画面を2回ずつ組む・マクロを20回動かす）のあと、使っている量 25.0 MB（上限 25.0 MB。占める量は 60.0 MB で、判定しない）"}},
        {-1, -1,
         {"NG メモリ: 起動直後 -1.0 MB（上限 60.0 MB）",
          "NG メモリ: ふだんの使い方（8つの画面を2回ずつ組む・マクロを20回動かす）のあと、使っている量 -1.0 MB（上限 25.0 MB。占める量は -1.0 MB で、判定しない）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        status.reset();
        env.set("VARNOK_SELFTEST_ONLY", "km");
        memory.footprint = c.start;
        memory.inUse = c.inUse;
        make();
        runToEnd();
        const auto lines = reportLines();
        EXPECT_EQ(lines[1], c.lines[0]);
        EXPECT_EQ(lines[3], c.lines[1]);
    }
}

TEST_F(SelfTestRunner, NoModelGivesTheOneFailedText) {
    env.set("VARNOK_SELFTEST_ONLY", "km");
    auto links = passingLinks();
    // Without this link the usage cannot be measured, so one NG takes the place of its figures and
    // no macro is run.
    links.buildAll = nullptr;
    int runs = 0;
    links.macroRun = [&]() -> Task<void> {
        ++runs;
        co_return;
    };
    make(std::move(links));
    runToEnd();
    EXPECT_EQ(linesStartingWith("NG メモリ: ふだん"),
              (std::vector<std::string>{"NG メモリ: ふだんの使い方を測れませんでした（本体のモデルがない）"}));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(*status, 1);
}

TEST_F(SelfTestRunner, TheUsageCheckBuildsTwiceAndRunsTwentyMacros) {
    env.set("VARNOK_SELFTEST_ONLY", "km");
    auto links = passingLinks();
    int builds = 0, runs = 0;
    links.buildAll = [&] {
        ++builds;
        // Only the second build adds memory, so the check that compares the builds sees 0.6 MB of
        // growth and fails.
        if (builds == 2) memory.inUse += 0.6;
    };
    // Each run keeps 2 MB and takes a while: the figures must be read after the last has ended.
    int running = 0, overlapped = 0;
    links.macroRun = [&]() -> Task<void> {
        // The sleep below keeps each run open for a while, so a second one started before the
        // first has ended would be counted here.
        if (++running > 1) ++overlapped;
        co_await sleep(sim.clock, 0.05);
        memory.inUse += 2;
        --running;
        ++runs;
    };
    make(std::move(links));
    runToEnd();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(overlapped, 0);
    EXPECT_EQ(linesStartingWith("NG メモリ: 8つの画面").size(), 1u);
    // The simulated 10.0 MB in use, 0.6 from the second build and 20 runs of 2 MB make 50.6. A
    // figure read before the last run ended would be lower.
    EXPECT_EQ(linesStartingWith("NG メモリ: ふだんの使い方（8つの画面を2回ずつ組む・マクロを20回動かす）のあと、使っている量 "
                                "50.6 MB").size(),
              1u);
}

TEST_F(SelfTestRunner, ItHoldsTheOnePlaceOnceNoCopyRunsAndIsRefusedWhenACopyTookItFirst) {
    env.set("VARNOK_SELFTEST_ONLY", "km");
    for (bool free : {true, false}) {
        SCOPED_TRACE(free);
        status.reset();
        auto links = passingLinks();
        int claims = 0, looks = 0;
        links.otherInstances = [&] {
            ++looks;
            // No copy shows until the claim has been made. The pid 4343 in the report therefore
            // proves that the runner looks again after a refused claim.
            return claims && !free ? std::vector<std::int32_t>{4343} : std::vector<std::int32_t>{};
        };
        // The passing links leave this one empty, and the runner goes on without a claim in the
        // other tests.
        links.claimInstance = [&] {
            ++claims;
            return free;
        };
        make(std::move(links));
        runToEnd();
        EXPECT_EQ(claims, 1);
        if (free) {
            EXPECT_EQ(*status, 0);
        } else {
            EXPECT_EQ(*status, 1);
            // The filter line is already written when the claim is refused, so it stays ahead of
            // the reason.
            EXPECT_EQ(reportLines(), (std::vector<std::string>{
                                         "絞り込み: km（全部を流すのは VARNOK_SELFTEST_ONLY を付けないとき）",
                                         "中止: Varnokの本体が動いています（pid 4343）。本体を終了してから流してください",
                                         "合計: OK 0 / NG 0"}));
        }
    }
}

TEST_F(SelfTestRunner, ExitStatusFollowsTheResultsAndTheWrite) {
    env.set("VARNOK_SELFTEST_ONLY", "km");
    auto& r = make();
    r.setArea("km", [this]() -> Task<void> {
        runner->record("だめな確認", false);
        co_return;
    });
    runToEnd();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(linesStartingWith("NG だめな確認"), (std::vector<std::string>{"NG だめな確認"}));

    status.reset();
    make();
    // Must follow make, which points the variable at the usual report file. The folder does not
    // exist, and the runner is not to create it.
    env.set("VARNOK_SELFTEST", (sim.root / "missing" / "report.txt").string());
    runToEnd();
    // The area has no body in this second run, so nothing in it fails and the 2 comes from the
    // write alone.
    EXPECT_EQ(*status, 2);
    EXPECT_FALSE(std::filesystem::exists(sim.root / "missing"));
}

// The value is in megabytes of 1048576 bytes, so 0.5 holds 524288. Unlike the round count, a value
// out of bounds is not clamped: 5000 holds nothing, just as inf, nan and text do.
TEST_F(SelfTestRunner, TheHoldBackStaysWithinItsBounds) {
    const struct {
        const char* value;
        std::size_t bytes;
    } cases[] = {{"1", 1048576}, {"0.5", 524288}, {"abc", 0}, {"0", 0}, {"-3", 0}, {"inf", 0}, {"nan", 0}, {"5000", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        env.set("VARNOK_SELFTEST_LEAK", c.value);
        auto& r = make();
        r.holdBack();
        EXPECT_EQ(r.heldBack(), c.bytes);
    }
}

} // namespace
} // namespace varnok::testing
