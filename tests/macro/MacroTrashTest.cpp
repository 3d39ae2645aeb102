// The macro trash without the model: what taking a macro out and putting it back do to the three
// lists, the keep period, the merge of two Macs' changes and the file.

#include "base/Files.h"
#include "base/IsoDate.h"
#include "base/Json.h"
#include "keyboard/FeatureSwitch.h"
#include "macro/MacroTrash.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// With hold set, the macro goes into holdTarget and target keeps what make gave it. The difference
// matters because take looks at target alone: a rule that names the macro only in holdTarget is
// left where it is.
RemapRule macroRule(const Uuid& macro, bool hold = false) {
    RemapRule r = RemapRule::make(true, 0, 0, RemapTrigger::press);
    RemapTarget t = RemapTarget::make(RemapTargetKind::macro);
    t.macro = macro;
    (hold ? r.holdTarget : r.target) = t;
    return r;
}

PaletteItem text(const std::string& title) { return PaletteItem::make(PaletteItem::Kind::text, title, title); }

// The link to the macro is its id; the title is free text of the item. That lets one palette hold
// two items for the same macro, told apart as "M1" and "M2".
PaletteItem runs(const Uuid& macro, const std::string& title) {
    PaletteItem i = PaletteItem::make(PaletteItem::Kind::macro, title);
    i.macro = macro;
    return i;
}

// Comparing titles in order checks which items are present and where they stand in one step,
// without the items' other values.
std::vector<std::string> titles(const KeyPalette& p) {
    std::vector<std::string> out;
    for (const auto& i : p.items) out.push_back(i.title);
    return out;
}

// Three lists in which one macro is used in several places: second in macros, the target of rules
// 1 and 3, the hold target of rule 2, and palette items 1 and 3. It stands apart from the gtest
// fixture so that a test with many cases can make a new one for each.
struct TrashLists {
    // The members below have their initial values, ids included, before this body runs. The lists
    // receive copies, so take and putBack change palettes[0] while the member palette keeps its
    // four items and serves only for its id.
    TrashLists() {
        macros = {other, m};
        rules = {keyRule, macroRule(m.id), macroRule(m.id, true), macroRule(m.id)};
        palette.items = {text("A"), runs(m.id, "M1"), text("B"), runs(m.id, "M2")};
        palettes = {palette};
    }
    // Takes m out of the member lists in place, with a fixed machine and time that the tests can
    // compare. The entry returned holds what putBack needs. EXPECT is used because ASSERT works
    // only in functions that return void.
    TrashedMacro taken() {
        auto e = MacroTrash::take(m.id, macros, rules, palettes, "Studio", 1000);
        EXPECT_TRUE(e);
        return *e;
    }

    // Stands before m in macros, so that the end (1) and the front (0) are different positions
    // once m is out.
    Macro other = Macro::make("ほか");
    Macro m = Macro::make("消す", {MacroStep::make(MacroStep::Kind::wait)});
    // Names no macro and so has to come through both taking and putting back untouched, at the
    // front of the rules.
    RemapRule keyRule = RemapRule::make(true, 3, 0, RemapTrigger::press);
    KeyPalette palette = KeyPalette::make("P");
    std::vector<Macro> macros;
    std::vector<RemapRule> rules;
    std::vector<KeyPalette> palettes;
};

class TrashListsTest : public ::testing::Test, public TrashLists {};

