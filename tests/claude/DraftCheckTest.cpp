// Small draft files to what the checker finds: the whole-file errors, the problems and warnings of
// rules, palettes and entries, and how the draft is summed up.

#include "ClaudeFixture.h"
#include "base/Text.h"
#include "claude/SettingDrafts.h"
#include "macro/DraftFile.h"
#include "macro/MacroCheck.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// One row of the table: a draft's text and what the check must make of it. The rows lean on what
// the fixture already holds, such as a rule on the right command key pressed alone, a palette
// 「挨拶」, the macro 「メールを書く」 and a launcher entry for Safari, so changing those in the fixture
// changes which rows find duplicates.
struct DraftCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    std::string json;
    std::vector<std::string> found;   // "エラー …", "NG …" (problems), "注意 …" (warnings), in order
    // Counts of the changes that were kept, by kind. A rule that sends a key counts as 入れ替え and
    // one that types text as 割り当て, so the two rules of duplicateInTheDraft give "入れ替え 1件・割り当て 1件".
    // Where no change was kept, the file name "d.json" stands here instead.
    std::string summary;
    // Names of the areas the draft touches, joined with commas. A draft without a kept change
    // expects the full list in allAreas, not an empty text.
    std::string areas;
    // A single problem makes this false even when the summary counts a change, as in
    // macroTextItem; a warning alone leaves it true, as in absentApp.
    bool canAdopt;
};

// Flattens the three kinds of finding into one list, so a single comparison covers texts, order
// and any finding the row did not expect. The kinds stay grouped: a warning raised before a
// problem still comes after it here, which the row warningKeptBeforeProblem relies on.
std::vector<std::string> findings(const SettingDraft& d) {
    std::vector<std::string> out;
    if (d.error) out.push_back("エラー " + *d.error);
    for (const auto& p : d.problems) out.push_back("NG " + p);
    for (const auto& w : d.warnings) out.push_back("注意 " + w);
    return out;
}

// Keeps the order in which areas() returns them, so the expected texts in the table are sensitive
// to that order as well as to the set.
std::string areaNames(const SettingDraft& d) {
    std::vector<std::string> names;
    for (DraftArea a : d.areas()) names.emplace_back(caseName(a));
    return joined(names, ",");
}

// gtest builds a new fixture for each row, so a rule or key taken by one row's draft cannot show
// up as a duplicate in the next.
class DraftTableTest : public ::testing::TestWithParam<DraftCase>, public ClaudeFixture {};

TEST_P(DraftTableTest, FindsWhatIsWrongAndSumsUp) {
    const DraftCase& c = GetParam();
    const SettingDraft d = check(c.json);
    // Compares whole message texts, so rewording a message in the checker means editing the
    // matching rows too.
    EXPECT_EQ(findings(d), c.found);
    EXPECT_EQ(d.summary(), c.summary);
    EXPECT_EQ(areaNames(d), c.areas);
    EXPECT_EQ(d.canAdopt(), c.canAdopt);
    // Ties the flag to its three conditions for each row, whatever the row itself expects: no
    // whole-file error, no problem, and at least one change.
    EXPECT_EQ(d.canAdopt(), !d.error && d.problems.empty() && d.count() > 0);
    // A whole-file error leaves nothing behind to adopt, not even the parts of the file that would
    // have been readable.
    if (d.error) {
        EXPECT_EQ(d.count(), 0u);
    }
}

// What areas() gives for a draft that changes nothing; the sequence is swap, launcher, remap,
// palette, which differs from the order in which the parts are checked.
const std::string allAreas = "swap,launcher,remap,palette";
// Expected both for an empty array and for values of the wrong shape, such as rules holding a
// plain string or entries being an object. The text includes the prefix that findings() adds, so a
// comparison with the bare error has to cut it off first.
const std::string noArray = "エラー rules（割り当て・入れ替え）・palettes（パレット）・entries（ランチャー）のどれかを、配列で書いてください";
// The list the checker prints when a rule's kind is unknown. It is compared as text, so a new
// kind, or a new order, has to be copied here.
const std::string kindNames =
    "key・modifiers・sequence・steps・heading・menu・text・palette・macro・macroFinder・clipboard・system・click・scroll・"
    "move・window・present・none";
// Wraps one or more rule objects into a complete draft. The body goes in as written, so a row with
// two rules supplies the comma between them itself.
std::string ruleDraft(const std::string& body) { return R"({"rules":[)" + body + "]}"; }
std::string paletteDraft(const std::string& body) { return R"({"palettes":[)" + body + "]}"; }
std::string entryDraft(const std::string& body) { return R"({"entries":[)" + body + "]}"; }
// A harmless target for rows that test something other than the target. It is a bare member
// without braces or commas, so each caller adds those: {"key":"t", followed by this and } makes a
// whole rule.
const std::string kanaDo = R"("do":{"kind":"key","key":"kana"})";

