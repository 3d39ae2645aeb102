// The areas "place", "stepoption", "applescript" and "flow" over the simulated desktop, the store
// and the macro engine: every line OK on a sound build, NG with its detail where a real condition
// breaks a rule, and the user's folders as they were.

#include "base/Files.h"
#include "keyboard/FeatureSwitch.h"
#include "macro/MacroCenter.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/ScriptHost.h"
#include "platform/virtual/VirtualAlerts.h"
#include "platform/virtual/VirtualAppleScript.h"
#include "selftest/RunnerFixture.h"
#include "selftest/suites/AppleScriptSuite.h"
#include "selftest/suites/FlowChecks.h"
#include "selftest/suites/FlowSuite.h"
#include "selftest/suites/PlaceSuite.h"
#include "selftest/suites/SuiteHelpers.h"
#include "selftest/suites/Stage6Suite.h"
#include "selftest/suites/StepOptionSuite.h"
#include "selftest/suites/TrashSuite.h"
#include "store/Store.h"
#include "support/TempFolder.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

namespace varnok::testing {
namespace {

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // Errors end the walk quietly, so a root that does not exist reads as an empty map, the same
    // as an empty folder.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto rel = std::filesystem::relative(it->path(), root).string();
        out[rel] = it->is_regular_file() ? readFile(it->path()) : std::string("<folder>");
    }
    return out;
}

// An environment variable set for one test and put back after it.
class EnvFor {
public:
    // Only the pointer to the name is kept, so it must outlive the object; the callers pass
    // literals. The old value is copied before it is overwritten. Objects for the same variable
    // may nest, as they are undone in reverse order and each puts back what it found.
    EnvFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The fixture builds the store, the switches, the log and a macro center directly over the
// simulated desktop, without the core. The center takes the addresses of switches, log, processes
// and alerts through services(), so it has to stay the last member: they are then built before it
// and destroyed after it.
class SuitesB : public RunnerFixture {
protected:
    SuitesB()
        : store(sim.platform),
          switches(&sim.services.defaults, nullptr, nullptr),
          log(store, sim.clock, "TEST-MAC", [] { return 30; }, "UTC"),
          processes(sim.clock),
          center(services(sim.desktop.scripts)) {
        make();
    }

    // Starts from the simulated platform's services and replaces those the tests control. The
    // script host is a parameter so that a test can build a second center whose host differs and
    // everything else is the same.
    MacroServices services(platform::ScriptHost& scripts) {
        MacroServices s = MacroServices::over(sim.platform);
        s.switches = &switches;
        s.processes = &processes;
        s.scripts = &scripts;
        s.alerts = &alerts;
        s.log = &log;
        s.machine = "TEST-MAC";
        s.home = sim.root.string();
        s.selfTest = true;
        return s;
    }

    // Runs an async suite to its end on the virtual clock.
    void drive(Task<void> task) {
        bool done = false;
        std::exception_ptr failure;
        // The callback keeps the exception until the loop is over, and it is thrown again in the
        // test's own stack, so a suite that throws fails its test instead of looking finished.
        start(std::move(task), [&](std::exception_ptr e) {
            done = true;
            failure = e;
        });
        // At most 10000 steps of 0.01, so a suite gets 100 virtual seconds. The assertion after it
        // leaves only this helper, so the calling test goes on to its own checks.
        for (int i = 0; i < 10000 && !done; ++i) sim.clock.advance(0.01);
        ASSERT_TRUE(done) << "the suite did not end";
        if (failure) std::rethrow_exception(failure);
    }

    SelfTest::FlowLinks flowLinks() { return {&center.runner(), &sim.clock, &sim.desktop.images}; }
    SelfTest::PlaceLinks placeLinks() { return {&store, &sim.services.files, &sim.services.bundle}; }
    // The middle value says whether this desktop can run AppleScript. With true a host that cannot
    // is a failure; with false the suite writes its not-applicable line and sends no script.
    SelfTest::AppleScriptLinks scriptLinks() { return {&center.runner(), true, sim.clock.now()}; }

