// The "layout" area over the production core with every pane, the main menu built as at launch:
// its twelve checks, a pane too wide turning the width line NG, the measure itself, the run
// without a model, and the seven areas of its part of the table in table order. The user defaults
// are compared as their JSON values.

#include "app/Core.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/FrontApp.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/WindowWiring.h"
#include "base/Files.h"
#include "base/Json.h"
#include "selftest/Runner.h"
#include "selftest/RunnerReport.h"
#include "selftest/suites/Suites.h"
#include "selftest/views/LayoutSuite.h"
#include "settings/Feature.h"
#include "support/OffscreenApplication.h"
#include "support/SimulatedDesktop.h"
#include "support/TempFolder.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

// The expected titles in the order the suite records them. Tests also refer to entries by index, 7
// for the sidebar width rule and 9 for the backup line, and use the size as the number of lines. A
// title inserted in the middle therefore moves those indexes too.
const std::vector<std::string> kLayoutTitles{
    "どの画面も、窓をいちばん狭くしても切れない（中身の最小の幅 ≦ 決めた幅）",
    "どの画面も、窓をいちばん低くしても上が切れない（中身の最小の高さ ≦ 492）",
    "高さを測る道具が、高すぎる中身を拾える（陽性対照）",
    "幅を測る道具が、広すぎる中身を拾える（陽性対照）",
    "窓の最小の幅＝たたんだ左の一覧＋いちばん広い画面",
    "その場でキーを受ける: 押したキーを受けて終わる。esc ではやめる（陽性対照）",
    "その場でキーを受ける: ハイパーキー＋A は ⌃⌥⇧⌘A、単独なら caps lock（ハイパーでなければすぐ caps lock）",
    "一覧の幅は 220〜480 に収める（はみ出す値は端にそろえる）",
    "表示のメニューに「機能の一覧をたたむ・表示」（⌃⌘S）がある",
    "設定を書き出して読むと同じ中身。ほかのファイルは読まない。控えは新しい10個だけ残す",
    "一覧の名前は、絵文字のあとの「 - 」だけ省く",
    "修飾キーの組み合わせを全部並べる（なし＋15通り、fn つきは後ろに足す）",
};

using Line = RecordedLine;

std::vector<Line> results(const SelfTest::Runner& runner) { return recordedLines(runner); }

std::vector<std::string> titles(const SelfTest::Runner& runner) {
    std::vector<std::string> out;
    for (const Line& l : results(runner)) out.push_back(l.title);
    return out;
}

// Joins the title and detail of the lines that are NG, for use as the message of a failed
// expectation. It is empty when everything passed.
std::string failures(const SelfTest::Runner& runner) {
    std::string out;
    for (const Line& l : results(runner))
        if (!l.ok) out += "\nNG " + l.title + "\n    " + l.detail;
    return out;
}

// A snapshot of a folder tree: relative path to file content, with "<folder>" for anything that is
// not a regular file. Two equal snapshots mean that nothing was added, removed or rewritten
// between them. An empty map means that not even an empty subfolder was found.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    // With the error code, a root that cannot be opened gives an empty map instead of an
    // exception, and an error during the walk ends it with what was read so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out[std::filesystem::relative(it->path(), root).string()] =
            it->is_regular_file() ? readFile(it->path()) : std::string("<folder>");
    return out;
}

// Every stored value in its stored form.
std::map<std::string, std::string> storedDefaults(const platform::UserDefaults& defaults) {
    std::map<std::string, std::string> out;
    for (const std::string& key : defaults.keys()) {
        // The first getter that answers decides the stored form, so the order of these branches is
        // part of the result. Raw data comes last, and "?" marks a key that no getter could read.
        if (auto v = defaults.dictionary(key)) out[key] = v->dump();
        else if (auto b = defaults.boolValue(key)) out[key] = *b ? "true" : "false";
        else if (auto d = defaults.doubleValue(key)) out[key] = std::to_string(*d);
        else if (auto s = defaults.string(key)) out[key] = *s;
        else if (auto a = defaults.stringArray(key)) out[key] = Json(*a).dump();
        else out[key] = defaults.data(key).value_or("?");
    }
    return out;
}

