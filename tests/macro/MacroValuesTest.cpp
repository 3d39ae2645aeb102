// The values of macros: the text form of keys, the file's readings, summaries, validity, the tree.

#include "base/Json.h"
#include "base/L10n.h"
#include "macro/Macro.h"
#include "macro/MacroCond.h"
#include "macro/MacroKinds.h"
#include "macro/MacrosFile.h"
#include "support/SimulatedDesktop.h"

#include "base/JsonOutline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using K = MacroStep::Kind;

TEST(KeyComboText, ReadsTheWrittenForms) {
    struct Case {
        const char* text;
        std::optional<KeyCombo> combo;
    };
    // The second number is a set of modifier bits: cmd alone is 0x100 and cmd+shift 0x300, so
    // shift adds 0x200, and a modifier given twice counts once. Symbols stand directly before what
    // follows, so "⌘⇧k" reads and "⌘+k" does not, while words need a plus. One key must come last.
    // Key code 0 is the letter a, not a missing key.
    const Case cases[] = {
        {"cmd+shift+k", KeyCombo{40, 0x300}},
        {"  CMD + Shift +\tK ", KeyCombo{40, 0x300}},
        {"⌘⇧k", KeyCombo{40, 0x300}},
        {"⌃⌥cmd+return", KeyCombo{36, 0x1900}},
        {"k", KeyCombo{40, 0}},
        {"esc", KeyCombo{53, 0}},
        {"escape", KeyCombo{53, 0}},
        {"f12", KeyCombo{111, 0}},
        {"cmd+cmd+a", KeyCombo{0, 0x100}},
        {"⌘+k", std::nullopt},
        {"⌘", std::nullopt},
        {"", std::nullopt},
        {"cmd+", std::nullopt},
        {"cmd++", std::nullopt},
        {"+", std::nullopt},
        {"f13", std::nullopt},
        {"hyper+k", std::nullopt},
        {"fn+k", std::nullopt},
        {"a+k", std::nullopt},
        {"cmd++k", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCombo::parse(c.text), c.combo) << c.text;
    // The sizes of the two name tables are fixed here, so a name added or dropped has to be
    // confirmed in this test.
    EXPECT_EQ(KeyCombo::keyNames().size(), 77u);
    EXPECT_EQ(KeyCombo::modifierNames().size(), 12u);
}

class MacrosFileTest : public ::testing::Test, public SimulatedDesktop {
public:
    MacrosFileTest() : SimulatedDesktop("macros-file"), store(platform) {}
    fs::path file() const { return root / "macros.json"; }
    // Writes past the store, so the file can hold forms that saveMacros would not produce.
    void put(const std::string& text) {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    MacrosLoad load() { return loadMacros(store, file()); }
    Store store;
};

// A missing key takes its default, while a present one with a wrong type or an unknown name fails
// the whole file. An unknown key is ignored and lost at the next save.
TEST_F(MacrosFileTest, ReadsLenientlyAboutMissingKeysAndStrictlyAboutPresentOnes) {
    EXPECT_TRUE(load().isNone());
    put("[]");
    EXPECT_TRUE(load().isLoaded());

    // Five steps: nothing given, a waitFor with nothing else, a key as text, a key in both forms,
    // and key text that cannot be read.
    put(R"([{"name":"M","steps":[{}, {"kind":"waitFor"}, {"kind":"key","keys":"cmd+shift+t"},
        {"kind":"key","key":{"keyCode":1,"modifiers":0},"keys":"cmd+t"}, {"kind":"key","keys":"nonsense+x"}],
        "triggers":[{}], "extra": 1}])");
    const MacrosLoad read = load();
    ASSERT_TRUE(read.isLoaded()) << read.message;
    const Macro& m = read.value.at(0);
    EXPECT_EQ(m.steps[0].kind, K::wait);
    EXPECT_EQ(m.steps[0].seconds, 0.5);
    EXPECT_EQ(m.steps[1].seconds, 0.5);   // a new waitFor step's 10 s is not a missing key's value
    EXPECT_EQ(m.steps[1].mode, "");
    EXPECT_EQ(m.steps[2].key, (KeyCombo{17, 0x300}));
    // The structured "key" wins over "keys"; the text would have given key code 17 with cmd.
    EXPECT_EQ(m.steps[3].key, (KeyCombo{1, 0}));
    // Text that names no key leaves the step without one and does not fail the file. A "keys" that
    // is not text at all does fail it, as a case further down shows.
    EXPECT_EQ(m.steps[4].key, std::nullopt);
    // An empty trigger becomes a daily-style time trigger at 09:00 whose empty mac applies to
    // every machine name.
    const MacroTrigger& t = m.triggers.at(0);
    EXPECT_EQ(t.kind, MacroTrigger::Kind::time);
    EXPECT_EQ(t.time, "09:00");
    EXPECT_EQ(t.mac, "");
    EXPECT_TRUE(t.applies("ANY-MAC"));

    // Written back: "keys" becomes "key", the unknown key is gone, every default is written.
    saveMacros(store, read.value, file());
    std::ifstream in(file());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("\"keys\""), std::string::npos);
    EXPECT_EQ(text.find("\"extra\""), std::string::npos);
    // The optional parts are left out when they are not set, unlike the lists of a step, which are
    // written even when empty.
    EXPECT_EQ(text.find("\"group\""), std::string::npos);
    EXPECT_EQ(text.find("\"offMacs\""), std::string::npos);
    EXPECT_NE(text.find("\"otherwise\": []"), std::string::npos);
    const Json doc = parseJson(text);
    EXPECT_EQ(doc[0]["steps"][2]["key"]["keyCode"], 17);
    // The counts cover each key written for a trigger and for a step without its optional parts. A
    // new field changes them and has to be added here.
    EXPECT_EQ(doc[0]["triggers"][0].size(), 14u);
    EXPECT_EQ(doc[0]["steps"][0].size(), 28u);   // no bundleID, key or macro
    // The written form reads back to the same values, so saving again loses nothing more.
    EXPECT_EQ(load().value, read.value);

    // In turn: an unknown step kind, an unknown spot, a fraction where a whole number belongs, an
    // unknown trigger kind, and number values for "keys" and for "name". The last is an object
    // where the list belongs.
    for (const char* bad : {R"([{"steps":[{"kind":"jump"}]}])", R"([{"steps":[{"spot":"middle"}]}])",
                            R"([{"steps":[{"dx":1.5}]}])", R"([{"triggers":[{"kind":"never"}]}])",
                            R"([{"steps":[{"keys":5}]}])", R"([{"name":7}])", R"({})"}) {
        put(bad);
        const MacrosLoad failed = load();
        ASSERT_TRUE(failed.isFailed()) << bad;
        // rfind with position 0 tests how the message begins. What follows the bracket is the
        // detail, which differs from case to case.
        EXPECT_EQ(failed.message.rfind("マクロのファイルを読めませんでした（", 0), 0u) << failed.message;
    }
}

