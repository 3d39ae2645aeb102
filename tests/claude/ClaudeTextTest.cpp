// What the program reads of Claude Code's output and what it passes to the tool: the stream
// events, the request texts and the argument lists.

#include "claude/ClaudeCommand.h"
#include "claude/ClaudeEvent.h"
#include "claude/ClaudeTask.h"
#include "claude/ReplyMarkdown.h"

#include "base/JsonOutline.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unistd.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using E = ClaudeEvent;

// Checks the text that passes between the program and the tool in both directions, without
// starting anything. Output lines become events, tasks become prompts, prompts and roles become
// argument lists, and the reply's Markdown becomes styled runs. The tests compare complete values,
// so a changed word, flag or order shows up here. This row type serves two tables, and each row
// goes through both parse() and parseDocument(), which must agree with the expected events and
// thus with each other.
struct EventCase {
    const char* name;
    const char* line;
    std::vector<ClaudeEvent> events;
};

TEST(ClaudeEventTest, LinesGiveTheirEvents) {
    // A result counts as an error unless something says otherwise: is_error decides when it is
    // there, else the subtype "success" clears it, and with neither the flag is true. Error
    // content that is not text comes back as its JSON, and missing content as an empty string. A
    // bad element drops the whole line, including the good text before it.
    const EventCase cases[] = {
        {"read",
         R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","input":{"file_path":"/d/書き方（Claude Code 向け）.md"}}]}})",
         {E::read("/d/書き方（Claude Code 向け）.md")}},
        {"write then text",
         R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Write","input":{"file_path":"/d/a.json"}},{"type":"text","text":"作りました"}]}})",
         {E::write("/d/a.json"), E::said("作りました")}},
        {"edit is a write", R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Edit","input":{"file_path":"/d/b.json"}}]}})",
         {E::write("/d/b.json")}},
        {"other tool, no input", R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Grep"},{"type":"tool_use","name":"Read"}]}})",
         {E::other(), E::read("")}},
        {"nameless tool", R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":3}]}})", {E::other()}},
        {"denied", R"({"type":"user","message":{"content":[{"type":"tool_result","content":"Permission denied","is_error":true}]}})",
         {E::denied("Permission denied")}},
        {"denied, content not text",
         R"({"type":"user","message":{"content":[{"type":"tool_result","content":[{"text":"no"}],"is_error":true},{"type":"tool_result","is_error":true}]}})",
         {E::denied(R"([{"text":"no"}])"), E::denied("")}},
        {"not an error", R"({"type":"user","message":{"content":[{"type":"tool_result","content":"ok","is_error":false}]}})", {}},
        {"result", R"({"type":"result","subtype":"success","is_error":false,"result":"a.json を作りました","total_cost_usd":0.02})",
         {E::result("a.json を作りました", false, 0.02)}},
        {"result without flags", R"({"type":"result","result":"x"})", {E::result("x", true, std::nullopt)}},
        {"result by subtype", R"({"type":"result","subtype":"error_max_turns","total_cost_usd":1})", {E::result("", true, 1.0)}},
        {"result success subtype", R"({"type":"result","subtype":"success"})", {E::result("", false, std::nullopt)}},
        {"broken", "壊れた行", {}},
        {"system", R"({"type":"system","subtype":"init"})", {}},
        {"not an object", R"(["type","result"])", {}},
        {"type not text", R"({"type":1})", {}},
        {"a non-object content element spoils the line",
         R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},"b"]}})", {}},
        {"content not an array", R"({"type":"assistant","message":{"content":"a"}})", {}},
        {"keys are exact", R"({"type":"Result","result":"x"})", {}},
        {"not UTF-8", "{\"type\":\"result\",\"result\":\"\xff\"}", {}},
    };
    for (const EventCase& c : cases) {
        EXPECT_EQ(ClaudeEvent::parse(c.line), c.events) << c.name;
        EXPECT_EQ(ClaudeEvent::parseDocument(c.line), c.events) << c.name;
    }
}