// A page whose content needs 20 points more than its feature declares.
FeatureMaker tooWide(Feature feature) {
    FeatureMaker m;
    m.name = "too-wide";
    m.make = [feature](Core&) {
        FeaturePlug plug;
        // The pane sets no size of its own. Its minimum comes from its layout, which is what the
        // suite has to measure.
        plug.panes.push_back(FeaturePane{feature, [feature](AppModel&) -> QWidget* {
                                             auto* pane = new QWidget;
                                             auto* row = new QHBoxLayout(pane);
                                             // Without this the style's margins would be added to
                                             // the inner widget, and the overshoot would no longer
                                             // be exactly the 20 points the test looks for.
                                             row->setContentsMargins(0, 0, 0, 0);
                                             auto* inner = new QWidget(pane);
                                             inner->setFixedSize(int(minPaneWidth(feature)) + 20, 100);
                                             row->addWidget(inner);
                                             return pane;
                                         }});
        return plug;
    };
    return m;
}

// Links that answer every question favourably and otherwise do nothing, so a run depends on the
// checks alone. The quit link keeps a reference to status, which must outlive the runner. A status
// still empty means the run has not quit.
SelfTest::RunnerLinks passing(std::optional<int>& status) {
    SelfTest::RunnerLinks l;
    l.trusted = [] { return true; };
    l.otherInstances = [] { return std::vector<std::int32_t>{}; };
    l.configureTap = [] { return true; };
    l.stopTap = [] {};
    l.buildAll = [] {};
    l.macroRun = []() -> Task<void> { co_return; };
    l.quit = [&status](int s) { status = s; };
    return l;
}

// Builds the core over a simulated desktop and points TMPDIR at a folder of its own, so that
// whatever the suite leaves behind in the temporary folder can be seen. A test calls make() first
// unless it wants to run without a model.
class LayoutArea : public ::testing::Test, public SimulatedDesktop {
protected:
    LayoutArea() : SimulatedDesktop("varnok-layout") {
        ensureApplication();
        platform.statusBar = nullptr;
        // TMPDIR belongs to the whole process, so the old value is kept for the destructor. An
        // empty oldTmp means the variable was not set and has to be unset again, not set to an
        // empty string.
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        services.env.set("VARNOK_SELFTEST", (root / "report.txt").string());
    }
    // Takes things down in the reverse order of make(): the runner points at the core, and the
    // delegate was built from both the core and the front app. TMPDIR is put back only when they
    // are gone.
    ~LayoutArea() override {
        runner.reset();
        delegate.reset();
        front.reset();
        core.reset();
        if (oldTmp) ::setenv("TMPDIR", oldTmp->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    // The production features after the given ones, the delegate attached and the menu built as
    // the launch builds them.
    void make(std::vector<FeatureMaker> first = {}) {
        Core::Options options;
        options.features = std::move(first);
        // The makers are moved one by one behind the test's own, so the test's features keep their
        // place at the head of the list.
        for (FeatureMaker& f : WindowWiring::features()) options.features.push_back(std::move(f));
        core = std::make_unique<Core>(platform, std::move(options));
        front = std::make_unique<FrontApp>(desktop.workspace, clock, desktop.workspace.own().info.pid);
        delegate = std::make_unique<AppDelegate>(*core, *front);
        // One of the suite's lines looks for an item in the main menu, so the menu has to be built
        // before the suite runs. The link is asked for only once the delegate exists.
        if (core->shellLinks().mainMenu) core->shellLinks().mainMenu->build();
        runner = std::make_unique<SelfTest::Runner>(clock, services.env, simulated.memory, state, passing(status));
        // The runner's constructor is not given the core. Without this assignment the suite finds
        // no model and records its short list of lines.
        runner->core = core.get();
    }

    TempFolder tmp{"varnok-layout-tmp"};
    std::optional<std::string> oldTmp;
    std::unique_ptr<Core> core;
    std::unique_ptr<FrontApp> front;
    std::unique_ptr<AppDelegate> delegate;
    SelfTestState state;
    // Declared before the runner, whose quit link writes to it, so that it is destroyed after the
    // runner.
    std::optional<int> status;
    std::unique_ptr<SelfTest::Runner> runner;
};

TEST_F(LayoutArea, EveryCheckPassesOnTheProductionCoreAndTheUsersSettingsStayAsTheyWere) {
    make();
    // Taken after make(), so that what the launch itself stores is not counted against the suite.
    const auto defaultsBefore = storedDefaults(*platform.defaults);
    const auto filesBefore = filesUnder(root);
    SelfTest::layoutTests(*runner);
    EXPECT_EQ(titles(*runner), kLayoutTitles);
    EXPECT_EQ(runner->failed, 0) << failures(*runner);
    EXPECT_EQ(storedDefaults(*platform.defaults), defaultsBefore);
    EXPECT_EQ(filesUnder(root), filesBefore);
    EXPECT_TRUE(filesUnder(tmp.path()).empty());
    // Two of the checks capture keys in place; the model must not be left recording after them.
    EXPECT_FALSE(*core->model().recording);
}

TEST_F(LayoutArea, APaneTwentyPointsTooWideTurnsTheWidthLineNgAndNamesEveryPage) {
    make({tooWide(Feature::window)});
    SelfTest::layoutTests(*runner);
    const auto lines = results(*runner);
    ASSERT_EQ(lines.size(), kLayoutTitles.size());
    const Line& width = lines.front();
    EXPECT_FALSE(width.ok);
    const std::string prefix = "超えた: window\u3000";
    ASSERT_TRUE(width.detail.starts_with(prefix)) << width.detail;
    const std::string items = width.detail.substr(prefix.size());
    std::vector<std::string> parts;
    // Splits at "・", which is three bytes in UTF-8. For "a 1/2・b 3/4" the first part ends at 5 and
    // the search goes on at 8. No further mark is found, so the second part runs to the size, 13,
    // and at becomes 16, which ends the loop.
    for (std::size_t at = 0; at <= items.size();) {
        const std::size_t next = std::min(items.find("・", at), items.size());
        parts.push_back(items.substr(at, next - at));
        at = next + std::string("・").size();
    }
    // The detail names all eight pages with needed and declared width, not just the one that is
    // too wide. If the declared width were 400, the sixth part would read "window 420/400".
    ASSERT_EQ(parts.size(), 8u) << items;
    EXPECT_EQ(parts[5], "window " + std::to_string(int(minPaneWidth(Feature::window)) + 20) + "/" +
                            std::to_string(int(minPaneWidth(Feature::window))));
    EXPECT_TRUE(parts[4].starts_with("macro ")) << parts[4];
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].ok) << lines[i].title << "\n" << lines[i].detail;
}

