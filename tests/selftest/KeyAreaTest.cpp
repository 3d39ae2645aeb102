#include "KeyAreaFixture.h"

#include "platform/Pasteboard.h"

namespace varnok::testing {
namespace {

class KeysArea : public KeyAreaFixture {};

TEST_F(KeysArea, OneRoundPassesEveryCaseWithItsTwoLinesAndCountsFortyEightSteps) {
    make();
    runToEnd();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    const auto lines = reportLines();
    const auto& cases = SelfTest::keyCases();
    std::size_t found = 0;
    for (std::size_t i = 0; i + 2 < lines.size() && found < cases.size(); ++i) {
        if (lines[i] != "OK " + std::string(cases[found].title)) continue;
        std::string expect;
        for (const std::string& s : cases[found].expect) expect += (expect.empty() ? "" : " ") + s;
        EXPECT_EQ(lines[i + 1], "    期待: " + expect);
        EXPECT_EQ(lines[i + 2], "    実際: " + expect);
        ++found;
    }
    EXPECT_EQ(found, 46u);
    EXPECT_EQ(linesStartingWith("OK マウスの移動の量"), (std::vector<std::string>{"OK マウスの移動の量: 20px"}));
    EXPECT_EQ(linesStartingWith("OK キーと文字を続けて: 貼り付けのあと").size(), 1u);
    EXPECT_EQ(*state.step, 48);
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace varnok::testing
