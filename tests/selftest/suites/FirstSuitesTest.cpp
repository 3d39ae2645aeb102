/*
 * Runs the conflict, menu name, heading, group, swap and palette suites directly on the fixture's
 * runner, without the full run's start and quit. The tests change the live model or the simulated
 * desktop first, then read the recorded lines, so any such change has to come before the suite
 * call.
 */
#include "SuiteFixture.h"

#include "selftest/suites/Suites.h"

namespace varnok::testing {
namespace {

using FirstSuites = SuiteFixture;

TEST_F(FirstSuites, ConflictMenuAndHeadingChecksPassWithTheirTitles) {
    SelfTest::conflictTests(*runner);
    SelfTest::kmImportTests(*runner);
    SelfTest::headingTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "競合のコピー: 割り当てとルールの2つを拾い、ほかは拾わない",
                            "競合のコピーの知らせ: ランチャーとキーの割り当ての両方を書く",
                            "競合のコピーの知らせ: ルールだけのときはルールだけ",
                            "競合のコピー: ないときは空",
                            "メニューの名前: 「...」と「…」・大文字と小文字・前後の空白を同じに見る。同じ名前がなければ、その名前で始まる項目が1つだけのときに選ぶ。2つ以上・違う名前は拾わない",
                            "見出しを切り替える: 付ける・外す・付け替える・リストの印を外す・字下げを残す（12通り）",
                            "見出しの手順の見分け: 英数 → ⌘← → 「### 」は 3、ほかの文字は見出しにしない",
                        }));
}

TEST_F(FirstSuites, GroupAndSwapChecksPassOverTheLiveModel) {
    AppModel& model = d.core->model();
    // One rule for each count in the list title: a window target counts as a screen key, a rule
    // made without a target as a swap, and a macro target as an assignment. That gives 1, 1, 1 and
    // a total of 3.
    RemapRule window = RemapRule::make(true, 4, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::window));
    RemapRule swap = RemapRule::make(true, 5, 0, RemapTrigger::press);
    RemapRule macro = RemapRule::make(true, 6, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::macro));
    model.rules.set({window, swap, macro});
    SelfTest::groupTests(*runner);
    SelfTest::swapTests(*runner);
    EXPECT_TRUE(allPassed());
    ASSERT_EQ(results().size(), 7u);
    // The suites append to one runner in call order, so these indexes depend on `groupTests`
    // running before `swapTests`.
    EXPECT_EQ(results()[5].title,
              "入れ替えと割り当ての一覧: ウインドウ・クリップボードの画面のキーと合わせると全部（入れ替え 1・割り当て 1・画面 1・全部 3）");
    EXPECT_EQ(results()[6].title, "システムの動作: ホットコーナーの7つがあり、名前が重ならない（24個）");
}

TEST_F(FirstSuites, WithoutTheDockTheSystemActionCheckFails) {
    d.desktop.workspace.dockPresent = false;
    SelfTest::swapTests(*runner);
    const auto line = find("システムの動作: ");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->ok);
}

TEST_F(FirstSuites, WithoutAModelTheListCheckSaysSo) {
    // The runner still holds the core; just the model inside it is gone. The suite has to record a
    // failure here instead of using the missing model.
    d.core->dropModel();
    SelfTest::swapTests(*runner);
    // Searched by its start because the rest of the title changes: the counts give way to a note
    // that there is no model.
    const auto line = find("入れ替えと割り当ての一覧: ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title, "入れ替えと割り当ての一覧: 本体のモデルがない");
    EXPECT_FALSE(line->ok);
}

TEST_F(FirstSuites, PaletteChecksPass) {
    SelfTest::paletteTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(results().size(), 3u);
}

} // namespace
} // namespace varnok::testing