    // The order of the calls is the order of the lines, and kTitles follows it: 4 from place, 1
    // from the step options, 1 from AppleScript and 11 from flow.
    void runAllFour() {
        SelfTest::localFolderTests(*runner, placeLinks());
        SelfTest::stepOptionTests(*runner);
        drive(SelfTest::appleScriptTests(*runner, scriptLinks()));
        drive(SelfTest::flowTests(*runner, flowLinks()));
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        // Both marks, "OK " and "NG ", are three bytes, and the detail begins after the first line
        // break. Without a line break find gives npos, and npos - 3 is still longer than the line,
        // so substr takes the rest.
        for (const std::string& l : runner->lines) out.push_back(l.substr(3, l.find('\n') - 3));
        return out;
    }
    // The line of the check whose title begins so.
    std::string lineOf(const std::string& start) const {
        // The text is searched for inside the line because the mark stands in front of the title.
        // The first match wins, and no match gives an empty string, which fails the caller's
        // comparison.
        for (const std::string& l : runner->lines)
            if (l.find(start) != std::string::npos) return l;
        return {};
    }

    TempFolder tmp{"varnok-suitesb-tmp"};
    EnvFor tmpdir{"TMPDIR", tmp.path().string()};
    Store store;
    FeatureSwitch switches;
    MacroRunLog log;
    platform::PosixProcesses processes;
    platform::VirtualAlerts alerts;
    MacroCenter center;
};

// Tests below also use these by index: 0 to 3 are place, 5 is AppleScript, 8 the wait and 9 the
// file steps. Inserting a title shifts those numbers.
const std::vector<std::string> kTitles{
    "この Mac だけの置き場所: 前の「Varnok」の中身を、アプリの ID のフォルダへ移す（クリップボードの履歴も）",
    "この Mac だけの置き場所: 前の置き場所がTorven版のもの（公開版から見て）なら、持っていかない（陽性対照）",
    "この Mac だけの置き場所: 新しい置き場所がもうあれば、上書きしない",
    "この Mac だけの置き場所: アプリの ID のフォルダを使う（app.varnok.Varnok）",
    "マクロの手順: 無効（off）とメモ（memo）を保存して読み直せる。無効の手順は動かすときに飛ばす（分かれ道の中も）。前の形の手順は有効・メモなしで読む",
    "AppleScript の手順: {変数} は文字列で埋める・osascript で動かして結果を受ける・エラーで止まる",
    "マクロの条件: 前にあるアプリ・開いているアプリ・ウインドウの名前・ファイル・変数・時刻（日をまたぐものも）・曜日を見分ける",
    "マクロの流れ: 3回繰り返す（{回目}）・変数の1行ずつ（空の行を飛ばす・{行}）・変数の条件で分ける。手順の数に分かれ道を数えない",
    "マクロのそろうまで待つ: そろわなければ決めた秒数で止まり、そろっていればすぐ進む",
    "マクロのファイルを扱う: {変数} の場所にフォルダを作る（2回目は何もしない）・複製・移す・名前を変える。同じ名前があれば上書きせずに止まる。ないものは「見つからない」に",
    "マクロの3段目の手順: 条件・時刻・曜日・クリック・Chrome のタブ・繰り返し・ファイルを保存して読み直せる。足りない中身を見分ける",
    "マクロの画像を探す: 切り出した部分を位置どおりに見つける（少しの違いがあっても）。ない画像は見つけない。画面の大きさで2秒以内",
    "マクロの全部並べる: 3枚を2列の格子に、すき間 8 で並べる。画像のクリックは画像がないと中身が足りない",
    "マクロの動かし方: 時刻（毎日・毎週の曜日・毎月の日。月にない日は月末）と、動かす Mac の絞り込み",
    "マクロの動かし方: フォルダに新しく入ったものだけ数える・略語は打ち終えたときだけ（改行で切れる・消して打ち直せる・日本語の入力は変換前の文字が略語だけのとき）・名前で探す",
    "マクロの動かし方: 保存して読み直すと同じ。動かし方のない古い形も読める。足りない項目は初めの値",
    "マクロのウインドウを操作: 次の画面へ送るときの位置（左上は左上へ、入りきらなければ縮める、画面が1つなら動かさない）。Chrome へ渡す文字を引用符で包む",
};

TEST_F(SuitesB, ASoundBuildWritesEveryTitleInOrderAndEachIsOK) {
    const auto before = snapshot(sim.root);
    runAllFour();
    EXPECT_EQ(titles(), kTitles);
    for (const std::string& l : runner->lines) EXPECT_EQ(l.rfind("OK ", 0), 0u) << l;
    EXPECT_EQ(runner->failed, 0);
    // The user's folders as they were, the scratch folders gone.
    EXPECT_EQ(snapshot(sim.root), before);
    EXPECT_TRUE(snapshot(tmp.path()).empty());
}

TEST_F(SuitesB, PlaceStepFiveWithoutABundleIdentifierIsNG) {
    sim.services.bundle.setIdentifier("");
    SelfTest::localFolderTests(*runner, placeLinks());
    // The identifier is part of the title, so the line is looked up with nothing between the
    // brackets. Its detail is the folder the store really uses.
    const std::string line = lineOf("アプリの ID のフォルダを使う（）");
    EXPECT_EQ(line, "NG この Mac だけの置き場所: アプリの ID のフォルダを使う（）\n    " + store.localFolder().string());
}

TEST_F(SuitesB, NoScratchFolderFailsEachCheckThatNeedsItWithItsDetail) {
    // This points at a folder that does not exist, so no scratch folder can be made in it. It is
    // undone before the fixture's own setting of the same variable.
    EnvFor missing("TMPDIR", (tmp.path() / "ない").string());
    SelfTest::localFolderTests(*runner, placeLinks());
    drive(SelfTest::flowTests(*runner, flowLinks()));
    EXPECT_EQ(runner->lines[0], "NG " + kTitles[0] + "\n    移した false・一時フォルダを作れませんでした（varnok-place-）");
    EXPECT_EQ(runner->lines[1], "NG " + kTitles[1] + "\n    一時フォルダを作れませんでした（varnok-place-）");
    EXPECT_EQ(runner->lines[2], "NG " + kTitles[2] + "\n    一時フォルダを作れませんでした（varnok-place-）");
    // The fourth place check needs no scratch folder and still passes, so the failures are three
    // here and two in flow, five in all.
    EXPECT_EQ(runner->lines[3].rfind("OK ", 0), 0u);
    EXPECT_EQ(runner->lines[6], "NG " + kTitles[8] + "\n    一時フォルダを作れませんでした（varnok-selftest-）");
    EXPECT_EQ(runner->lines[7], "NG " + kTitles[9] + "\n    一時フォルダを作れませんでした（varnok-selftest-）");
    EXPECT_EQ(runner->failed, 5);
}

TEST_F(SuitesB, TheWaitTimesOnTheSchedulersClock) {
    MacroRun run;
    const auto folder = SelfTest::makePrivateFolder("varnok-selftest-");
    ASSERT_TRUE(folder);
    std::optional<SelfTest::Result> got;
    start(SelfTest::Flow::waiting(flowLinks(), run, folder),
          [&](std::optional<SelfTest::Result> r, std::exception_ptr) { got = r; });
    for (int i = 0; i < 1000 && !got; ++i) sim.clock.advance(0.01);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok) << got->detail;
    // The times can be compared as exact text because they are read from the virtual clock, which
    // moves only in the loop above. On a real clock 0.40 and 0.00 would vary from run to run.
    EXPECT_EQ(got->detail, "timedOut=true waited=0.40 passed=true quick=0.00");
    std::filesystem::remove_all(*folder);
}