TEST_F(TrashListsTest, TakingKeepsTheRulesAndItemsWithTheirPlaces) {
    // A copy, as take removes rules from the list itself and the expected values are picked by
    // their old positions.
    const auto before = rules;
    const TrashedMacro e = taken();
    EXPECT_EQ(e.macro, m);
    EXPECT_EQ(e.deletedAt, 1000);
    EXPECT_EQ(e.machine, "Studio");
    EXPECT_EQ(e.rules, (std::vector<RemapRule>{before[1], before[3]}));
    // ASSERT, because the lines below index into the two slots.
    ASSERT_EQ(e.paletteItems.size(), 2u);
    // The indexes are positions in the palette as it was before anything left it. "M2" is recorded
    // at 3, although it would stand at 2 once "M1" is out; putBack relies on this to rebuild A,
    // M1, B, M2.
    EXPECT_EQ(e.paletteItems[0].index, 1);
    EXPECT_EQ(e.paletteItems[1].index, 3);
    EXPECT_EQ(e.paletteItems[1].palette, palette.id);
    EXPECT_EQ(macros, std::vector<Macro>{other});
    // The rule that runs it only through its hold target stays.
    EXPECT_EQ(rules, (std::vector<RemapRule>{before[0], before[2]}));
    EXPECT_EQ(titles(palettes[0]), (std::vector<std::string>{"A", "B"}));

    // A second take of the same id finds no such macro. It must return nothing and leave all three
    // lists as they are, including the rule whose hold target still names the macro.
    const auto lists = std::tuple(macros, rules, palettes);
    EXPECT_EQ(MacroTrash::take(m.id, macros, rules, palettes, "Studio", 1000), std::nullopt);
    EXPECT_EQ(std::tuple(macros, rules, palettes), lists);
}

