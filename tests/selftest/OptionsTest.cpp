/*
 * Pins how the round count and the area filter are read from optional text, and the exact lines
 * that announce or refuse a filter. Absent and empty text both mean no filter, while text that
 * yields an empty set is still a filter and gets refused.
 */
#include "selftest/Options.h"

#include <gtest/gtest.h>

namespace varnok::SelfTest {
namespace {

// Results stay within 1 to 20, and text that is not wholly a signed number gives 1, even if only a
// blank is in the way. 9223372036854775807 still parses and clamps to 20, but the longer run of
// nines does not fit and falls back to 1, not to 20.
TEST(SelfTestRounds, ParsesASignedDecimalAndClampsIt) {
    const struct {
        std::optional<std::string> value;
        int rounds;
    } cases[] = {
        {std::nullopt, 1}, {"0", 1},  {"-5", 1}, {"abc", 1}, {"25", 20}, {"20", 20}, {"+3", 3},
        {" 3", 1},         {"3 ", 1}, {"", 1},   {"+", 1},   {"-", 1},   {"99999999999999999999", 1},
        {"-99999999999999999999", 1}, {"9223372036854775807", 20}, {"+-3", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseRounds(c.value), c.rounds) << c.value.value_or("(absent)");
}

TEST(SelfTestFilter, SplitsTrimsAndLowerCases) {
    using Names = std::set<std::string>;
    const struct {
        std::optional<std::string> value;
        std::optional<Names> only;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"Keys , MENU", Names{"keys", "menu"}},
        {"keys,,menu", Names{"keys", "menu"}},
        {",", Names{}},
        {"keys,nope", Names{"keys", "nope"}},
        {"\u3000keys\t", Names{"keys"}},
        {"\tkeys\u3000,menu", Names{"keys", "menu"}},
        // A line break is no blank.
        {"keys\n", Names{"keys\n"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseOnly(c.value), c.only) << c.value.value_or("(absent)");
}

TEST(SelfTestFilter, LinesAndRefusals) {
    // The names come out sorted, whatever order they were given in.
    EXPECT_EQ(filterLine({"menu", "keys"}), "絞り込み: keys,menu（全部を流すのは VARNOK_SELFTEST_ONLY を付けないとき）");
    EXPECT_EQ(filterRefusal({"keys", "menu"}), std::nullopt);
    // The usable names keep an order of their own, not the sorted one, and that order is part of
    // the expected text.
    const std::string all = "keys,conflict,km,heading,group,palette,macro,ai,claude,draft,place,stepoption,trash,"
                            "stage6,applescript,layout,steprun,var,flow,menu,window,clipboard,present,settings";
    EXPECT_EQ(filterRefusal({"keys", "nope"}), "VARNOK_SELFTEST_ONLY に知らない分野があります（nope）。使える名前: " + all);
    EXPECT_EQ(filterRefusal({"zeta", "alpha", "keys"}),
              "VARNOK_SELFTEST_ONLY に知らない分野があります（alpha・zeta）。使える名前: " + all);
    // A lone comma parses to this empty set, so the refusal has nothing between its parentheses.
    EXPECT_EQ(filterRefusal({}), "VARNOK_SELFTEST_ONLY に知らない分野があります（）。使える名前: " + all);
}

} // namespace
} // namespace varnok::SelfTest