TEST_F(LayoutArea, WithoutAModelOneLineSaysSoAndTheRulesWithoutPanesStillRun) {
    // This runner gets neither links nor a core, and make() is not called.
    SelfTest::Runner bare(clock, services.env, simulated.memory, state);
    SelfTest::layoutTests(bare);
    const auto lines = results(bare);
    // One line takes the place of the seven that need a model, and the five rules after them still
    // run: 1 + 5 = 6. That is why lines[1] carries title 7.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].title, "どの画面も、窓をいちばん狭くしても切れない");
    EXPECT_FALSE(lines[0].ok);
    EXPECT_EQ(lines[0].detail, "モデルを取れませんでした");
    EXPECT_EQ(lines[1].title, kLayoutTitles[7]);
    // No menu without the program around it.
    EXPECT_FALSE(lines[2].ok);
    EXPECT_EQ(lines[2].detail, "なし");
    for (std::size_t i : {1u, 3u, 4u, 5u}) EXPECT_TRUE(lines[i].ok) << lines[i].title << "\n" << lines[i].detail;
    EXPECT_TRUE(filesUnder(tmp.path()).empty());
}

// TMPDIR is changed after make(), so the core is built with a usable folder and only the suite
// meets the missing one. The destructor restores the variable. The other lines must still pass,
// which shows that the failure stays within its own check.
TEST_F(LayoutArea, ABackupFolderThatCannotBeMadeFailsTheBackupLineWithItsDetail) {
    make();
    ::setenv("TMPDIR", (tmp.path() / "missing").c_str(), 1);
    SelfTest::layoutTests(*runner);
    int failed = 0;
    for (const Line& l : results(*runner)) {
        if (l.ok) continue;
        ++failed;
        EXPECT_EQ(l.title, kLayoutTitles[9]);
        EXPECT_EQ(l.detail, "残り 0個 ・一時フォルダを作れませんでした（varnok-backup-test-）");
    }
    EXPECT_EQ(failed, 1);
}

