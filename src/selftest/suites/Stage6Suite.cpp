/*
 * Turns lists of finished check results into report lines. The one-argument stage6Tests gathers
 * four lists, one of them built here by reviewFixResults, and passes them to the overload, which
 * folds each through groupLine and records it on the runner. A failing check therefore shows up as
 * text in its group's detail, not as a line of its own.
 */
#include "selftest/suites/Stage6Suite.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "macro/MacroFile.h"
#include "macro/MacroHistory.h"
#include "macro/MacroLibraryTests.h"
#include "macro/MacroRecorder.h"
#include "macro/TriggerFixTests.h"
#include "selftest/Runner.h"

namespace varnok::SelfTest {

// For two results where A passed and B failed with detail "x", the line counts 2 items, fails, and
// its detail is "B: x".
Result groupLine(const CheckGroup& group) {
    std::string failures;
    bool anyFailed = false;
    for (const Result& r : group.results) {
        if (r.ok) continue;
        if (anyFailed) failures += " / ";
        failures += r.title + ": " + r.detail;
        anyFailed = true;
    }
    // The count covers passed results too. The emptiness test is needed because a group without
    // results has no failure to set anyFailed.
    return {"6段目: " + group.name + "（" + std::to_string(group.results.size()) + "項目）",
            !group.results.empty() && !anyFailed, failures};
}

Results reviewFixResults() {
    Results out;
    // The last key event must survive as a step, so a recorder that dropped every key would fail
    // here as well.
    const std::vector<RecordEvent> events{
        RecordEvent::key(48, 0x100, "\t", 100.0),
        RecordEvent::app("com.apple.calculator", "計算機", "", 100.2),
        RecordEvent::key(96, 0, "\xEF\x9C\x88", 100.3),
    };
    std::vector<MacroStep::Kind> kinds;
    std::string listed = "[";
    for (const MacroStep& s : MacroRecording::steps(events)) {
        kinds.push_back(s.kind);
        // The kind is already pushed, so a size above 1 means an earlier entry needs the
        // separator.
        listed += (kinds.size() > 1 ? ", " : "") + std::string(caseName(s.kind));
    }
    listed += "]";
    out.push_back({"記録: ⌘Tab はキーにせず、前に出たアプリだけ",
                   kinds == std::vector<MacroStep::Kind>{MacroStep::Kind::openApp, MacroStep::Kind::key}, listed});
    out.push_back({"貼り付け: kind のある手順の JSON だけ読む",
                   MacroClipboard::looksLikeSteps(R"([{"kind":"wait","seconds":1}])") &&
                       !MacroClipboard::looksLikeSteps(R"({"name":"設定","width":3})"),
                   ""});
    out.push_back({"貼り付け: 知らない kind が混ざれば読まない（陽性対照）",
                   !MacroClipboard::looksLikeSteps(R"([{"kind":"wait"},{"kind":"それっぽい"}])"), ""});
    Macro original = Macro::make("複製の元");
    original.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, "")};
    const Macro copy = original.renewed();
    const auto firstTrigger = [](const Macro& m) { return m.triggers.empty() ? std::optional<Uuid>() : m.triggers[0].id; };
    out.push_back({"複製: 動かし方の id も新しくなる", firstTrigger(copy) != firstTrigger(original) && copy.id != original.id, ""});
    return out;
}

void stage6Tests(Runner& runner, const std::vector<CheckGroup>& groups) {
    for (const CheckGroup& g : groups) {
        const Result line = groupLine(g);
        // A group can fail with an empty detail, and then the runner gets none instead of an empty
        // string.
        runner.record(line.title, line.ok, line.ok || line.detail.empty() ? std::nullopt : std::optional(line.detail));
    }
}

void stage6Tests(Runner& runner) {
    // Core and host may both be null; the library checks then run with an empty machine name.
    const platform::HostInfo* host = runner.core ? runner.core->platform().host : nullptr;
    const std::string machine = host ? AppInfo::machineName(*host) : std::string();
    stage6Tests(runner, {{MacroHistory::checksTitle, MacroHistory::selfTestResults()},
                         {MacroLibraryTests::groupTitle, MacroLibraryTests::results(machine)},
                         {TriggerFixTests::groupTitle, TriggerFixTests::selfTestResults()},
                         {"点検の直し", reviewFixResults()}});
}

} // namespace varnok::SelfTest
