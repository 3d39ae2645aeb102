// The library's pure operations: the search into sections, group renaming and order, list names,
// the templates, the single-macro file and the copied steps' formats.

#include "MacroFixture.h"
#include "macro/MacroFile.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroTemplate.h"
#include "macro/MacroVars.h"
#include "base/Files.h"
#include "platform/virtual/VirtualDialogs.h"
#include "platform/virtual/VirtualPasteboard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace varnok::testing {
namespace {

using K = MacroStep::Kind;
namespace fs = std::filesystem;

Macro grouped(const std::string& name, const std::string& group, std::vector<MacroStep> steps = {}) {
    Macro m = Macro::make(name, std::move(steps));
    m.group = group;
    return m;
}

// The four macros of the search cases, in this order.
std::vector<Macro> fourMacros() {
    // The greeting sits inside the condition's then list and the invoice address inside a step, so
    // a hit on either shows that the search reads steps and goes down into nested ones.
    MacroStep greeting = step(K::text, [](MacroStep& s) { s.text = "おはようございます"; });
    MacroStep ifMac = step(K::ifMac, [&](MacroStep& s) { s.then = {greeting}; });
    MacroStep page = step(K::openPages, [](MacroStep& s) { s.urls = {"https://invoice.example.com/list"}; });
    // The ungrouped macro comes first here yet its section is expected last, and 連絡 stands before
    // 経理, which is the order the sections keep.
    return {grouped("朝の準備", "", {ifMac}), grouped("メールを書く", "連絡"), grouped("請求書を開く", "経理", {page}),
            grouped("経費の入力", "経理")};
}

// Flattens the sections into one string such as "[経理] 請求書を開く 経費の入力;", so one comparison checks the
// choice, the grouping and the order. No section gives an empty string. The sections point at the
// macros instead of holding copies, so the searched list must outlive them.
std::string namesOf(const std::vector<MacroLibrary::Section>& sections) {
    std::string out;
    for (const auto& s : sections) {
        out += "[" + s.group + "]";
        for (const Macro* m : s.macros) out += " " + m->name;
        out += ";";
    }
    return out;
}

TEST(MacroLibrary, SectionsFindEveryWordByNameGroupAndStep) {
    struct Case {
        const char* query;
        const char* expect;
    };
    // Every word must be found, but each may be found in a different place: for "請求 経理" the name
    // of 請求書を開く gives the first word and its group the second. "請求 連絡" finds nothing, since the
    // one macro in 連絡 lacks 請求. A query of nothing but white space leaves every macro in.
    const Case cases[] = {
        {"メール", "[連絡] メールを書く;"},
        {"経理", "[経理] 請求書を開く 経費の入力;"},
        {"EXAMPLE", "[経理] 請求書を開く;"},              // a step's summary, letter case aside
        {"おはよう", "[] 朝の準備;"},                       // a step nested in a condition
        {"請求 経理", "[経理] 請求書を開く;"},
        {"請求 連絡", ""},
        {"  経費\u3000入力 ", "[経理] 経費の入力;"},        // full-width space between the words
        {"", "[連絡] メールを書く;[経理] 請求書を開く 経費の入力;[] 朝の準備;"},
        {" \t\u3000\n", "[連絡] メールを書く;[経理] 請求書を開く 経費の入力;[] 朝の準備;"},
        {"ｍｅｒｕ", ""},                                   // width is not folded
    };
    const auto macros = fourMacros();
    for (const Case& c : cases) EXPECT_EQ(namesOf(MacroLibrary::sections(macros, c.query)), c.expect) << c.query;
    EXPECT_EQ(MacroLibrary::groups(macros), (std::vector<std::string>{"連絡", "経理"}));
}

// The kept search chooses what sections() chooses at every keystroke, typed on, back and over a
// list that changed between two of them, and folds only the macros that changed.
TEST(MacroLibrary, TheKeptSearchFollowsTheQueryAndTheList) {
    MacroSeries macros(fourMacros());
    MacroLibrary::Search search;
    const auto expect = [&](const std::string& query) {
        // One flag per macro, in list order. sections() returns pointers into the list, so a hit
        // is traced to its index by address and not by name.
        std::vector<char> want(macros.size(), 0);
        for (const auto& s : MacroLibrary::sections(macros, query))
            for (const Macro* m : s.macros)
                for (std::size_t i = 0; i < macros.size(); ++i)
                    if (&std::as_const(macros)[i] == m) want[i] = 1;
        EXPECT_EQ(search.hits(macros, query), want) << query;
    };
    // The queries narrow (経 to 経理 請求), widen again, jump to other words, match nothing and end
    // blank, so hits kept from one query must not limit a later one that reaches further.
    for (const char* q : {"", "経", "経理", "経理 請", "経理 請求", "経理", "請求 経", "example", "exa", "zzz", ""}) expect(q);
    const std::size_t made = search.textsMade();
    // Eleven queries over four unchanged macros made four texts. The count is what shows the
    // reuse, because the hits would be right even if each text were made anew.
    EXPECT_EQ(made, macros.size());
    expect("経理 請求");
    EXPECT_EQ(search.textsMade(), made);
    // An edit: a narrowing query after it still sees the changed macro.
    expect("請求");
    // Under its old name 経費の入力 this macro was no hit for 請求. Under the new one it is a hit for
    // 請求の, so a search that only narrowed its earlier hits would miss it.
    macros.edit(3).name = "請求の入力";
    expect("請求書");
    expect("請求の");
    EXPECT_EQ(search.textsMade(), made + 1);
    // Added before the others and removed: the texts go with their macros.
    macros.insert(macros.begin(), grouped("請求の控え", ""));
    // The macro added at the front moves the others up by one index, so texts kept by position
    // alone would now belong to the wrong macros.
    expect("請求");
    macros.erase(macros.begin() + 2);
    expect("請求の");
    expect("");
    // The second extra text is the inserted macro's. Moving and removing macros makes none.
    EXPECT_EQ(search.textsMade(), made + 2);
}

TEST(MacroLibrary, AccentsCountAndCaseDoesNot) {
    const std::vector<Macro> macros{grouped("Café Menu", ""), grouped("cafe", "")};
    // Were accents folded away, cafe would be found here too.
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "CAFÉ")), "[] Café Menu;");
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "menu")), "[] Café Menu;");
}

