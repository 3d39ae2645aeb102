// The run log, the program's URLs and the drafts with their checker.

#include "base/Files.h"
#include "base/IsoDate.h"
#include "macro/MacroCheck.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroURL.h"
#include "macro/MacrosFile.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Ties each test to a simulated desktop with its own folder, clock and store. The base is
// constructed before the members, so `platform` already exists when `store` is built from it.
class RunLogTest : public ::testing::Test, public SimulatedDesktop {
public:
    RunLogTest() : SimulatedDesktop("macro-log"), store(platform) {
        services.defaults.set("syncMode", std::string("local"));
    }
    // The age limit goes in as a function that reads `days`, not as a fixed number, and the zone
    // is pinned to UTC so expected timestamps don't depend on the machine running the tests.
    MacroRunLog log(std::string machine = "TEST-MAC") {
        return MacroRunLog(store, clock, std::move(machine), [this] { return days; }, "UTC");
    }
    MacroRunEntry entry(const std::string& result) {
        return MacroRunEntry{MacroRunLog::format(clock.now(), "UTC"), "月次", "ID", "キー", result, std::nullopt, std::nullopt};
    }
    // Builds a finished log line dated back from the virtual now, at 86400 s a day: line(40) is 40
    // days old whatever the real date is.
    std::string line(double daysAgo) const {
        return MacroRunEntry{MacroRunLog::format(clock.now() - daysAgo * 86400, "UTC"), "m", "ID", "キー", "ok", {}, {}}.line();
    }
    Store store;
    int days = 30;
};

TEST_F(RunLogTest, LinesAreCompactSortedAndAppendedInOrder) {
    MacroRunEntry e = entry("ok");
    // Keys come out in alphabetical order and the two unset optionals leave no key behind, so the
    // text can be compared byte for byte.
    EXPECT_EQ(e.line(), R"({"at":"2026-01-05T09:00:00Z","id":"ID","macro":"月次","result":"ok","trigger":"キー"})");
    e.step = "a/b\nc";
    e.message = "m";
    // The line break inside `step` must come out as the two characters \n, since a raw one would
    // split the entry over two lines of a file that holds one entry per line. The slash stays
    // unescaped.
    EXPECT_EQ(e.line(), R"({"at":"2026-01-05T09:00:00Z","id":"ID","macro":"月次","message":"m","result":"ok","step":"a/b\nc","trigger":"キー"})");
    EXPECT_EQ(MacroRunEntry::parse(e.line()), e);
    // 1767571200 is 2026-01-05 at midnight UTC, so nine hours ahead it reads 09:00 with the offset
    // written out.
    EXPECT_EQ(MacroRunLog::format(1767571200, "Asia/Tokyo"), "2026-01-05T09:00:00+09:00");

    MacroRunLog runLog = log();
    for (const char* r : {"ok", "missing", "failed"}) runLog.append(entry(r));
    // Appending only queues the write on the clock; before this call the file can't be relied on
    // to hold the three lines.
    clock.runPending();
    EXPECT_EQ(runLog.file().filename(), "TEST-MAC.jsonl");
    const std::string text = readFile(runLog.file());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(runLog.last("ID", 2).size(), 2u);
    EXPECT_EQ(runLog.lastEntry("ID")->result, "failed");
    // An empty machine name falls back to a fixed file name. That log is only named here and never
    // appended to, so it is absent from the list checked next.
    EXPECT_EQ(log("").file().filename(), "この Mac.jsonl");
    EXPECT_EQ(MacroRunLog::loggedMacs(runLog.file().parent_path()), std::vector<std::string>{"TEST-MAC"});
}

TEST_F(RunLogTest, PruningByAgeAndLength) {
    const TimePoint now = clock.now();
    // With a limit of 30 days the 40-day line goes and the 29-day line stays. A line that can't be
    // read has no age to judge, so it is kept in its place.
    EXPECT_EQ(MacroRunLog::pruned({line(40), "not json", line(29)}, 30, now), (std::vector<std::string>{"not json", line(29)}));
    EXPECT_EQ(MacroRunLog::pruned({line(10), line(6)}, 7, now), (std::vector<std::string>{line(6)}));
    EXPECT_EQ(MacroRunLog::pruned({line(30)}, 30, now).size(), 1u);   // exactly the limit stays
    // One line over the cap of 5000, all young enough, so length alone decides. The cut is made at
    // the front, where the oldest lines are: "first" goes, and once the list is down to 5000 it
    // stays.
    std::vector<std::string> many(5001, line(1));
    many.front() = "first";
    EXPECT_EQ(MacroRunLog::pruned(many, 30, now).size(), 5000u);
    EXPECT_EQ(MacroRunLog::pruned(many, 30, now).front(), line(1));
    many.pop_back();
    EXPECT_EQ(MacroRunLog::pruned(many, 30, now).front(), "first");
}