TEST_F(SuitesB, AStepThatStopsInTheFileSequenceShowsItsErrorAndStillCleansUp) {
    MacroRun run;
    const auto folder = SelfTest::makePrivateFolder("varnok-selftest-");
    ASSERT_TRUE(folder);
    // A file where the first folder must go: the folder step refuses to replace it.
    writeFileAtomically(*folder / "試し", "x");
    std::optional<SelfTest::Result> got;
    start(SelfTest::Flow::fileSteps(flowLinks(), run, folder),
          [&](std::optional<SelfTest::Result> r, std::exception_ptr) { got = r; });
    for (int i = 0; i < 1000 && !got; ++i) sim.clock.advance(0.01);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    // Only the start is compared: the path of the step that stopped is fixed, the wording of the
    // error after it is not checked.
    EXPECT_EQ(got->detail.rfind("err=" + (*folder / "試し" / "中").string() + ": ", 0), 0u) << got->detail;
    // The sequence must take its variables out of the run even when a step stops it halfway, or
    // later steps in the same run would see them.
    EXPECT_TRUE(run.vars.empty());
    std::filesystem::remove_all(*folder);
}

TEST_F(SuitesB, TheFlowLinesHoldUnderABuddhistCalendarLocale) {
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale belongs to the whole process. This one brings a calendar whose years
    // run 543 ahead, so 2024 reads as 2567, and a schedule check that took its dates from the
    // default calendar would go wrong.
    icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist"), status);
    drive(SelfTest::flowTests(*runner, flowLinks()));
    // The old locale is put back before the assertions, so a failing one cannot leave the Thai
    // locale to the tests that follow.
    icu::Locale::setDefault(before, status);
    ASSERT_EQ(runner->lines.size(), 11u);
    for (const std::string& l : runner->lines) EXPECT_EQ(l.rfind("OK ", 0), 0u) << l;
}

