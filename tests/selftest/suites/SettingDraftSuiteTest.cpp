/*
 * Runs the setting draft suite on a desktop where all ten checks pass, then again with different
 * declared link schemes. Only the scheme check is examined in the second test, looked up by the
 * title that both tests share.
 */
#include "SuiteFixture.h"

#include "selftest/suites/Suites.h"

namespace varnok::testing {
namespace {

using SettingDraftSuite = SuiteFixture;

// Used as a whole title in the list and as the search text for `find`, so a change of wording in
// the suite is followed in one place.
const char* const kSchemeTitle = "URL スキーム: この版は varnok-app:// だけを受け、もう一方の版の varnok:// は受けない（Info.plist とも一致）";

TEST_F(SettingDraftSuite, AllTenPassInOrder) {
    SelfTest::settingDraftTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "キーボードの図: US と JIS のどの段も 14.5 キー幅。US に ` と \\、JIS に ¥・英数・かな",
                            "割り当ての「文字を入力」: {日時:書式} を押したときの日付にして送る（書式のまま送らない）。ほかの文字は変えない",
                            "設定の下書き: 元のキーを文字で読める（左右を問わない修飾キー・かな＋キー・修飾キーそのもの・caps lock。読めない名前は読まない）",
                            "設定の下書き: 入れ替え・割り当て・パレット・ランチャーを1つのファイルから読み、マクロとパレットを名前で結ぶ（同じ名前のパレットには項目を足す）",
                            "設定の下書き: 読めないキー・ない名前のマクロ・使えない押し方・ない種類・足りない中身・この Mac にないアプリを拾い、入れさせない（陽性対照）",
                            "設定の下書き: 同じキーの割り当てがすでにあれば知らせる（入れることはできる）。同じ id で直すときは知らせない",
                            "設定の下書き: 入れると、新しいものは足し、同じ id のものは置き換える（ほかの設定は変えない）",
                            "設定の下書き: Claude Code に頼むとき、書けるのは設定の下書きのフォルダだけ（今の設定のファイルは読むだけ。シェルは渡さない）",
                            "設定の下書き: varnok://setting-drafts で下書きを開ける。動作のキーに かな・英数 を書ける",
                            kSchemeTitle,
                        }));
}

TEST_F(SettingDraftSuite, TheSchemeCheckFailsWhenTheDesktopDeclaresAnotherOrBothEditions) {
    // The declared schemes must be exactly this edition's own. Declaring the other edition as well
    // fails, as does declaring the other alone or nothing; the first row shows that the check can
    // pass.
    struct Case {
        std::vector<std::string> declared;
        bool ok;
    } cases[] = {
        {{"varnok-app"}, true},
        {{"varnok-app", "varnok"}, false},
        {{"varnok"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // The runner is reused, and `find` would otherwise return the first case's passing line
        // every time.
        runner->lines.clear();
        // Set before the suite call, because the check compares against what the desktop declares
        // at that moment.
        d.simulated.linkTypes.declared = c.declared;
        SelfTest::settingDraftTests(*runner);
        const auto line = find(kSchemeTitle);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->ok, c.ok) << ::testing::PrintToString(c.declared);
    }
}

} // namespace
} // namespace varnok::testing