TEST_F(RunLogTest, AStubIsLeftAloneAndADamagedLogIsSetAside) {
    MacroRunLog runLog = log();
    fs::create_directories(runLog.file().parent_path());
    // An empty file stands where the log belongs. The append must neither fill it nor replace it,
    // so its size is still 0 after the queued write has run.
    std::ofstream(runLog.file()).close();
    runLog.append(entry("ok"));
    clock.runPending();
    EXPECT_EQ(fs::file_size(runLog.file()), 0u);

    // The byte 0xff can't occur in UTF-8, which makes this content damaged and not merely old. It
    // has to move to the ".damaged" name byte for byte.
    std::ofstream(runLog.file(), std::ios::binary) << "{\"at\":\"\xff\"}\n";
    runLog.append(entry("ok"));
    clock.runPending();
    fs::path aside = runLog.file();
    aside += ".damaged";
    EXPECT_EQ(readFile(aside), "{\"at\":\"\xff\"}\n");
    // Just the entry appended after the damage is found: the one that met the empty file earlier
    // was dropped, not held back for later.
    EXPECT_EQ(runLog.last("ID", 9).size(), 1u);
    // The set-aside file lies in the same folder but must not be counted as a further Mac.
    EXPECT_EQ(MacroRunLog::loggedMacs(runLog.file().parent_path()), std::vector<std::string>{"TEST-MAC"});
}