// Each case takes the macro out, lets something happen to the lists, and puts it back at a given
// position. Macro, rules and items are each checked, then the whole call is repeated.
TEST_F(TrashListsTest, PuttingBack) {
    struct Case {
        const char* name;
        // Runs between taking and putting back; an empty function means that nothing happened.
        std::function<void(TrashLists&)> meanwhile;
        // The position asked for in the list of macros. None means the end, and values outside the
        // list are brought to its nearest end.
        std::optional<std::int64_t> at;
        std::vector<std::string> items;   // of the palette; empty: the palette is gone
        // Where the macro is expected. One other macro remains after the take, so the possible
        // positions are 0 and 1: 99 becomes 1 and -4 becomes 0.
        std::size_t macroAt;
    };
    // In the case without B the palette is down to A. M1 goes in at 1, giving A, M1; the slot
    // index 3 of M2 is then past the end, so it goes last.
    const std::vector<Case> cases{
        {"unchanged", {}, std::nullopt, {"A", "M1", "B", "M2"}, 1},
        {"B gone meanwhile", [](TrashLists& t) { t.palettes[0].items.pop_back(); }, 0, {"A", "M1", "M2"}, 0},
        {"the palette gone", [](TrashLists& t) { t.palettes.clear(); }, 1, {}, 1},
        {"a position past the end", {}, 99, {"A", "M1", "B", "M2"}, 1},
        {"a negative position", {}, -4, {"A", "M1", "B", "M2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New lists for each case, since taking, the change meanwhile and putting back all edit
        // them. Their ids are new too, which is why the expected rules are read from t and not
        // from the fixture.
        TrashLists t;
        const auto rulesBefore = t.rules;
        const TrashedMacro e = t.taken();
        // An empty std::function throws std::bad_function_call when called, hence the test first.
        if (c.meanwhile) c.meanwhile(t);
        MacroTrash::putBack(e, t.macros, t.rules, t.palettes, c.at);
        // ASSERT, because macroAt is used as an index right after.
        ASSERT_EQ(t.macros.size(), 2u);
        EXPECT_EQ(t.macros[c.macroAt], t.m);
        // Rules come back at the end, in their old order.
        EXPECT_EQ(t.rules, (std::vector<RemapRule>{rulesBefore[0], rulesBefore[2], rulesBefore[1], rulesBefore[3]}));
        // A palette removed meanwhile is not made again: its items are dropped, while the macro
        // and its rules still come back.
        if (c.items.empty()) {
            EXPECT_TRUE(t.palettes.empty());
        } else {
            EXPECT_EQ(titles(t.palettes[0]), c.items);
        }
        // A second time changes nothing.
        const auto lists = std::tuple(t.macros, t.rules, t.palettes);
        // Putting back must be idempotent. What is already in the lists may not be added a second
        // time, even when the same position is asked for again.
        MacroTrash::putBack(e, t.macros, t.rules, t.palettes, c.at);
        EXPECT_EQ(std::tuple(t.macros, t.rules, t.palettes), lists);
    }
}

// The slots go in from the lowest index up, not in the order they are stored. With M2 at -1 and M1
// at 1, A, B becomes M2, A, B and then M2, M1, A, B. In stored order the result would have been
// M2, A, M1, B.
TEST_F(TrashListsTest, ANegativeSlotIndexGoesToTheFront) {
    TrashedMacro e = taken();
    e.paletteItems[1].index = -1;
    MacroTrash::putBack(e, macros, rules, palettes);
    EXPECT_EQ(titles(palettes[0]), (std::vector<std::string>{"M2", "M1", "A", "B"}));
    EXPECT_EQ(macros.back(), m);   // no position: the end
}

class TrashKeepTest : public ::testing::Test, public SimulatedDesktop {
public:
    TrashKeepTest() : SimulatedDesktop("macro-trash-keep") {}
    // The age is decided by deletedAt alone. Each call makes its own macro, so two entries from
    // here are never the same deletion.
    TrashedMacro at(TimePoint t) {
        TrashedMacro e;
        e.macro = Macro::make("x");
        e.deletedAt = t;
        return e;
    }
};

// Each case pairs a stored limit with the age of one entry. The limit itself is already too old:
// exactly 30 days goes, one second less stays. A stored 14 behaves like 30, as the pair around 30
// days shows, while 7 is taken as it is: with 30 the entry of 8 days would have stayed.
TEST_F(TrashKeepTest, PurgeDropsTheEntriesAsOldAsTheLimit) {
    // Made once for all cases, so trashDays() has to follow what is written to the defaults after
    // this point.
    FeatureSwitch switches(&services.defaults, nullptr, nullptr);
    const TimePoint now = 2'000'000'000;
    struct Case {
        std::optional<int> stored;
        // In seconds. A negative age is a deletion dated after now, which purge keeps.
        double age;
        bool kept;
    };
    for (const Case& c : std::vector<Case>{{30, 30 * 86400.0, false},
                                           {30, 30 * 86400.0 - 1, true},
                                           {30, -3600, true},   // a clock that ran ahead elsewhere
                                           {14, 30 * 86400.0 - 1, true},
                                           {14, 30 * 86400.0, false},
                                           {7, 8 * 86400.0, false},
                                           {90, 89 * 86400.0, true},
                                           {std::nullopt, 31 * 86400.0, false}}) {
        // A limit that is not stored appears as 0 days in the trace.
        SCOPED_TRACE(std::to_string(c.stored.value_or(0)) + " days, age " + std::to_string(c.age));
        if (c.stored) {
            // The defaults last through the whole loop, so the case without a stored limit has to
            // remove the value the case before it left.
            services.defaults.set(FeatureSwitch::trashDaysKey, *c.stored);
        } else {
            services.defaults.remove(FeatureSwitch::trashDaysKey);
        }
        // The second entry is a minute old and stays under every limit used here. The result
        // therefore has two entries or one, and back() can be read without a check.
        const auto list = std::vector<TrashedMacro>{at(now - c.age), at(now - 60)};
        const auto kept = MacroTrash::purge(list, now, switches.trashDays());
        EXPECT_EQ(kept.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(kept.back(), list.back());
    }
}

// A three-way merge. An entry that base has and one side lacks was restored or emptied on that
// side, so it goes; an entry that base lacks is a new deletion and stays. Without base, the two
// could not be told apart.
TEST(TrashMergeTest, ByMacroIdAgainstWhatWasLastSeen) {
    auto entry = [](const Macro& m, TimePoint at) {
        TrashedMacro e;
        e.macro = m;
        e.deletedAt = at;
        return e;
    };
    const Macro a = Macro::make("a"), b = Macro::make("b"), c = Macro::make("c");
    // a1 and a2 are the same macro deleted at 10 and again at 40. As a2 differs from the a1 in
    // base, it counts as a new deletion and survives the other side having none.
    const TrashedMacro a1 = entry(a, 10), b1 = entry(b, 20), c1 = entry(c, 30), a2 = entry(a, 40);
    using List = std::vector<TrashedMacro>;
    struct Case {
        const char* name;
        // base is what was last seen, mine the list here, theirs the list from the other Mac.
        // merged is compared with its order: the latest deletedAt first, whatever the order of the
        // three inputs.
        List base, mine, theirs, merged;
    };
    for (const Case& t : std::vector<Case>{
             {"both deleted one", {}, {a1}, {b1}, {b1, a1}},
             {"restored here, another deleted there", {a1}, {}, {a1, b1}, {b1}},
             {"emptied there while deleted here", {a1}, {b1, a1}, {}, {b1}},
             {"emptied here while deleted there", {a1}, {}, {b1, a1}, {b1}},
             {"restored there, deleted again here later", {a1}, {a2}, {}, {a2}},
             {"the later deletion of one macro wins", {}, {a1}, {a2}, {a2}},
             {"nothing changed", {a1, b1}, {b1, a1}, {b1, a1}, {b1, a1}},
             {"newest first", {}, {a1, c1}, {b1}, {c1, b1, a1}},
         }) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(MacroTrash::merge(t.base, t.mine, t.theirs), t.merged);
    }
}

class TrashFileTest : public ::testing::Test, public SimulatedDesktop {
public:
    TrashFileTest() : SimulatedDesktop("macro-trash-file"), store(platform) {
        services.defaults.set("syncMode", std::string("local"));
    }
    fs::path file() const { return MacroTrash::file(store); }
    // Writes the bytes past the store, so that a test can set up files the store would not write
    // itself. Binary mode keeps every byte as given, and the folder may not exist before the first
    // save.
    void put(const std::string& text) {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    // An entry with every part filled. deletedAt has a fraction that the file cannot hold, so a
    // test that compares it after reading sets whole seconds first, or compares only the macro.
    TrashedMacro full() {
        Macro m = Macro::make("消した", {MacroStep::make(MacroStep::Kind::wait)});
        TrashedMacro e;
        e.macro = m;
        e.deletedAt = 1'767'600'000.75;
        e.machine = "Studio";
        e.rules = {macroRule(m.id)};
        e.paletteItems = {PaletteSlot{Uuid::random(), 2, runs(m.id, "M")}};
        return e;
    }
    // Built from the platform of the SimulatedDesktop base, which is complete by then because
    // bases are constructed before members.
    Store store;
};

TEST_F(TrashFileTest, WrittenSortedWithWholeSecondsAndReadBack) {
    // A file that does not exist is none, which is neither a failure nor an empty trash; an empty
    // trash is written as an array.
    EXPECT_TRUE(MacroTrash::load(store, file(), &services.log).isNone());
    MacroTrash::save(store, {}, file());
    EXPECT_EQ(readFile(file()), "[]\n");

    TrashedMacro e = full();
    MacroTrash::save(store, TrashContent{{e}, {}}, file());
    const std::string text = readFile(file());
    // The fraction .75 is cut off, not rounded: rounding would have given 08:00:01.
    EXPECT_NE(text.find("\"deletedAt\": \"2026-01-05T08:00:00Z\""), std::string::npos) << text;
    const auto keys = {"\"deletedAt\"", "\"machine\"", "\"macro\"", "\"paletteItems\"", "\"rules\""};
    // The keys must appear in alphabetical order. The text starts with a bracket, so even the
    // first key is found after position 0.
    std::size_t last = 0;
    for (const char* k : keys) {
        const std::size_t at = text.find(k);
        ASSERT_NE(at, std::string::npos) << k;
        EXPECT_GT(at, last) << k;
        last = at;
    }
    const auto read = MacroTrash::load(store, file(), &services.log);
    ASSERT_TRUE(read.isLoaded());
    // The one value that changes on the way through the file; the rest of the entry must come back
    // equal.
    e.deletedAt = 1'767'600'000;
    EXPECT_EQ(read.value.entries, std::vector<TrashedMacro>{e});
    EXPECT_TRUE(read.value.unread.empty());
}

// The trash writes its text itself; it must be the text the store's own encoder gives the tree.
TEST_F(TrashFileTest, WrittenAsTheStoreWritesTheTree) {
    TrashedMacro e = full();
    MacroStep wait = MacroStep::make(MacroStep::Kind::wait);
    // Gives 0.30000000000000004, a number that shows any loss of digits in the writer.
    wait.seconds = 0.1 + 0.2;
    MacroStep typed = MacroStep::make(MacroStep::Kind::text);
    // Covers the characters JSON has to escape (quote, backslash, control characters) next to
    // those it may leave alone: the slash, DEL, and UTF-8 of three and four bytes.
    typed.text = "a/b \"q\" \\ \b\f\n\r\t \x01\x1f\x7f 日本語 😀 </script>";
    MacroStep longWait = MacroStep::make(MacroStep::Kind::wait);
    // Large enough that the encoders may switch to an exponent; both have to write it the same
    // way.
    longWait.seconds = 1e21;
    e.macro.steps = {wait, typed, longWait, MacroStep::make(MacroStep::Kind::wait)};
    e.macro.name = "名前/スラッシュ";
    e.machine = "Mac \"mini\"";
    TrashedMacro bare = full();
    // Empty lists have a layout of their own, so one entry has them everywhere.
    bare.rules.clear();
    bare.paletteItems.clear();
    bare.macro.steps.clear();
    // The unread text is compact, unlike the rest of the file, so any reformatting of it would
    // show.
    TrashContent content{{e, bare}, {R"({"machine":"x","odd":[1,-2,3.5,true,null,{}]})"}};

    // Builds the same content as a Json value, for the store's encoder to write as the reference.
    auto tree = [](const TrashContent& content) {
        Json list = Json::array();
        for (const TrashedMacro& t : content.entries) {
            Json o = Json::object();
            o["macro"] = writeJson(t.macro);
            o["deletedAt"] = isoDate(t.deletedAt);
            o["machine"] = t.machine;
            o["rules"] = writeJson(t.rules);
            Json slots = Json::array();
            for (const PaletteSlot& s : t.paletteItems)
                slots.push_back(Json{{"palette", writeJson(s.palette)}, {"index", s.index}, {"item", writeJson(s.item)}});
            o["paletteItems"] = slots;
            list.push_back(o);
        }
        return list;
    };
    // The entries that did not read go back as they came, after the others.
    const auto withUnread = [&](const Json& list) {
        std::string text = Store::encode(list);
        // Removes the closing "\n]\n" so that the text ends with the last entry and can be
        // continued. This needs a list that is not empty, as "[]\n" would be used up entirely.
        text.erase(text.size() - 3);
        return text + ",\n  " + content.unread.back() + "\n]\n";
    };
    const Json list = tree(content);
    EXPECT_EQ(MacroTrash::encode(content), withUnread(list));
    EXPECT_EQ(MacroTrash::encode(TrashContent{{}, content.unread}), "[\n  " + content.unread.back() + "\n]\n");

    // The text kept from the last write is not taken for an entry changed since.
    EXPECT_EQ(MacroTrash::encode(content), withUnread(list));
    // One change lies deep in a step and the other is only a date. Either would be missed if kept
    // text were found by the macro's id alone.
    content.entries[0].macro.steps[1].text = "変えた";
    content.entries[1].deletedAt += 1;
    EXPECT_EQ(MacroTrash::encode(content), withUnread(tree(content)));
    EXPECT_EQ(MacroTrash::encode(TrashContent{{content.entries[1], content.entries[0]}, {}}),
              Store::encode(tree(TrashContent{{content.entries[1], content.entries[0]}, {}})));

    // Text that is not UTF-8 is refused as the store's encoder refuses it.
    TrashedMacro broken = bare;
    // The byte 0xff occurs nowhere in UTF-8. A good entry comes first, so the refusal has to work
    // partway through the list too.
    broken.macro.name = "ok \xff";
    EXPECT_THROW(MacroTrash::encode(TrashContent{{bare, broken}, {}}), Json::type_error);
}

TEST_F(TrashFileTest, OneBadEntryDoesNotEmptyTheTrash) {
    const TrashedMacro good = full();
    TrashContent written{{good}, {}};
    MacroTrash::save(store, written, file());
    std::string text = readFile(file());
    // Without "paletteItems" and "rules" an entry still reads; without a macro, or with another
    // form of date, it is kept as it stands.
    const std::string bare = R"({"deletedAt": "2026-01-05T08:00:00Z", "machine": "", "macro": {"id": "6F1B7A8E-0D4C-4F7B-9E55-2C1D8A3B4E5F", "name": "素", "steps": []}})";
    const std::string noMacro = R"({"deletedAt": "2026-01-05T08:00:00Z", "machine": "x"})";
    // The same moment as 08:00Z; it is the form of the date, not its value, that keeps the entry
    // from being read.
    const std::string zoned = R"({"deletedAt": "2026-01-05T09:00:00+01:00", "machine": "x", "macro": {"id": "0B1B7A8E-0D4C-4F7B-9E55-2C1D8A3B4E5F", "name": "z", "steps": []}})";
    // The substr takes what stands between the outer brackets of the saved file. Readable and
    // unreadable entries alternate, so one that fails must not stop those after it.
    text = "[" + bare + "," + noMacro + "," + text.substr(1, text.rfind(']') - 1) + "," + zoned + "]";
    put(text);
    const auto read = MacroTrash::load(store, file(), &services.log);
    ASSERT_TRUE(read.isLoaded());
    ASSERT_EQ(read.value.entries.size(), 2u);
    EXPECT_EQ(read.value.entries[0].macro.name, "素");
    EXPECT_TRUE(read.value.entries[0].rules.empty());
    EXPECT_TRUE(read.value.entries[0].paletteItems.empty());
    // Only the macro is compared, since the date lost its fraction in the file.
    EXPECT_EQ(read.value.entries[1].macro, good.macro);
    ASSERT_EQ(read.value.unread.size(), 2u);

    // Written back after the others, as they stood.
    MacroTrash::save(store, read.value, file());
    const auto again = MacroTrash::load(store, file(), &services.log);
    EXPECT_EQ(again.value, read.value);
    EXPECT_GT(readFile(file()).find("+01:00"), readFile(file()).find("\"素\""));
}

// An entry nested far deeper than any reader goes is kept as the bytes it came as: read, saved and
// read again, the file is what it was, and the log says so.
TEST_F(TrashFileTest, AnEntryNoReaderTakesIsKeptAsItsBytes) {
    const TrashedMacro good = full();
    MacroTrash::save(store, TrashContent{{good}, {}}, file());
    const std::string written = readFile(file());
    // Read back from the file instead of using good, whose fraction of a second is gone there.
    const std::vector<TrashedMacro> entries = MacroTrash::load(store, file(), nullptr).value.entries;
    // Balanced brackets, so this is well-formed JSON whose only trouble is its depth.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string steps = [] {
        std::string out;
        // Opens 60000 steps one inside the other, and the second loop closes them. Made as text,
        // the nesting needs no tree of that depth in the test itself.
        for (int i = 0; i < 60000; ++i) out += R"({"kind":"ifThen","then":[)";
        for (int i = 0; i < 60000; ++i) out += "]}";
        return out;
    }();
    const std::string deepMacro = R"({"deletedAt": "2026-01-05T08:00:00Z", "machine": "x", "macro": {"name": "深い", "steps": [)" +
                                  steps + "]}}";
    // Keeps the written entry up to its closing brace and adds the others with the separators the
    // writer uses. Only with the same layout can saving give back identical bytes.
    const std::string text = written.substr(0, written.rfind('}') + 1) + ",\n  " + deep + ",\n  " + deepMacro + "\n]\n";
    put(text);
    const std::size_t lines = services.log.lines().size();
    const auto read = MacroTrash::load(store, file(), &services.log);
    ASSERT_TRUE(read.isLoaded());
    EXPECT_EQ(read.value.entries, entries);
    EXPECT_EQ(read.value.unread, (std::vector<std::string>{deep, deepMacro}));
    // One line for the whole load, with the count in it, and not one for each entry.
    ASSERT_EQ(services.log.lines().size(), lines + 1);
    EXPECT_EQ(services.log.lines().back(), "Varnok: ゴミ箱の 2 件を読めなかったので、書かれたまま残しました");
    MacroTrash::save(store, read.value, file());
    // Compared inside EXPECT_TRUE, so a failure does not print both texts, each about two million
    // bytes long.
    EXPECT_TRUE(readFile(file()) == text);
}

// A file with text that is not UTF-8 is no JSON: refused whole, as the library refuses it, and set
// aside with its bytes, never read as a trash with one entry kept.
TEST_F(TrashFileTest, AFileThatIsNotUtf8IsRefusedWholeAndSetAside) {
    const TrashedMacro good = full();
    MacroTrash::save(store, TrashContent{{good}, {}}, file());
    const std::string written = readFile(file());
    // The bad bytes stand once in a plain string and once in a further entry behind a good one.
    // The second must not be treated as a single unreadable entry to keep.
    for (const std::string& text : {std::string("[\"\xff\"]"),
                                    written.substr(0, written.rfind('}') + 1) + ",\n  {\"machine\": \"\xff\xfe\"}\n]\n"}) {
        std::string library;
        try {
            (void)parseJson(text);
        } catch (const JsonError& e) {
            library = e.what();
        }
        // Makes sure the library did refuse the text; otherwise there would be no message to
        // compare with.
        ASSERT_FALSE(library.empty());
        try {
            (void)MacroTrash::decode(text);
            ADD_FAILURE() << "read";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.what(), library);
        }
        put(text);
        EXPECT_TRUE(MacroTrash::load(store, file(), &services.log).isNone());
        EXPECT_FALSE(fs::exists(file()));
        bool kept = false;
        // Looks for the bytes under any name in the folder, so the test does not depend on how the
        // file set aside is called.
        for (const auto& e : fs::directory_iterator(file().parent_path()))
            if (e.is_regular_file() && readFile(e.path()) == text) kept = true;
        EXPECT_TRUE(kept);
        // Clears the files of this round, so that the next one cannot find an old copy or name.
        for (const auto& e : fs::directory_iterator(file().parent_path()))
            if (e.path().filename().string().find("trash") != std::string::npos) fs::remove(e.path());
    }
}

// The file's usual text is read straight into the entries; what that reading takes, the library
// reads the same, and what it leaves (shown by none) the library reads as before.
TEST_F(TrashFileTest, ReadsAsTheLibraryReadsOrLeavesItTheText) {
    const TrashedMacro good = full();
    MacroTrash::save(store, TrashContent{{good}, {}}, file());
    const std::string written = readFile(file());
    // The single entry without the array around it, to be placed in arrays with other spacing and
    // neighbours.
    const std::string entry = written.substr(written.find('{'), written.rfind('}') - written.find('{') + 1);
    const std::string macro = "{\"id\": \"6F1B7A8E-0D4C-4F7B-9E55-2C1D8A3B4E5F\", \"name\": \"素\", \"steps\": []}";
    const std::string date = "\"deletedAt\": \"2026-01-05T08:00:00Z\"";
    const struct {
        std::string text;
        // Whether readText is expected to take the text itself; false means it returns nothing and
        // the library decides.
        bool direct;
    } cases[] = {
        {written, true},
        {"[]", true},
        {" [ " + entry + " , " + entry + " ] ", true},
        // Compact, an unknown member, null rules, no palette items.
        {"[{" + date + ",\"extra\":{\"a\":[1,{}]},\"machine\":\"x\",\"macro\":" + macro + ",\"rules\":null}]", true},
        {"[{\"rules\":[],\"paletteItems\":[],\"macro\":" + macro + ",\"machine\":\"\"," + date + "}]", true},
        // Left to the library: a key twice, a required member missing or null, another form of date,
        // a list that is not one, an element that is not an entry, what is not an array.
        {"[{" + date + ",\"machine\":\"a\",\"machine\":\"b\",\"macro\":" + macro + "}]", false},
        {"[{" + date + ",\"macro\":" + macro + "}]", false},
        {"[{" + date + ",\"machine\":null,\"macro\":" + macro + "}]", false},
        {"[{\"deletedAt\":\"2026-01-05T09:00:00+01:00\",\"machine\":\"x\",\"macro\":" + macro + "}]", false},
        {"[{" + date + ",\"machine\":\"x\",\"macro\":" + macro + ",\"rules\":{}}]", false},
        {"[" + entry + ",7]", false},
        {"[" + entry + "] x", false},
        {"{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto direct = MacroTrash::readText(c.text);
        EXPECT_EQ(direct.has_value(), c.direct);
        TrashContent library;
        try {
            // Reads the text by the library alone, as the reference for both other ways. If it
            // throws, the direct reading must have declined, and decode must throw with the same
            // message.
            library = MacroTrash::decodeByLibrary(c.text);
        } catch (const JsonError& e) {
            EXPECT_FALSE(direct);
            try {
                MacroTrash::decode(c.text);
                ADD_FAILURE() << "read";
            } catch (const JsonError& again) {
                EXPECT_EQ(std::string(again.what()), std::string(e.what()));
            }
            continue;
        }
        if (direct) {
            EXPECT_EQ(*direct, library.entries);
            EXPECT_TRUE(library.unread.empty());
        }
        // Holds whichever way decode took, including the texts where the library keeps entries as
        // unread.
        EXPECT_EQ(MacroTrash::decode(c.text), library);
    }
    const auto read = MacroTrash::readText(written);
    ASSERT_TRUE(read && read->size() == 1);
    TrashedMacro expected = good;
    expected.deletedAt = 1'767'600'000;
    EXPECT_EQ(read->front(), expected);
}

TEST_F(TrashFileTest, AFileThatIsNotAnArrayIsSetAside) {
    // The length is given for the text with a zero byte, as a string made from the literal alone
    // would end there. The last text has 600 opening brackets and 599 closing ones, so it is both
    // deep and unfinished.
    for (const std::string& bad : {std::string("{\"macro\": 1}"), std::string("[ broken"), std::string("[1,]"),
                                   std::string("[\"a\0\"]", 6), std::string(600, '[') + std::string(599, ']')}) {
        SCOPED_TRACE(bad);
        // Starts each case with an empty folder; the names of files set aside depend on those
        // already there.
        fs::remove_all(file().parent_path());
        put(bad);
        put(bad);
        fs::path first = file();
        // The first name is already taken by an earlier file. The load has to leave that file
        // alone and choose ".damaged-2".
        first += ".damaged";
        std::ofstream(first) << "earlier";
        const std::size_t lines = services.log.lines().size();
        EXPECT_TRUE(MacroTrash::load(store, file(), &services.log).isNone());
        EXPECT_FALSE(fs::exists(file()));
        fs::path second = file();
        second += ".damaged-2";
        EXPECT_EQ(readFile(second), bad);
        EXPECT_EQ(readFile(first), "earlier");
        EXPECT_EQ(services.log.lines().size(), lines + 1);
    }
}

// An existing file of zero bytes counts as not arrived. Loading reports a failure instead of none,
// so the caller cannot take it for an empty trash, and saving throws instead of replacing it.
TEST_F(TrashFileTest, AFileThatHasNotArrivedIsNeitherReadNorWritten) {
    put("");
    EXPECT_TRUE(MacroTrash::load(store, file(), &services.log).isFailed());
    EXPECT_THROW(MacroTrash::save(store, {}, file()), StoreError);
    EXPECT_EQ(readFile(file()), "");
}

} // namespace
} // namespace varnok::testing
