/*
 * Checks macro variables at three levels, with one finding for each: text functions called
 * directly, step chains run by the engine, and the JSON form of those same steps. The engine part
 * adds a helper macro to the center's list, awaits three runs that share one MacroRun, and
 * restores the list before judging. The variables left by the chain are copied before the later
 * runs, and the judgement and its trace read that copy.
 */
#include "selftest/suites/VarSuite.h"

#include "base/Json.h"
#include "macro/MacroCenter.h"
#include "macro/MacroVars.h"
#include "checks/SelfTest.h"
#include "selftest/Runner.h"
#include "selftest/suites/SuiteMacroCenter.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteHelpers.h"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

using Kind = MacroStep::Kind;

struct TextParts {
    bool e1 = false, e2 = false, e3 = false, e4 = false;
};

// The clipboard and the time come in through around, so the expected texts can be written out as
// constants.
TextParts textParts(TimePoint now) {
    const MacroVariables vars{{"月", "12"}, {"名前", "a'b; echo x"}};
    MacroVars::Surroundings around;
    around.clipboard = clipboardSubstitute;
    around.now = now;
    TextParts p;
    p.e1 = MacroVars::expand("{月}月分 {知らない} {a,b}", vars, around) == "12月分 {知らない} {a,b}";
    p.e2 = MacroVars::expand("{クリップボード}", {}, around) == "CB";
    // The shell step hands a value over as data, a quoted reference to a variable of its own, so the
    // quoting that matters is the command's and the word's.
    try {
        const MacroVars::ShellCommand c = MacroVars::shellCommand("echo {名前}", vars, around);
        // The command holds just the reference while the raw value travels in the environment, so
        // its quote and semicolon are not parsed as shell syntax. quote closes the quoted word,
        // adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
        p.e3 = c.text == "echo \"$VARNOK_VALUE_1\"" &&
               c.environment == std::map<std::string, std::string>{{"VARNOK_VALUE_1", "a'b; echo x"}} &&
               MacroVars::quote("a'b; echo x") == "'a'\\''b; echo x'";
    } catch (const std::exception&) {
        p.e3 = false;
    }
    // trim takes the outer spaces but keeps the line break inside; the later edits run only while
    // e4 still holds.
    p.e4 = MacroVars::edit("  あ\nい  ", "trim", "", "") == "あ\nい";
    if (p.e4) p.e4 = MacroVars::edit("2026-12", "replace", "-", "") == "202612";
    if (p.e4) p.e4 = MacroVars::edit("ab\ncd", "firstLine", "", "") == "ab";
    return p;
}

