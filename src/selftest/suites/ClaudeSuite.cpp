/*
 * Checks the command arguments built for sample tasks and the events read from sample lines of
 * streamed JSON. claudeTests runs argumentsCheck and then streamCheck; each folds its conditions
 * into a single result and adds the joined arguments or the parsed events as detail. The helpers
 * outside the unnamed namespace can be linked from other sources.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteCore.h"
#include "selftest/suites/Suites.h"

#include "app/Core.h"
#include "base/Text.h"
#include "claude/ClaudeCommand.h"
#include "claude/ClaudeEvent.h"
#include "claude/ReplyMarkdown.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "selftest/Runner.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// "read(\"/d/a.md\")", "result(\"…\", failed: false, cost: Optional(0.02))".
std::string printed(const ClaudeEvent& e) {
    using K = ClaudeEvent::Kind;
    const std::string text = SelfTest::quotedText(e.text);
    switch (e.kind) {
    case K::read: return "read(" + text + ")";
    case K::write: return "write(" + text + ")";
    case K::text: return "text(" + text + ")";
    case K::denied: return "denied(" + text + ")";
    case K::result:
        return "result(" + text + ", failed: " + SelfTest::boolText(e.failed) + ", cost: " + SelfTest::describe(e.cost) + ")";
    case K::other: return "other";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind lacks a case.
    return {};
}

} // namespace varnok

namespace varnok::SelfTest {

// The sample shared data folder of the Claude Code checks; it need not exist.
const std::filesystem::path& sampleDataFolder() {
    static const std::filesystem::path folder = "/Users/x/Dropbox/アプリ/Varnok";
    return folder;
}

std::optional<std::string> argumentAfter(const std::vector<std::string>& list, std::string_view flag) {
    const auto it = std::find(list.begin(), list.end(), flag);
    // A flag that stands last has no value and gives the same answer as a missing one. Only the
    // first occurrence counts: for "--tools", "Read" the result is "Read".
    if (it == list.end() || std::next(it) == list.end()) return std::nullopt;
    return *std::next(it);
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Compares beginnings, so "Bash" finds the bare tool name as well as a rule such as "Bash(...)".
bool anyBegins(const std::vector<std::string>& list, std::string_view start) {
    return std::any_of(list.begin(), list.end(), [start](const std::string& s) { return s.starts_with(start); });
}

void argumentsCheck(Runner& runner) {
    const std::filesystem::path& data = sampleDataFolder();
    const std::filesystem::path drafts = data / "マクロの下書き";
    const MacroCheck::Machine machine = machineCheck(runner);
    const Macro m = Macro::make("A社");
    const std::vector<std::string> build =
        ClaudeCommand::arguments(ClaudeTask::build("開いて並べる"), data, drafts, "MBA", machine);
    const std::vector<std::string> explain = ClaudeCommand::arguments(ClaudeTask::explain(m), data, drafts, "MBA", machine);
    auto after = [](const std::vector<std::string>& list, std::string_view flag) { return argumentAfter(list, flag); };

    // Starts false, so a runner without a core or file system fails the check instead of passing
    // with the folder unexamined.
    bool workOutside = false;
    if (runner.core && runner.core->platform().files) {
        std::error_code ec;
        // With the error code this call does not throw; on failure it returns an empty path.
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
        const std::filesystem::path work = ClaudeCommand::workFolder(runner.core->platform().files->runtimeFolder(), temporary);
        const std::filesystem::path home = homeFolder(runner);
        // An empty path would say nothing about where the folder lies, so both must be known
        // before they are compared.
        workOutside = !work.empty() && !home.empty() && !isInside(work, home);
    }
    // The data path already begins with a slash and the rule adds another, so the expected text
    // starts with "Read(//Users/x/". The build task must carry an Edit rule for the drafts folder,
    // while the explain task must carry no Edit rule and exactly "Read" as its tools. The last
    // condition wants the macro's id in the fix prompt.
    const bool ok = after(build, "--setting-sources") == "project" && contains(build, "--strict-mcp-config") &&
                    after(build, "--permission-mode") == "dontAsk" && after(build, "--tools") == "Read,Write" &&
                    after(explain, "--tools") == "Read" && contains(build, "Read(/" + data.string() + "/**)") &&
                    after(build, "--add-dir") == data.string() && workOutside &&
                    contains(build, "Edit(/" + drafts.string() + "/**)") && !anyBegins(explain, "Edit(") &&
                    !anyBegins(build, "Bash") &&
                    ClaudeTask::fix(m, "x").prompt(machine).find(m.id.string()) != std::string::npos;
    runner.record("Claude Code に頼む: Torvenさんの設定・フック・MCP を読まず、読めるのはデータのフォルダ・書けるのは下書きのフォルダだけ（説明は読むだけ。シェルは渡さない）",
                  ok, graphemeSuffix(joined(build, " "), 300));
}

void streamCheck(Runner& runner) {
    // Six lines that must give five events: the second line holds a tool use and a text and so
    // gives two, while the broken line and the system line give none.
    const char* lines[] = {
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","input":{"file_path":"/d/書き方（Claude Code 向け）.md"}}]}})",
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Write","input":{"file_path":"/d/a.json","content":"{}"}},{"type":"text","text":"作りました"}]}})",
        R"({"type":"user","message":{"content":[{"type":"tool_result","content":"Permission denied","is_error":true}]}})",
        R"({"type":"result","subtype":"success","is_error":false,"result":"a.json を作りました","total_cost_usd":0.02})",
        "壊れた行",
        R"({"type":"system","subtype":"init"})",
    };
    std::vector<ClaudeEvent> events;
    for (const char* line : lines) {
        std::vector<ClaudeEvent> got = ClaudeEvent::parse(line);
        events.insert(events.end(), got.begin(), got.end());
    }
    const std::vector<ClaudeEvent> expected{
        ClaudeEvent::read("/d/書き方（Claude Code 向け）.md"), ClaudeEvent::write("/d/a.json"),
        ClaudeEvent::said("作りました"), ClaudeEvent::denied("Permission denied"),
        ClaudeEvent::result("a.json を作りました", false, 0.02)};
    // The marks for bold and code disappear, but the list dash and the line break stay.
    const bool markdown =
        ReplyMarkdown::plain(ReplyMarkdown::parse("**太字** と `code`\n- 次の行")) == "太字 と code\n- 次の行";
    // The vectors are compared whole, so a surplus event or a changed order fails just like a
    // missing one.
    runner.record("Claude Code に頼む: 流れてくる行から、読んだ・書いた・止められた・終わり（費用）を読む。壊れた行は飛ばす",
                  markdown && events == expected, describe(events));
}

} // namespace

void claudeTests(Runner& runner) {
    argumentsCheck(runner);
    streamCheck(runner);
}

} // namespace varnok::SelfTest