struct ScriptCase {
    const char* source;
    bool ok;
    const char* output;
    const char* errorLine;
};

TEST(SmallAppleScript, ReadsTextJoinsAndErrorsAndRefusesTheRest) {
    // The sources are raw strings, so backslashes reach the reader as written. The first one
    // unescapes to a"b\c, is joined with "!" and gets a line break at the end. In the third the
    // string closes after the a, so the b is left over; in the fourth no string has begun where
    // one is needed.
    const ScriptCase cases[] = {
        {R"(return "a\"b\\c" & "!")", true, "a\"b\\c!\n", ""},
        {R"("x" & return & "y")", true, "x\ry\n", ""},
        {R"(return "a"b" & "!")", false, "", "syntax error: Expected end of line."},
        {R"(return a"b\c & "!")", false, "", "syntax error: A string was expected."},
        {R"(return "open)", false, "", "syntax error: A string was not closed."},
        {R"(return "\n")", false, "", "syntax error: An unknown escape was found."},
        {R"(error "わざと")", false, "", "execution error: わざと (-2700)"},
        {"", false, "", "syntax error: A string was expected."},
    };
    for (const ScriptCase& c : cases) {
        const platform::ScriptEnd end = platform::runSmallAppleScript(c.source);
        // Available means that the host can run scripts at all, so it holds for a script with an
        // error too. Failure shows in ok, in the error line and in the status, which is 1 for
        // syntax and execution errors alike.
        EXPECT_TRUE(end.available) << c.source;
        EXPECT_EQ(end.ok, c.ok) << c.source;
        EXPECT_EQ(end.output, c.output) << c.source;
        EXPECT_EQ(end.errorLine, c.errorLine) << c.source;
        EXPECT_EQ(end.status, c.ok ? 0 : 1) << c.source;
    }
}