// Japanese beside ASCII folds only the ASCII letters; letters of other scripts and of full width
// fold as ever.
TEST(MacroLibrary, CaseFoldsInEveryScript) {
    const std::vector<Macro> macros{grouped("Weekly メモ", ""), grouped("ＰＤＦの請求書", ""), grouped("ΣΟΦΊΑ 宛", ""),
                                    grouped("STRASSE 通り", ""), grouped("Straße", "")};
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "weekly メ")), "[] Weekly メモ;");
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "ｐｄｆ")), "[] ＰＤＦの請求書;");
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "σοφία")), "[] ΣΟΦΊΑ 宛;");
    // ß folds to ss, so one query finds both spellings. The folded text can differ in length from
    // the name, so a position in one is not a position in the other.
    EXPECT_EQ(namesOf(MacroLibrary::sections(macros, "strasse")), "[] STRASSE 通り Straße;");
}

TEST(MacroLibrary, RenamingAGroup) {
    const std::vector<Macro> macros{grouped("a", "経理"), grouped("b", "連絡"), grouped("c", "経理"), grouped("d", "")};
    // Joins the groups in macro order, each followed by a comma. The last macro has no group, so
    // every expected string ends in two commas.
    auto groupsAfter = [&](const std::string& from, const std::string& to) {
        std::string out;
        for (const Macro& m : MacroLibrary::renamingGroup(macros, from, to)) out += m.group + ",";
        return out;
    };
    // A blank target leaves the groups as they are; it does not ungroup the macros.
    EXPECT_EQ(groupsAfter("経理", "   "), "経理,連絡,経理,,");      // blank
    EXPECT_EQ(groupsAfter("", "新"), "経理,連絡,経理,,");           // from no group
    EXPECT_EQ(groupsAfter("経理", " 経理 "), "経理,連絡,経理,,");   // the same name
    EXPECT_EQ(groupsAfter("経理", "　会計 "), "会計,連絡,会計,,");  // trimmed
    EXPECT_EQ(groupsAfter("連絡", "経理"), "経理,経理,経理,,");     // a merge
    EXPECT_EQ(MacroLibrary::groups(MacroLibrary::renamingGroup(macros, "連絡", "経理")), std::vector<std::string>{"経理"});
}

