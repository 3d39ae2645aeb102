/*
 * Checks that a macro's AppleScript gets its placeholder as a string literal, returns its output
 * and fails when the script raises an error. The overload that takes only the runner collects the
 * macro runner, script support and time from the core, then awaits the other, which ends in one
 * result or one not-applicable line.
 */
#include "selftest/suites/AppleScriptSuite.h"

#include "app/Core.h"
#include "app/FeaturePlug.h"
#include "macro/MacroCenter.h"
#include "macro/MacroVars.h"
#include "selftest/Runner.h"

namespace varnok::SelfTest {

Task<void> appleScriptTests(Runner& runner, AppleScriptLinks links) {
    const std::string title = "AppleScript の手順: {変数} は文字列で埋める・osascript で動かして結果を受ける・エラーで止まる";
    if (!links.available) {
        runner.notApplicable("このデスクトップでは AppleScript を動かせません");
        co_return;
    }
    // A quote and a backslash are what AppleScript treats specially inside a string, so a value
    // filled in without escaping would not come back unchanged.
    const std::string value = "a\"b\\c";
    std::string ran;
    std::string err;
    bool failed = false;
    if (links.runner) {
        MacroVars::Surroundings around;
        around.now = links.now;
        const std::string script =
            MacroVars::expand("return {名前} & \"!\"", {{"名前", value}}, MacroVars::Quoting::appleScript, around);
        try {
            ran = co_await links.runner->appleScript(script, MacroRunner::appleScriptTimeout, {});
        } catch (const std::exception& e) {
            err = e.what();
        }
        try {
            // Here the exception is the wanted outcome; it is tried even when the first script
            // failed.
            co_await links.runner->appleScript("error \"わざと\"", MacroRunner::appleScriptTimeout, {});
        } catch (const std::exception&) {
            failed = true;
        }
    } else {
        err = "マクロの動かし手がありません";
    }
    runner.record(title, ran == value + "!" && failed,
                  "import=true ran=" + ran + " err=" + err + " failed=" + (failed ? "true" : "false"));
}

Task<void> appleScriptTests(Runner& runner) {
    AppleScriptLinks links;
    links.now = runner.scheduler().now();
    if (runner.core) {
        links.available = runner.core->platform().scripts != nullptr;
        if (const auto& gate = runner.core->featureLinks().macroGate)
            if (MacroCenter* center = gate()) links.runner = &center->runner();
    }
    co_await appleScriptTests(runner, links);
}

} // namespace varnok::SelfTest