// A file of zero bytes exists but has no content yet, so it is a failure and not an empty list.
// Saving must refuse as well, or the macros still to arrive would be replaced by the list given
// here.
TEST_F(MacrosFileTest, AnEmptyFileFailsAndIsNeverWrittenOver) {
    put("");
    const MacrosLoad read = load();
    ASSERT_TRUE(read.isFailed());
    EXPECT_EQ(read.message, Store::notHereMessage(L("マクロ")));
    EXPECT_THROW(saveMacros(store, {Macro::make("X")}, file()), StoreError);
    EXPECT_EQ(fs::file_size(file()), 0u);
}

// Branches nested as deep as a step tree may go, in a text of steps.
std::string nestedSteps(int levels) {
    std::string out;
    // Starts at 1 because the wait at the bottom is a level itself: three levels are two branches
    // around one wait.
    for (int i = 1; i < levels; ++i) out += R"({"kind":"ifThen","then":[)";
    out += R"({"kind":"wait"})";
    for (int i = 1; i < levels; ++i) out += "]}";
    return out;
}

// A tree deeper than the limit fails the whole file, at the place where it went too deep, however
// deep it goes (past the JSON depth any file may have, without building it); the steps' own text
// form (the clipboard's) reads through the same reader.
TEST_F(MacrosFileTest, StepsNestedPastTheLimitFailTheFile) {
    // The deepest tree allowed, one level more, and one far past the JSON limit as well.
    for (const int levels : {maxStepDepth, maxStepDepth + 1, 100000}) {
        SCOPED_TRACE(levels);
        const std::string steps = "[" + nestedSteps(levels) + "]";
        put(R"([{"name":"深い","steps":)" + steps + "}]");
        const MacrosLoad read = load();
        if (levels <= maxStepDepth) {
            ASSERT_TRUE(read.isLoaded()) << read.message;
            // The branches around the leaf are not counted as steps of their own.
            EXPECT_EQ(read.value.at(0).count(), 1);   // the one leaf at the bottom
            EXPECT_NO_THROW(decodeJson<std::vector<MacroStep>>(steps));
            continue;
        }
        ASSERT_TRUE(read.isFailed());
        // Each level of steps adds an object and a list to the JSON, hence the factor of two. 65
        // levels give 133, below 512, so the step limit reports; 100000 levels pass the JSON
        // limit, which reports first. Both limits also stand as numbers in the expected messages.
        if (2 * levels + 3 > maxJsonDepth) {
            EXPECT_EQ(read.message, "マクロのファイルを読めませんでした（JSON の入れ子が 512 段を超えています）");
        } else {
            // Only the beginning of the path is checked, since the whole of it repeats ".then[0]"
            // for every level.
            EXPECT_EQ(read.message.rfind("マクロのファイルを読めませんでした（[0].steps[0].then[0].then[0]", 0), 0u)
                << read.message.substr(0, 200);
            EXPECT_NE(read.message.find("手順の入れ子が 64 段を超えています"), std::string::npos);
        }
        EXPECT_THROW(decodeJson<std::vector<MacroStep>>(steps), JsonError);
    }
}