// Goes through dumped text, not just Json objects, so a step must survive being written and
// parsed. A failure along the way gives nullopt, distinct from an empty list.
std::optional<std::vector<MacroStep>> roundTrip(const std::vector<MacroStep>& steps) {
    try {
        Json list = Json::array();
        for (const MacroStep& s : steps) list.push_back(writeJson(s));
        const Json back = parseJson(list.dump());
        if (!back.is_array()) return std::nullopt;
        std::vector<MacroStep> out;
        for (const Json& s : back) out.push_back(readJson<MacroStep>(s));
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string valueOr(const MacroVariables& vars, const std::string& name) {
    const auto it = vars.find(name);
    return it == vars.end() ? "nil" : it->second;
}

} // namespace

Task<void> varTests(Runner& runner, MacroCenter& center, TimePoint now) {
    const TextParts t = textParts(now);
    runner.record("マクロの変数: {名前} を置き換え、知らない名前はそのまま。{クリップボード}。シェルには引用符で包んで渡す。文字を変える（空白を取る・置き換える・1行目）",
                  t.e1 && t.e2 && t.e3 && t.e4,
                  "e1=" + boolText(t.e1) + " e2=" + boolText(t.e2) + " e3=" + boolText(t.e3) + " e4=" + boolText(t.e4));

    // The outer spaces give the trim step something to remove, and the quote and semicolon would
    // change the shell command if they were pasted in unquoted.
    MacroStep store = MacroStep::make(Kind::setVar);
    store.varName = "値";
    store.text = "  a'b; echo 悪い  ";
    MacroStep trim = MacroStep::make(Kind::editText);
    trim.varName = "値";
    trim.mode = "trim";
    MacroStep shell = MacroStep::make(Kind::shell);
    shell.text = "printf %s {値}";
    shell.varName = "出力";
    MacroStep callee = MacroStep::make(Kind::setVar);
    callee.varName = "呼んだ先";
    callee.text = "{出力}!";
    const Macro called = Macro::make("selftest-呼ばれる", {callee});
    MacroStep call = MacroStep::make(Kind::callMacro);
    call.macro = called.id;
    MacroStep selfCall = MacroStep::make(Kind::callMacro);
    selfCall.macro = called.id;
    MacroStep exit = MacroStep::make(Kind::shell);
    exit.text = "exit 3";
    MacroStep ask = MacroStep::make(Kind::ask);
    ask.text = "?";
    const MacroStep emptyCall = MacroStep::make(Kind::callMacro);
    // A value that holds braces, put into another: a value expanded a second time reads "12" here.
    MacroStep copy = MacroStep::make(Kind::setVar);
    copy.varName = "写し";
    copy.text = "{括弧}";

    // The list goes back however the runs end, a cancelled suite included.
    struct PutBack {
        PutBack(MacroCenter& c, std::vector<Macro> k) : center(c), kept(std::move(k)) {}
        MacroCenter& center;
        std::vector<Macro> kept;
        ~PutBack() { center.setMacros(std::move(kept)); }
    };
    // Built in place because a temporary PutBack would restore the list from its own destructor;
    // the old list is saved before the helper macro is added.
    std::optional<PutBack> putBack(std::in_place, center, center.macros().toVector());
    std::vector<Macro> with = putBack->kept;
    with.push_back(called);
    center.setMacros(with);
    MacroRunner& engine = center.runner();
    const std::vector<MacroStep> chain{store, trim, shell, call, copy};
    const std::vector<MacroStep> loop{selfCall};
    const std::vector<MacroStep> failing{exit};
    MacroRun run;
    run.vars = {{"月", "12"}, {"括弧", "{月}"}};
    std::string chainError;
    try {
        co_await engine.run(chain, run);
    } catch (const std::exception& e) {
        chainError = e.what();
    }
    const MacroVariables after = run.vars;
    // Marks the helper macro as already being called, so the call to it in loop must be refused
    // with an exception; no macro that really contains itself is needed.
    run.calling = {called.id};
    bool looped = false;
    try {
        co_await engine.run(loop, run);
    } catch (const std::exception&) {
        looped = true;
    }
    // Cleared so that the shell run does not count as nested in the helper macro and its error
    // comes from the exit status.
    run.calling.clear();
    std::string exitError;
    try {
        co_await engine.run(failing, run);
    } catch (const std::exception& e) {
        exitError = e.what();
    }
    // Restores the list before the findings; if the coroutine is destroyed while waiting, the
    // optional's destructor does it.
    putBack.reset();

    const auto value = [&](const char* name) -> std::optional<std::string> {
        const auto it = after.find(name);
        return it == after.end() ? std::nullopt : std::optional(it->second);
    };
    // The trimmed value a'b; echo 悪い comes through printf unchanged and the called macro appends !
    // to it; the search for 3 ties the last error to exit 3.
    const bool chained = chainError.empty() && value("出力") == "a'b; echo 悪い" &&
                         value("呼んだ先") == "a'b; echo 悪い!" && value("写し") == "{月}" && looped &&
                         exitError.find('3') != std::string::npos && run.missing.empty();
    runner.record("マクロの変数: 変数に入れる → 文字を変える → シェルの出力を変数へ → 別のマクロで使う。自分を呼び返すと止まる。0 以外で終わるシェルで止まる",
                  chained,
                  "err=" + chainError + " 出力=" + valueOr(after, "出力") + " 呼んだ先=" + valueOr(after, "呼んだ先") +
                      " looped=" + boolText(looped) + " failed=" + exitError + " 写し=" + valueOr(after, "写し"));

    const std::vector<MacroStep>& saved = chain;
    const auto back = roundTrip(saved);
    bool valid = store.isValid() && trim.isValid() && shell.isValid() && call.isValid() && copy.isValid();
    // ask has a question but no variable name and emptyCall has no macro, so both must be judged
    // incomplete.
    if (valid) valid = !ask.isValid() && !emptyCall.isValid();
    runner.record("マクロの変数: 新しい手順（変数・文字を変える・シェル・別のマクロ）を保存して読み直せる。足りない中身を見分ける",
                  valid && back && *back == saved, "valid=" + boolText(valid));
}

Task<void> varTests(Runner& runner) {
    MacroCenter* center = macroCenter(runner);
    if (!center) {
        // The titles repeat those of the full run, so the same three findings appear, as failed,
        // when there is no engine.
        for (const char* title : {"マクロの変数: {名前} を置き換え、知らない名前はそのまま。{クリップボード}。シェルには引用符で包んで渡す。文字を変える（空白を取る・置き換える・1行目）",
                                  "マクロの変数: 変数に入れる → 文字を変える → シェルの出力を変数へ → 別のマクロで使う。自分を呼び返すと止まる。0 以外で終わるシェルで止まる",
                                  "マクロの変数: 新しい手順（変数・文字を変える・シェル・別のマクロ）を保存して読み直せる。足りない中身を見分ける"})
            runner.record(title, false, noMacroEngine);
        co_return;
    }
    co_await varTests(runner, *center, runner.scheduler().now());
}

} // namespace varnok::SelfTest