TEST_F(SuitesB, AHostThatRunsNoAppleScriptIsNGWithTheErrorWhereOneIsPromised) {
    // The host is given the virtual clock to post on, so what it posts runs while drive() advances
    // that clock.
    platform::UnavailableScripts none([this](std::function<void()> fn) { sim.clock.post(std::move(fn)); });
    MacroCenter elsewhere(services(none));
    // The suite is told that AppleScript runs here although the host cannot, which is why it
    // writes NG and not the not-applicable line. The import half still passes; only the run
    // carries the error.
    drive(SelfTest::appleScriptTests(*runner, {&elsewhere.runner(), true, 0}));
    ASSERT_EQ(runner->lines.size(), 1u);
    EXPECT_EQ(runner->lines[0], "NG " + kTitles[5] + "\n    import=true ran= err=この環境では AppleScript を動かせません failed=true");
}

TEST_F(SuitesB, ADesktopWithoutAppleScriptWritesOneNotApplicableLine) {
    drive(SelfTest::appleScriptTests(*runner, {&center.runner(), false, 0}));
    EXPECT_EQ(runner->lines, std::vector<std::string>{"対象外: このデスクトップでは AppleScript を動かせません"});
    EXPECT_EQ(runner->failed, 0);
    EXPECT_EQ(runner->passed, 0);
    EXPECT_TRUE(sim.desktop.scripts.sources.empty());
}

const std::string kTrashTitle =
    "マクロのゴミ箱: 消すと割り当てとパレットの項目も一緒にしまい、戻すと元の位置に戻る。2回戻しても重ならない。30日を過ぎたものは消える。保存して読み直せる";

TEST_F(SuitesB, TheTrashCheckHoldsWhateverKeepTheUserChose) {
    // Zero stands for leaving the setting alone, where trashDays() answers 30. It has to come
    // first, because the later rounds set the key and nothing clears it. Lines are not cleared
    // between rounds, hence four equal ones at the end.
    for (int days : {0, 7, 30, 90}) {
        if (days) sim.services.defaults.set(FeatureSwitch::trashDaysKey, days);
        ASSERT_EQ(switches.trashDays(), days ? days : 30);
        SelfTest::macroTrashTests(*runner);
    }
    EXPECT_EQ(runner->lines, std::vector<std::string>(4, "OK " + kTrashTitle));
}

TEST_F(SuitesB, TheTrashCheckFailsAPutBackThatLosesTheOldPlace) {
    using Lists = std::tuple<std::vector<Macro>&, std::vector<RemapRule>&, std::vector<KeyPalette>&>;
    // Each a put-back that restores everything, one thing at the end of its list.
    const std::function<void(const TrashedMacro&, Lists)> atTheEnd[] = {
        [](const TrashedMacro& t, Lists l) {
            // No old position is handed on, where the other two pass 1.
            MacroTrash::putBack(t, std::get<0>(l), std::get<1>(l), std::get<2>(l), std::nullopt);
        },
        [](const TrashedMacro& t, Lists l) {
            std::vector<KeyPalette>& palettes = std::get<2>(l);
            MacroTrash::putBack(t, std::get<0>(l), std::get<1>(l), palettes, 1);
            auto& items = palettes[0].items;
            // Moves the item at index 1 behind the others: a, x, b becomes a, b, x. The macro
            // itself is back in its place, so only a check of the palette's order can notice.
            std::rotate(items.begin() + 1, items.begin() + 2, items.end());
        },
        [](const TrashedMacro& t, Lists l) {
            MacroTrash::putBack(t, std::get<0>(l), std::get<1>(l), std::get<2>(l), 1);
            // Here the item at index 1 is taken out altogether, so the palette is one short
            // instead of out of order.
            std::get<2>(l)[0].items.erase(std::get<2>(l)[0].items.begin() + 1);
        },
    };
    for (const auto& fault : atTheEnd) {
        runner->lines.clear();
        // The put-back is handed in as a function, and the wrapper drops the position the check
        // passes. A check that compared only the contents, and not the places, would accept the
        // first two of these.
        SelfTest::macroTrashTests(*runner, runner->scheduler().now(),
                                  [&](const TrashedMacro& t, std::vector<Macro>& m, std::vector<RemapRule>& r,
                                      std::vector<KeyPalette>& p, std::optional<std::int64_t>) { fault(t, {m, r, p}); });
        ASSERT_EQ(runner->lines.size(), 1u);
        // The taking must still succeed and only the putting back fail, which shows that the NG
        // comes from the replaced function.
        EXPECT_NE(runner->lines[0].find("NG " + kTrashTitle + "\n    taken=true back=false"), std::string::npos)
            << runner->lines[0];
    }
}

