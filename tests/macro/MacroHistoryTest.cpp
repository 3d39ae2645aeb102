// The version history on the virtual clock in a private folder: what each save writes, the launch
// snapshot, the limit of 60, the versions of one macro gathered from every Mac's folder.

#include "base/Files.h"
#include "base/Json.h"
#include "macro/MacroHistory.h"
#include "macro/MacrosFile.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// These tests drive MacroHistory by saving macro lists at chosen moments and then looking at the
// snapshot files that result. The fixture joins a simulated desktop with a Store on its platform
// and builds one MacroHistory on first use, which the tests of recording share within a test.
// Moments are passed in as offsets from a fixed start, so no test waits. Files come either through
// record and seed, which decide whether to write, or straight from writeSnapshot, which stands for
// what an earlier run or another Mac left behind. The helpers names and read then show the
// folder's listing, newest first, and the macros in one file.
class HistoryTest : public ::testing::Test, public SimulatedDesktop {
public:
    HistoryTest() : SimulatedDesktop("macro-history"), store(platform) {
        // The setting goes in before history() first builds the MacroHistory, which happens in the
        // test bodies.
        services.defaults.set("syncMode", std::string("local"));
    }
    MacroHistory& history() {
        // Built on the first call and kept, so that later calls see what earlier saves left in
        // memory as well as on disk.
        if (!history_) history_ = std::make_unique<MacroHistory>(store, clock, &services.log, "Studio", "UTC");
        return *history_;
    }
    std::vector<Macro> list(const std::string& name) {
        // The one base macro is renamed and copied, so its id and all other fields stay the same:
        // two lists of the same name are equal, and two of different names differ in the name
        // alone.
        base.name = name;
        return {base};
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : history().entries()) out.push_back(e.url.filename().string());
        return out;
    }
    // Uses history_ directly, because a const method cannot build it: history() must have run
    // before the first call. In UTC, stamp(720) is 20260105-091200.json.
    std::string stamp(double offset) const { return history_->fileName(start + offset); }
    // Goes round record, so nothing is merged, skipped or trimmed, and the file can lie in the
    // folder of any Mac.
    void writeSnapshot(const fs::path& folder, TimePoint at, const std::vector<Macro>& macros) {
        writeFileAtomically(folder / history().fileName(at), Store::encode(encodeMacros(macros)));
    }
    std::vector<Macro> read(const std::string& name) { return decodeMacros(readFile(history().folder() / name)); }

    Store store;
    std::unique_ptr<MacroHistory> history_;
    Macro base = Macro::make("テスト");
    const TimePoint start = VirtualClock::kDefaultStart;
};

TEST_F(HistoryTest, NamesAndFolders) {
    MacroHistory& h = history();
    EXPECT_EQ(h.fileName(start), "20260105-090000.json");
    MacroHistory tokyo(store, clock, nullptr, "Studio", "Asia/Tokyo");
    // 09:30 in Tokyo is 00:30 UTC on the same day, so the file name is read in the zone given to
    // the constructor.
    EXPECT_EQ(tokyo.date("20261208-093000.json"), 1796689800.0);
    // Each name breaks one thing: no date, another extension, a leading dot, another date shape,
    // month 13, a seventh digit in the time, a letter among the digits, second 60.
    for (const char* ignored : {"macros.json", "20261208-093000.txt", ".20261208-093000.json", "2026-12-08.json",
                                "20261308-093000.json", "20261208-0930000.json", "2026120a-093000.json",
                                "20261208-093060.json"})
        EXPECT_EQ(h.date(ignored), std::nullopt) << ignored;
    EXPECT_EQ(h.folder(), store.folder() / "マクロの履歴" / "Studio");
    // The slash and the colon each become a hyphen, while the space stays.
    EXPECT_EQ(MacroHistory::folderName("Studio/2: Office"), "Studio-2- Office");
    EXPECT_EQ(MacroHistory::folderName(""), "この Mac");
    // One plain name: never the data folder, never hidden, no control characters.
    EXPECT_EQ(MacroHistory::folderName(".."), "-.");
    // Only the leading dot is replaced; a dot further on, as in Mac.local, is kept.
    EXPECT_EQ(MacroHistory::folderName(".x"), "-x");
    EXPECT_EQ(MacroHistory::folderName("a\nb\tc"), "a-b-c");
    EXPECT_EQ(MacroHistory::folderName("Mac.local"), "Mac.local");
}