TEST(MacroLibrary, ReorderingGroups) {
    // Each name is the macro's place in the starting list: A holds 2 and 5, B holds 3 and 7, C
    // holds 4, and 1 and 6 have no group. An expected string thus reads as old places in their new
    // order.
    const std::vector<Macro> macros{grouped("1", ""), grouped("2", "A"), grouped("3", "B"), grouped("4", "C"),
                                    grouped("5", "A"), grouped("6", ""), grouped("7", "B")};
    auto order = [&](const std::vector<std::string>& names) {
        std::string out;
        for (const Macro& m : MacroLibrary::reorderingGroups(macros, names)) out += m.name;
        return out;
    };
    EXPECT_EQ(order({}), "2345716");                // grouped first, as they were; ungrouped last
    // C gives 4, A gives 25, B gives 37 and the ungrouped 16 follow.
    EXPECT_EQ(order({"C", "A", "B"}), "4253716");
    // B's 37 moves ahead, then 2, 4 and 5 follow as they stood, not gathered by group.
    EXPECT_EQ(order({"B"}), "3724516");             // the groups left out keep their interleaving
    EXPECT_EQ(order({"C", "B", "C", "A"}), "4372516");   // a repeated name counts where it first stands
    EXPECT_EQ(order({"Z", "A"}), "2534716");        // a name no macro has changes nothing
}

TEST(MacroLibrary, ListNames) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The hyphen is dropped when a single symbol stands before " - " and something follows it.
    // Letters or digits before it, two symbols, or nothing on either side leave the name whole,
    // and in "★ - a - b" just the first hyphen goes. The symbol cannot be told by counting bytes:
    // 📎 takes four in UTF-8.
    const Case cases[] = {
        {"★ - 朝の準備", "★ 朝の準備"},
        {"📎 - 添付", "📎 添付"},
        {"経理 - 月次", "経理 - 月次"},
        {"2026 - 月次", "2026 - 月次"},
        {"★ ★ - 朝", "★ ★ - 朝"},
        {" - 朝", " - 朝"},
        {"★ - ", "★ - "},
        {"★ - a - b", "★ a - b"},
        {"名前だけ", "名前だけ"},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroLibrary::listName(c.name), c.shown) << c.name;
}

// Puts macro, step and trigger ids into one set for disjoint() to compare between two macros. An
// id repeated inside one macro would not show, since a set keeps it once.
std::set<std::string> idsOf(const Macro& m) {
    std::set<std::string> ids{m.id.string()};
    for (const MacroStep& top : m.steps)
        for (const MacroStep* s : top.all()) ids.insert(s->id.string());
    for (const MacroTrigger& t : m.triggers) ids.insert(t.id.string());
    return ids;
}

// Equal in everything but the ids (at every depth) and the Keyboard Maestro id.
Macro withoutIds(Macro m) {
    m.id = Uuid{};
    m.kmMacroUID.reset();
    // A std::function captured by reference lets the lambda call itself for the steps nested under
    // then and otherwise.
    std::function<void(std::vector<MacroStep>&)> clear = [&](std::vector<MacroStep>& list) {
        for (MacroStep& s : list) {
            s.id = Uuid{};
            clear(s.then);
            clear(s.otherwise);
        }
    };
    clear(m.steps);
    for (MacroTrigger& t : m.triggers) t.id = Uuid{};
    return m;
}

