/*
 * Pins the exact text of the report's lines and how they are joined, with figures printed to one
 * decimal.
 */
#include "selftest/Report.h"


#include <gtest/gtest.h>

namespace varnok::SelfTest {
namespace {

TEST(SelfTestReport, ResultLines) {
    EXPECT_EQ(resultLine("ある確認", true, std::string("捨てられる")), "OK ある確認");
    EXPECT_EQ(resultLine("ある確認", false, std::string("理由")), "NG ある確認\n    理由");
    // A failure keeps its second line and four-space indent even with no detail, while a success
    // drops the detail it was given.
    EXPECT_EQ(resultLine("ある確認", false, std::nullopt), "NG ある確認\n    ");
}

TEST(SelfTestReport, TheBreakdownCarriesItsSignAndAnUnreadableFigure) {
    EXPECT_EQ(breakdownLine(1, "flow", 82.2, 85.4, 80.1, 90.0),
              "メモリの内訳 1周目 flow: +3.2 MB（85.4 MB、返したあと 80.1 MB、ここまでの最大 90.0 MB）");
    EXPECT_EQ(breakdownLine(1, "km", 30.4, 30.0, 30.0, 31.0),
              "メモリの内訳 1周目 km: -0.4 MB（30.0 MB、返したあと 30.0 MB、ここまでの最大 31.0 MB）");
    EXPECT_EQ(breakdownLine(1, "km", 30.0, 30.0, 30.0, -1),
              "メモリの内訳 1周目 km: +0.0 MB（30.0 MB、返したあと 30.0 MB、ここまでの最大 -1.0 MB）");
    // A reading of -1 is reckoned with like any other figure, so the difference is -1 - 30.0 =
    // -31.0, and the odd number shows in the line.
    EXPECT_EQ(breakdownLine(1, "km", 30.0, -1, 30.0, 31.0),
              "メモリの内訳 1周目 km: -31.0 MB（-1.0 MB、返したあと 30.0 MB、ここまでの最大 31.0 MB）");
}

TEST(SelfTestReport, LinesJoinWithoutAFinalLineFeed) {
    EXPECT_EQ(reportText({}), "");
    EXPECT_EQ(reportText({"a", totalsLine(2, 1)}), "a\n合計: OK 2 / NG 1");
    // 31.25 is exact in binary, so it is a true tie and rounds to the even digit, 31.2.
    EXPECT_EQ(roundEndLine(2, 31.25), "メモリ 2周目の終わり: 31.2 MB");
}

} // namespace
} // namespace varnok::SelfTest
