// The run-by-name panel's filter.

#include "macro/FinderFilter.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

std::vector<std::string> names(const std::vector<Macro>& list) {
    std::vector<std::string> out;
    for (const Macro& m : list) out.push_back(m.name);
    return out;
}

std::vector<Macro> macros(std::initializer_list<const char*> list) {
    std::vector<Macro> out;
    for (const char* n : list) out.push_back(Macro::make(n));
    return out;
}

TEST(FinderFilter, Queries) {
    const auto three = macros({"A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）", "Test"});
    // Blanks split the query into words that must all occur, in any order; the ideographic space
    // U+3000 splits too, and letter case is ignored. Blanks alone keep the whole list.
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"月次", {"A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）"}},
        {"あさ", {}},
        {"B社 月次", {"B社 - 月次提出フォーマット（一括）"}},
        {"b社\u3000月次", {"B社 - 月次提出フォーマット（一括）"}},
        {"", {"A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）", "Test"}},
        {" \t ", {"A社 - 月次提出フォーマット（一括）", "B社 - 月次提出フォーマット（一括）", "Test"}},
        {"TEST", {"Test"}},
        {"ふぉーまっと a社", {"A社 - 月次提出フォーマット（一括）"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(FinderFilter::filter(three, c.query)), c.expected) << c.query;
}

TEST(FinderFilter, KatakanaDoesNotFindHiraganaAndLeadingNamesComeFirst) {
    // The folding goes one way: a hiragana query finds a katakana name, but a katakana query does
    // not find a hiragana one.
    EXPECT_TRUE(FinderFilter::filter(macros({"てすと"}), "テスト").empty());
    EXPECT_EQ(names(FinderFilter::filter(macros({"テスト"}), "てすと")), (std::vector<std::string>{"テスト"}));
    // Names that begin with the query move ahead of those that merely contain it, and both groups
    // keep the list's order: B, D, then A, C.
    EXPECT_EQ(names(FinderFilter::filter(macros({"A 月次", "月次 B", "C 月次", "月次 D"}), "月次")),
              (std::vector<std::string>{"月次 B", "月次 D", "A 月次", "C 月次"}));
}

} // namespace
} // namespace varnok::testing