// Stops at the first shared id. Two empty sets would pass, but idsOf() puts in at least the
// macro's own id.
bool disjoint(const std::set<std::string>& a, const std::set<std::string>& b) {
    for (const std::string& s : a)
        if (b.count(s)) return false;
    return true;
}

TEST(MacroTemplates, EachBuildsItsStepsAndTriggers) {
    // Names the top-level steps in order, so a missing, extra or swapped step changes the string.
    // The step indexes used further down rest on these orders.
    auto kinds = [](const Macro& m) {
        std::string out;
        for (const MacroStep& s : m.steps) out += std::string(caseName(s.kind)) + ",";
        return out;
    };
    using T = MacroTemplate;
    EXPECT_EQ(kinds(MacroTemplates::make(T::empty, "x", "M")), "");
    EXPECT_EQ(kinds(MacroTemplates::make(T::pages, "x", "M")), "openPages,wait,placeWindow,");
    EXPECT_EQ(kinds(MacroTemplates::make(T::folders, "x", "M")), "openFile,wait,placeWindow,");
    EXPECT_EQ(kinds(MacroTemplates::make(T::app, "x", "M")), "openApp,");
    EXPECT_EQ(kinds(MacroTemplates::make(T::morning, "x", "M")), "openApp,openPages,");
    EXPECT_EQ(kinds(MacroTemplates::make(T::downloads, "x", "M")), "fileOp,");

    const Macro pages = MacroTemplates::make(T::pages, "ページ", "M");
    EXPECT_TRUE(pages.steps[0].newWindow);
    EXPECT_EQ(pages.steps[0].urls, std::vector<std::string>{""});
    EXPECT_EQ(pages.steps[1].seconds, 1);
    EXPECT_EQ(pages.steps[2].spot, WindowSpot::browser);
    EXPECT_EQ(MacroTemplates::make(T::folders, "x", "M").steps[2].spot, WindowSpot::topLeft);
    EXPECT_EQ(MacroTemplates::make(T::folders, "x", "M").steps[1].seconds, 0.5);

    const Macro morning = MacroTemplates::make(T::morning, "朝", "M");
    ASSERT_EQ(morning.triggers.size(), 1u);
    EXPECT_EQ(morning.triggers[0].kind, MacroTrigger::Kind::start);
    EXPECT_EQ(morning.triggers[0].mac, "M");
    const Macro downloads = MacroTemplates::make(T::downloads, "移す", "M");
    ASSERT_EQ(downloads.triggers.size(), 1u);
    EXPECT_EQ(downloads.triggers[0].kind, MacroTrigger::Kind::folder);
    EXPECT_EQ(downloads.triggers[0].path, "~/Downloads");
    EXPECT_EQ(downloads.steps[0].mode, "move");
    EXPECT_EQ(downloads.steps[0].path, "{ファイル}");
    EXPECT_EQ(downloads.steps[0].dest, "");
    EXPECT_TRUE(MacroTemplates::make(T::empty, "空", "M").triggers.empty());

    // The same template is made twice with the same arguments, so a shared id would mean one fixed
    // in the template or reused between calls.
    for (MacroTemplate t : MacroTemplates::all) {
        const Macro a = MacroTemplates::make(t, "名前 " + MacroTemplates::rawValue(t), "M");
        const Macro b = MacroTemplates::make(t, "名前 " + MacroTemplates::rawValue(t), "M");
        EXPECT_EQ(a.name, "名前 " + MacroTemplates::rawValue(t));
        EXPECT_TRUE(disjoint(idsOf(a), idsOf(b)));
        EXPECT_FALSE(MacroTemplates::label(t).empty());
        EXPECT_FALSE(MacroTemplates::note(t).empty());
    }
    EXPECT_EQ(MacroTemplates::parse("pages"), T::pages);
    EXPECT_EQ(MacroTemplates::parse("Pages"), std::nullopt);
    EXPECT_EQ(MacroTemplates::parse(""), std::nullopt);
}

