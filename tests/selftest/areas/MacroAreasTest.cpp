// The step-run and variable areas over the core's real macro engine and the real shell.

#include "AreaFixture.h"

#include "macro/MacroCenter.h"
#include "selftest/suites/SuiteMacroCenter.h"
#include "selftest/suites/StepRunSuite.h"
#include "selftest/suites/VarSuite.h"

#include <cstdlib>

namespace varnok::testing {
namespace {

class MacroAreas : public AreaFixture {};

// The expected time is that instant's hour and minute where the process runs.
TEST_F(MacroAreas, StepRunZones) {
    const char* tz = std::getenv("TZ");
    const std::string zone = tz ? tz : "";
    // The instant is 14:40 in UTC. Tokyo is nine hours ahead, which gives 23:40, and St. John's
    // three and a half behind, which gives 11:10. In another zone, or with TZ unset, the
    // comparison is skipped.
    const std::string expected = zone == "Asia/Tokyo" ? "23:40" : zone == "America/St_Johns" ? "11:10" : "14:40";
    if (zone == "Asia/Tokyo" || zone == "America/St_Johns" || zone == "UTC") {
        EXPECT_EQ(SelfTest::expectedRunTime(), expected);
    }

    MacroCenter& center = *SelfTest::macroCenter(*runner);
    bool kept = false;
    // Set before the suite runs, so that the test can tell whether this same callback is in place
    // afterwards.
    center.runner().onStep = [&kept](const std::optional<Uuid>&) { kept = true; };
    finish(SelfTest::stepRunTests(*runner));
    ASSERT_EQ(runner->lines.size(), 1u);
    EXPECT_EQ(runner->lines[0],
              "OK マクロの手順: 止まらずに次へ（keepGoing）を保存でき、うまくいかない手順のあとも次の手順まで進む。動いている手順を順に知らせる。記録の表示（結果の語・日時）");
    ASSERT_TRUE(center.runner().onStep) << "the engine's callback is put back";
    // Cleared first because the suite's own steps may have set it. Only the call below may turn it
    // on again.
    kept = false;
    center.runner().onStep(std::nullopt);
    EXPECT_TRUE(kept);
}

TEST_F(MacroAreas, StepRunWithoutAnEngineFails) {
    runner->core = nullptr;
    finish(SelfTest::stepRunTests(*runner));
    ASSERT_EQ(runner->lines.size(), 1u);
    EXPECT_EQ(runner->lines[0].substr(0, 3), "NG ");
    // The reason sits on the line's indented second part, so it is searched for behind four
    // spaces.
    EXPECT_NE(runner->lines[0].find("    マクロを動かす仕組みがありません"), std::string::npos);
}

TEST_F(MacroAreas, VarSuiteThreeLinesAndTheEngineAsBefore) {
    MacroCenter& center = *SelfTest::macroCenter(*runner);
    const Macro mine = Macro::make("mine", {MacroStep::make(MacroStep::Kind::wait)});
    // The suite works with macros of its own on this same center, so one is planted here to see
    // that the list comes back unchanged.
    center.setMacros({mine});
    int heard = 0;
    center.runner().onStep = [&heard](const std::optional<Uuid>&) { ++heard; };
    finish(SelfTest::varTests(*runner));
    EXPECT_EQ(runner->lines, (std::vector<std::string>{
        "OK マクロの変数: {名前} を置き換え、知らない名前はそのまま。{クリップボード}。シェルには引用符で包んで渡す。文字を変える（空白を取る・置き換える・1行目）",
        "OK マクロの変数: 変数に入れる → 文字を変える → シェルの出力を変数へ → 別のマクロで使う。自分を呼び返すと止まる。0 以外で終わるシェルで止まる",
        "OK マクロの変数: 新しい手順（変数・文字を変える・シェル・別のマクロ）を保存して読み直せる。足りない中身を見分ける"}));
    EXPECT_EQ(center.macros(), std::vector<Macro>{mine});
    // Taken after the suite has ended. One more call must raise the count by exactly one, which
    // shows the callback is neither lost nor doubled.
    const int during = heard;
    EXPECT_GT(during, 0) << "the engine's own callback heard the suite's steps";
    center.runner().onStep(std::nullopt);
    EXPECT_EQ(heard, during + 1) << "and is still the engine's";
}

// The semicolon inside the value never ends the printf: a second command would have written its file.
TEST_F(MacroAreas, TheShellNeverRunsTheTextAfterTheSemicolon) {
    MacroCenter& center = *SelfTest::macroCenter(*runner);
    const std::filesystem::path planted = sim.root / "ran";
    MacroStep store = MacroStep::make(MacroStep::Kind::setVar);
    store.varName = "値";
    // The quote would end a plain single-quoted word and leave the semicolon to the shell, so the
    // value tests the quoting and not just the replacement.
    store.text = "a'b; touch " + planted.string();
    MacroStep shell = MacroStep::make(MacroStep::Kind::shell);
    shell.text = "printf %s {値}";
    // The shell step puts its output into this variable. As printf %s adds no line feed, the
    // output must equal the stored text exactly.
    shell.varName = "出力";
    const std::vector<MacroStep> steps{store, shell};
    MacroRun run;
    // The coroutine reads its captures through this lambda, so the lambda has to stay alive until
    // finish returns.
    auto body = [&]() -> Task<void> { co_await center.runner().run(steps, run); };
    finish(body());
    EXPECT_EQ(run.vars["出力"], store.text);
    EXPECT_FALSE(std::filesystem::exists(planted));
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

// A shell that cannot start in a home folder that is gone stops the chain: the line says why.
TEST_F(MacroAreas, VarChainWithoutAHomeFolderIsNgWithItsDetail) {
    // The fixture creates this folder, so it has to be removed here, before the suite starts its
    // shell steps.
    std::filesystem::remove_all(sim.platform.files->homeFolder());
    finish(SelfTest::varTests(*runner));
    ASSERT_EQ(runner->lines.size(), 3u);
    EXPECT_EQ(runner->lines[1].rfind("NG マクロの変数: 変数に入れる → 文字を変える → シェルの出力を変数へ → 別のマクロで使う。", 0), 0u);
    // With no line feed in the line, npos + 1 wraps to 0 and the whole line is taken. The next
    // check then fails, as that text starts with NG.
    const std::string detail = runner->lines[1].substr(runner->lines[1].find('\n') + 1);
    EXPECT_EQ(detail.rfind("    err=", 0), 0u) << detail;
    // The shell's output and the called macro's variable were never set, hence nil twice, while
    // the check for a macro that calls itself still gives true.
    EXPECT_NE(detail.find(" 出力=nil 呼んだ先=nil looped=true failed="), std::string::npos) << detail;
}

} // namespace
} // namespace varnok::testing