// The quick reading of a line against the document's, over the forms it takes itself and those it
// leaves to the library.
TEST(ClaudeEventTest, TheQuickReadingIsTheDocumentsReading) {
    // A null mostly reads like a missing member: is_error null is no denial, and a null text gives
    // no event. The content of a denial is the exception, as null becomes the text "null" while a
    // missing one gives "". Of repeated members the last wins, so "system" followed by "result" is
    // a result. The cost 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit
    // integer holds, and has to arrive as a double. A trailing carriage return is accepted, but
    // other text after the object voids the line.
    const EventCase cases[] = {
        {"nulls count as missing",
         R"({"type":"user","message":{"content":[{"type":"tool_result","is_error":true,"content":null},{"type":null},
            {"type":"tool_result","is_error":null,"content":"x"}]}})",
         {E::denied("null")}},
        {"null input, name and text",
         R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":null,"input":null},{"type":"text","text":null}]}})",
         {E::other()}},
        {"a null message and content", R"({"type":"assistant","message":null} )", {}},
        {"result with nulls", R"({"type":"result","is_error":null,"subtype":"success","result":null,"total_cost_usd":null})",
         {E::result("", false, std::nullopt)}},
        {"a flag of another type falls to the subtype", R"({"type":"result","is_error":1,"subtype":"success"})",
         {E::result("", false, std::nullopt)}},
        {"members out of order, unknown ones of every shape, escapes",
         " {\"message\":{\"id\":[1,{\"a\":null}],\"content\":[{\"input\":{\"x\":2.5e3,\"file_path\":\"\\/d\\u00e9\\n\"},"
         "\"name\":\"Read\",\"t\\u0079pe\":\"tool_use\",\"extra\":true}]},\"type\":\"assistant\"}\r",
         {E::read("/dé\n")}},
        {"a member twice: the last one", R"({"type":"system","type":"result","result":"a","result":"b"})",
         {E::result("b", true, std::nullopt)}},
        {"a tool's member twice", R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","name":"Edit"}]}})",
         {E::write("")}},
        {"an input of another type", R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","input":"/d"}]}})",
         {E::read("")}},
        {"a message of another type", R"({"type":"assistant","message":[{"content":[]}]})", {}},
        {"a large integer cost", R"({"type":"result","total_cost_usd":18446744073709551616})",
         {E::result("", true, 18446744073709551616.0)}},
        {"text after the object", R"({"type":"result"} x)", {}},
        {"an empty line", "", {}},
    };
    for (const EventCase& c : cases) {
        EXPECT_EQ(ClaudeEvent::parse(c.line), c.events) << c.name;
        // A row that fails here but passes the line above means that the two readers differ for
        // that form.
        EXPECT_EQ(ClaudeEvent::parseDocument(c.line), c.events) << c.name;
    }
}

TEST(ClaudeEventTest, ADeepToolResultIsADenialAndNoCrash) {
    // Deep enough that a reader calling itself for each level could run out of stack.
    const std::size_t depth = 100000;
    const std::string line = R"({"type":"user","message":{"content":[{"type":"tool_result","is_error":true,"content":)" +
                             std::string(depth, '[') + std::string(depth, ']') + "}]}}";
    const auto events = ClaudeEvent::parse(line);
    ASSERT_EQ(events.size(), 1u);
    // The denial survives with its text shortened: of the 100,000 pairs maxJsonDepth - 3 remain,
    // and opening and closing brackets still balance. The limit counts from the start of the line,
    // so the levels around the content use up part of it.
    EXPECT_EQ(events[0], E::denied(std::string(maxJsonDepth - 3, '[') + std::string(maxJsonDepth - 3, ']')));
}

Macro sample() {
    Macro m = Macro::make("月次の提出", {MacroStep::make(MacroStep::Kind::wait)});
    // A fixed id in place of the one make() gave, so the prompts can be compared as whole texts.
    // The literal must be a valid UUID, because the parsed result is dereferenced unchecked.
    m.id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    return m;
}

MacroCheck::Machine nothingExists() {
    // Both lookups deny everything. The sample still counts as having nothing missing, because its
    // one step is a wait and names no place or app.
    return MacroCheck::Machine{[](const std::string&) { return false; }, [](const std::string&) { return false; }, "/home/u"};
}