TEST(MacroFileForm, WhatIsWrittenReadsBackWithNewIds) {
    MacroStep inner = step(K::text, [](MacroStep& s) { s.text = "中"; });
    Macro m = grouped("月次/提出", "経理", {step(K::ifMac, [&](MacroStep& s) { s.then = {inner}; }), step(K::wait)});
    m.offMacs = {"Studio"};
    m.kmMacroUID = "KM-1";
    m.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, "Studio")};
    const std::string data = MacroFile::encode(m, "1.2.3");
    EXPECT_NE(data.find("\"app\": \"Varnok\""), std::string::npos);
    EXPECT_NE(data.find("\"version\": \"1.2.3\""), std::string::npos);
    const Macro back = MacroFile::decode(data);
    // withoutIds() drops the Keyboard Maestro id from both sides, because decoding comes back
    // without it, as the next check shows.
    EXPECT_EQ(withoutIds(back), withoutIds(m));
    EXPECT_FALSE(back.kmMacroUID);
    // New ids let a file be read beside the macro it came from without the two sharing a macro,
    // step or trigger id.
    EXPECT_TRUE(disjoint(idsOf(back), idsOf(m)));
    // A slash would act as a folder separator in a path, so the proposed name has a hyphen in its
    // place.
    EXPECT_EQ(MacroFile::proposedName(m.name), "月次-提出.varnokmacro");
}

TEST(MacroFileForm, DecodingTheFormsItTakes) {
    const std::string unreadable = "マクロのファイルとして読めませんでした";
    // True only for a MacroStepError with exactly this text. A decode that succeeds gives false,
    // and an exception of another type leaves the lambda and fails the test.
    auto fails = [&](const std::string& data) {
        try {
            MacroFile::decode(data);
        } catch (const MacroStepError& e) {
            return e.text() == unreadable;
        }
        return false;
    };
    // The bare draft with its key given as text under "keys".
    const Macro draft = MacroFile::decode(
        R"({"name": "下書き", "steps": [{"kind": "key", "keys": "cmd+shift+t"}, {"kind": "wait", "seconds": 1}]})");
    EXPECT_EQ(draft.name, "下書き");
    ASSERT_EQ(draft.steps.size(), 2u);
    ASSERT_TRUE(draft.steps[0].key);
    EXPECT_EQ(draft.steps[0].key->modifiers, 0x100u | 0x200u);
    EXPECT_EQ(draft.steps[1].seconds, 1);
    // An envelope of any app and version, even of an empty macro.
    EXPECT_EQ(MacroFile::decode(R"({"app": "別の", "version": "x", "macro": {"name": "封筒"}})").name, "封筒");
    EXPECT_EQ(MacroFile::decode(R"({"app": "別の", "version": "x", "macro": {}})").name, "");
    // Without "version" it is no envelope, and as a bare macro it has no name and no steps.
    EXPECT_TRUE(fails(R"({"app": "Varnok", "macro": {"name": "封筒"}})"));
    EXPECT_TRUE(fails("{}"));
    EXPECT_TRUE(fails("{ これは JSON ではない"));
    EXPECT_TRUE(fails("[1, 2]"));
    EXPECT_TRUE(fails(R"({"name": 5})"));
}

TEST(MacroFileForm, ExportAsksWhereAndAlertsOnFailure) {
    TempFolder folder("macro-export");
    platform::VirtualDialogs dialogs;
    const Macro m = grouped("月次/提出", "経理", {step(K::wait)});
    MacroFile::exportMacro(m, "1.0", dialogs);   // cancelled: nothing
    ASSERT_EQ(dialogs.savePanels.size(), 1u);
    EXPECT_EQ(dialogs.savePanels[0].name, "月次-提出.varnokmacro");
    EXPECT_EQ(dialogs.savePanels[0].extensions, std::vector<std::string>{"varnokmacro"});
    EXPECT_EQ(dialogs.savePanels[0].message, "このマクロだけを1つのファイルにします。スタッフやほかの Mac に渡せます。");
    const fs::path target = folder.path() / "out.varnokmacro";
    dialogs.saveAnswers.push_back(target);
    MacroFile::exportMacro(m, "1.0", dialogs);
    // The name inside the file keeps its slash; only the proposed file name had it replaced.
    EXPECT_EQ(MacroFile::decode(readFile(target)).name, "月次/提出");
    EXPECT_TRUE(dialogs.alerts.empty());
    // A folder where the file should go: the alert with the error's text, nothing written.
    dialogs.saveAnswers.push_back(folder.path());
    // A folder cannot be opened for writing as a file, so this fails whatever rights the user
    // running the test has.
    MacroFile::exportMacro(m, "1.0", dialogs);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_FALSE(dialogs.alerts[0].title.empty());
}