TEST_F(LayoutArea, TheSevenAreasRunInTableOrderEachPassing) {
    make();
    // The filter has to be in the environment before start(), and both groups of areas are
    // installed before it as well.
    services.env.set("VARNOK_SELFTEST_ONLY", "place,stepoption,trash,stage6,applescript,layout,flow");
    SelfTest::installSuites(*runner);
    SelfTest::installLayout(*runner);
    runner->start();
    // Advances the simulated clock until the quit link sets status. The bound is 100000 × 0.05 =
    // 5000 simulated seconds. A run that never quits leaves status empty, which the assertion
    // below reports as a failure.
    for (int i = 0; i < 100000 && !status; ++i) clock.advance(0.05);
    ASSERT_EQ(status, 0) << failures(*runner);
    std::vector<std::string> areas;
    for (const std::string& l : runner->lines)
        if (l.starts_with("メモリの内訳 1周目 ")) {
            // "目 " is four bytes, three for the character and one for the space, so from lands on
            // the first letter of the area's name, and the name ends before the colon.
            const std::size_t from = l.find("目 ") + 4;
            areas.push_back(l.substr(from, l.find(':') - from));
        }
    EXPECT_EQ(areas, (std::vector<std::string>{"place", "stepoption", "trash", "stage6", "applescript", "layout", "flow"}));
    int suiteLines = 0;
    // The memory lines come from the runner's own measuring and are left out. The total covers all
    // seven areas, so adding or removing a check in any of them changes it.
    for (const std::string& t : titles(*runner))
        if (!t.starts_with("メモリ: ")) ++suiteLines;
    EXPECT_EQ(suiteLines, 34);
    EXPECT_TRUE(filesUnder(tmp.path()).empty());
}

// The window's content declares its minimum itself; what its layout needs (the open sidebar above
// the notice strip) must fit in it too, or the sidebar's foot is cut at the smallest window.
TEST_F(LayoutArea, TheContentsOwnLayoutFitsTheSmallestWindow) {
    make();
    Engines& engines = core->engines();
    // A local, so it is destroyed before the fixture takes down the core whose model and engines
    // it was given.
    ContentView content({core->model(), engines.prefs, engines.switches, *platform.defaults, *platform.permissions,
                         *platform.workspace, "Varnok", {}, [] { return 0; }, {}, {}});
    ASSERT_NE(content.layout(), nullptr);
    // Asks the layout, not the widget: the widget would answer with the minimum it declares
    // itself, and the comparison would prove nothing.
    EXPECT_LE(content.layout()->totalMinimumSize().height(), int(ContentView::minHeight));
}

// The measure: what the widget declares (its layout's content, unless it says otherwise), and the
// height at the proposal's width where the height follows the width.
class HeightFollowsWidth : public QWidget {
public:
    bool hasHeightForWidth() const override { return true; }
    // Gives round numbers at the widths proposed below: 140000 / 1400 = 100 and 140000 / 700 =
    // 200. The hint's height of 10 differs from both, so a measure that took the height from the
    // hint would be noticed.
    int heightForWidth(int w) const override { return 140000 / w; }
    QSize minimumSizeHint() const override { return {30, 10}; }
};

// The returned widget has no parent, so the caller owns it and, through it, the inner one.
QWidget* holding(QSize fixed) {
    auto* outer = new QWidget;
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(outer);
    inner->setFixedSize(fixed);
    row->addWidget(inner);
    return outer;
}

TEST(FittingSize, TakesTheMinimumHintAndTheHeightAtTheProposedWidth) {
    ensureApplication();
    HeightFollowsWidth follows;
    EXPECT_EQ(SelfTest::fittingSize(follows, {1400, 10}), QSize(30, 100));
    EXPECT_EQ(SelfTest::fittingSize(follows, {700, 10}), QSize(30, 200));
    std::unique_ptr<QWidget> content(holding({900, 600}));
    // A proposal narrower than the content does not shrink it: 10 is proposed, 900 comes back.
    EXPECT_EQ(SelfTest::fittingSize(*content, {10, 760}), QSize(900, 600));
    QWidget bare;
    // A plain widget without a layout has an invalid minimum hint, -1 by -1. The measure must turn
    // that into zero and not pass on negative sizes.
    EXPECT_EQ(SelfTest::fittingSize(bare, {10, 760}), QSize(0, 0));
}

} // namespace
} // namespace varnok::testing