// The number in a label is the position within its own array, counted from 1. In
// duplicateInTheDraft the second ctrl+j rule is compared with the first one of the same draft, so
// the warning names 割り当て 2. Copying the id of the existing item turns the same content into an
// edit and silences the warning, as duplicateKeyWithItsId and keyOfItself show. A launcher key
// clashes only with an enabled entry that uses the same number of taps, while the draft's own
// entry may be off. The last row mixes the arrays to pin the order of the findings.
INSTANTIATE_TEST_SUITE_P(
    Files, DraftTableTest,
    ::testing::Values(
        DraftCase{"empty", "", {"エラー ファイルを読めませんでした（まだ届いていないか、空です）"}, "d.json", allAreas, false},
        DraftCase{"array", "[{}]",
                  {"エラー JSON のオブジェクトとして読めませんでした（{ } の中に rules・palettes・entries を書いてください）"},
                  "d.json", allAreas, false},
        DraftCase{"notJson", "{rules}",
                  {"エラー JSON のオブジェクトとして読めませんでした（{ } の中に rules・palettes・entries を書いてください）"},
                  "d.json", allAreas, false},
        DraftCase{"steps", R"({"note":"メモ","steps":[],"rules":[{"key":"t"}]})",
                  {"エラー これはマクロの下書きの形です（steps があります）。マクロは「マクロの下書き」のフォルダへ置いてください"},
                  "d.json", allAreas, false},
        DraftCase{"emptyRules", R"({"rules":[]})", {noArray}, "d.json", allAreas, false},
        DraftCase{"stringRules", R"({"rules":["x"],"entries":{}})", {noArray}, "d.json", allAreas, false},

        // Rules.
        DraftCase{"hyperKey", ruleDraft(R"({"key":"hyper+t",)" + kanaDo + "}"),
                  {"NG 割り当て 1: 元のキー（key）を読めません。「ctrl+shift+t」「kana+h」「rcmd」「capslock」の形で書いてください"},
                  "d.json", allAreas, false},
        DraftCase{"noKey", ruleDraft("{" + kanaDo + "}"),
                  {"NG 割り当て 1: 元のキー（key）を読めません。「ctrl+shift+t」「kana+h」「rcmd」「capslock」の形で書いてください"},
                  "d.json", allAreas, false},
        DraftCase{"modifierAlone", ruleDraft(R"({"key":"lcmd","trigger":"alone",)" + kanaDo + "}"), {}, "入れ替え 1件",
                  "swap", true},
        DraftCase{"modifierLongPress", ruleDraft(R"({"key":"rcmd","trigger":"longPress",)" + kanaDo + "}"),
                  {"NG 割り当て 1: 「rcmd」には、押し方「longPress」を使えません。使えるのは press・alone・hold・tapHold・double"},
                  "d.json", allAreas, false},
        DraftCase{"capsLockAlone", ruleDraft(R"({"key":"capslock","trigger":"alone",)" + kanaDo + "}"),
                  {"NG 割り当て 1: 「capslock」には、押し方「alone」を使えません。使えるのは "
                   "press・hold・tapHold・double・simultaneous・longPress"},
                  "d.json", allAreas, false},
        DraftCase{"unknownTrigger", ruleDraft(R"({"key":"t","trigger":"tap",)" + kanaDo + "}"),
                  {"NG 割り当て 1: 押し方（trigger）「tap」を読めません。使えるのは "
                   "press・alone・hold・tapHold・double・simultaneous・longPress"},
                  "d.json", allAreas, false},
        DraftCase{"noSecond", ruleDraft(R"({"key":"f","trigger":"simultaneous","second":"hyper",)" + kanaDo + "}"),
                  {"NG 割り当て 1: 同時押しの、もう1つのキー（second）を読めません"}, "d.json", allAreas, false},
        DraftCase{"badScope", ruleDraft(R"({"key":"t","scope":"some",)" + kanaDo + "}"),
                  {"NG 割り当て 1: アプリの条件（scope）は all・only・except のどれかで書いてください"}, "d.json", allAreas, false},
        DraftCase{"onlyWithoutApps", ruleDraft(R"({"key":"t","scope":"except",)" + kanaDo + "}"),
                  {"NG 割り当て 1: アプリ（apps）に、バンドル ID を書いてください"}, "d.json", allAreas, false},
        DraftCase{"absentApp", ruleDraft(R"({"key":"t","apps":["com.apple.mail","org.none"],)" + kanaDo + "}"),
                  {"注意 割り当て 1: この Mac に入っていないアプリです: org.none"}, "入れ替え 1件", "swap", true},
        DraftCase{"scopeAllChecksNoApp", ruleDraft(R"({"key":"t","scope":"all","apps":["org.none"],)" + kanaDo + "}"), {},
                  "入れ替え 1件", "swap", true},
        DraftCase{"duplicateKey", ruleDraft(R"({"key":"rcmd","trigger":"alone",)" + kanaDo + "}"),
                  {"注意 割り当て 1: 同じキーの割り当てがすでにあります（右⌘ を単独で押したら、かな を送る）。"
                   "直すなら、その割り当ての id を写してください"},
                  "入れ替え 1件", "swap", true},
        DraftCase{"duplicateKeyWithItsId",
                  ruleDraft(R"({"id":"00000000-0000-4000-8000-00000000000c","key":"rcmd","trigger":"alone",)" + kanaDo + "}"),
                  {}, "入れ替え 1件", "swap", true},
        DraftCase{"duplicateInTheDraft",
                  ruleDraft(R"({"key":"ctrl+j",)" + kanaDo + R"(},{"key":"ctrl+j","do":{"kind":"text","text":"x"}})"),
                  {"注意 割り当て 2: 同じキーの割り当てがすでにあります（⌃J を押したら、かな を送る）。"
                   "直すなら、その割り当ての id を写してください"},
                  "入れ替え 1件・割り当て 1件", "swap,remap", true},
        DraftCase{"otherTriggerNoDuplicate", ruleDraft(R"({"key":"rcmd","trigger":"double",)" + kanaDo + "}"), {},
                  "入れ替え 1件", "swap", true},
        DraftCase{"noTarget", ruleDraft(R"({"key":"t"})"),
                  {"NG 割り当て 1: 動作がありません（do に { \"kind\": … } を書いてください）"}, "d.json", allAreas, false},
        DraftCase{"unknownKind", ruleDraft(R"({"key":"t","do":{"kind":"jump"}})"),
                  {"NG 割り当て 1: 動作の種類（kind）を読めません。使えるのは " + kindNames}, "d.json", allAreas, false},
        DraftCase{"incomplete", ruleDraft(R"({"key":"t","do":{"kind":"text"}})"),
                  {"NG 割り当て 1: 動作（文字を入力）の中身が足りません"}, "d.json", allAreas, false},
        DraftCase{"unknownSystem", ruleDraft(R"({"key":"t","do":{"kind":"system","system":"ないもの"}})"),
                  {"NG 割り当て 1: 動作を読めません。読めない値があります（system）"}, "d.json", allAreas, false},
        DraftCase{"wrongType", ruleDraft(R"({"key":"t","do":{"kind":"steps","steps":[{"seconds":"1"}]}})"),
                  {"NG 割り当て 1: 動作を読めません。値の形が違います（steps.0.seconds）"}, "d.json", allAreas, false},
        DraftCase{"twoProblemsOneLabel", ruleDraft(R"({"key":"t","do":{"kind":"key","key":"hyper+q","mods":"lcmd"}})"),
                  {"NG 割り当て 1: キー「hyper+q」を読めません（cmd+shift+t の形で書いてください）",
                   "NG 割り当て 1: 修飾キー「lcmd」を読めません（ctrl+opt+shift+cmd の形で書いてください）"},
                  "d.json", allAreas, false},
        DraftCase{"unknownMacro", ruleDraft(R"({"key":"t","do":{"kind":"macro","macro":"ないマクロ"}})"),
                  {"NG 割り当て 1: 「ないマクロ」という名前のマクロが見つかりません（macros.json の name か id を書いてください）"},
                  "d.json", allAreas, false},
        DraftCase{"unknownPalette", ruleDraft(R"({"key":"t","do":{"kind":"palette","palette":"ないもの"}})"),
                  {"NG 割り当て 1: 「ないもの」という名前のパレットが見つかりません"}, "d.json", allAreas, false},
        DraftCase{"holdMissing", ruleDraft(R"({"key":"t","trigger":"tapHold",)" + kanaDo + "}"),
                  {"NG 割り当て 1（押し続けたとき）: 動作がありません（do に { \"kind\": … } を書いてください）"}, "d.json",
                  allAreas, false},
        DraftCase{"warningKeptBeforeProblem", ruleDraft(R"({"key":"t","apps":["org.none"],"do":{"kind":"text"}})"),
                  {"NG 割り当て 1: 動作（文字を入力）の中身が足りません",
                   "注意 割り当て 1: この Mac に入っていないアプリです: org.none"},
                  "d.json", allAreas, false},

        // Palettes.
        DraftCase{"newByName", paletteDraft(R"({"name":"  メール\t"})"), {}, "パレット 1件", "palette", true},
        DraftCase{"appendByName", paletteDraft(R"({"name":"挨拶","items":[{"title":"夜","text":"こんばんは"}]})"), {},
                  "パレット 1件", "palette", true},
        DraftCase{"appendNothing", paletteDraft(R"({"name":"挨拶","items":[]})"),
                  {"NG パレット 1: 足す項目（items）がありません"}, "d.json", allAreas, false},
        DraftCase{"replaceEmpty", paletteDraft(R"({"id":"00000000-0000-4000-8000-00000000000B","items":[]})"), {},
                  "パレット 1件", "palette", true},
        DraftCase{"noName", paletteDraft(R"({"id":"00000000-0000-4000-8000-0000000000FF"})"),
                  {"NG パレット 1: 名前（name）がありません"}, "d.json", allAreas, false},
        DraftCase{"macroTextItem", paletteDraft(R"({"name":"P","items":[{"kind":"text","macro":"メールを書く"}]})"),
                  {"NG パレット 1 の項目 1: 中身が足りません（title と、text・targets・macro のどれか）"}, "パレット 1件",
                  "palette", false},
        DraftCase{"uuidMacroOnly", paletteDraft(R"({"name":"P","items":[{"macro":"00000000-0000-4000-8000-00000000000A"}]})"),
                  {"NG パレット 1 の項目 1: 中身が足りません（title と、text・targets・macro のどれか）"}, "パレット 1件",
                  "palette", false},
        DraftCase{"unknownItemMacro", paletteDraft(R"({"name":"P","items":[{"macro":"ないマクロ"}]})"),
                  {"NG パレット 1 の項目 1: 「ないマクロ」という名前のマクロが見つかりません"}, "パレット 1件", "palette",
                  false},
        DraftCase{"unknownItemKind", paletteDraft(R"({"name":"P","items":[{"title":"a","kind":"bogus"}]})"),
                  {"NG パレット 1 の項目 1: 読めません。読めない値があります（kind）"}, "パレット 1件", "palette", false},
        DraftCase{"numberTitle", paletteDraft(R"({"name":"P","items":[{},{"title":1}]})"),
                  {"NG パレット 1 の項目 1: 中身が足りません（title と、text・targets・macro のどれか）",
                   "NG パレット 1 の項目 2: 読めません。値の形が違います（title）"},
                  "パレット 1件", "palette", false},
        DraftCase{"itemProblemsBeforeMissingItems", paletteDraft(R"({"name":"挨拶","items":[{"kind":"open","title":"x"}]})"),
                  {"NG パレット 1 の項目 1: 中身が足りません（title と、text・targets・macro のどれか）",
                   "NG パレット 1: 足す項目（items）がありません"},
                  "d.json", allAreas, false},

        // Launcher entries.
        DraftCase{"blankApp", entryDraft(R"({"app":" 　"})"),
                  {"NG ランチャー 1: アプリ（app）に、バンドル ID か /Applications/…app を書いてください"}, "d.json", allAreas,
                  false},
        DraftCase{"missingPath", entryDraft(R"({"app":"/Applications/Nothing.app"})"),
                  {"NG ランチャー 1: この Mac に見つかりません: /Applications/Nothing.app"}, "d.json", allAreas, false},
        DraftCase{"absentBundle", entryDraft(R"({"app":" org.none "})"),
                  {"NG ランチャー 1: この Mac に入っていないアプリです: org.none"}, "d.json", allAreas, false},
        DraftCase{"badKey", entryDraft(R"({"app":"com.apple.mail","key":"Hyper+O"})"),
                  {"NG ランチャー 1: キー「Hyper+O」を読めません（ctrl+opt+shift+cmd+o の形で書いてください）"}, "d.json",
                  allAreas, false},
        DraftCase{"badTap", entryDraft(R"({"app":"com.apple.mail","tap":"four"})"),
                  {"NG ランチャー 1: 押す回数（tap）は single・double・triple のどれかで書いてください"}, "d.json", allAreas,
                  false},
        DraftCase{"numberTapIgnored", entryDraft(R"({"app":"com.apple.mail","tap":2})"), {}, "ランチャー 1件", "launcher",
                  true},
        DraftCase{"keyTaken", entryDraft(R"({"app":"com.apple.mail","key":"ctrl+opt+shift+cmd+s"})"),
                  {"注意 ランチャー 1: 同じキー（⌃⌥⇧⌘ S）が、ランチャーの「Safari」にすでにあります"}, "ランチャー 1件",
                  "launcher", true},
        DraftCase{"keyTakenWhileOff", entryDraft(R"({"app":"com.apple.mail","key":"ctrl+opt+shift+cmd+s","enabled":false})"),
                  {"注意 ランチャー 1: 同じキー（⌃⌥⇧⌘ S）が、ランチャーの「Safari」にすでにあります"}, "ランチャー 1件",
                  "launcher", true},
        DraftCase{"keyOfADisabledEntry", entryDraft(R"({"app":"com.apple.mail","key":"ctrl+opt+shift+cmd+d"})"), {},
                  "ランチャー 1件", "launcher", true},
        DraftCase{"keyWithAnotherTap", entryDraft(R"({"app":"com.apple.mail","key":"ctrl+opt+shift+cmd+s","tap":"double"})"),
                  {}, "ランチャー 1件", "launcher", true},
        DraftCase{"keyOfItself",
                  entryDraft(R"({"id":"00000000-0000-4000-8000-00000000000D","app":"com.apple.mail","key":"ctrl+opt+shift+cmd+s"})"),
                  {}, "ランチャー 1件", "launcher", true},
        DraftCase{"keyTwiceInTheDraft",
                  entryDraft(R"({"app":"com.apple.mail","key":"ctrl+k"},{"app":"com.apple.Safari","title":"二つ目","key":"ctrl+k"})"),
                  {"注意 ランチャー 2: 同じキー（⌃ K）が、ランチャーの「Mail」にすでにあります"}, "ランチャー 2件", "launcher",
                  true},

        // Everything at once, in the order palettes, rules, entries.
        DraftCase{"order",
                  R"({"entries":[{"app":""}],"rules":[{"key":"hyper"},{"key":"t",)" + kanaDo +
                      R"(}],"palettes":[{"id":"00000000-0000-4000-8000-0000000000FF"},{"name":"P"}]})",
                  {"NG パレット 1: 名前（name）がありません",
                   "NG 割り当て 1: 元のキー（key）を読めません。「ctrl+shift+t」「kana+h」「rcmd」「capslock」の形で書いてください",
                   "NG ランチャー 1: アプリ（app）に、バンドル ID か /Applications/…app を書いてください"},
                  "入れ替え 1件・パレット 1件", "swap,palette", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks at the values a draft turns into, where the table above looks at the messages. The tests
// check a draft once and then compare the parsed fields with the fixture's own data.
class DraftValuesTest : public ::testing::Test, public ClaudeFixture {};

// Covers the fields of a rule other than its target: which are taken as written, which are limited
// to a range, and what stands in when one is left out.
TEST_F(DraftValuesTest, RulesTakeTheirFieldsAndDefaults) {
    const SettingDraft d = check(R"({"note":"メモ","rules":[
        {"key":"f","trigger":"simultaneous","second":"J","enabled":false,"id":"00000000-0000-4000-8000-000000000001",)" +
                                 kanaDo + R"(},
        {"key":"t","trigger":"longPress","longPress":10,)" + kanaDo + R"(},
        {"key":"t","trigger":"longPress","longPress":0,)" + kanaDo + R"(},
        {"key":"ctrl+shift+t","apps":["com.example.appliance","org.none"],"appNames":{"org.none":"None","com.example.appliance":"x"},)" +
                                 kanaDo + R"(},
        {"key":"t","scope":"all","apps":["org.none"],)" + kanaDo + R"(}]})");
    // Stops here if a rule was refused, since the lines below index the list; the problems are
    // printed because they tell which rule it was.
    ASSERT_EQ(d.rules.size(), 5u) << ::testing::PrintToString(d.problems);
    EXPECT_EQ(d.note, "メモ");
    EXPECT_EQ(d.rules[0].trigger, RemapTrigger::simultaneous);
    // The draft writes a capital "J" and still gets the key code of J, so letter case does not
    // matter in a key name.
    EXPECT_EQ(d.rules[0].secondCode, 38u);
    EXPECT_FALSE(d.rules[0].enabled);
    EXPECT_EQ(d.rules[0].id, fixedId("00000000-0000-4000-8000-000000000001"));
    // Key code 104 without modifiers is what the text "kana" in the shared target turns into.
    EXPECT_EQ(d.rules[0].target.key, (KeyCombo{104, 0}));
    // The seconds are limited to the range 0.2 to 3.0 without a problem or a warning: 10 becomes
    // 3.0 here, and 0 in the next rule becomes 0.2.
    EXPECT_EQ(d.rules[1].longPress, 3.0);
    EXPECT_EQ(d.rules[2].longPress, 0.2);
    // The rule names applications but no scope, and the list alone is enough to limit it to them.
    EXPECT_EQ(d.rules[3].appScope, AppScope::only);
    // "ctrl+shift" does not say left or right. The rule stores the left-hand bits and sets
    // anySide, so these two fields have to be read together: the bits alone would look like a
    // demand for the left keys.
    EXPECT_TRUE(d.rules[3].anySide);
    EXPECT_EQ(d.rules[3].requiredMods, SideMod::lctrl | SideMod::lshift);
    // An installed application's real name wins over the one in the draft, so "x" becomes
    // "My.appliance". For org.none, which is not on this machine, the draft's "None" is the only
    // name there is and is kept.
    const std::map<std::string, std::string> names{{"com.example.appliance", "My.appliance"}, {"org.none", "None"}};
    EXPECT_EQ(d.rules[3].appNames, names);
    // With the scope written as all, the list of applications is dropped, not stored unused. That
    // fits the row scopeAllChecksNoApp, where an absent application raises no warning.
    EXPECT_EQ(d.rules[4].appScope, AppScope::all);
    EXPECT_TRUE(d.rules[4].apps.empty());
    // The default when the draft gives no time, stored even though this rule is not a long press.
    EXPECT_EQ(d.rules[4].longPress, 0.5);
}

// Covers the part of the check that turns names and key texts into ids, key codes and modifier
// bits, including a reference to a palette that exists only in the draft itself.
TEST_F(DraftValuesTest, TargetsTurnTheirTextsIntoStoredValues) {
    const SettingDraft d = check(R"({"palettes":[{"name":"新しい"}],"rules":[
        {"key":"t","do":{"kind":"steps","steps":[{"key":"cmd+x"},{"text":"「"},{"seconds":0.1}]}},
        {"key":"t","trigger":"tapHold","do":{"kind":"macro","macro":"メール"},"hold":{"kind":"palette","palette":"新しい"}},
        {"key":"t","do":{"kind":"sequence","keys":["cmd+a",{"keyCode":8,"modifiers":256}]}},
        {"key":"t","do":{"kind":"modifiers","mods":"ctrl+opt"}},
        {"key":"t","do":{"kind":"macro","macro":"00000000-0000-4000-8000-0000000000FF"}}]})");
    ASSERT_EQ(d.rules.size(), 5u) << ::testing::PrintToString(d.problems);
    // None of the three steps names its kind. It follows from the member that is present: key
    // gives a key step, text a text step and seconds a wait.
    const auto& steps = d.rules[0].target.steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, AfterStep::Kind::key);
    EXPECT_EQ(steps[0].key, (KeyCombo{7, KeyCombo::command}));
    EXPECT_EQ(steps[1].kind, AfterStep::Kind::text);
    EXPECT_EQ(steps[1].text, "「");
    EXPECT_EQ(steps[2].kind, AfterStep::Kind::wait);
    EXPECT_EQ(steps[2].seconds, 0.1);
    // The draft says only 「メール」, yet finds the macro 「メールを書く」, so part of a name can be enough to
    // point at a macro.
    EXPECT_EQ(d.rules[1].target.macro, fixedId(mailMacro));
    ASSERT_EQ(d.palettes.size(), 1u);
    // The rule refers to 「新しい」, which the same draft creates. This works because palettes are
    // checked before rules, so the new id already exists when the rule looks for the name. The id
    // is not known beforehand, so the test compares it with the draft's own palette.
    EXPECT_EQ(d.rules[1].holdTarget.palette, d.palettes[0].palette.id);
    // The two ways to write a key of a sequence can be mixed: the text "cmd+a" and an object with
    // keyCode 8 and modifiers 256 end up with the same command bit.
    EXPECT_EQ(d.rules[2].target.keys, (std::vector<KeyCombo>{{0, KeyCombo::command}, {8, KeyCombo::command}}));
    EXPECT_EQ(d.rules[3].target.mods, KeyCombo::control | KeyCombo::option);
    // A macro given as a UUID is stored as that id. A plain name that fits no macro is refused
    // instead, as the row unknownMacro shows.
    EXPECT_EQ(d.rules[4].target.macro, fixedId(unknown));
    // The names let the screen describe a target that holds nothing but an id. They cover the
    // stored macros and palettes, also 「挨拶」, which this draft never mentions, and the palettes the
    // draft adds.
    EXPECT_EQ(d.names.at(fixedId(mailMacro)), "メールを書く");
    EXPECT_EQ(d.names.at(fixedId(greetings)), "挨拶");
    EXPECT_EQ(d.names.at(d.palettes[0].palette.id), "新しい");
}

