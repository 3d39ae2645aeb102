// The clipboard, window geometry and menu areas: every title as the report writes it, and the menu
// check's failures from the desktop's own state.

#include "AreaFixture.h"

#include "platform/virtual/VirtualDesktop.h"
#include "selftest/suites/ClipboardSuite.h"
#include "selftest/suites/MenuSuite.h"
#include "selftest/suites/WindowGeometrySuite.h"

namespace varnok::testing {
namespace {

class RuleAreas : public AreaFixture {};

TEST_F(RuleAreas, ClipboardFourLinesOk) {
    // The clipboard and geometry suites have recorded their lines when the call returns. The menu
    // suite's result has to go through `finish` before its lines are read.
    SelfTest::clipboardTests(*runner);
    EXPECT_EQ(runner->lines, (std::vector<std::string>{
        "OK クリップボード: 隠す印の付いたもの・覚えないアプリのものは覚えず、ふつうの文字は覚える",
        "OK クリップボード: 同じものをもう一度コピーすると、増やさずに先頭へ移す（新しいものは先頭に足す）",
        "OK クリップボード: 期間を過ぎたもの・件数を超えたものを古いほうから消す",
        "OK クリップボード: 絞り込みは語をすべて含むものだけ（大文字・小文字、ひらがな・カタカナを区別しない。空なら全部）"}));
    // The state gets one item for each of the four lines.
    EXPECT_EQ(state.items->size(), 4u);
}

TEST_F(RuleAreas, WindowGeometryLinesOk) {
    SelfTest::windowGeometryTests(*runner);
    // The whole list is compared, so a new, missing, reordered or reworded line fails here.
    EXPECT_EQ(runner->lines, (std::vector<std::string>{
        "OK 並べるキーはウインドウの機能に入り、割り当ての一覧に出ない（2つに分けるものと、ふつうの割り当ては今までどおり）",
        "OK ウインドウ: 座標の変換の往復（3つの画面の置き方）",
        "OK ウインドウ: 左半分・右半分・いっぱい・中央",
        "OK ウインドウ: 上下・四隅・3分の1・3分の2 が画面に収まり隙間なく並ぶ。マクロの置き方と段（0.30.0）",
        "OK ウインドウ: 左半分・右半分を押すたびに 1/2 → 1/3 → 2/3 → 1/2（ほかの形・反対側からは 1/2）",
        "OK ウインドウ: 次の画面へ（2つなら隣へ、1つなら何もしない）",
        "OK ウインドウ: いちばん近い角／いつも右下の角",
        "OK ウインドウ: 最小の大きさで止める・左上の辺で反対の辺がずれない",
        "OK ウインドウ: 修飾キーの一致（⌃⇧ は移動・⌃⌘ は大きさ・hyper と ⌃ だけは無視・オフは無視）",
        "OK ウインドウ: 設定（同じ組み合わせ・修飾キーなしを止める、古い保存を読む、デフォルトはオフ）",
        "OK ウインドウ: 前に出すのは今使っているアプリのウインドウだけ（ほかのアプリは後ろのまま・「いつも」「出さない」・古い保存）",
        "OK ウインドウ: 端へ寄せる場所の判定（外側の端・四隅・上でいっぱい・境目と下の端は寄せない・範囲）",
        "OK ウインドウ: 寄せた形と、引きはがしたときの形（元の大きさ・つかんだ割合）",
        "OK ウインドウ: 「ウインドウを並べる」の保存の往復",
        "OK ウインドウ: 「設定を書き出す…」にウインドウの設定が入る"}));
}

TEST_F(RuleAreas, MenuSuiteReadsTheSimulatedFinder) {
    // The count of six and the path in the title come from the simulated Finder's preset menus, so
    // changing those menus changes the expected text.
    finish(SelfTest::menuTests(*runner));
    EXPECT_EQ(runner->lines, (std::vector<std::string>{
        "OK メニュー: Finder のメニューを読み（6個）、「ファイル / 新規 Finder ウインドウ」をたどれる。ない名前はたどれない"}));
}

TEST_F(RuleAreas, MenuSuiteWithoutARunningFinder) {
    // Finder has to be gone before the suite starts. The result is then one NG line, with its
    // reason after a newline and four spaces.
    sim.desktop.workspace.quit(platform::VirtualDesktop::kFinderBundleID);
    finish(SelfTest::menuTests(*runner));
    EXPECT_EQ(runner->lines, (std::vector<std::string>{"NG メニュー: Finder のメニューを読む\n    Finder が動いていません"}));
}

TEST_F(RuleAreas, MenuSuiteWhenNoMenuHasAPlainItem) {
    // ファイル holds one item, which is itself a submenu, and the other three menus are empty. The
    // plain item 書類 lies a level too deep, so the path stops at ファイル.
    sim.desktop.axWindows.setMenus(platform::VirtualDesktop::kFinderBundleID,
                                   {{"ファイル", true, {{"最近使った項目", true, {{"書類", true, {}}}}}},
                                    {"編集", true, {}}, {"表示", true, {}}, {"移動", true, {}}});
    finish(SelfTest::menuTests(*runner));
    ASSERT_EQ(runner->lines.size(), 1u);
    // A path of one name does not count as followed, so the line is NG with たどれた false. The lookup
    // of a name that does not exist is still tried and refused, which gives the final true.
    EXPECT_EQ(runner->lines[0],
              "NG メニュー: Finder のメニューを読み（4個）、「ファイル」をたどれる。ない名前はたどれない\n"
              "    メニュー 4個 道すじ [\"ファイル\"] たどれた false ない名前を拾わない true");
}

} // namespace
} // namespace varnok::testing
