/*
 * Checks that what a person or another program writes as text becomes the right macro data: key
 * names, draft files in JSON and URLs under the app's scheme. The entry point makes one scratch
 * folder, hands it to the draft check, which writes three files there and loads them back, and
 * deletes it at the end. The key and URL checks need no disk and run even when the folder could
 * not be made. Each check gathers its conditions into flags and records one line with the runner.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteCore.h"
#include "selftest/suites/Suites.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "base/Files.h"
#include "base/Uuid.h"
#include "macro/MacroCheck.h"
#include "macro/MacroURL.h"
#include "selftest/Runner.h"
#include "settings/KeyCombo.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace varnok::MacroURL {

// "run(\"A社\")", "drafts".
std::string printed(const Action& action) {
    switch (action.kind) {
    case Action::Kind::run: return "run(" + SelfTest::quotedText(action.text) + ")";
    case Action::Kind::show: return "show(" + SelfTest::quotedText(action.text) + ")";
    case Action::Kind::ask: return "ask(" + SelfTest::quotedText(action.text) + ")";
    case Action::Kind::drafts: return "drafts";
    case Action::Kind::settingDrafts: return "settingDrafts";
    }
    // Reached only when kind holds none of the values listed above; the text is then empty.
    return {};
}

} // namespace varnok::MacroURL

namespace varnok::SelfTest {

namespace {

void keyTextCheck(Runner& runner) {
    const auto cmdShiftT = KeyCombo::parse("cmd+shift+t");
    const auto cmd1 = KeyCombo::parse("⌘1");
    const auto ret = KeyCombo::parse("return");
    const auto f5 = KeyCombo::parse("ctrl+f5");
    // Comparing with a filled optional fails on unreadable text without dereferencing it. The
    // modifier values are bits: 0x100 for command alone, and 0x300 once shift adds 0x200.
    const bool ok = cmdShiftT == std::optional<KeyCombo>(KeyCombo{17, 0x300}) &&
                    cmd1 == std::optional<KeyCombo>(KeyCombo{18, 0x100}) &&
                    ret == std::optional<KeyCombo>(KeyCombo{36, 0}) && !KeyCombo::parse("hyper+x") && f5 &&
                    f5->keyCode == 96;
    runner.record("マクロの下書き: キーを「cmd+shift+t」「⌘1」「return」と文字で書ける（読めない修飾は読まない）", ok,
                  describe(cmdShiftT) + " " + describe(cmd1));
}

// Binary mode keeps the bytes as given, and truncation replaces an earlier file. The stream closes
// on return, so the text is on disk before the draft is loaded.
void writeDraft(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Without a folder nothing is written or loaded, and the leading folder test in each of the three
// flags turns the check into a recorded failure.
void draftsCheck(Runner& runner, const std::optional<std::filesystem::path>& folder) {
    MacroDraft good, bad, broken;
    if (folder) {
        writeDraft(*folder / "good.json",
                   R"({"name":"試し","note":"説明","steps":[{"kind":"openPages","urls":["https://example.com"]},)"
                   R"({"kind":"key","keys":"cmd+1"},{"kind":"ifMac","macs":["MBA"],"then":[{"kind":"wait","seconds":1}]}]})");
        // Readable JSON with faulty contents: an empty name, a modifier that does not exist, a
        // path and a menu of a single title. The random UUID keeps the path from matching a file
        // that happens to be on the machine.
        writeDraft(*folder / "bad.json", R"({"name":"","steps":[{"kind":"key","keys":"hyper+q"},)"
                                         R"({"kind":"openFile","path":"~/ない-)" +
                                             Uuid::random().string() + R"("},{"kind":"menu","menu":["ファイル"]}]})");
        writeDraft(*folder / "broken.json", R"({"name":"x","steps":[{"kind":"flyAway"}]})");
        const MacroCheck::Machine machine = machineCheck(runner);
        good = MacroCheck::load(*folder / "good.json", machine);
        bad = MacroCheck::load(*folder / "bad.json", machine);
        broken = MacroCheck::load(*folder / "broken.json", machine);
    }
    // The size test guards steps[1] and the key test guards the dereference. Step 1 is the "cmd+1"
    // of the file, hence key code 18.
    const bool goodOK = folder && !good.error && good.problems.empty() && good.note == "説明" && good.macro &&
                        good.macro->steps.size() > 1 && good.macro->steps[1].key &&
                        good.macro->steps[1].key->keyCode == 18;
    // Problems and errors are separate outcomes: a draft that can be read but needs changes has
    // problems and no error, while an unknown step kind gives an error and no macro.
    const bool badOK = folder && !bad.error && bad.problems.size() == 5;
    const bool brokenOK = folder && !broken.macro && broken.error;
    runner.record("マクロの下書き: 点検で、入れてよいもの・直すところ（名前・キー・この Mac にない場所・メニュー）・読めない種類を見分ける",
                  goodOK && badOK && brokenOK,
                  arrayText(good.problems) + " / " + arrayText(bad.problems) + " / " + broken.error.value_or(""));
}

void urlCheck(Runner& runner) {
    using Kind = MacroURL::Action::Kind;
    const std::string scheme(AppInfo::urlScheme);
    // The escapes are the UTF-8 bytes of 社, so this also proves that the path is percent-decoded.
    // The second URL carries the name as a query instead.
    const std::optional<MacroURL::Action> first = MacroURL::parse(scheme + "://run/A%E7%A4%BE");
    const std::optional<MacroURL::Action> second = MacroURL::parse(scheme + "://run?name=test");
    const std::pair<std::string, std::optional<MacroURL::Action>> rows[] = {
        {scheme + "://drafts", MacroURL::Action{Kind::drafts, {}}},
        {scheme + "://ask?text=%E9%96%8B%E3%81%8F", MacroURL::Action{Kind::ask, "開く"}},
        {scheme + "://ask", std::nullopt},
        {"https://example.com", std::nullopt},
    };
    bool parsed = first == MacroURL::Action{Kind::run, "A社"} && second == MacroURL::Action{Kind::run, "test"};
    // Stops at the first mismatch, so one wrong row is enough to fail the check. The rows with
    // nullopt are an ask without text and a foreign scheme.
    for (const auto& [url, expected] : rows) {
        if (!parsed) break;
        parsed = MacroURL::parse(url) == expected;
    }

    const std::vector<Macro> macros{Macro::make("A社 - 月次提出フォーマット（一括）"),
                                    Macro::make("B社 - 月次提出フォーマット（一括）"), Macro::make("Test")};
    // Part of a name is enough when just one macro contains it, and case is ignored, so "test"
    // finds "Test". 月次 occurs in two names and must give null instead of the first hit.
    const Macro* a = MacroURL::find("A社", macros);
    const Macro* test = MacroURL::find("test", macros);
    const Macro* byId = MacroURL::find(macros[1].id.string(), macros);
    const bool found = a && a->name.starts_with("A社") && test && test->name == "Test" &&
                       !MacroURL::find("月次", macros) && byId && byId->id == macros[1].id;
    runner.record("マクロを URL で動かす: varnok://run/名前 を読み、名前（含むものが1つだけでもよい）か id で探す。2つ当たるときは動かさない",
                  parsed && found, describe(first) + " " + describe(second));
}

} // namespace

void macroAITests(Runner& runner) {
    const std::optional<std::filesystem::path> folder = makePrivateFolder("varnok-selftest-");
    keyTextCheck(runner);
    draftsCheck(runner, folder);
    urlCheck(runner);
    if (folder) {
        // The error code overload keeps a failed clean-up from throwing out of the suite after its
        // results are recorded.
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
    }
}

} // namespace varnok::SelfTest