// Saving and reading generated macros with nested branches and triggers gives them back equal.
TEST_F(MacrosFileTest, GeneratedMacrosRoundTrip) {
    // A fixed seed draws the same numbers in each run, so a failure comes back with the same shape
    // of macros; only the random ids differ.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A std::function, because the lambda calls itself for the steps inside a branch.
    std::function<MacroStep(int)> step = [&](int depth) {
        // Draws the kinds numbered 0 to 24. A kind with a higher number is not generated until
        // this range grows, and the same goes for the other enums cast from pick.
        MacroStep s = MacroStep::make(static_cast<K>(pick(25)));
        s.text = std::string("t\"\\/\n") + std::to_string(pick(1000));
        // Eighths are exact in binary, so the values have short decimal forms.
        s.seconds = pick(100) / 8.0;
        s.dx = pick(2000) - 1000;
        if (pick(2)) s.bundleID = "com.example.x";
        if (pick(2)) s.key = KeyCombo{static_cast<std::uint32_t>(pick(120)), 0x100};
        if (pick(2)) s.macro = Uuid::random();
        s.days = {pick(8), pick(8)};
        s.spot = static_cast<WindowSpot>(pick(19));
        // Branches stop at depth 3, which keeps the trees finite. The inner loop runs down to 0
        // and so adds one to three steps, each to then or otherwise at random, whatever the kind.
        if (depth < 3 && holdsSteps(s.kind))
            for (int i = pick(3); i >= 0; --i) (pick(2) ? s.then : s.otherwise).push_back(step(depth + 1));
        return s;
    };
    std::vector<Macro> list;
    for (int i = 0; i < 30; ++i) {
        Macro m = Macro::make("マクロ " + std::to_string(i));
        // One to six steps, as this loop includes 0; the one for triggers stops before it and
        // gives none to two.
        for (int j = pick(6); j >= 0; --j) m.steps.push_back(step(0));
        for (int j = pick(3); j > 0; --j) {
            MacroTrigger t = MacroTrigger::make(static_cast<MacroTrigger::Kind>(pick(7)), pick(2) ? "MAC" : "");
            t.repeatMode = static_cast<MacroTrigger::Repeat>(pick(3));
            t.event = static_cast<MacroTrigger::AppEvent>(pick(2));
            // Up to 39, beyond any month. The file must keep values that isValid refuses, not
            // correct them.
            t.day = pick(40);
            m.triggers.push_back(t);
        }
        if (pick(2)) m.group = "g";
        // The empty name is kept as well, although it matches no machine.
        if (pick(2)) m.offMacs = {"A", ""};
        if (pick(2)) m.kmMacroUID = "KM";
        list.push_back(m);
    }
    saveMacros(store, list, file());
    const MacrosLoad read = load();
    ASSERT_TRUE(read.isLoaded()) << read.message;
    EXPECT_EQ(read.value, list);
}

