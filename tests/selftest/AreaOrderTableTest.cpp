/*
 * Runs the self-test's runner with scripted area bodies and reads back the report, to pin which
 * areas run, in which order and round, and what the memory lines say. A test sets the environment,
 * calls make(), swaps area bodies through areaTable() or setArea(), and then calls runToEnd(). The
 * swap has to come between the two calls, since make() hands out the runner whose table is
 * changed.
 */
#include "RunnerFixture.h"

namespace varnok::testing {
namespace {

class AreaOrderTable : public RunnerFixture {
protected:
    // Every area's body writes its id and its round as a line of its own.
    void markEveryArea(SelfTest::Runner& r) {
        for (SelfTest::Area& a : r.areaTable()) {
            // The id is copied into the closure, and a.body keeps that closure. The coroutine
            // reads its captures through the closure, so the closure must live until the body has
            // ended.
            const std::string id(a.id);
            a.body = [this, id]() -> Task<void> {
                runner->lines.push_back("ran " + id + " " + std::to_string(runner->round));
                co_return;
            };
        }
    }
    std::vector<std::string> ran() { return linesStartingWith("ran "); }
};

TEST_F(AreaOrderTable, RunsTheWantedAreasInTableOrderWithALineEachInRoundOne) {
    env.set("VARNOK_SELFTEST_ONLY", "flow, KEYS");
    env.set("VARNOK_SELFTEST_ROUNDS", "3");
    markEveryArea(make());
    runToEnd();
    // The filter ignores the space and the case, and the table's order wins over the filter's:
    // keys comes before flow. Rounds 2 and 3 repeat keys alone, so two areas over three rounds
    // give four runs, not six.
    EXPECT_EQ(ran(), (std::vector<std::string>{"ran keys 1", "ran flow 1", "ran keys 2", "ran keys 3"}));
    const auto breakdown = linesStartingWith("メモリの内訳 ");
    // Four runs but two memory lines: the breakdown belongs to round 1.
    ASSERT_EQ(breakdown.size(), 2u);
    EXPECT_EQ(breakdown[0].rfind("メモリの内訳 1周目 keys: ", 0), 0u);
    EXPECT_EQ(breakdown[1].rfind("メモリの内訳 1周目 flow: ", 0), 0u);
}

TEST_F(AreaOrderTable, EveryAreaOnceWithoutAFilter) {
    markEveryArea(make());
    runToEnd();
    const auto lines = ran();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines.front(), "ran keys 1");
    EXPECT_EQ(lines[7], "ran settings 1");
    EXPECT_EQ(lines.back(), "ran present 1");
    EXPECT_EQ(linesStartingWith("メモリの内訳 ").size(), 24u);
}

TEST_F(AreaOrderTable, AnAreaOfTwoSuitesHasOneLine) {
    for (const char* area : {"group", "window"}) {
        SCOPED_TRACE(area);
        status.reset();
        env.set("VARNOK_SELFTEST_ONLY", area);
        auto& r = make();
        r.setArea(area, [this]() -> Task<void> {
            runner->record("一つ目", true);
            // The wait lets simulated time pass between the two checks, as between two suites, and
            // still one memory line covers both.
            co_await runner->wait(0.1);
            runner->record("二つ目", true);
        });
        runToEnd();
        EXPECT_EQ(linesStartingWith("メモリの内訳 ").size(), 1u);
        EXPECT_EQ(linesStartingWith("メモリの内訳 1周目 " + std::string(area) + ": ").size(), 1u);
    }
}

TEST_F(AreaOrderTable, GrowthsKeepTheirSignAndAnUnreadableFigure) {
    env.set("VARNOK_SELFTEST_ONLY", "conflict,km,heading");
    auto& r = make();
    r.setArea("conflict", [this]() -> Task<void> { memory.footprint = 29.6; co_return; });  // from 30.0
    r.setArea("km", [this]() -> Task<void> { co_return; });
    r.setArea("heading", [this]() -> Task<void> { memory.footprint = -1; co_return; });
    memory.peak = 41.0;
    runToEnd();
    const auto breakdown = linesStartingWith("メモリの内訳 ");
    ASSERT_EQ(breakdown.size(), 3u);
    // Growth is measured from where the area before left off: 29.6 - 30.0 = -0.4, then 29.6 - 29.6
    // = +0.0, then -1 - 29.6 = -30.6. The unreadable -1 goes through the same sum as a real
    // figure.
    EXPECT_EQ(breakdown[0], "メモリの内訳 1周目 conflict: -0.4 MB（29.6 MB、返したあと 29.6 MB、ここまでの最大 41.0 MB）");
    EXPECT_EQ(breakdown[1], "メモリの内訳 1周目 km: +0.0 MB（29.6 MB、返したあと 29.6 MB、ここまでの最大 41.0 MB）");
    EXPECT_EQ(breakdown[2], "メモリの内訳 1周目 heading: -30.6 MB（-1.0 MB、返したあと -1.0 MB、ここまでの最大 41.0 MB）");
    EXPECT_EQ(memory.releases, 3);
}

TEST_F(AreaOrderTable, NotApplicableCountsNeitherWay) {
    env.set("VARNOK_SELFTEST_ONLY", "applescript");
    auto& r = make();
    r.setArea("applescript", [this]() -> Task<void> {
        runner->notApplicable("AppleScript はこのデスクトップにない");
        co_return;
    });
    runToEnd();
    EXPECT_EQ(linesStartingWith("対象外: "), (std::vector<std::string>{"対象外: AppleScript はこのデスクトップにない"}));
    EXPECT_EQ(r.passed, 3);  // the start check and the two usage checks
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(*status, 0);
    // The window shows the row and counts it neither way.
    EXPECT_EQ(state.items->size(), 4u);
    EXPECT_EQ(state.passed(), 3);
    EXPECT_EQ(state.failed(), 0);
}

} // namespace
} // namespace varnok::testing