// Each palette in the draft takes another way to its mode. A known id replaces, a known name
// without a usable id appends, and the rest become new palettes.
TEST_F(DraftValuesTest, PaletteModesTakeIdsNamesAndSettings) {
    using Mode = SettingDraft::PaletteChange::Mode;
    const SettingDraft d = check(R"({"palettes":[
        {"name":"  メール "},
        {"name":"挨拶","items":[{"title":"夜","text":"こんばんは"}]},
        {"id":"00000000-0000-4000-8000-00000000000b","items":[]},
        {"id":"00000000-0000-4000-8000-0000000000FF","name":"挨拶","detail":false,"kmGroupUID":"k"},
        {"id":"not a uuid","name":"挨拶","items":[{"macro":"メールを書く"}]},
        {"name":"文字","items":[{"title":"a","text":"b"},"c"]}]})");
    // Two of the six append to the same stored palette; they stay separate changes and are not
    // merged by the check.
    ASSERT_EQ(d.palettes.size(), 6u) << ::testing::PrintToString(d.problems);
    EXPECT_TRUE(d.problems.empty());
    const auto& p = d.palettes;
    // The spaces around the name are cut off before it is compared and stored, and no palette is
    // called 「メール」, so this is a new one.
    EXPECT_EQ(p[0].mode, Mode::new_);
    EXPECT_EQ(p[0].palette.name, "メール");
    EXPECT_TRUE(p[0].palette.items.empty());
    // A new palette without an id in the draft must get one of its own; sharing the id of a stored
    // palette would make adopting it overwrite that palette.
    EXPECT_NE(p[0].palette.id, fixedId(greetings));

    // The name matches the stored palette, so the change carries that palette's id and settings.
    // Its items are only those to be added, here one, and not the full list after adopting.
    EXPECT_EQ(p[1].mode, Mode::append);
    EXPECT_EQ(p[1].palette.id, fixedId(greetings));
    ASSERT_EQ(p[1].palette.items.size(), 1u);
    EXPECT_EQ(p[1].palette.items[0].title, "夜");
    // The draft gives neither this nor detail; both come from the stored palette, so appending
    // does not lose them.
    EXPECT_EQ(p[1].palette.kmGroupUID, "group");
    EXPECT_EQ(p[1].palette.detail, true);

    // The id ends in "0b" while the stored one is written "0B": case does not matter in an id. An
    // empty items list is allowed here because it means emptying the palette, whereas for an
    // append it is the problem in the row appendNothing. The missing name is filled in from the
    // stored palette.
    EXPECT_EQ(p[2].mode, Mode::replace);
    EXPECT_EQ(p[2].palette.name, "挨拶");
    EXPECT_TRUE(p[2].palette.items.empty());

    // The id decides before the name does. It matches no stored palette, so 「挨拶」 leads to a new
    // palette under the given id and not to an append.
    EXPECT_EQ(p[3].mode, Mode::new_);
    EXPECT_EQ(p[3].palette.id, fixedId(unknown));
    // The draft does write kmGroupUID and detail, but neither is taken over from a draft for a new
    // palette.
    EXPECT_EQ(p[3].palette.kmGroupUID, std::nullopt);
    EXPECT_EQ(p[3].palette.detail, std::nullopt);

    // A text that is not a UUID counts as no id, so the check falls back to the name and appends.
    EXPECT_EQ(p[4].mode, Mode::append);
    ASSERT_EQ(p[4].palette.items.size(), 1u);
    // The item has nothing but a macro. That settles its kind, and the macro's name becomes its
    // title. With a UUID there would be no title to take, which is the problem in the row
    // uuidMacroOnly.
    EXPECT_EQ(p[4].palette.items[0].kind, PaletteItem::Kind::macro);
    EXPECT_EQ(p[4].palette.items[0].title, "メールを書く");
    EXPECT_EQ(p[4].palette.items[0].macro, fixedId(mailMacro));

    // The second element, "c", is not an object, and that drops the whole list: the well-formed
    // first item goes too, and no problem is reported.
    EXPECT_EQ(p[5].mode, Mode::new_);
    EXPECT_TRUE(p[5].palette.items.empty());
}

