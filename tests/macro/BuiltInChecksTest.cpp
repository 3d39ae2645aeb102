/*
 * Runs the self-checks built into the macro code and pins their number, order, and chosen titles
 * and details, so a dropped, renamed or reordered check shows up here. Both suites are run a
 * second time and the results compared, which catches state carried from one run into the next.
 * The library checks work on a pasteboard of their own, so the tests also hold that the desktop's
 * pasteboard is untouched and that a named board starts empty again after its release.
 */
#include "base/VirtualClock.h"
#include "macro/MacroHistory.h"
#include "macro/MacroLibraryTests.h"
#include "platform/NamedPasteboards.h"
#include "platform/virtual/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

std::vector<std::string> titlesOf(const SelfTest::Results& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
}

TEST(HistoryChecks, SeventeenPassingChecksThatRepeat) {
    const auto results = MacroHistory::selfTestResults();
    // Stops the test on a wrong count, because the lines below index up to 12 and would read past
    // a shorter list.
    ASSERT_EQ(results.size(), 17u);
    for (const auto& r : results) EXPECT_TRUE(r.ok) << r.title << ": " << r.detail;
    EXPECT_EQ(titlesOf(results), (std::vector<std::string>{
                                     "履歴: 控えがなければ残す",
                                     "履歴: 同じ中身なら残さない",
                                     "履歴: 最初に作ってから10分以内は、同じ名前のまま置き換える",
                                     "履歴: 10分を過ぎたら足す",
                                     "履歴: 編集し続けても、最初の時刻から10分で新しい控えになる",
                                     "履歴: 陽性対照（最後の保存から数える窓とは一致しない）",
                                     "履歴: 起動したときの控えは置き換えず、足す",
                                     "履歴: 起動したときの控えと同じ中身なら残さない",
                                     "履歴: 60個を超えたら古い5つを削除",
                                     "履歴: 60個以下なら削除しない",
                                     "履歴: ファイル名の日時を読み戻せる",
                                     "履歴: ほかの名前のファイルは控えとみなさない",
                                     "履歴: 今と同じ中身を外し、続けて同じものをまとめる",
                                     "履歴: 中身の違うものはまとめない（陽性対照）",
                                     "履歴: 戻しても id はそのまま、中身は前のバージョン",
                                     "履歴: 陽性対照（手順を1つ変えると違う中身と見なす）",
                                     "履歴: 陽性対照（壊した期待値とは一致しない）",
                                 }));
    // Replacements keep the 08:00 name until an add; the next one names 08:12, so the ten minutes
    // run from a snapshot's first time.
    EXPECT_EQ(results[4].detail, "replace(2027-01-15T08:00:00Z), replace(2027-01-15T08:00:00Z), add, replace(2027-01-15T08:12:00Z)");
    EXPECT_EQ(results[8].detail, "削除 5 個");
    EXPECT_EQ(results[12].detail, "名前を変えた/1, テスト/2");
    EXPECT_EQ(MacroHistory::selfTestResults(), results);
}

TEST(LibraryChecks, SixteenPassingChecksThatRepeatAndLeaveTheDesktopsPasteboardsAlone) {
    VirtualClock clock;
    platform::VirtualDesktop desktop(clock);
    desktop.pasteboard.setString("the user's");
    // The counter is compared besides the text, since a write that was undone afterwards would
    // leave the same string but a higher count.
    const auto before = desktop.pasteboard.changeCount();
    const auto results = MacroLibraryTests::results("Mac-A1");
    ASSERT_EQ(results.size(), 16u);
    for (const auto& r : results) EXPECT_TRUE(r.ok) << r.title << ": " << r.detail;
    EXPECT_EQ(results[0].title, "検索: 名前・まとまり・手順の要約（入れ子の中も）で当たる");
    EXPECT_EQ(results[8].title, "手順の貼り付け: コピーした手順が、中身は同じで id は新しく戻る");
    EXPECT_EQ(results[8].detail, "貼り付け 2つ");
    EXPECT_EQ(results[13].title, "Mac ごとの有効: offMacs にこの Mac の名前があると offHere、ほかの名前ならそうならない");
    EXPECT_EQ(results[15].title, "陽性対照: わざと違う期待（「請求 連絡」で当たる）は満たされない（NG になった）");
    EXPECT_EQ(MacroLibraryTests::results("Mac-A1"), results);
    EXPECT_EQ(desktop.pasteboard.changeCount(), before);
    EXPECT_EQ(desktop.pasteboard.string(), "the user's");
    // The private board was let go: a new one starts empty.
    EXPECT_TRUE(platform::Pasteboards::named(MacroLibraryTests::pasteboardName).items().empty());
    // The lookup just above brought the board back into being, so it is released once more.
    platform::Pasteboards::release(MacroLibraryTests::pasteboardName);
}

TEST(LibraryChecks, WithoutAMacNameThePerMacCheckFails) {
    const auto results = MacroLibraryTests::results("");
    ASSERT_EQ(results.size(), 16u);
    EXPECT_FALSE(results[13].ok);
    // With an empty name neither half of the check reads as switched off; the other fifteen checks
    // do not depend on the name.
    EXPECT_EQ(results[13].detail, "この Mac「」 false / ほか false");
    for (std::size_t i = 0; i < results.size(); ++i)
        if (i != 13) {
            EXPECT_TRUE(results[i].ok) << results[i].title;
        }
}

TEST(NamedPasteboards, OneBoardANameAndEmptyAfterRelease) {
    platform::Pasteboard& a = platform::Pasteboards::named("varnok-test-a");
    EXPECT_EQ(&a, &platform::Pasteboards::named("varnok-test-a"));
    EXPECT_NE(&a, &platform::Pasteboards::named("varnok-test-b"));
    a.setString("x");
    const auto count = a.changeCount();
    EXPECT_EQ(a.clearContents(), count + 1);
    a.setString("y");
    platform::Pasteboards::release("varnok-test-a");
    // Looked up by name again, not through `a`, whose board may be gone after the release.
    EXPECT_FALSE(platform::Pasteboards::named("varnok-test-a").string());
    platform::Pasteboards::release("varnok-test-a");
    platform::Pasteboards::release("varnok-test-b");
}

} // namespace
} // namespace varnok::testing
