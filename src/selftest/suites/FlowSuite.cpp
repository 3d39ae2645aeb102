/*
 * Runs the macro engine's checks one after another and records a result for each. Checks 2 to 4
 * share one MacroRun, and the steps built by check 2 are handed on to check 5, so their order
 * matters. The two file-based checks work in a private folder that is removed once both are done.
 * The condition and flow checks are defined here too: they compare the engine's answers with fixed
 * tables and expected variable values. The links to the runner, clock and images may be null, and
 * checks that need a missing runner or image seam report a failure.
 */
#include "selftest/suites/FlowSuite.h"

#include "macro/MacroCenter.h"
#include "macro/MacroCheck.h"
#include "macro/MacroCond.h"
#include "macro/MacroTime.h"
#include "selftest/Runner.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/FlowChecks.h"
#include "selftest/suites/SuiteHelpers.h"
#include "app/Core.h"
#include "app/FeaturePlug.h"

#include <algorithm>
#include <system_error>

namespace varnok::SelfTest {

namespace Flow {

namespace {

MacroStep condition(std::string mode, const std::function<void(MacroStep&)>& fill) {
    MacroStep s = MacroStep::make(MacroStep::Kind::ifThen);
    s.mode = std::move(mode);
    fill(s);
    return s;
}

// One row of a table: a condition step and the answer the engine must give for it.
struct Expect {
    MacroStep step;
    bool expected;
};

// Stops at the first wrong answer.
bool allAsExpected(const std::vector<Expect>& list, const MacroCond::Context& ctx) {
    return std::all_of(list.begin(), list.end(),
                       [&ctx](const Expect& e) { return MacroCond::check(e.step, ctx) == e.expected; });
}

MacroStep setVar(std::string name, std::string text) {
    MacroStep s = MacroStep::make(MacroStep::Kind::setVar);
    s.varName = std::move(name);
    s.text = std::move(text);
    return s;
}

// An unset variable reads as "nil", which tells it apart from an empty one in the detail and fails
// the comparisons.
std::string valueOr(const MacroVariables& vars, const std::string& name) {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string("nil") : it->second;
}

} // namespace

std::string matchText(const std::optional<MacroImage::Match>& m) {
    if (!m) return "nil";
    return "(x: " + std::to_string(m->x) + ", y: " + std::to_string(m->y) + ", score: " + std::to_string(m->score) + ")";
}

Result conditions() {
    using S = MacroStep;
    MacroCond::Context ctx;
    ctx.front = "com.google.Chrome";
    ctx.running = [](const std::string& id) { return isFinder(id); };
    ctx.windowTitle = [] { return std::optional<std::string>("受信トレイ - Gmail"); };
    ctx.exists = [](const std::string& path) { return pathExists(path); };
    // With a find text the value has to contain it: 12月分 matches 12 but not 11. With none, it has
    // to be non-empty, so 月 holds and 空 does not.
    ctx.vars = {{"月", "12月分"}, {"空", ""}};
    // Gregorian in the process's zone, whatever calendar the user reads dates in.
    const auto morning = calendarMoment(2026, 12, 8, 10, 30);
    const auto night = calendarMoment(2026, 12, 8, 23, 0);
    const auto afterMidnight = calendarMoment(2026, 12, 9, 3, 0);
    // The fallback 0 cannot produce a false pass, because g1 and g2 also require that morning has
    // a value.
    ctx.now = morning.value_or(0);
    const std::vector<Expect> r1{
        {condition("front", [](S& s) { s.bundleID = "com.google.Chrome"; }), true},
        {condition("front", [](S& s) { s.bundleID = "com.apple.finder"; }), false},
        {condition("running", [](S& s) { s.bundleID = "com.apple.finder"; }), true},
        {condition("running", [](S& s) { s.bundleID = "x.y"; }), false},
        {condition("window", [](S& s) { s.text = "受信"; }), true},
        {condition("window", [](S& s) { s.text = "下書き"; }), false},
        {condition("file", [](S& s) { s.path = "/tmp/ある"; }), true},
        {condition("file", [](S& s) { s.path = "/tmp/ない"; }), false},
        {condition("var", [](S& s) { s.varName = "月"; s.find = "12"; }), true},
        {condition("var", [](S& s) { s.varName = "月"; s.find = "11"; }), false},
        {condition("var", [](S& s) { s.varName = "月"; }), true},
        {condition("var", [](S& s) { s.varName = "空"; }), false},
    };
    // Asked at 10:30: inside 09:00 to 11:00, before 11:00, and outside the overnight window from
    // 22:00 to 06:00.
    const std::vector<Expect> r2{
        {condition("time", [](S& s) { s.start = "09:00"; s.end = "11:00"; }), true},
        {condition("time", [](S& s) { s.start = "11:00"; s.end = "12:00"; }), false},
        {condition("time", [](S& s) { s.start = "22:00"; s.end = "06:00"; }), false},
    };
    // Asked at 23:00 on 8 December 2026, a Tuesday. Weekdays count from Sunday as 1, so 3 matches
    // while 1 and 7 do not.
    const std::vector<Expect> r3{
        {condition("time", [](S& s) { s.start = "22:00"; s.end = "06:00"; }), true},
        {condition("weekday", [](S& s) { s.days = {3}; }), true},
        {condition("weekday", [](S& s) { s.days = {1, 7}; }), false},
    };
    const bool g1 = morning && allAsExpected(r1, ctx);
    const bool g2 = morning && allAsExpected(r2, ctx);
    MacroCond::Context late = ctx;
    late.now = night.value_or(0);
    const bool g3 = night && allAsExpected(r3, late);
    // The window over midnight asked after midnight: one that ends at midnight differs only here.
    const std::vector<Expect> r4{
        {condition("time", [](S& s) { s.start = "22:00"; s.end = "06:00"; }), true},
        {condition("time", [](S& s) { s.start = "22:00"; s.end = "02:00"; }), false},
    };
    // At 03:00 the window ending at 06:00 is still open, and the one ending at 02:00 has closed.
    MacroCond::Context early = ctx;
    early.now = afterMidnight.value_or(0);
    const bool g4 = afterMidnight && allAsExpected(r4, early);
    return {"マクロの条件: 前にあるアプリ・開いているアプリ・ウインドウの名前・ファイル・変数・時刻（日をまたぐものも）・曜日を見分ける",
            g1 && g2 && g3 && g4,
            "r1=" + boolText(g1) + " r2=" + boolText(g2) + " r3=" + boolText(g3) + " r4=" + boolText(g4)};
}

Task<Result> flow(const FlowLinks& links, MacroRun& run, std::vector<MacroStep>& steps) {
    // Four lines: あ, an empty one, い with spaces round it, and う. The expected あいう shows that the
    // empty line is skipped and the spaces are dropped.
    run.vars = {{"一覧", "あ\n\n い \nう"}};
    run.calling.clear();
    MacroStep counted = MacroStep::make(MacroStep::Kind::repeatSteps);
    counted.count = 3;
    // Each round appends its number to the variable's own value, which is unset at first: 1, then
    // 12, then 123.
    counted.then = {setVar("数", "{数}{回目}")};
    MacroStep lines = MacroStep::make(MacroStep::Kind::repeatSteps);
    lines.mode = "lines";
    lines.varName = "一覧";
    lines.then = {setVar("字", "{字}{行}")};
    MacroStep branch = MacroStep::make(MacroStep::Kind::ifThen);
    branch.mode = "var";
    branch.varName = "字";
    // Tests what the lines step leaves behind, so it must run after it: あいう contains い, and the
    // then side is taken.
    branch.find = "い";
    branch.then = {setVar("分かれ", "当てはまる")};
    branch.otherwise = {setVar("分かれ", "当てはまらない")};
    // Filled before the run, so check 5 gets its steps even when the run throws or there is no
    // runner.
    steps = {counted, lines, branch};

    std::string err;
    bool threw = false;
    if (links.runner) {
        try {
            co_await links.runner->run(steps, run);
        } catch (const std::exception& e) {
            threw = true;
            err = e.what();
        }
    } else {
        threw = true;
        err = "マクロの動かし手がありません";
    }
    const MacroVariables& vars = run.vars;
    // The two outer steps and their three nested ones would make five; the expected 4 leaves the
    // branching out of the count.
    const int count = Macro::make("selftest-流れ", {counted, branch}).count();
    // A repeat with nothing inside it, which the problem finder must mention.
    MacroStep empty = MacroStep::make(MacroStep::Kind::repeatSteps);
    const std::vector<std::string> probs =
        MacroCheck::problems(Macro::make("x", {empty}), MacroCheck::thisMachine({}));
    const bool found = mentionsRepeatSteps(probs);
    const bool ok = !threw && valueOr(vars, "数") == "123" && valueOr(vars, "字") == "あいう" &&
                    valueOr(vars, "分かれ") == "当てはまる" && count == 4 && found;
    co_return Result{"マクロの流れ: 3回繰り返す（{回目}）・変数の1行ずつ（空の行を飛ばす・{行}）・変数の条件で分ける。手順の数に分かれ道を数えない",
                     ok,
                     "err=" + err + " 数=" + valueOr(vars, "数") + " 字=" + valueOr(vars, "字") + " 分かれ=" +
                         valueOr(vars, "分かれ") + " count=" + std::to_string(count) + " probs=" + arrayText(probs)};
}

} // namespace Flow

// The links are taken by value and the run and steps are locals, so all of them live in this
// coroutine's frame while the awaited checks hold references to them.
Task<void> flowTests(Runner& runner, FlowLinks links) {
    MacroRun run;
    std::vector<MacroStep> flowSteps;
    runner.record(Flow::conditions());
    runner.record(co_await Flow::flow(links, run, flowSteps));
    const std::optional<std::filesystem::path> folder = makePrivateFolder("varnok-selftest-");
    runner.record(co_await Flow::waiting(links, run, folder));
    runner.record(co_await Flow::fileSteps(links, run, folder));
    if (folder) {
        // With the error code, a folder that cannot be removed does not throw and the remaining
        // checks still run.
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
    }
    run.vars.clear();
    runner.record(Flow::storedSteps(flowSteps));
    runner.record(Flow::imageSearch(links));
    runner.record(Flow::grid());
    runner.record(Flow::timeAndMac());
    runner.record(Flow::foldersAbbrSearch());
    runner.record(Flow::storedForms());
    runner.record(Flow::nextScreen());
}

FlowLinks flowLinksOf(Runner& runner) {
    FlowLinks links;
    links.scheduler = &runner.scheduler();
    // Without a core only the clock is linked; the runner and images stay null.
    if (!runner.core) return links;
    links.images = runner.core->platform().images;
    // Both the gate and the center it returns may be absent, in which case the runner stays null.
    if (const auto& gate = runner.core->featureLinks().macroGate)
        if (MacroCenter* center = gate()) links.runner = &center->runner();
    return links;
}

Task<void> flowTests(Runner& runner) { co_await flowTests(runner, flowLinksOf(runner)); }

} // namespace varnok::SelfTest
