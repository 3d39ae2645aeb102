/*
 * Prints the built-in checks into a string and examines the report line by line, along with the
 * returned status: 0 when all pass, 1 when one fails.
 */
#include "tools/scenario/BuiltInChecks.h"

#include <gtest/gtest.h>

#include <sstream>

namespace varnok::scenario {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(BuiltInChecks, ThreeHeadingsEachFollowedByItsResults) {
    std::ostringstream out;
    EXPECT_EQ(printBuiltInChecks(out, "Mac-A1"), 0);
    const auto lines = linesOf(out.str());
    // Three headings plus 17, 16 and 14 results. The second heading is therefore at 1 + 17 = 18
    // and the third at 18 + 1 + 16 = 35.
    ASSERT_EQ(lines.size(), 3u + 17u + 16u + 14u);
    EXPECT_EQ(lines[0], "変えた履歴と戻す");
    EXPECT_EQ(lines[1], "OK 履歴: 控えがなければ残す");
    EXPECT_EQ(lines[18], "検索・まとまり・コピー・ひな形・記録・書き出し");
    EXPECT_EQ(lines[35], "動かし方の直し");
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 0 && i != 18 && i != 35) {
            EXPECT_TRUE(lines[i].starts_with("OK ")) << lines[i];
        }
}

TEST(BuiltInChecks, AFailingResultPrintsNGAndTheStatusIsOne) {
    std::ostringstream out;
    EXPECT_EQ(printBuiltInChecks(out, ""), 1);
    // The leading line break requires NG to begin a line.
    EXPECT_NE(out.str().find("\nNG Mac ごとの有効: "), std::string::npos);
}

} // namespace
} // namespace varnok::scenario