TEST(ClaudeTaskTest, TitlesAndRequestTexts) {
    const Macro m = sample();
    EXPECT_EQ(ClaudeTask::fix(m, "速く").title(), "「月次の提出」を直しています");
    EXPECT_EQ(ClaudeTask::setting(DraftArea::palette, "x").title(), "パレットの下書きを作っています");
    // The fix names the macro by its upper-case id.
    EXPECT_EQ(ClaudeTask::fix(m, "速く").prompt(nothingExists()),
              "マクロ「月次の提出」（id: E621E1F8-C36C-495A-93FC-0C247A3E6E5F） を直した下書きを作ってください。"
              "macros.json からこのマクロを写し、id は変えずに直します。note に何を変えたかを書いてください。\n頼み: 速く");
    // A repair without log lines keeps the empty line; a clean macro says so.
    EXPECT_EQ(ClaudeTask::repair(m, {}).prompt(nothingExists()),
              "マクロ「月次の提出」（id: E621E1F8-C36C-495A-93FC-0C247A3E6E5F） が止まりました。動いた記録（新しいものが下）:\n\n"
              "今の手順で、この Mac に見つからない場所・アプリはありません。\n"
              "原因を1〜2行で説明し、マクロの手順で直せるものは、同じ id の下書きにしてください。"
              "許可がない（refused）など手順で直せないときは、下書きを作らず、何をすればよいかを書いてください。");
    // The prompt names the file without its folder and gives each problem a "- " line of its own,
    // in the order passed in.
    EXPECT_EQ(ClaudeTask::retry("/d/設定の下書き/a.json", {"壊れています", "割り当て 1: キーがありません"}).prompt(nothingExists()),
              "下書き「a.json」をアプリで点検したところ、次の直すところがありました。\n- 壊れています\n"
              "- 割り当て 1: キーがありません\n同じファイルを直して上書きしてください。この Mac にないものが、"
              "ほかの Mac 用として正しいときは、そのままにして note に理由を書いてください。");
}

TEST(ClaudeTaskTest, ARetryIsASettingTaskByItsFolderName) {
    // The parent folder differs between these two lines and the answer does not; the files need
    // not exist, since the path alone decides.
    EXPECT_TRUE(ClaudeTask::retry("/x/設定の下書き/a.json", {}).isSetting());
    EXPECT_TRUE(ClaudeTask::retry("/elsewhere/設定の下書き/a.json", {}).isSetting());
    EXPECT_FALSE(ClaudeTask::retry("/x/マクロの下書き/a.json", {}).isSetting());
    EXPECT_TRUE(ClaudeTask::setting(DraftArea::swap, "x").isSetting());
    EXPECT_FALSE(ClaudeTask::build("x").isSetting());
}

std::vector<std::string> golden(const std::string& prompt, const std::string& role, bool writes, const std::string& drafts) {
    // Builds the expected list apart from the code under test. These are 15 entries, the tail adds
    // 8, and a writing task has one more, which gives the 23 and 24 in the table below.
    std::vector<std::string> a{"-p", prompt, "--append-system-prompt", role, "--add-dir", "/data", "--setting-sources",
                               "project", "--strict-mcp-config", "--tools", writes ? "Read,Write" : "Read",
                               "--permission-mode", "dontAsk", "--allowedTools", "Read(//data/**)"};
    if (writes) a.push_back("Edit(/" + drafts + "/**)");
    for (const char* s : {"--disallowedTools", "Read(//data/クリップボード/**)", "--output-format", "stream-json", "--verbose",
                          "--no-session-persistence", "--model", "sonnet"})
        a.push_back(s);
    return a;
}

