/*
 * Runs the suite that checks the arguments and output lines of Claude Code, first on a desktop
 * where it must pass and then with the runtime folder moved. The runtime folder decides where the
 * work folder lies, and one inside the home folder must make the argument check fail. The last
 * test covers the path and argument helpers directly.
 */
#include "SuiteFixture.h"

#include "base/Text.h"
#include "selftest/suites/SuiteCore.h"
#include "selftest/suites/Suites.h"

namespace varnok::testing {
namespace {

using ClaudeSuite = SuiteFixture;

const char* const kArgumentsTitle =
    "Claude Code に頼む: Torvenさんの設定・フック・MCP を読まず、読めるのはデータのフォルダ・書けるのは下書きのフォルダだけ（説明は読むだけ。シェルは渡さない）";

TEST_F(ClaudeSuite, BothChecksPassWithTheirTitles) {
    // The runtime folder has to lie outside the home folder for the argument check to pass.
    d.services.files.setRuntimeFolder(std::filesystem::path("/run/user/1000"));
    SelfTest::claudeTests(*runner);
    EXPECT_TRUE(allPassed());
    EXPECT_EQ(titles(), (std::vector<std::string>{
                            kArgumentsTitle,
                            "Claude Code に頼む: 流れてくる行から、読んだ・書いた・止められた・終わり（費用）を読む。壊れた行は飛ばす",
                        }));
}

TEST_F(ClaudeSuite, AWorkFolderInsideTheHomeFolderFailsTheArgumentCheck) {
    const auto home = d.services.files.homeFolder();
    // The home folder itself counts as inside. The sibling ending in -other does not, because
    // whole path components are compared and not leading characters.
    struct Case {
        std::string runtime;
        bool ok;
    } cases[] = {
        {(home / "run").string(), false},
        {home.string(), false},
        {home.string() + "-other", true},   // a sibling whose name begins the same
        {"", true},                          // the temporary folder
    };
    for (const Case& c : cases) {
        // One runner serves all the cases and `find` returns the first match, so an old line would
        // answer for the new case.
        runner->lines.clear();
        // An empty string becomes no runtime folder at all, not an empty path.
        d.services.files.setRuntimeFolder(c.runtime.empty() ? std::nullopt
                                                            : std::optional<std::filesystem::path>(c.runtime));
        SelfTest::claudeTests(*runner);
        const auto line = find(kArgumentsTitle);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->ok, c.ok) << c.runtime;
        if (!c.ok) {
            // The end of the argument list, 300 characters of it.
            EXPECT_EQ(graphemeCount(line->detail), 300u);
        }
    }
}

TEST(SuiteCore, InsideComparesWholePathComponents) {
    EXPECT_TRUE(SelfTest::isInside("/home/a/x", "/home/a"));
    // A folder is inside itself, and a trailing slash on the parent changes nothing.
    EXPECT_TRUE(SelfTest::isInside("/home/a", "/home/a/"));
    EXPECT_FALSE(SelfTest::isInside("/home/ab/x", "/home/a"));
    EXPECT_FALSE(SelfTest::isInside("/run/user/1/varnok-claude", "/home/a"));
    EXPECT_FALSE(SelfTest::isInside("/home/a", ""));
    EXPECT_EQ(SelfTest::argumentAfter({"-p", "x", "--tools"}, "-p"), "x");
    // A flag in last place has no argument after it and gives the same empty answer as a flag that
    // is absent.
    EXPECT_EQ(SelfTest::argumentAfter({"-p", "x", "--tools"}, "--tools"), std::nullopt);
    EXPECT_EQ(SelfTest::argumentAfter({"-p"}, "--add-dir"), std::nullopt);
}

} // namespace
} // namespace varnok::testing
