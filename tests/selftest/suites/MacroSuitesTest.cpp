/*
 * Runs the macro suites and compares their titles, then checks how key combinations are printed in
 * failure details. The draft suite writes to the temporary folder, so its test also compares the
 * number of scratch folders before and after.
 */
#include "SuiteFixture.h"

#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"
#include "settings/KeyCombo.h"

namespace varnok::testing {
namespace {

using MacroSuites = SuiteFixture;

TEST_F(MacroSuites, MacroChecksPassWithTheirTitles) {
    SelfTest::macroTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "マクロ: 保存して読み直しても同じ（Mac ごとに分けるの中の手順も）",
                            "マクロ: まとまりの名前を変える（空なら変えない・同じ名前ならまとまる）・並べ替える（中の順は保つ・まとまりなしは最後）",
                            "マクロ: 手順を分かれ道の中へ・外へ動かす。自分の中へは動かさない。部品を中へ入れる",
                            "マクロ: Mac ごとに分ける（名前が同じか、名前を含むとき当てはまる）",
                        }));
}

TEST_F(MacroSuites, DraftAndUrlChecksPassAndLeaveNoScratchFolder) {
    // Counts the entries in the process's temporary folder whose names start with the scratch
    // prefix; each match adds 1, as true converts to 1.
    auto scratch = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            n += e.path().filename().string().starts_with("varnok-selftest-");
        return n;
    };
    // Taken before the suite runs, so folders left by earlier runs do not count against it.
    const int before = scratch();
    SelfTest::macroAITests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            "マクロの下書き: キーを「cmd+shift+t」「⌘1」「return」と文字で書ける（読めない修飾は読まない）",
                            "マクロの下書き: 点検で、入れてよいもの・直すところ（名前・キー・この Mac にない場所・メニュー）・読めない種類を見分ける",
                            "マクロを URL で動かす: varnok://run/名前 を読み、名前（含むものが1つだけでもよい）か id で探す。2つ当たるときは動かさない",
                        }));
    EXPECT_EQ(scratch(), before);
}

TEST(MacroSuiteDetails, KeysAndUrlActionsPrintInThePlatformsForm) {
    // Modifiers are printed in decimal: 0x300 is 3 × 256, or 768. An empty optional prints as nil,
    // without the wrapper.
    EXPECT_EQ(SelfTest::describe(std::optional<KeyCombo>(KeyCombo{17, 0x300})),
              "Optional(KeyCombo(keyCode: 17, modifiers: 768))");
    EXPECT_EQ(SelfTest::describe(std::optional<KeyCombo>()), "nil");
}

} // namespace
} // namespace varnok::testing