// Covers how an entry finds its application by path or by bundle ID, and which fields come from
// the stored entry when the draft's id matches one.
TEST_F(DraftValuesTest, EntriesFindTheirApplicationsAndKeepWhatTheyMatch) {
    // Has to exist before the check runs, because a path that is not found is a problem and the
    // entry would be missing from the list.
    fs::create_directories(root / "Tools" / "x");
    const SettingDraft d = check(R"({"entries":[
        {"app":"/Applications/My.appliance.app","key":"ctrl+opt+shift+cmd+o","tap":"triple","openPath":"~/a.txt"},
        {"app":"~/Tools/x","title":"  "},
        {"app":"com.apple.mail"},
        {"id":"00000000-0000-4000-8000-00000000000D","app":"com.apple.mail"},
        {"id":"00000000-0000-4000-8000-00000000000D","app":"com.apple.mail","openPath":"","enabled":false},
        {"id":"00000000-0000-4000-8000-0000000000FF","app":"com.apple.mail"}]})");
    ASSERT_EQ(d.entries.size(), 6u) << ::testing::PrintToString(d.problems);
    const auto& e = d.entries;
    // Without a title in the draft the file name serves, with just the final ".app" cut off; the
    // dot inside "My.appliance" stays.
    EXPECT_EQ(e[0].title, "My.appliance");
    EXPECT_EQ(e[0].bundleID, "com.example.appliance");
    EXPECT_EQ(e[0].key, (KeyCombo{31, KeyCombo::hyper}));
    EXPECT_EQ(e[0].tap, TapKind::triple);
    // Stored as written, "~" included, unlike the path of the application, which is expanded to a
    // full path as the next entry shows.
    EXPECT_EQ(e[0].openPath, "~/a.txt");

    EXPECT_EQ(e[1].appPath, (root / "Tools" / "x").string());
    // A plain folder is accepted as the thing to open, but it has no bundle ID to store.
    EXPECT_EQ(e[1].bundleID, std::nullopt);
    // Only a missing title is replaced by the file name; one made of spaces is kept as it is.
    EXPECT_EQ(e[1].title, "  ");

    // With just a bundle ID, the path and the title come from the installed application.
    EXPECT_EQ(e[2].appPath, "/System/Applications/Mail.app");
    EXPECT_EQ(e[2].bundleID, "com.apple.mail");
    EXPECT_EQ(e[2].title, "Mail");
    EXPECT_EQ(e[2].key, std::nullopt);
    EXPECT_TRUE(e[2].enabled);

    // Starts from the stored entry and changes only what the draft's application decides.
    // Comparing whole entries shows that the fields the draft leaves out, such as the key, keep
    // their stored values.
    LaunchEntry kept = context.entries[0];
    kept.title = "Mail";
    kept.appPath = "/System/Applications/Mail.app";
    kept.bundleID = "com.apple.mail";
    EXPECT_EQ(e[3], kept);
    // An empty openPath removes the stored one, while leaving the member out, as in the entry
    // before, keeps it.
    kept.openPath.reset();
    kept.enabled = false;
    EXPECT_EQ(e[4], kept);

    // An id that matches no stored entry is kept for the new one, and the remaining fields take
    // their defaults.
    EXPECT_EQ(e[5].id, fixedId(unknown));
    EXPECT_TRUE(e[5].reopenWindow);
    EXPECT_TRUE(e[5].afterSteps.empty());
}