TEST_F(HistoryTest, PlanAndTheDateItWritesUnder) {
    using P = MacroHistory::Plan;
    const auto before = list("前");
    const auto after = list("後");
    // Newest holds a pointer to the list, not a copy, so before has to outlive it.
    const MacroHistory::Newest newest{start, &before};
    struct Case {
        const char* name;
        double at;
        bool mergeable;
        P expect;
    };
    // A save merges when the newest snapshot is mergeable and from 0 up to but not including 600 s
    // old. A replace carries the date of the snapshot it rewrites, not the time of the save.
    const Case cases[] = {
        {"599 s rewrites", 599, true, P{P::Kind::replace, start}},
        {"600 s adds", 600, true, P{P::Kind::add, 0}},
        {"a clock set back adds", -1, true, P{P::Kind::add, 0}},
        {"the same moment rewrites", 0, true, P{P::Kind::replace, start}},
        {"not mergeable adds", 10, false, P{P::Kind::add, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroHistory::plan(newest, after, start + c.at, c.mergeable), c.expect) << c.name;
    // Equal content is skipped before age counts: 5000 s would otherwise add.
    EXPECT_EQ(MacroHistory::plan(newest, before, start + 5000).kind, P::Kind::skip);
    EXPECT_EQ(MacroHistory::plan(std::nullopt, after, start).kind, P::Kind::add);
    // The date a snapshot has after the plan is carried out: a replace keeps the old one, so the
    // 600 s run from the first save; a skip writes nothing and has none; an add takes the present
    // moment.
    EXPECT_EQ(MacroHistory::after(P{P::Kind::replace, start}, start + 5), start);
    EXPECT_EQ(MacroHistory::after(P{P::Kind::skip, 0}, start + 5), std::nullopt);
    EXPECT_EQ(MacroHistory::after(P{P::Kind::add, 0}, start + 5), start + 5);
    // The input need not be sorted. With three dates and room for two, the oldest, 1, is the one
    // to go.
    EXPECT_EQ(MacroHistory::overflow({3, 1, 2}, 2), std::vector<TimePoint>{1});
    EXPECT_TRUE(MacroHistory::overflow({3, 1, 2}, 3).empty());
}

TEST_F(HistoryTest, SavesEveryFourMinutesRewriteThenAdd) {
    MacroHistory& h = history();
    h.record(list("0"), start);
    EXPECT_EQ(names(), std::vector<std::string>{stamp(0)});
    // The age is counted from the snapshot's own date, not from its last rewrite. The third save
    // is 720 s past the first and adds, though only 240 s past the second; a window that moved
    // with each save would never close here.
    for (int i = 1; i <= 4; ++i) h.record(list(std::to_string(i)), start + i * 240);
    // t+4 and t+8 rewrite t; t+12 adds; t+16 rewrites t+12.
    EXPECT_EQ(names(), (std::vector<std::string>{stamp(720), stamp(0)}));
    EXPECT_EQ(read(stamp(0)).at(0).name, "2");
    EXPECT_EQ(read(stamp(720)).at(0).name, "4");
    // An equal list writes nothing, whatever the time.
    const auto dateBefore = fs::last_write_time(h.folder() / stamp(720));
    h.record(list("4"), start + 100000);
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(fs::last_write_time(h.folder() / stamp(720)), dateBefore);
    // Order and group are changes.
    std::vector<Macro> two{Macro::make("a"), Macro::make("b")};
    h.record(two, start + 200000);
    std::swap(two[0], two[1]);
    // One second after the add, so the swapped list rewrites the same file, and its first macro is
    // now b.
    h.record(two, start + 200001);
    EXPECT_EQ(read(stamp(200000)).at(0).name, "b");
    two[0].group = "g";
    h.record(two, start + 200002);
    EXPECT_EQ(read(stamp(200000)).at(0).group, "g");
}

TEST_F(HistoryTest, LaunchOverAnEqualNewestSnapshotWritesNothingAndTheNextSaveAdds) {
    writeSnapshot(history().folder(), start - 100, list("同じ"));
    MacroHistory& h = history();
    // The list equals the newest snapshot, so the file date of start - 50 is not used for anything
    // on disk.
    h.seed(list("同じ"), start - 50);
    EXPECT_EQ(names(), std::vector<std::string>{stamp(-100)});
    // The snapshot on disk is only 100 s old, but it was there at launch and is kept as it was.
    h.record(list("違う"), start);   // within 600 s, still a new snapshot
    EXPECT_EQ(names(), (std::vector<std::string>{stamp(0), stamp(-100)}));
    h.record(list("もっと違う"), start + 60);   // the usual merging again
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(read(stamp(0)).at(0).name, "もっと違う");
}

TEST_F(HistoryTest, LaunchOverADifferentFileAddsItsStateUnderTheFilesDate) {
    writeSnapshot(history().folder(), start - 1000, list("古い"));
    MacroHistory& h = history();
    // The state is filed under the date passed in, 30 s before start, not under the clock's time.
    h.seed(list("ディスク"), start - 30);
    EXPECT_EQ(names(), (std::vector<std::string>{stamp(-30), stamp(-1000)}));
    h.record(list("ディスク"), start);   // equal to the launch state
    EXPECT_EQ(names().size(), 2u);
    // Only 31 s after the launch snapshot, yet it adds: a seeded state is not merged into either,
    // so what was on disk at launch stays recoverable.
    h.record(list("変えた"), start + 1);
    EXPECT_EQ(names(), (std::vector<std::string>{stamp(1), stamp(-30), stamp(-1000)}));
    // A later seed in the same process changes nothing of what is there.
    h.seed(list("ディスク"), start - 30);
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(HistoryTest, AnUnreadableNewestSnapshotIsNotMergedInto) {
    fs::create_directories(history().folder());
    // Ten seconds old, so by age alone it would be rewritten; instead the broken file stays and is
    // still listed.
    std::ofstream(history().folder() / stamp(-10)) << "[ not json";
    history().record(list("新"), start);
    EXPECT_EQ(names(), (std::vector<std::string>{stamp(0), stamp(-10)}));
}

TEST_F(HistoryTest, SixtyKeptAndTheOldestTrimmed) {
    const fs::path dir = history().folder();
    fs::create_directories(dir);
    // The dates run from start - 100000 to start - 37000, 1000 s apart. Written directly, so the
    // limit has not been applied yet.
    for (int i = 0; i < 64; ++i) writeSnapshot(dir, start - 100000 + i * 1000, list("old"));
    for (const char* other : {"macros.json", "20261208-093000.txt", ".hidden"}) std::ofstream(dir / other) << "x";
    // A rewrite trims nothing, an add brings 65 down to 60.
    history().record(list("old"), start);   // equal to the newest: skipped
    EXPECT_EQ(names().size(), 64u);
    // The 65th snapshot: the five oldest, i = 0 to 4, go, which leaves i = 5 as the last entry.
    history().record(list("新"), start);
    EXPECT_EQ(names().size(), 60u);
    EXPECT_EQ(names().back(), stamp(-100000 + 5 * 1000));
    history().record(list("新2"), start + 10);   // a rewrite
    EXPECT_EQ(names().size(), 60u);
    // 700 s after the last add, so this one adds as well, and i = 5 is trimmed.
    history().record(list("新3"), start + 700);   // the 61st
    EXPECT_EQ(names().size(), 60u);
    EXPECT_EQ(names().back(), stamp(-100000 + 6 * 1000));
    // Files whose names are not snapshot names are neither counted nor deleted.
    for (const char* other : {"macros.json", "20261208-093000.txt", ".hidden"}) EXPECT_TRUE(fs::exists(dir / other));
}

TEST_F(HistoryTest, AnAddNeverReplacesAnOlderSnapshotOfTheSameName) {
    MacroHistory& h = history();
    h.record(list("一"), start);
    h.record(list("二"), start + 700);
    // The clock set back onto the first snapshot's second: the next free one names the new one.
    h.record(list("三"), start);
    EXPECT_EQ(read(stamp(0)).at(0).name, "一");
    EXPECT_EQ(read(stamp(1)).at(0).name, "三");
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(HistoryTest, AFailedWriteIsLoggedAndChangesNothing) {
    // The parent must exist so that a plain file can take the history folder's own name, which
    // makes writing inside it fail.
    fs::create_directories(history().folder().parent_path());
    std::ofstream(history().folder()) << "a file where the folder goes";
    history().record(list("x"), start);
    ASSERT_FALSE(services.log.lines().empty());
    // rfind at position 0 finds only a prefix, so the cause that follows may be worded in any way.
    EXPECT_EQ(services.log.lines().back().rfind("MacroHistory: マクロの控えを書けませんでした: ", 0), 0u);
}

TEST_F(HistoryTest, CollapseKeepsTheNewestOfEachRun) {
    Macro current = Macro::make("テスト", {MacroStep::make(MacroStep::Kind::wait)});
    Macro renamed = current;
    renamed.name = "名前を変えた";
    Macro two = current;
    two.steps.push_back(MacroStep::make(MacroStep::Kind::text));
    // A type local to this test can be passed only because collapse is a template over its items.
    struct Item {
        std::string mac;
        Macro macro;
    };
    // Newest first. The two renamed copies give one version, from A, the newer. The item equal to
    // current is left out and does not part the copies of two on either side of it, so they give
    // one version too.
    const std::vector<Item> items{{"A", renamed}, {"B", renamed}, {"A", two}, {"A", current}, {"A", two}};
    const auto out = MacroHistory::collapse(items, current);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].macro.name, "名前を変えた");
    EXPECT_EQ(out[0].mac, "A");
    EXPECT_EQ(out[1].macro.steps.size(), 2u);
    // One step setting apart is another version.
    Macro longer = two;
    longer.steps[0].seconds = 2;
    EXPECT_EQ(MacroHistory::collapse(std::vector<Item>{{"A", two}, {"A", longer}}, current).size(), 2u);
}

TEST_F(HistoryTest, VersionsFromEveryMacsFolder) {
    Macro current = Macro::make("今", {MacroStep::make(MacroStep::Kind::wait)});
    current.group = "経理";
    Macro old1 = current;
    old1.name = "一つ前";
    old1.group = "別";   // the group does not make a version
    Macro old2 = current;
    old2.steps.clear();
    const fs::path root = history().root();
    writeSnapshot(root / "Studio", start - 300, {Macro::make("ほか"), old1});
    writeSnapshot(root / "Studio", start - 200, {current});                  // the current content
    writeSnapshot(root / "Laptop", start - 100, {old1});
    writeSnapshot(root / "Laptop", start - 400, {old2});
    writeSnapshot(root / "Laptop", start - 500, {Macro::make("まだない")});    // before the macro was made
    // This and the broken file below are dated later than the real versions, so they would come
    // first if they counted.
    std::ofstream(root / "Laptop" / history().fileName(start - 50));         // a placeholder: empty
    std::ofstream(root / "Laptop" / history().fileName(start - 60)) << "{ broken";
    writeSnapshot(root / ".hidden", start - 10, {old2});
    std::ofstream(root / "20260105-090000.json") << "[]";                     // not a folder
    // By date the macro appears as old1 (-100, Laptop), current (-200), old1 (-300, Studio) and
    // old2 (-400). The current content drops out and the two old1 join under the newer, leaving
    // two versions, both from Laptop.
    const auto versions = history().versions(current.id, current, root);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].mac, "Laptop");
    EXPECT_EQ(versions[0].date, start - 100);
    EXPECT_EQ(versions[0].macro.name, "一つ前");
    EXPECT_EQ(versions[1].mac, "Laptop");
    EXPECT_TRUE(versions[1].macro.steps.empty());
    EXPECT_TRUE(history().versions(current.id, current, root / "missing").empty());

    Macro kept = current;
    kept.kmMacroUID = "KM";
    kept.offMacs = {"Laptop"};
    Macro version = old1;
    version.triggers = {MacroTrigger::make(MacroTrigger::Kind::wake, "")};
    // Name, triggers and steps come from the version. The id, kmMacroUID, group and offMacs stay
    // those of the present macro, so references to it and its place hold: the group remains 経理,
    // not 別.
    const Macro applied = MacroHistory::applying(version, kept);
    EXPECT_EQ(applied.id, kept.id);
    EXPECT_EQ(applied.kmMacroUID, kept.kmMacroUID);
    EXPECT_EQ(applied.group, "経理");
    EXPECT_EQ(applied.offMacs, kept.offMacs);
    EXPECT_EQ(applied.name, "一つ前");
    EXPECT_EQ(applied.triggers, version.triggers);
    EXPECT_EQ(applied.steps, version.steps);
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

TEST_F(HistoryTest, VersionsFindTheMacroAmongOthersThatNameIt) {
    Macro current = Macro::make("今");
    Macro old = current;
    old.name = "前";
    // A macro before it calls it: its id stands in that macro's text too.
    Macro caller = Macro::make("呼ぶ", {MacroStep::make(MacroStep::Kind::callMacro)});
    caller.steps[0].macro = current.id;
    // The brackets do not balance and a quote is escaped, so finding where a macro ends by
    // counting brackets works only if strings are skipped.
    caller.steps[0].text = "{\"[\\\"}";   // brackets and quotes inside a string
    const fs::path root = history().root();
    writeSnapshot(root / "Studio", start - 100, {caller, old});
    // Written by hand with a lower-case id.
    Macro older = current;
    older.name = "もっと前";
    std::string lower = Store::encode(encodeMacros({Macro::make("別"), older}));
    std::string id = current.id.string();
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find(current.id.string());
    ASSERT_NE(at, std::string::npos);
    // Both spellings have the same length, so nothing else in the text moves.
    lower.replace(at, id.size(), id);
    fs::create_directories(root / "Laptop");
    std::ofstream(root / "Laptop" / history().fileName(start - 200)) << lower;
    // Truncated: not read.
    Macro truncated = current;
    truncated.name = "切れた";
    std::string cut = Store::encode(encodeMacros({truncated}));
    // Dated after the other two snapshots, so it would be the first version if it were accepted.
    std::ofstream(root / "Laptop" / history().fileName(start - 50)) << cut.substr(0, cut.size() - 3);
    const auto versions = history().versions(current.id, current, root);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].mac, "Studio");
    EXPECT_EQ(versions[0].macro.name, "前");
    EXPECT_EQ(versions[1].mac, "Laptop");
    EXPECT_EQ(versions[1].macro.name, "もっと前");
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

TEST_F(HistoryTest, ASnapshotIsWrittenAsTheMacroFileIs) {
    MacroStep page = MacroStep::make(MacroStep::Kind::openPages);
    page.urls = {"https://example.com/a/b"};
    std::vector<Macro> list{Macro::make("一", {page}), Macro::make("二"), Macro::make("三")};
    for (int edit = 0; edit < 3; ++edit) {
        list[1].name = "二 " + std::to_string(edit);
        if (edit == 2) std::swap(list[0], list[2]);
        // Edits lie 700 s apart, past the merging window, so each gets a file of its own to
        // compare.
        history().record(list, start + edit * 700);
        // Compared byte for byte with a full encoding, while from one save to the next only a name
        // changes, or in the last also the order.
        EXPECT_EQ(readFile(history().folder() / stamp(edit * 700)), Store::encode(encodeMacros(list))) << edit;
    }
    // An empty list is a state like any other and gets its snapshot.
    history().record({}, start + 5000);
    EXPECT_EQ(readFile(history().folder() / stamp(5000)), Store::encode(encodeMacros({})));
}

} // namespace
} // namespace varnok::testing