TEST_F(SuitesB, TheTrashCheckAtAMomentBeforeTheEpochStillFindsItsEntries) {
    // The entries' ages are what counts, not the clock's reading.
    SelfTest::macroTrashTests(*runner, -5.0e6);
    EXPECT_EQ(runner->lines, std::vector<std::string>{"OK " + kTrashTitle});
}

TEST(Stage6Grouping, CountsInTheTitleJoinsFailuresAndFailsAnEmptyList) {
    using SelfTest::CheckGroup;
    using SelfTest::Result;
    struct Case {
        CheckGroup group;
        Result expected;
    };
    // The count covers passing and failing items. Details of passing items are dropped, so the "x"
    // does not appear; failures are joined with a slash, and one without a detail still shows its
    // title and colon. An empty group fails, because nothing was checked.
    const Case cases[] = {
        {{"変えた履歴と戻す", {{"a", true, ""}, {"b", true, "x"}}}, {"6段目: 変えた履歴と戻す（2項目）", true, ""}},
        {{"動かし方の直し", {}}, {"6段目: 動かし方の直し（0項目）", false, ""}},
        {{"点検の直し", {{"a", false, "1 件"}, {"b", true, ""}, {"c", false, ""}}},
         {"6段目: 点検の直し（3項目）", false, "a: 1 件 / c: "}},
    };
    for (const Case& c : cases) EXPECT_EQ(SelfTest::groupLine(c.group), c.expected) << c.group.name;
}

TEST_F(SuitesB, Stage6RecordsOneLinePerGroupAndAnEmptyListWithoutADetail) {
    SelfTest::stage6Tests(*runner, {{"点検の直し", SelfTest::reviewFixResults()}, {"変えた履歴と戻す", {}}});
    // The lines come in the order the groups were handed over. The failed empty group still gets
    // its line break and indent, with nothing after them.
    EXPECT_EQ(runner->lines, (std::vector<std::string>{"OK 6段目: 点検の直し（4項目）", "NG 6段目: 変えた履歴と戻す（0項目）\n    "}));
}

TEST(ReviewFixes, FourResultsInOrderAllPassing) {
    const SelfTest::Results r = SelfTest::reviewFixResults();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].title, "記録: ⌘Tab はキーにせず、前に出たアプリだけ");
    EXPECT_EQ(r[0].detail, "[openApp, key]");
    EXPECT_EQ(r[3].title, "複製: 動かし方の id も新しくなる");
    for (const auto& x : r) EXPECT_TRUE(x.ok) << x.title << " " << x.detail;
}

TEST(PlaceSetup, EmptiesTheScratchFolderAndKeepsItPrivate) {
    const auto root = SelfTest::makePrivateFolder("varnok-place-test-");
    ASSERT_TRUE(root);
    writeFileAtomically(*root / "left" / "over.txt", "x");
    // The file left in a subfolder stands for what an earlier step may leave behind. The setup
    // must clear it, or the next place check would find old contents.
    SelfTest::placeSetup(*root, "app.varnok.Varnok");
    EXPECT_FALSE(std::filesystem::exists(*root / "left"));
    // The mask keeps the nine read, write and execute bits, so the comparison asks for exactly
    // 0700: full access for the owner and none for anyone else.
    EXPECT_EQ(std::filesystem::status(*root).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(*root);
}

} // namespace
} // namespace varnok::testing
