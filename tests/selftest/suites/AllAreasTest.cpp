/*
 * Runs the installed self-test suites from start to exit status on a simulated desktop and
 * compares their titles with one fixed table. `runWhole` builds a new runner limited to the named
 * areas, starts it, and advances the virtual clock until the quit link stores a status. The
 * fixture's helpers then read the lines of that runner. Both tests share the table: one expects
 * all of it, the other a slice for each area, so the table and the slice offsets have to change
 * together.
 */
#include "SuiteFixture.h"

#include "base/Files.h"
#include "selftest/suites/Suites.h"

namespace varnok::testing {
namespace {

// The titles of the ten areas in the order of the area table, character for character.
const std::vector<std::string>& expectedTitles() {
    // Built on the first call and kept for the whole process, so references and iterators into it
    // stay valid between cases.
    static const std::vector<std::string> titles{
        // conflict
        "競合のコピー: 割り当てとルールの2つを拾い、ほかは拾わない",
        "競合のコピーの知らせ: ランチャーとキーの割り当ての両方を書く",
        "競合のコピーの知らせ: ルールだけのときはルールだけ",
        "競合のコピー: ないときは空",
        // km
        "メニューの名前: 「...」と「…」・大文字と小文字・前後の空白を同じに見る。同じ名前がなければ、その名前で始まる項目が1つだけのときに選ぶ。2つ以上・違う名前は拾わない",
        // heading
        "見出しを切り替える: 付ける・外す・付け替える・リストの印を外す・字下げを残す（12通り）",
        "見出しの手順の見分け: 英数 → ⌘← → 「### 」は 3、ほかの文字は見出しにしない",
        // group
        "一覧: 見出しの6件は1行、ほかの置き換えは別の行",
        "アプリを外す: そのアプリだけの割り当ては削除、ほかのアプリにも効くものは残す",
        "割り当ての1文: アプリ・押し方・すること・未選択を文にする",
        "入れ替えと割り当ての分け方: キー・修飾キーに変えるものだけが入れ替え（9通り）",
        "入れ替えと割り当てで選べる置き換え先: どの種類も片方だけに出る",
        "入れ替えと割り当ての一覧: ウインドウ・クリップボードの画面のキーと合わせると全部（入れ替え 0・割り当て 0・画面 0・全部 0）",
        "システムの動作: ホットコーナーの7つがあり、名前が重ならない（24個）",
        // palette
        "パレットの右の列: 決めていなければ文字の項目があるパレットだけ出す。パレットごとの設定は保存され、前の形のファイルも読める",
        "パレットの ⌘C: 文字は日時を埋めた中身、開く項目は開く先を1行ずつ。段の名前とマクロはコピーしない（陽性対照つき）",
        "パレット: 名前の頭の文字で選ぶ（大文字と小文字は同じに見る）",
        // macro
        "マクロ: 保存して読み直しても同じ（Mac ごとに分けるの中の手順も）",
        "マクロ: まとまりの名前を変える（空なら変えない・同じ名前ならまとまる）・並べ替える（中の順は保つ・まとまりなしは最後）",
        "マクロ: 手順を分かれ道の中へ・外へ動かす。自分の中へは動かさない。部品を中へ入れる",
        "マクロ: Mac ごとに分ける（名前が同じか、名前を含むとき当てはまる）",
        // settings
        "共有の置き場所: iCloud が外したファイルは、あるものとして読まず・上書きしない（印のないファイルは「ない」のまま）",
        "はじめに: ハイパーキーを選ぶと、選んだキーだけが ⌃⌥⇧⌘ になる（英数は短く押すと英数のまま）",
        "はじめに: ランチャーだけなら許可は要らず、ハイパーキーとマクロを選ぶとアクセシビリティと画面収録が出る",
        "設定: 機能をオフにすると止まる。一時停止は「ランチャーと自動の動き」「すべて」で止める範囲が変わる（0.31.0）",
        "設定: 一時停止のキー（押す・押し続ける）は、すべてを止めても残る。ほかの割り当ては残らない（陽性対照）",
        "設定: マクロをオフにすると、キーからは動かさない。画面の「試し」は動かす",
        "設定: 動いた記録を日数で残す（30日なら40日前を落とす・7日なら10日前も落とす・読めない行は残す）",
        "設定: 記録は 7・30・90・365日、ゴミ箱は 7・30・90日から選び、最初は30日",
        // ai
        "マクロの下書き: キーを「cmd+shift+t」「⌘1」「return」と文字で書ける（読めない修飾は読まない）",
        "マクロの下書き: 点検で、入れてよいもの・直すところ（名前・キー・この Mac にない場所・メニュー）・読めない種類を見分ける",
        "マクロを URL で動かす: varnok://run/名前 を読み、名前（含むものが1つだけでもよい）か id で探す。2つ当たるときは動かさない",
        // claude
        "Claude Code に頼む: Torvenさんの設定・フック・MCP を読まず、読めるのはデータのフォルダ・書けるのは下書きのフォルダだけ（説明は読むだけ。シェルは渡さない）",
        "Claude Code に頼む: 流れてくる行から、読んだ・書いた・止められた・終わり（費用）を読む。壊れた行は飛ばす",
        // draft
        "キーボードの図: US と JIS のどの段も 14.5 キー幅。US に ` と \\、JIS に ¥・英数・かな",
        "割り当ての「文字を入力」: {日時:書式} を押したときの日付にして送る（書式のまま送らない）。ほかの文字は変えない",
        "設定の下書き: 元のキーを文字で読める（左右を問わない修飾キー・かな＋キー・修飾キーそのもの・caps lock。読めない名前は読まない）",
        "設定の下書き: 入れ替え・割り当て・パレット・ランチャーを1つのファイルから読み、マクロとパレットを名前で結ぶ（同じ名前のパレットには項目を足す）",
        "設定の下書き: 読めないキー・ない名前のマクロ・使えない押し方・ない種類・足りない中身・この Mac にないアプリを拾い、入れさせない（陽性対照）",
        "設定の下書き: 同じキーの割り当てがすでにあれば知らせる（入れることはできる）。同じ id で直すときは知らせない",
        "設定の下書き: 入れると、新しいものは足し、同じ id のものは置き換える（ほかの設定は変えない）",
        "設定の下書き: Claude Code に頼むとき、書けるのは設定の下書きのフォルダだけ（今の設定のファイルは読むだけ。シェルは渡さない）",
        "設定の下書き: varnok://setting-drafts で下書きを開ける。動作のキーに かな・英数 を書ける",
        "URL スキーム: この版は varnok-app:// だけを受け、もう一方の版の varnok:// は受けない（Info.plist とも一致）",
    };
    return titles;
}

class AllAreas : public SuiteFixture {
protected:
    // Replaces the fixture's runner, so the result helpers see this run alone. `status` is not
    // cleared here: a caller that runs twice must reset it first, or the clock loop ends before
    // the new run has had any time.
    void runWhole(const std::string& only) {
        // Takes area names separated by commas. It is set before the runner exists, so the filter
        // is in place whenever the runner reads the environment.
        d.services.env.set("VARNOK_SELFTEST_ONLY", only);
        // These links replace the real system: permission is granted, no other instance is
        // running, the tap sets up, and a macro run ends at once. The quit link is the one with an
        // effect, because the status it stores ends the loop below.
        SelfTest::RunnerLinks l;
        l.trusted = [] { return true; };
        l.otherInstances = [] { return std::vector<std::int32_t>{}; };
        l.configureTap = [] { return true; };
        l.stopTap = [] {};
        l.buildAll = [] {};
        l.macroRun = []() -> Task<void> { co_return; };
        l.quit = [this](int s) { status = s; };
        // The links are moved into the runner, so `l` must not be used after this line.
        runner = std::make_unique<SelfTest::Runner>(d.clock, d.services.env, d.simulated.memory, state, std::move(l));
        runner->core = d.core.get();
        // A model without rules, so that the count in the group's list title is fixed.
        d.core->model().rules.set({});
        // The suites have to be installed before `start`, and the core and the emptied rules must
        // be in place by then too, since the suites read them.
        SelfTest::installSuites(*runner);
        runner->start();
        // Limits the wait to 100000 steps of 0.05 s, which is 5000 s of virtual time. A run that
        // does not quit leaves `status` empty, so the caller's assertion fails instead of the test
        // hanging.
        for (int i = 0; i < 100000 && !status; ++i) d.clock.advance(0.05);
    }
    // The suites' titles, without the memory checks the run makes around them.
    std::vector<std::string> suiteTitles() const {
        std::vector<std::string> out;
        // The memory lines belong to the run and not to a suite, so they are dropped before the
        // comparison with the table.
        for (const std::string& t : titles())
            if (!t.starts_with("メモリ: ")) out.push_back(t);
        return out;
    }
    std::optional<int> status;
};

TEST_F(AllAreas, TheTenAreasWriteTheirFortyFourTitlesInTableOrderAllPassing) {
    // Checks the table itself first, so an entry added or lost there is reported as such and not
    // as a fault in a suite.
    ASSERT_EQ(expectedTitles().size(), 44u);
    runWhole("conflict,km,heading,group,palette,macro,settings,ai,claude,draft");
    // Stops here on a bad exit status and prints the report file, which names the check that
    // failed.
    ASSERT_EQ(status, 0) << readFile(d.root / "report.txt");
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(suiteTitles(), expectedTitles());
    const std::string report = readFile(d.root / "report.txt");
    EXPECT_NE(report.find(" / NG 0"), std::string::npos) << report;
}

TEST_F(AllAreas, EachAreaRunsAloneWithItsOwnTitles) {
    // `first` and `count` cut the shared table into consecutive slices, so each `first` is the sum
    // of the counts before it: palette starts at 14 with 3 titles, so macro starts at 17. The last
    // slice, 34 with 10, ends at 44, the size of the table. A title added to one area moves the
    // `first` of those after it.
    struct Case {
        const char* area;
        std::size_t first;
        std::size_t count;
    } cases[] = {{"conflict", 0, 4}, {"km", 4, 1},     {"heading", 5, 2}, {"group", 7, 7},   {"palette", 14, 3},
                 {"macro", 17, 4},   {"settings", 21, 8}, {"ai", 29, 3},    {"claude", 32, 2}, {"draft", 34, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        // Without this the status of the previous area would end the next run's loop at once.
        status.reset();
        runWhole(c.area);
        ASSERT_EQ(status, 0);
        const auto& all = expectedTitles();
        // The range is half open: heading, with 5 and 2, takes entries 5 and 6.
        EXPECT_EQ(suiteTitles(), std::vector<std::string>(all.begin() + std::ptrdiff_t(c.first),
                                                     all.begin() + std::ptrdiff_t(c.first + c.count)));
    }
}

} // namespace
} // namespace varnok::testing