// Whatever stands in the log's place that is not a plain file (a link to a private file, a folder,
// a pipe) is set aside as it is, and a new log begins: nothing it names reaches the log.
TEST_F(RunLogTest, WhatIsNoPlainFileInTheLogsPlaceIsSetAsideUnread) {
    // Stands for a file outside the log's folder. The word in it is searched for in the new log,
    // and the whole content is compared afterwards to show that nothing was written through the
    // link.
    const fs::path secret = root / "key.pem";
    std::ofstream(secret) << "SECRET KEY\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"link to a file", [&](const fs::path& p) { fs::create_symlink(secret, p); }},
        {"link to nothing", [&](const fs::path& p) { fs::create_symlink(root / "none", p); }},
        {"link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(root, p); }},
        {"folder", [&](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"pipe", [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    MacroRunLog runLog = log();
    const fs::path file = runLog.file();
    fs::path aside = file;
    aside += ".damaged";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the first round no append has created the folder yet, and planting needs it.
        fs::create_directories(file.parent_path());
        c.plant(file);
        // symlink_status looks at the link itself. A call that follows links would report the
        // target's type, and the comparison with the set-aside item would no longer show that the
        // link was moved as a link.
        const auto planted = fs::symlink_status(file).type();
        runLog.append(entry("ok"));
        clock.runPending();
        EXPECT_EQ(fs::symlink_status(aside).type(), planted);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        const std::string text = readFile(file);
        // Exactly one line: the entry that met the obstacle is itself written to the new log,
        // unlike the entry that meets an empty file.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
        EXPECT_EQ(text.find("SECRET"), std::string::npos);
        EXPECT_EQ(readFile(secret), "SECRET KEY\n");
        // Both names must be free before the next round plants its item. remove_all also handles
        // the folder case, and on a link it removes the link and not what it points to.
        fs::remove_all(aside);
        fs::remove(file);
    }
}

// A rewrite keeps the mode of the file it replaces; what is new is closed to others.
TEST_F(RunLogTest, RewritesKeepTheModeAndNewFilesAreClosed) {
    // lstat reads the item itself, not a link's target, and the mask 07777 drops the file type
    // bits so the result compares directly with 0600 or 0700.
    const auto modeOf = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    MacroRunLog runLog = log();
    runLog.append(entry("ok"));
    clock.runPending();
    EXPECT_EQ(modeOf(runLog.file()), 0600u);
    EXPECT_EQ(modeOf(runLog.file().parent_path()), 0700u);
    ::chmod(runLog.file().c_str(), 0640);
    // The mode was widened to 0640 by hand just before; a write that replaced the file with a
    // newly made 0600 one would lose that.
    runLog.append(entry("ok"));
    clock.runPending();
    EXPECT_EQ(modeOf(runLog.file()), 0640u);

    // The folder "new" doesn't exist yet, so saving has to create both it and the file, and both
    // are checked for their closed modes.
    const fs::path macros = root / "new" / "macros.json";
    saveMacros(store, {Macro::make("m")}, macros);
    EXPECT_EQ(modeOf(macros), 0600u);
    EXPECT_EQ(modeOf(macros.parent_path()), 0700u);
    // Covers the mode a new file gets and two wider ones: a rewrite neither tightens nor loosens
    // what it finds.
    for (const unsigned mode : {0600u, 0640u, 0644u}) {
        ::chmod(macros.c_str(), mode);
        saveMacros(store, {Macro::make("m")}, macros);
        EXPECT_EQ(modeOf(macros), mode);
    }
    const fs::path guide = root / "drafts" / MacroDrafts::guideName;
    MacroDrafts::installGuide(guide.parent_path());
    EXPECT_EQ(modeOf(guide), 0600u);
    EXPECT_EQ(modeOf(guide.parent_path()), 0700u);
}

TEST(MacroURLTest, Parses) {
    using A = MacroURL::Action;
    using K = A::Kind;
    struct Case {
        const char* url;
        // Empty for an address that must lead to no action at all.
        std::optional<A> action;
    };
    // Scheme and host ignore case, but the name keeps its own. `id` wins over `name`, the key
    // `name` is case-sensitive, and a bare `?name` leaves the path in force. Escapes are undone
    // twice: %2541 becomes %41 and then A, while 100%25 ends as 100%. A plus sign stays a plus.
    // Without a name `run` gives nothing, whereas `show` falls back to the drafts.
    const Case cases[] = {
        {"varnok-app://run/A%E7%A4%BE", A{K::run, "A社"}},
        {"varnok-app://run?name=test", A{K::run, "test"}},
        {"VARNOK-APP://RUN/Name", A{K::run, "Name"}},
        {"varnok-app://run?id=X&name=Y", A{K::run, "X"}},
        {"varnok-app://run/path?name", A{K::run, "path"}},
        {"varnok-app://run?Name=x", std::nullopt},
        {"varnok-app://run?name=", std::nullopt},
        {"varnok-app://run", std::nullopt},
        {"varnok-app://run/a+b", A{K::run, "a+b"}},
        {"varnok-app://run/%2541", A{K::run, "A"}},
        {"varnok-app://run/100%25", A{K::run, "100%"}},
        {"varnok-app://show", A{K::drafts, ""}},
        {"varnok-app://show?name=", A{K::drafts, ""}},
        {"varnok-app://show/M", A{K::show, "M"}},
        {"varnok-app://drafts/x?y=1", A{K::drafts, ""}},
        {"varnok-app://setting-drafts", A{K::settingDrafts, ""}},
        {"varnok-app://ask?text=%E9%96%8B%E3%81%8F", A{K::ask, "開く"}},
        {"varnok-app://ask/path", std::nullopt},
        {"https://example.com/run/x", std::nullopt},
        {"varnok-app:run/x", std::nullopt},
        {"varnok-app://other/x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroURL::parse(c.url), c.action) << c.url;
}

TEST(MacroURLTest, FindsByIdNameAndTheOnlyPartialMatch) {
    // Two names share all but their first letter and two are identical, which gives both an
    // ambiguous part and an ambiguous whole name.
    std::vector<Macro> list{Macro::make("A社 - 月次提出フォーマット（一括）"), Macro::make("B社 - 月次提出フォーマット（一括）"),
                            Macro::make("Test"), Macro::make("Test"), Macro::make("ＡＢＣ")};
    // The results are compared as pointers because find returns an element of the list it was
    // given, so they are good only as long as that list is.
    EXPECT_EQ(MacroURL::find("A社", list), &list[0]);
    // With the last argument true a part of a name no longer matches; the same text found list[0]
    // a line earlier.
    EXPECT_EQ(MacroURL::find("A社", list, true), nullptr);
    // Both long names contain this part, and an ambiguous part yields nothing instead of the first
    // hit.
    EXPECT_EQ(MacroURL::find("月次", list), nullptr);
    // Equal whole names are resolved differently from parts: the first of the two wins, and case
    // is ignored.
    EXPECT_EQ(MacroURL::find("test", list, true), &list[2]);
    EXPECT_EQ(MacroURL::find("abc", list, true), &list[4]);
    EXPECT_EQ(MacroURL::find(list[3].id.string(), list, true), &list[3]);
    // An earlier macro now bears the id of a later one as its name. The id must still win, or a
    // macro could take over calls meant for another.
    list[1].name = list[3].id.string();
    EXPECT_EQ(MacroURL::find(list[3].id.string(), list, true), &list[3]);
}

// A name written in another Unicode form is the same name: composed or not, half- or full-width.
TEST(MacroURLTest, FindsANameWrittenInAnotherUnicodeForm) {
    const std::vector<Macro> list{Macro::make("ガイド"), Macro::make("caf\u00e9"), Macro::make("ＡＢＣ"), Macro::make("パン")};
    struct Case {
        const char* text;
        int found;   // -1: none
    };
    const Case cases[] = {
        {"\uff76\uff9e\uff72\uff84\uff9e", 0},     // ｶﾞｲﾄﾞ
        {"\u30ab\u3099\u30a4\u30c8\u3099", 0},     // カ゛イト゛ decomposed
        {"cafe\u0301", 1},
        {"CAFE\u0301", 1},
        {"abc", 2},
        {"\uff8a\uff9f\uff9d", 3},                  // ﾊﾟﾝ
        {"\uff8a\uff9d", -1},                       // ﾊﾝ: no mark, another word
    };
    for (const Case& c : cases) {
        const Macro* m = MacroURL::find(c.text, list, true);
        // The index is converted only when it isn't negative; -1 turned into size_t would point
        // far outside the list.
        EXPECT_EQ(m, c.found < 0 ? nullptr : &list[static_cast<std::size_t>(c.found)]) << c.text;
    }
    // A part written decomposed finds the one macro that contains it composed.
    EXPECT_EQ(MacroURL::find("fe\u0301", list), &list[1]);
}

// The folder path and the machine description are built from `root`, which the base has set by
// then; the constructor's body then creates the folder. With `root` passed to thisMachine, "~/" in
// a draft leads into the test's own folder.
class DraftsTest : public ::testing::Test, public SimulatedDesktop {
public:
    DraftsTest() : SimulatedDesktop("macro-drafts") { fs::create_directories(drafts); }
    fs::path put(const std::string& name, const std::string& text) {
        std::ofstream(drafts / name, std::ios::binary) << text;
        return drafts / name;
    }
    MacroDraft load(const std::string& name, const std::string& text) { return MacroCheck::load(put(name, text), machine); }
    fs::path drafts = root / MacroDrafts::folderName;
    MacroCheck::Machine machine = MacroCheck::thisMachine(root.string());
};

TEST_F(DraftsTest, ReadingWordsEveryFailure) {
    // A file that isn't there and one that is empty get the same wording, since either may simply
    // not have arrived yet.
    EXPECT_EQ(MacroCheck::load(drafts / "none.json", machine).error, "ファイルを読めませんでした（まだ届いていないか、空です）");
    EXPECT_EQ(load("empty.json", "").error, "ファイルを読めませんでした（まだ届いていないか、空です）");
    EXPECT_EQ(load("list.json", "[]").error,
              "JSON のオブジェクトとして読めませんでした（1つのファイルに1つのマクロを、{ } で書いてください）");
    // Places in these messages count from 0, as in the JSON: steps.0.dx is the first step. A wrong
    // type and a value that can't be used are worded differently.
    EXPECT_EQ(load("type.json", R"({"steps":[{"dx":"1"}]})").error, "値の形が違います（steps.0.dx）: 整数のはずが文字列です");
    EXPECT_EQ(load("case.json", R"({"steps":[{"kind":"jump"}]})").error, "読めない値があります（steps.0.kind）: 「jump」は使えない値です");
    EXPECT_EQ(load("fraction.json", R"({"steps":[{},{"count":1.5}]})").error, "読めない値があります（steps.1.count）: 整数ではありません");
    // An empty step object is a valid step, so this draft has neither an error nor a problem, and
    // its note is carried along.
    const MacroDraft noted = load("noted.json", R"({"name":"n","steps":[{}],"note":"メモ"})");
    EXPECT_EQ(noted.note, "メモ");
    EXPECT_TRUE(noted.problems.empty());
    EXPECT_TRUE(noted.modified.has_value());
}

// "--check" on a draft nested far too deep says so and lives.
TEST_F(DraftsTest, ADraftNestedTooDeepIsRefusedWithItsPlace) {
    // Every level opens an object and a list and closes both, so the text is well-formed and its
    // depth is the sole reason to refuse it. Reading has to stop at 512 levels and not descend
    // through all of them.
    std::string steps;
    for (int i = 0; i < 100000; ++i) steps += R"({"kind":"repeatSteps","then":[)";
    for (int i = 0; i < 100000; ++i) steps += "]}";
    put("deep.json", R"({"name":"深い","steps":[)" + steps + "]}");
    std::ostringstream out;
    EXPECT_EQ(MacroCheck::commandLine("deep.json", out, machine, drafts), 1);
    EXPECT_EQ(out.str(), "NG 読めません: 読めない値があります: JSON の入れ子が 512 段を超えています\n");
}

TEST_F(DraftsTest, ProblemsNameEachStepByItsPlace) {
    // Gives step 2 an existing target, which is why the expected list goes from step 1 to step 3.
    fs::create_directories(root / "here");
    const MacroDraft d = load("p.json", R"({"name":"  ","steps":[
        {"kind":"openPages","urls":["","example.com","https://ok.example"]},
        {"kind":"openFile","path":"~/here"}, {"kind":"openFile","path":"~/gone"},
        {"kind":"openApp","appPath":"/nowhere/A.app","bundleID":"com.x"}, {"kind":"openApp","bundleID":"com.y"},
        {"kind":"ifMac","then":[{"kind":"menu","menu":["a"]}]},
        {"kind":"repeatSteps"}]})");
    // Here steps count from 1, and a nested step carries its branch: 6-当てはまる-1 is the first step
    // under `then` of step 6. Checking goes on past a faulty parent into its children. The empty
    // URL is passed over, a name of blanks counts as none, and an app with a path is reported by
    // path even if it has a bundle ID.
    const std::vector<std::string> expected{
        "名前（name）がありません",
        "手順 1（ページを開く）: URL として読めません: example.com",
        "手順 3（ファイル・フォルダを開く）: この Mac に見つかりません: ~/gone",
        "手順 4（アプリを開く）: アプリが見つかりません: /nowhere/A.app",
        "手順 5（アプリを開く）: この Mac に入っていないアプリです: com.y",
        "手順 6（Mac ごとに分ける）: Mac の名前（macs）がありません",
        "手順 6-当てはまる-1（メニューを選ぶ）: 中身が足りません",
        "手順 6-当てはまる-1（メニューを選ぶ）: メニューは [\"ファイル\", \"新規\"] のように2段以上で書いてください",
        "手順 7（繰り返す）: 繰り返す手順（then）がありません",
    };
    EXPECT_EQ(d.problems, expected);

    std::ostringstream out;
    EXPECT_EQ(MacroCheck::commandLine("p.json", out, machine, drafts), 1);
    // The heading is printed even when there are problems, and it counts top-level steps: the menu
    // step inside step 6 isn't among the 7.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "マクロ「  」 手順 7つ");
}

TEST_F(DraftsTest, ListingArchivingAndTheGuide) {
    // The upper-case ending counts as a draft; the hidden placeholder and the .txt file don't.
    // Putting b before a shows that the list is sorted.
    put("b.JSON", "{}");
    put("a.json", "{}");
    put(".a.json.icloud", "");
    put("c.txt", "");
    const auto listed = MacroDrafts::list(drafts);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].filename(), "a.json");

    // A fixed time makes the second archiving aim at the name the first one took. It must throw
    // and leave the draft where it is, so that neither file is lost.
    const TimePoint t = 1767571200;
    MacroDrafts::archive(drafts / "a.json", drafts, "入れた", t);
    put("a.json", "{}");
    EXPECT_THROW(MacroDrafts::archive(drafts / "a.json", drafts, "入れた", t), FileError);
    EXPECT_TRUE(fs::exists(drafts / "a.json"));
    EXPECT_EQ(MacroDrafts::list(drafts / "入れた").size(), 1u);

    MacroDrafts::installGuide(drafts);
    const fs::path guide = drafts / MacroDrafts::guideName;
    EXPECT_EQ(readFile(guide), MacroDrafts::guideText());
    // An emptied guide is left empty, in the same way as an empty log file, and isn't filled
    // again.
    std::ofstream(guide, std::ios::trunc).close();
    MacroDrafts::installGuide(drafts);
    EXPECT_EQ(fs::file_size(guide), 0u);
}

} // namespace
} // namespace varnok::testing