// Starts from the defaults make gives the kind, so each case states only what differs from a new
// step.
MacroStep stepOf(K kind, std::function<void(MacroStep&)> f = {}) {
    MacroStep s = MacroStep::make(kind);
    if (f) f(s);
    return s;
}

TEST(MacroSummaries, DescribeEachKind) {
    const Uuid known = Uuid::random();
    // The summary of a callMacro step asks this lookup for the name. An id it does not know gives
    // the same text as a step with no macro.
    MacroNames::install([known](const Uuid& id) -> std::optional<std::string> {
        if (id == known) return "月次";
        return std::nullopt;
    });
    struct Case {
        MacroStep step;
        std::string summary;
    };
    // Empty addresses are skipped before the first is shown and the others counted, so three
    // entries with one empty give one page and "1 more". Text is cut after 24 characters, not
    // bytes: the Japanese sample has exactly 24 with its line break, which shows as a space, and
    // stays whole. An unknown mode falls back to a default in editText, but not in windowOp.
    // Weekdays keep the order given, and 0 reads as Saturday like 7.
    const Case cases[] = {
        {stepOf(K::openPages, [](MacroStep& s) { s.urls = {"", "https://www.example.com/a", "http://b.org"}; }),
         "www.example.com ほか 1ページ"},
        {stepOf(K::openPages, [](MacroStep& s) { s.urls = {"", ""}; }), "（ページがありません）"},
        {stepOf(K::openPages, [](MacroStep& s) { s.urls = {"not an address"}; s.newWindow = true; }),
         "not an address（新しいウインドウ）"},
        {stepOf(K::openApp, [](MacroStep& s) { s.appPath = "/Applications/My.appliance.app"; }), "My.appliance"},
        {stepOf(K::openApp), "（アプリがありません）"},
        {stepOf(K::text, [](MacroStep& s) { s.text = std::string(30, 'x'); }), "「" + std::string(24, 'x') + "…」"},
        {stepOf(K::text, [](MacroStep& s) { s.text = "一二三四五六七八九十一二三四五六七八九十一二\n四"; }),
         "「一二三四五六七八九十一二三四五六七八九十一二 四」"},
        {stepOf(K::wait, [](MacroStep& s) { s.seconds = 0.5; }), "0.5 秒"},
        {stepOf(K::wait, [](MacroStep& s) { s.seconds = 0; }), "0.0 秒"},
        {stepOf(K::wait, [](MacroStep& s) { s.seconds = 10; }), "10 秒"},
        {stepOf(K::wait, [](MacroStep& s) { s.seconds = 1.25; }), "1.25 秒"},
        {stepOf(K::click, [](MacroStep& s) { s.dx = 10; s.dy = 20; s.clicks = 2; }), "ウインドウの左上から 横 10・縦 20（ダブルクリック）"},
        {stepOf(K::click, [](MacroStep& s) { s.mode = "image"; s.path = "/p/ok.png"; }), "画像 ok.png の所"},
        {stepOf(K::repeatSteps, [](MacroStep& s) { s.count = 3; }), "3 回"},
        {stepOf(K::repeatSteps, [](MacroStep& s) { s.mode = "lines"; s.varName = "行たち"; }), "行たち の1行ずつ"},
        {stepOf(K::callMacro, [](MacroStep& s) { s.macro = Uuid::random(); }), "（なし）"},
        {stepOf(K::callMacro, [&](MacroStep& s) { s.macro = known; }), "月次"},
        {stepOf(K::editText, [](MacroStep& s) { s.varName = "v"; s.mode = "nonsense"; }), "v: 空白を取る"},
        {stepOf(K::setVar, [](MacroStep& s) { s.varName = "v"; }), "v ← 「」"},
        {stepOf(K::clipboard, [](MacroStep& s) { s.mode = "get"; s.varName = "c"; }), "c ← クリップボード"},
        {stepOf(K::shell, [](MacroStep& s) { s.text = "ls"; s.varName = "out"; }), "ls → out"},
        {stepOf(K::placeWindow, [](MacroStep& s) { s.spot = WindowSpot::topLeft; s.dx = 5; s.dy = 6; }), "左上から 横 5・縦 6"},
        {stepOf(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "新規"}; }), "ファイル / 新規"},
        {stepOf(K::ifMac, [](MacroStep& s) { s.macs = {"A", "B"}; }), "A・B"},
        {stepOf(K::waitFor, [](MacroStep& s) { s.bundleID = "com.x"; }), "前にあるアプリが com.x（最大 10 秒）"},
        {stepOf(K::ifThen, [](MacroStep& s) { s.mode = "weekday"; s.days = {7, 1, 0}; }), "土・日・土"},
        {stepOf(K::ifThen, [](MacroStep& s) { s.mode = "time"; s.start = "22:00"; s.end = "06:00"; }), "22:00〜06:00"},
        {stepOf(K::ifThen, [](MacroStep& s) { s.mode = "var"; s.varName = "v"; }), "v が空でない"},
        {stepOf(K::fileOp, [](MacroStep& s) { s.mode = "copy"; s.path = "~/a/{名前}"; s.dest = "/b/c/"; }), "{名前} を c へ複製"},
        {stepOf(K::fileOp, [](MacroStep& s) { s.mode = "rename"; s.path = "/a/b.txt"; s.dest = "{新}"; }), "b.txt → {新}"},
        {stepOf(K::chromeTab, [](MacroStep& s) { s.mode = "url"; s.varName = "u"; }), "u ← URL"},
        {stepOf(K::windowOp, [](MacroStep& s) { s.mode = "sideways"; }), "（やり方がありません）"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.step.summary(), c.summary) << caseName(c.step.kind);
    // The lookup is shared by the whole process, so it is cleared for the tests that run after
    // this one.
    MacroNames::install({});
}