// Pins the size limit to the byte, and checks that the two kinds of draft share it.
TEST_F(DraftValuesTest, AFileIsReadUpToItsLimitByEitherCheck) {
    const fs::path big = root / "big.json";
    std::string text = R"({"rules":[]})";
    // Pads with spaces, which JSON allows after the object, up to exactly the limit. The error
    // about missing arrays then proves that the file was read and parsed, not refused for its
    // size.
    text.resize(DraftFile::sizeLimit, ' ');
    std::ofstream(big, std::ios::binary) << text;
    EXPECT_EQ(SettingCheck::load(big, context).error, noArray.substr(std::string("エラー ").size()));
    // One byte more is enough to cross the limit.
    std::ofstream(big, std::ios::binary | std::ios::app) << ' ';
    const std::string tooLarge = "ファイルが大きすぎて読めません（8 MB まで）";
    EXPECT_EQ(SettingCheck::load(big, context).error, tooLarge);
    EXPECT_EQ(MacroCheck::load(big, MacroCheck::thisMachine(root.string())).error, tooLarge);
    // A file that does not exist gives the same message as an empty one, as an error in the result
    // and not as an exception.
    EXPECT_EQ(SettingCheck::load(root / "gone.json", context).error, "ファイルを読めませんでした（まだ届いていないか、空です）");
}

// Runs the JSON examples of the guide through the real check, so a change to the format that
// leaves the guide behind fails here.
TEST_F(DraftValuesTest, TheGuidesExamplesCheckClean) {
    const std::string& guide = SettingDrafts::guideText();
    // Counts only blocks without launcher entries and without problems. The fixed total at the end
    // also catches a search that finds no blocks at all, which the checks inside the loop would
    // let pass.
    int blocks = 0;
    for (auto at = guide.find("```json\n"); at != std::string::npos; at = guide.find("```json\n", at)) {
        // Skips the opening fence: three backticks, "json" and the line break are 8 characters.
        at += 8;
        const auto end = guide.find("```", at);
        const SettingDraft d = check(guide.substr(at, end - at));
        EXPECT_FALSE(d.error) << guide.substr(at, end - at);
        // The launcher's example names an application this desktop does not have.
        if (d.entries.empty() && d.problems.size() == 0) ++blocks;
        // Goes on from the closing fence. If a block had none, this would be npos and the next
        // search would end the loop.
        at = end;
    }
    EXPECT_EQ(blocks, 3);
}

} // namespace
} // namespace varnok::testing