TEST(MacroStepsForm, WhatLooksLikeSteps) {
    struct Case {
        const char* data;
        bool steps;
    };
    // A lone object counts as one step. An array counts when it is not empty and each element is
    // an object whose kind names a known one, so one bad element rules out the whole array.
    const Case cases[] = {
        {R"([{"kind": "wait"}, {"kind": "text", "text": "a"}])", true},
        {R"({"kind": "key"})", true},
        {R"([{"kind": "wait"}, {"text": "a"}])", false},     // one without a kind
        {R"([{"kind": "wait"}, {"kind": "jump"}])", false},  // one naming no kind
        {R"([{"kind": 3}])", false},
        {R"([])", false},
        {R"([{}])", false},
        {R"({})", false},
        {R"([{"kind": "wait"}, 3])", false},
        {R"("wait")", false},
        {"kind: wait", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroClipboard::looksLikeSteps(c.data), c.steps) << c.data;
}

TEST(MacroStepsForm, CopiedStepsPasteBackWithNewIds) {
    platform::VirtualPasteboard board;
    const std::string bundle = "app.varnok.Varnok";
    MacroStep inner = step(K::text, [](MacroStep& s) { s.text = "中"; });
    const std::vector<MacroStep> steps{step(K::repeatSteps, [&](MacroStep& s) { s.then = {inner}; }), step(K::wait)};
    MacroClipboard::copy(steps, board, bundle);
    ASSERT_EQ(board.items().size(), 1u);
    const platform::PasteboardItem item = board.items()[0];
    ASSERT_TRUE(item.data("app.varnok.Varnok.steps"));
    ASSERT_TRUE(board.string());
    EXPECT_NE(board.string()->find("\n  {\n"), std::string::npos);   // readable for other programs
    // Pasting does not use the copy up. Each round must give new ids to the top step and to the
    // one nested in it, since the copied steps still exist with the old ones.
    for (int i = 0; i < 2; ++i) {
        const auto back = MacroClipboard::paste(board, bundle);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 2u);
        EXPECT_EQ((*back)[0].then.at(0).text, "中");
        EXPECT_NE((*back)[0].id, steps[0].id);
        EXPECT_NE((*back)[0].then[0].id, inner.id);
    }
    // Plain text of one step pastes; step-like text that does not decode, an empty array or
    // other text pastes nothing.
    board.clearContents();
    board.setString(R"({"kind": "text", "text": "テキストから"})");
    ASSERT_TRUE(MacroClipboard::paste(board, bundle));
    EXPECT_EQ(MacroClipboard::paste(board, bundle)->at(0).text, "テキストから");
    // The second text has a known kind but words where seconds needs a number, so it fails in
    // decoding. paste() must answer that with an empty result, as an exception would fail the
    // test. The last text has a good step beside a bad one and pastes neither.
    for (const char* text : {R"([])", R"([{"kind": "wait", "seconds": "long"}])", "hello", R"([{"kind":"wait"},{}])"}) {
        board.clearContents();
        board.setString(text);
        EXPECT_FALSE(MacroClipboard::paste(board, bundle)) << text;
    }
    board.clearContents();
    EXPECT_FALSE(MacroClipboard::paste(board, bundle));
}

} // namespace
} // namespace varnok::testing