TEST(ClaudeCommandTest, ArgumentLists) {
    const MacroCheck::Machine machine = nothingExists();
    const fs::path macroDrafts = "/data/マクロの下書き", settingDrafts = "/data/設定の下書き";
    struct Case {
        const char* name;
        ClaudeTask task;
        fs::path drafts;
        std::size_t count;
    };
    // Explaining writes no draft, so it lacks the Edit rule and has one entry fewer. The setting
    // retry gets the setting role through the folder of its file.
    const Case cases[] = {
        {"build", ClaudeTask::build("x"), macroDrafts, 24},
        {"explain", ClaudeTask::explain(sample()), macroDrafts, 23},
        {"setting", ClaudeTask::setting(DraftArea::launcher, "x"), settingDrafts, 24},
        {"setting retry", ClaudeTask::retry(settingDrafts / "a.json", {"p"}), settingDrafts, 24},
    };
    for (const Case& c : cases) {
        // The data folder is passed with a trailing slash, while the expected list and roles have
        // "/data"; the slash must be gone before the rules are built, or they would contain a
        // doubled one.
        const auto args = ClaudeCommand::arguments(c.task, "/data/", c.drafts, "私の Mac", machine);
        const std::string role = c.task.isSetting() ? ClaudeCommand::settingRole("私の Mac", "/data", c.drafts)
                                                    : ClaudeCommand::role("私の Mac", "/data", c.drafts);
        EXPECT_EQ(args, golden(c.task.prompt(machine), role, c.task.writes(), c.drafts.string())) << c.name;
        EXPECT_EQ(args.size(), c.count) << c.name;
        // Looks at the beginning of each argument, so a rule that allowed the shell would be
        // caught even if the expected list had been changed along with the code.
        for (const auto& a : args) EXPECT_NE(a.rfind("Bash", 0), 0u) << c.name;
    }
    // The whole role is pinned, as the guide's path, the readable files and the one folder for
    // drafts reach the tool through this text.
    EXPECT_EQ(ClaudeCommand::settingRole("M", "/data", settingDrafts),
              "あなたは Mac アプリ「Varnok」の中から呼ばれ、キーの入れ替え・ランチャー・キーの割り当て・パレットの設定を手伝う係です。\n"
              "- 最初に「/data/設定の下書き/書き方（Claude Code 向け）.md」を全文読み、その決まりに従う\n"
              "- 今の設定は「/data/」の remap-rules.json・palettes.json・entries.json・macros.json（どれも読むだけ）\n"
              "- 下書きは「/data/設定の下書き/」の直下に .json で1つ書く。ほかのファイルは書かない。シェルは使えない\n"
              "- 書き方にある --check と open の手順は、アプリが代わりに行うので飛ばす。返事でも触れない\n"
              "- この Mac の名前は「M」\n- 返事は日本語で短く。下書きを作ったときは、何が入るかを1〜2行で書く");
}

TEST(ClaudeCommandTest, FindsTheFirstOfFourPlacesAndNeverThePath) {
    std::set<std::string> there;
    // Captures the set by reference, so the later changes to it take effect without a new
    // predicate.
    auto exec = [&](const fs::path& p) { return there.count(p.string()) > 0; };
    EXPECT_EQ(ClaudeCommand::find("/home/u", exec), std::nullopt);
    there = {"/usr/local/bin/claude", "/opt/homebrew/bin/claude"};
    // Both places exist, and the Homebrew one is tried before "/usr/local".
    EXPECT_EQ(ClaudeCommand::find("/home/u", exec), fs::path("/opt/homebrew/bin/claude"));
    there.insert("/home/u/.local/bin/claude");
    EXPECT_EQ(ClaudeCommand::find("/home/u", exec), fs::path("/home/u/.local/bin/claude"));
    there = {"/home/u/.claude/local/claude", "/usr/bin/claude"};
    // "/usr/bin/claude" exists too but is not among the places tried. The home has a trailing
    // slash here, and the predicate compares exact strings, so a doubled slash in the result would
    // not be found.
    EXPECT_EQ(ClaudeCommand::find("/home/u/", exec), fs::path("/home/u/.claude/local/claude"));
}

