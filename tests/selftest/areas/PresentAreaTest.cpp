// The presentation area over check lists of its own making: the order of the lines, the aborts,
// the memory line and the live settings put back.

#include "AreaFixture.h"

#include "selftest/suites/PresentSuite.h"

namespace varnok::testing {
namespace {

// Holds the settings that the fake checks read, change and put back. The drawing and cursor checks
// alter `live` without undoing it, so comparing it before and after a run shows whether the suite
// restored it.
class PresentArea : public AreaFixture {
protected:
    PresentSettings live;
    int drawRuns = 0;
    // Called inside the live drawing check, after the colour has changed and before its wait. It
    // is empty unless a test sets it, hence the test before the call.
    std::function<void()> duringDraw;

    // The lambdas capture the fixture, so the returned checks must not outlive it. The timer's
    // unit result is a failure, which gives the single NG line in the expected lists.
    PresentChecks checks() {
        PresentChecks c;
        c.drawUnit = [] { return SelfTest::Results{{"単体", true, ""}}; };
        c.cursorUnit = [] { return SelfTest::Results{{"単体", true, ""}}; };
        c.timerUnit = [] { return SelfTest::Results{{"単体", false, "違う"}}; };
        c.drawLive = [this]() -> Task<SelfTest::Results> {
            ++drawRuns;
            live.draw.colorIndex = 3;
            if (duringDraw) duringDraw();
            co_await runner->wait(0.2);
            co_return SelfTest::Results{{"実地", true, ""}};
        };
        c.cursorLive = [this]() -> Task<SelfTest::Results> {
            // Flips the value, so one run leaves a difference from the earlier settings whatever
            // they were.
            live.cursor.enabled = !live.cursor.enabled;
            co_return SelfTest::Results{{"実地", true, ""}};
        };
        c.timerLive = []() -> Task<SelfTest::Results> { co_return SelfTest::Results{{"実地", true, ""}}; };
        c.live = [this] { return live; };
        c.putBack = [this](const PresentSettings& s) { live = s; };
        return c;
    }
    // Cuts a line at its first newline, dropping the detail under the title. Without a newline
    // `find` gives npos, and `substr` then keeps the whole line.
    static std::vector<std::string> titles(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(l.substr(0, l.find('\n')));
        return out;
    }
};

TEST_F(PresentArea, LinesInOrderAndTheSettingsPutBack) {
    const PresentSettings before = live;
    finish(SelfTest::presentTests(*runner, checks(), &sim.desktop.workspace));
    const std::vector<std::string> got = titles(runner->lines);
    ASSERT_EQ(got.size(), 10u);
    // `rfind` from position 0 can match only at the start, so this is a prefix test. The memory
    // line stands first, ahead of the unit checks.
    EXPECT_EQ(got[0].rfind("OK メモリ: 描く（本物）を繰り返して1回あたり +0.00 MB（上限 0.50 MB）", 0), 0u) << got[0];
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), (std::vector<std::string>{
        "OK プレゼン（描く）: 単体", "OK プレゼン（カーソル）: 単体", "NG プレゼン（タイマー）: 単体",
        "OK プレゼン（描く・実地）: 実地", "OK プレゼン（カーソル・実地）: 実地", "OK プレゼン（タイマー・実地）: 実地",
        "OK プレゼン（描く）: 描いているあいだ: 修飾キーなし・⇧・⌘Z・⇧⌘Z は描く層へ渡す",
        "OK プレゼン（描く）: 描いているあいだ: プレゼンの割り当て・⌘P・⌃P・caps lock・F5 は割り当てのまま（陽性対照）",
        "OK プレゼン（描く）: ホワイトボード: 白の地では白を黒に、黒の地ではそのまま（色は1〜4は変えない）"}));
    // The live drawing check runs three times but leaves one result line; the memory line reports
    // on the repetition.
    EXPECT_EQ(drawRuns, 3);
    EXPECT_EQ(live, before);
    EXPECT_EQ(*state.current, std::optional<std::string>("プレゼン: 休憩タイマー（実地）"));
}

TEST_F(PresentArea, AnAbortAtTheStartRecordsNothing) {
    runner->aborted = true;
    finish(SelfTest::presentTests(*runner, checks(), nullptr));
    EXPECT_TRUE(runner->lines.empty());
    EXPECT_EQ(drawRuns, 0);
}

TEST_F(PresentArea, AnAbortDuringTheDrawingChecks) {
    // The abort arrives while the first drawing check is still in progress, so that check can
    // finish and have its result recorded.
    duringDraw = [this] { runner->userAbort(); };
    const PresentSettings before = live;
    finish(SelfTest::presentTests(*runner, checks(), nullptr));
    std::vector<std::string> got = titles(runner->lines);
    ASSERT_FALSE(got.empty());
    // The abort line comes first and is removed so that the rest can be compared as a list. The
    // memory line and the live cursor and timer lines are absent, while the checks of the drawing
    // rules still appear.
    EXPECT_EQ(got[0].rfind("中止: 「中断」を押した", 0), 0u);
    got.erase(got.begin());
    EXPECT_EQ(got, (std::vector<std::string>{
        "OK プレゼン（描く）: 単体", "OK プレゼン（カーソル）: 単体", "NG プレゼン（タイマー）: 単体",
        "OK プレゼン（描く・実地）: 実地",
        "OK プレゼン（描く）: 描いているあいだ: 修飾キーなし・⇧・⌘Z・⇧⌘Z は描く層へ渡す",
        "OK プレゼン（描く）: 描いているあいだ: プレゼンの割り当て・⌘P・⌃P・caps lock・F5 は割り当てのまま（陽性対照）",
        "OK プレゼン（描く）: ホワイトボード: 白の地では白を黒に、黒の地ではそのまま（色は1〜4は変えない）"}));
    EXPECT_EQ(drawRuns, 1);
    // The colour was changed before the abort, so equality here means that an aborted run restores
    // the settings too.
    EXPECT_EQ(live, before);
}

TEST(PresentMemory, GrowthAtTheLimitPassesAndAnUnreadableFootprintFails) {
    struct Row {
        double before, after;
        bool ok;
        const char* text;
    };
    // The figure is `after` minus `before`, and the limit itself passes: 100.0 to 100.5 is +0.50
    // and ok, 100.51 is not. A negative `before` fails whatever the difference, even +0.00 for -1
    // and -1, and -1 to 80 prints +81.00. Shrinking from 80 to 79.5 passes as -0.50.
    const Row rows[] = {
        {100.0, 100.5, true, "メモリ: 描く（本物）を繰り返して1回あたり +0.50 MB（上限 0.50 MB）"},
        {100.0, 100.51, false, "メモリ: 描く（本物）を繰り返して1回あたり +0.51 MB（上限 0.50 MB）"},
        {-1, -1, false, "メモリ: 描く（本物）を繰り返して1回あたり +0.00 MB（上限 0.50 MB）"},
        {-1, 80, false, "メモリ: 描く（本物）を繰り返して1回あたり +81.00 MB（上限 0.50 MB）"},
        {80, 79.5, true, "メモリ: 描く（本物）を繰り返して1回あたり -0.50 MB（上限 0.50 MB）"},
    };
    for (const Row& r : rows) {
        const SelfTest::DrawRepeat m = SelfTest::drawRepeat(r.before, r.after);
        EXPECT_EQ(m.ok, r.ok) << r.before << " → " << r.after;
        EXPECT_EQ(m.text, r.text);
    }
}

} // namespace
} // namespace varnok::testing