TEST(MacroValidity, FollowsEachKindsNeeds) {
    struct Case {
        MacroStep step;
        bool valid;
    };
    // Some results are easy to break. A bundleID that is set but empty is enough for openApp,
    // while none at all is not. A name made of spaces, tabs or U+3000 is blank, but a line break
    // is not. A count of 0 matters only when repeating by count, and an unknown fileOp mode needs
    // no destination although move does.
    const Case cases[] = {
        {stepOf(K::menu, [](MacroStep& s) { s.menu = {"a"}; }), false},
        {stepOf(K::menu, [](MacroStep& s) { s.menu = {"a", "b"}; }), true},
        {stepOf(K::openApp, [](MacroStep& s) { s.bundleID = ""; }), true},
        {stepOf(K::openApp), false},
        {stepOf(K::editText, [](MacroStep& s) { s.varName = "v"; s.mode = "replace"; s.find = " "; }), true},
        {stepOf(K::editText, [](MacroStep& s) { s.varName = "v"; s.mode = "replace"; }), false},
        {stepOf(K::editText, [](MacroStep& s) { s.varName = "v"; s.mode = "upper"; }), true},
        {stepOf(K::text, [](MacroStep& s) { s.text = "   "; }), true},
        {stepOf(K::setVar, [](MacroStep& s) { s.varName = " \t\u3000"; }), false},
        {stepOf(K::setVar, [](MacroStep& s) { s.varName = "\n"; }), true},
        {stepOf(K::repeatSteps, [](MacroStep& s) { s.count = 0; }), false},
        {stepOf(K::repeatSteps, [](MacroStep& s) { s.count = 0; s.mode = "lines"; s.varName = "v"; }), true},
        {stepOf(K::chromeTab, [](MacroStep& s) { s.mode = "close"; }), true},
        {stepOf(K::click, [](MacroStep& s) { s.mode = "screen"; }), true},
        {stepOf(K::waitFor, [](MacroStep& s) { s.mode = "time"; }), false},
        {stepOf(K::ifThen, [](MacroStep& s) { s.mode = "time"; }), true},
        {stepOf(K::windowOp, [](MacroStep& s) { s.mode = "sideways"; }), false},
        {stepOf(K::fileOp, [](MacroStep& s) { s.path = "/a"; s.mode = "move"; }), false},
        {stepOf(K::fileOp, [](MacroStep& s) { s.path = "/a"; s.mode = "nonsense"; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.step.ownValid(), c.valid) << caseName(c.step.kind) << " " << c.step.mode;

    // ownValid looks at the step alone, isValid also at the steps inside it. The branch has its
    // bundleID, but the empty text step in otherwise makes the whole invalid.
    MacroStep branch = stepOf(K::ifThen, [](MacroStep& s) { s.bundleID = "x"; });
    branch.otherwise.push_back(stepOf(K::text));
    EXPECT_TRUE(branch.ownValid());
    EXPECT_FALSE(branch.isValid());
}

TEST(StepTreeTest, CountsFindsInsertsAndMoves) {
    MacroStep branch = stepOf(K::ifThen);
    branch.then = {stepOf(K::wait), stepOf(K::wait)};
    branch.otherwise = {stepOf(K::wait)};
    MacroStep repeat = stepOf(K::repeatSteps);
    repeat.then = {stepOf(K::wait), stepOf(K::wait)};
    // A branch counts only its contents, 2 + 1 = 3, while a repeat counts itself too, 1 + 2 = 3.
    EXPECT_EQ(Macro::make("a", {branch}).count(), 3);
    EXPECT_EQ(Macro::make("b", {repeat}).count(), 3);

    std::vector<MacroStep> list{branch, stepOf(K::wait)};
    const Uuid inner = branch.then[1].id;
    const auto before = list;
    // A step cannot move into its own lists or into those of a step inside it, as it would leave
    // the tree together with its target. An insert into an unknown step is refused as well. All
    // three must return false before changing anything.
    EXPECT_FALSE(StepTree::move(list, branch.id, StepSlot{branch.id, 0}, std::nullopt));
    EXPECT_FALSE(StepTree::move(list, branch.id, StepSlot{branch.then[0].id, 1}, std::nullopt));
    EXPECT_FALSE(StepTree::insert(list, stepOf(K::wait), StepSlot{Uuid::random(), 0}, std::nullopt));
    EXPECT_EQ(list, before);
    // A before that is not in the target list itself appends.
    EXPECT_TRUE(StepTree::move(list, list[1].id, StepSlot{}, inner));
    // Takes the step out of the branch and puts it at the end of the top level, which is what an
    // empty StepSlot stands for. The branch is left with one of its two steps.
    ASSERT_TRUE(StepTree::move(list, inner, StepSlot{}, std::nullopt));
    EXPECT_EQ(list.back().id, inner);
    EXPECT_EQ(StepTree::find(list, branch.id)->then.size(), 1u);

    // A duplicate id deeper down: the top-level one goes.
    std::vector<MacroStep> dup{stepOf(K::ifMac), stepOf(K::wait)};
    // Pushes a copy, so both steps carry the same id. remove may take only one of them, and the
    // top level is searched before the branches.
    dup[0].then.push_back(dup[1]);
    const auto removed = StepTree::remove(dup, dup[1].id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(dup.size(), 1u);
    EXPECT_EQ(dup[0].then.size(), 1u);

    Macro m = Macro::make("m", {branch});
    m.triggers.push_back(MacroTrigger::make(MacroTrigger::Kind::start, ""));
    m.kmMacroUID = "km";
    // A copy to be kept beside the original: the macro, its nested steps and its triggers all get
    // new ids, and kmMacroUID is dropped so that only the original carries it. The contents stay
    // the same.
    const Macro r = m.renewed();
    EXPECT_NE(r.id, m.id);
    EXPECT_NE(r.steps[0].then[0].id, m.steps[0].then[0].id);
    EXPECT_NE(r.triggers[0].id, m.triggers[0].id);
    EXPECT_EQ(r.kmMacroUID, std::nullopt);
    EXPECT_EQ(r.steps[0].then[0].kind, m.steps[0].then[0].kind);
}

// A listed name matches when the machine's name contains it. The empty string is contained in
// every name, so it has to be passed over, or one blank entry would match all machines.
TEST(MacroMachines, MatchByContainmentInAnyCase) {
    EXPECT_TRUE(macsMatch({"test-mac"}, "TEST-MAC"));
    EXPECT_TRUE(macsMatch({"mac"}, "TEST-MAC"));
    EXPECT_FALSE(macsMatch({"", "OTHER"}, "TEST-MAC"));
    Macro m = Macro::make("m");
    m.offMacs = {"test"};
    m.triggers.push_back(MacroTrigger::make(MacroTrigger::Kind::start, ""));
    EXPECT_TRUE(m.offHere("MY-TEST-MAC"));
    EXPECT_FALSE(m.offHere(""));
    // On a machine where the macro is off, triggersOf gives nothing even though the trigger itself
    // applies everywhere.
    EXPECT_TRUE(m.triggersOf(MacroTrigger::Kind::start, "MY-TEST-MAC").empty());
    EXPECT_EQ(m.triggersOf(MacroTrigger::Kind::start, "OTHER").size(), 1u);
}

TEST(MacroConditions, TimesWeekdaysAndTheRest) {
    // Hours times 60 plus minutes, 9 * 60 = 540. The text is split at the colons and pieces that
    // are no number are dropped, so "x:07:30" and "7::30" both leave 7 and 30. Exactly two numbers
    // must remain, which "7" and "7:30:00" fail, with hours below 24 and minutes below 60.
    EXPECT_EQ(MacroCond::minutes("09:00"), 540);
    EXPECT_EQ(MacroCond::minutes(" 7 : 5 "), 425);
    EXPECT_EQ(MacroCond::minutes("9:5"), 545);
    EXPECT_EQ(MacroCond::minutes("x:07:30"), 450);
    EXPECT_EQ(MacroCond::minutes("7::30"), 450);
    for (const char* bad : {"24:00", "7:60", "09:60", "7", "7:30:00", ""}) EXPECT_EQ(MacroCond::minutes(bad), std::nullopt) << bad;

    // 2026-01-05 is a Monday; the zone is fixed so that the hours are the ones written.
    const TimePoint monday = 1767571200;   // 00:00 UTC
    auto at = [&](int h, int m) { return monday + h * 3600 + m * 60; };
    MacroCond::Context ctx;
    ctx.around.timeZone = "UTC";
    // A span whose end is earlier than its start runs over midnight: 23:30 and 05:59 are inside.
    // The end itself is outside, so 06:00 no longer holds.
    MacroStep span = stepOf(K::ifThen, [](MacroStep& s) { s.mode = "time"; s.start = "22:00"; s.end = "06:00"; });
    for (auto [h, m, holds] : {std::tuple{23, 30, true}, {5, 59, true}, {6, 0, false}, {21, 59, false}}) {
        ctx.now = at(h, m);
        EXPECT_EQ(MacroCond::check(span, ctx), holds) << h << ":" << m;
    }
    // The clock still stands at 21:59 from the last case. With start and end equal the condition
    // does not hold there, so such a span is not read as the whole day.
    span.end = "22:00";
    EXPECT_FALSE(MacroCond::check(span, ctx));
    // Days run from 1 for Sunday to 7 for Saturday, so the Monday is 2 and not in the list.
    MacroStep days = stepOf(K::ifThen, [](MacroStep& s) { s.mode = "weekday"; s.days = {1, 7}; });
    ctx.now = at(12, 0);
    EXPECT_FALSE(MacroCond::check(days, ctx));
    ctx.now = at(12, 0) - 86400;   // Sunday
    EXPECT_TRUE(MacroCond::check(days, ctx));
    EXPECT_EQ(MacroCond::summary(days), "日・土");

    MacroStep var = stepOf(K::ifThen, [](MacroStep& s) { s.mode = "var"; s.varName = "v"; });
    // A variable that was never set counts as empty; the condition asks for one that is not.
    EXPECT_FALSE(MacroCond::check(var, ctx));
    ctx.vars["v"] = "abc";
    EXPECT_TRUE(MacroCond::check(var, ctx));
    // An unknown mode is checked like the front app. Bundle ids are compared with their case,
    // unlike the names of machines.
    MacroStep front = stepOf(K::ifThen, [](MacroStep& s) { s.mode = "nonsense"; s.bundleID = "com.A"; });
    ctx.front = "com.a";
    EXPECT_FALSE(MacroCond::check(front, ctx));
    ctx.front = "com.A";
    EXPECT_TRUE(MacroCond::check(front, ctx));
    // No variable has this name, so the braces stay as plain text and are looked for in the title
    // as they stand.
    MacroStep window = stepOf(K::ifThen, [](MacroStep& s) { s.mode = "window"; s.text = "{無い}"; });
    ctx.windowTitle = [] { return std::optional<std::string>("件名 {無い} の画面"); };
    EXPECT_TRUE(MacroCond::check(window, ctx));
}

TEST(MacroTriggers, SummariesValidityAndDueTimes) {
    MacroTrigger weekly = MacroTrigger::make(MacroTrigger::Kind::time, "");
    weekly.repeatMode = MacroTrigger::Repeat::weekly;
    // Given out of order on purpose: the trigger's summary sorts the days, where the weekday
    // condition of a step shows them as given.
    weekly.days = {6, 2, 4};
    EXPECT_EQ(weekly.summary(), "毎週 月・水・金 09:00");
    weekly.days.clear();
    EXPECT_FALSE(weekly.isValid());
    MacroTrigger daily = MacroTrigger::make(MacroTrigger::Kind::time, "MAC");
    EXPECT_EQ(daily.summary(), "毎日 09:00（MAC だけ）");
    // The day is checked against its range even for a daily trigger.
    daily.day = 32;
    EXPECT_FALSE(daily.isValid());

    MacroTrigger abbr = MacroTrigger::make(MacroTrigger::Kind::abbr, "");
    // An abbreviation needs two characters or more and may not contain a space or tab.
    for (auto [text, ok] : {std::pair{"a", false}, {"a b", false}, {"a\tb", false}, {"ab", true}, {"x;a", true}}) {
        abbr.abbr = text;
        EXPECT_EQ(abbr.isValid(), ok) << text;
    }
    MacroTrigger folder = MacroTrigger::make(MacroTrigger::Kind::folder, "");
    folder.path = "  ";
    EXPECT_FALSE(folder.isValid());
    folder.path = "~/Downloads";
    EXPECT_EQ(folder.summary(), "~/Downloads に入ったとき");
    MacroTrigger app = MacroTrigger::make(MacroTrigger::Kind::app, "");
    // A name is enough for the summary but does not make the trigger valid.
    app.appName = "Mail";
    EXPECT_FALSE(app.isValid());
    EXPECT_EQ(app.summary(), "Mail を開いたとき");

    // Monthly on day 31 runs on the last day of shorter months.
    MacroTrigger monthly = MacroTrigger::make(MacroTrigger::Kind::time, "");
    monthly.repeatMode = MacroTrigger::Repeat::monthly;
    monthly.day = 31;
    const TimePoint jan1 = 1767225600;   // 2026-01-01 00:00 UTC
    std::vector<int> dueDays;
    // 151 days cover January to the end of May 2026. d counts from 0 at January 1, so January 31
    // is 30 and February 28 is 31 + 28 - 1 = 58.
    for (int d = 0; d < 151; ++d) {
        const TimePoint nine = jan1 + d * 86400.0 + 9 * 3600;
        if (monthly.matches(nine, "UTC")) dueDays.push_back(d);
        // The trigger keeps its default time of 09:00 and is due in that minute only; a minute
        // later it no longer matches, even on the right day.
        EXPECT_FALSE(monthly.matches(nine + 60, "UTC"));
    }
    EXPECT_EQ(dueDays, (std::vector<int>{30, 58, 89, 119, 150}));   // Jan 31, Feb 28, Mar 31, Apr 30, May 31
}

} // namespace
} // namespace varnok::testing