TEST(ClaudeCommandTest, TheWorkingFolderIsPrivateAndTheEnvironmentKeepsThePath) {
    // A runtime folder belongs to one user and needs no further mark. The fallback lies in a
    // folder that users share, so the user id goes into the name.
    EXPECT_EQ(ClaudeCommand::workFolder(fs::path("/run/user/1000"), "/tmp"), fs::path("/run/user/1000/varnok-claude"));
    EXPECT_EQ(ClaudeCommand::workFolder(std::nullopt, "/tmp"), fs::path("/tmp/varnok-claude-" + std::to_string(::getuid())));

    const auto withPath = ClaudeCommand::environment({{"PATH", "/a"}, {"LANG", "ja"}}, "/h/.local/bin/claude");
    // The order is the given PATH, the fixed folders, then the tool's own folder, so commands
    // found through the given PATH keep their precedence.
    EXPECT_EQ(withPath.at("PATH"), "/a:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/h/.local/bin");
    EXPECT_EQ(withPath.at("LANG"), "ja");
    // Without a PATH the value starts at "/usr/bin" and not with a colon, since an empty entry
    // would mean the current folder.
    EXPECT_EQ(ClaudeCommand::environment({}, "/x/claude").at("PATH"), "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/x");
}

using MdRun = ReplyMarkdown::Run;

MdRun styled(std::string text, bool strong, bool emphasis, bool code, bool strike = false, std::string link = {}) {
    // Filled by position: the order is strong, emphasis, code, strike, and swapping two of these
    // flags would still compile.
    return MdRun{std::move(text), strong, emphasis, code, strike, std::move(link)};
}

TEST(ReplyMarkdownTest, InlineOnlyWithEverySpaceAndBreakKept) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<MdRun> runs;
    };
    // Neighbouring plain text comes as one run, even where markers without a partner stand in it.
    // Nested styles add up: in the bold text with an emphasised middle, three runs result and the
    // middle one carries both flags. A link with a file or app address is kept as its source text,
    // brackets and address included, so it never becomes a link run.
    const Case cases[] = {
        {"the two-line example", "**太字** と `code`\n- 次の行",
         {styled("太字", true, false, false), styled(" と ", false, false, false), styled("code", false, false, true),
          styled("\n- 次の行", false, false, false)}},
        {"spaces and blank lines stay", "a  b\n\n  # 見出しではない",
         {styled("a  b\n\n  # 見出しではない", false, false, false)}},
        {"emphasis, strike, nesting", "*斜め* ~~消し~~ **太く*中も*斜め**",
         {styled("斜め", false, true, false), styled(" ", false, false, false), styled("消し", false, false, false, true),
          styled(" ", false, false, false), styled("太く", true, false, false), styled("中も", true, true, false),
          styled("斜め", true, false, false)}},
        {"markers it cannot pair are kept", "**開いたまま と `閉じない と * 空白 * と ~一つ~",
         {styled("**開いたまま と `閉じない と * 空白 * と ~一つ~", false, false, false)}},
        {"markers inside code stay", "`**a**` と snake_case_name",
         {styled("**a**", false, false, true), styled(" と snake_case_name", false, false, false)}},
        {"escapes", "\\*そのまま\\*", {styled("*そのまま*", false, false, false)}},
        {"web links only", "[サイト](https://example.com) と [手元](file:///etc/passwd) と [アプリ](varnok-app://run?name=x)",
         {styled("サイト", false, false, false, false, "https://example.com"),
          styled(" と [手元](file:///etc/passwd) と [アプリ](varnok-app://run?name=x)", false, false, false)}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplyMarkdown::parse(c.text), c.runs) << c.name;
    // Going to runs and back loses the paired markers and nothing else; the list dash and the
    // break remain.
    EXPECT_EQ(ReplyMarkdown::plain(ReplyMarkdown::parse("**太字** と `code`\n- 次の行")), "太字 と code\n- 次の行");
}

TEST(ReplyMarkdownTest, ALongReplyOfUnpairedMarkersReadsInOnePass) {
    std::string text;
    // Each round adds 13 characters with four kinds of opening marker that find no partner,
    // 650,000 characters in all. Searching the rest of the text anew for each marker would make
    // the work grow with the square of the length.
    for (int i = 0; i < 50000; ++i) text += "*a [b] _c (d ";
    // No marker was paired, so the plain text has to equal the input exactly.
    EXPECT_EQ(ReplyMarkdown::plain(ReplyMarkdown::parse(text)), text);
}

} // namespace
} // namespace varnok::testing
